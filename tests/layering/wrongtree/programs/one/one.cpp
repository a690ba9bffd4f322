// A program that includes another program and a platform folder that is no API.
#include "programs/one/one.h"
#include "common/math/angle.h"
#include "platform/direct3d/d3d.h"
#include "platform/raster/raster.h"
#include "programs/two/two.h"
