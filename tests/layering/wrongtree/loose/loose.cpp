// A file in a folder the table has no row for.
#include "common/math/angle.h"
