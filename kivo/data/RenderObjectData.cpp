#include "kivo/data/RenderObjectData.h"

namespace kivo {

bool RenderObjectData::NativeFontOverride = false;

}  // namespace kivo
