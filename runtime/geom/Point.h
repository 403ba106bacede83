#pragma once
// A 2D point of the runtime's geometry (display list, hit tests, vectors).
// One type for both: the display list's point.

#include "runtime/display/Point.h"
