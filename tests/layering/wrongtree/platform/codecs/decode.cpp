// A codec that reaches up into the host.
#include "platform/codecs/decode.h"
#include "platform/host/host.h"
