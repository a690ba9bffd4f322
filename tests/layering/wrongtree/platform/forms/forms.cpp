// The forms runtime over the host's API, and one of its own files.
#include "platform/host/host.h"
#include "platform/host/hoststate.h"
