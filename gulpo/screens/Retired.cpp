/*
 * Parks shared references in a list, ignoring null, until release() drops them all together.
 */
#include "gulpo/screens/Retired.h"

#include "kivo/display/KivoObject.h"

namespace gulpo {

std::vector<std::shared_ptr<kivo::KivoObject>> Retired::Objects;

void Retired::keepUntilNextFrame(std::shared_ptr<kivo::KivoObject> object) {
    if (object) Objects.push_back(std::move(object));
}

void Retired::release() { Objects.clear(); }

}  // namespace gulpo
