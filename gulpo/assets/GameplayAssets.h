#pragma once
// How the play field, the shark and the munchies reach the asset library:
// animations with their named parts, images, the munchie font, particle
// effects and sounds, all by their library names.
//
// Everything comes from the bound library "GulpoAssets". Without it (tests
// of the rules alone), an animation is a container whose named parts are
// child containers drawn as plain shapes, and a missing texture is a
// coloured rectangle, so that the play still runs and can be seen.

#include <memory>
#include <set>
#include <string>

#include "kivo/display/KivoObjectContainer.h"
#include "kivo/particles/KivoParticles.h"
#include "kivo/text/KivoFont.h"
#include "qob/Time.h"

namespace gulpo {

class GameplayAssets {
public:
    static constexpr const char* LibraryName = "gulpoassets";

    // The animation `name`, its frames on `clock`. One that is missing, or
    // that cannot be built (a picture it shows is damaged or gone), is
    // replaced by its stand-in, with one warning naming what is missing.
    static kivo::KivoObjectContainerPtr makeAnim(const std::string& name, qob::Time* clock);
    // The pictures of the animation (and of those nested in it) that the
    // library cannot give, as "texture page.name: reason, ..."; empty when
    // there are none.
    static std::string unbuildableParts(const std::string& name);
    // A named part of an animation made by makeAnim, or none.
    static kivo::KivoObjectPtr part(kivo::KivoObjectContainer& anim, const std::string& name);
    // An image of the library's texture "page.name"; when the library lacks
    // it, a shape of `colour` covering `fallback` (in the image's space).
    static kivo::KivoObjectPtr makeImage(const std::string& textureID, const kivo::Rectangle& fallback,
                                         uint32_t colour);
    // The bitmap font of that registry name, or none.
    static kivo::KivoFontPtr font(const std::string& name);
    // The library's particle effect, or none.
    static kivo::KivoParticlesPtr effect(const std::string& name);
    // Sets the text of a text object; anything else is left alone.
    static void setText(kivo::KivoObject* textObject, const std::string& text);

    // The missing resources already warned about ("kind name"), each once
    // while a game runs; the game forgets them when it ends.
    static std::set<std::string> Reported;
    static void forgetReported();
};

}  // namespace gulpo
