#pragma once
// The engine works with the runtime's rectangle: left = x, right = x + width,
// top = y, bottom = y + height.

#include "runtime/display/Rectangle.h"

namespace kivo {

using Rectangle = runtime::Rectangle;

}  // namespace kivo
