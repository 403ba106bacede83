#pragma once
// What the display list draws into. Opaque outside the runtime: only the
// runtime's renderer knows what it holds (runtime/display/CairoDrawContext.h,
// a header no layer above includes), so no renderer type crosses the
// display list's headers.

namespace runtime {

struct DrawContext;

}  // namespace runtime
