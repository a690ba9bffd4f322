// The host over the codecs: allowed.
#include "platform/codecs/decode.h"
