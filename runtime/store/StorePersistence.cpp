#include "runtime/store/StorePersistence.h"

namespace runtime {

// A synced file on disk is already kept.
void StorePersistence::changed(const std::string&) {}

}  // namespace runtime
