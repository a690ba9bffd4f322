// Shared code that includes a program.
#include "programs/one/one.h"
