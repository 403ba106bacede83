// The desktop's preferred languages: SDL's query, then the environment.
#include <SDL.h>

#include <algorithm>

#include "runtime/SystemLocale.h"

namespace runtime {
namespace {

void addUnique(std::vector<std::string>& list, std::string name) {
    if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
}

}  // namespace

std::vector<std::string> SystemLocale::preferredLanguages() {
    std::vector<std::string> list;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // SDL ends the array with an entry whose language is null.
        for (SDL_Locale* l = locales; l->language; ++l) {
            std::string name = l->language;
            // The country may be null. "de" with "AT" becomes "de-AT", which normalize() lowers to
            // "de-at".
            if (l->country) name += std::string("-") + l->country;
            addUnique(list, normalize(name));
        }
        // One call frees the array and its strings; the names were copied above.
        SDL_free(locales);
    }
    // Also reached when SDL returned an array but no name survived.
    if (list.empty()) list = fromEnvironment();
    return list;
}

}  // namespace runtime
