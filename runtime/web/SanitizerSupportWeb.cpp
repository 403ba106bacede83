#include "runtime/SanitizerSupport.h"

namespace runtime {

// The browser build has no sanitizers and no driver libraries to pin.
void SanitizerSupport::pinGraphicsDrivers() {}

}  // namespace runtime
