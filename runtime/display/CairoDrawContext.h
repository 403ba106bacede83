#pragma once
// The display list's drawing context as the renderer sees it: a cairo
// context. Included by the runtime's display sources only.

#include <cairo.h>

#include "runtime/display/DrawContext.h"

namespace runtime {

struct DrawContext {
    cairo_t* cairo;
};

}  // namespace runtime
