#pragma once
// Every name the game asks its asset library for, in one table: the library
// itself, its fonts, the play field's pictures and animations, the screens'
// animations, the particle effects and the sounds. Each picture and
// animation of the play field also has the box it covers in its own space:
// a resource the library lacks is drawn as a plain placeholder of that box
// (LibraryAssets), so the play keeps its layout.

namespace gulpo::AssetNames {

// The library as the game writes its name and file; the engine's registry
// keeps names in lower case (LibraryKey).
inline constexpr const char* LibraryName = "GulpoAssets";
inline constexpr const char* LibraryFile = "GulpoAssets.swg";
inline constexpr const char* LibraryKey = "gulpoassets";

// The munchie font: the munchies' items, the wish and the title.
inline constexpr const char* MunchieFont = "chalkboardse-bold63";

// A box in a resource's own space; an empty one has no placeholder.
struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

// A picture: the texture "page.name".
struct Picture {
    const char* ID;
    Box Covers;
};

inline constexpr Picture PauseButton{"base.pause", {0, 0, 50, 50}};
inline constexpr Picture Rock{"base.rock", {-45, -160, 90, 160}};
inline constexpr Picture Sunbeam{"base.sunbeam", {-15, 0, 30, 300}};
inline constexpr Picture SurfaceGradient{"base.surface_gradient", {0, 0, 1, 40}};
inline constexpr Picture Coin{"base.coin", {-12, -12, 24, 24}};

// An animation of the play field.
struct Animation {
    const char* Name;
    Box Covers;
};

inline constexpr Animation Shark{"Shark", {-110, -65, 215, 100}};
inline constexpr Animation ThoughtBubble{"ThoughtBubble", {-55, -250, 110, 120}};
inline constexpr Animation Wave{"Wave", {-20, -8, 40, 8}};
inline constexpr Animation Piling{"scenery.Piling", {-20, -220, 40, 220}};
inline constexpr Animation Coral1{"scenery.Coral1", {-40, -80, 80, 80}};
inline constexpr Animation Coral2{"scenery.Coral2", {-35, -90, 70, 90}};

// The screens' animations (on the application clock); the screens find
// their pieces by instance name, so a missing one leaves an empty picture.
inline constexpr const char* LevelButton = "LevelButton";
inline constexpr const char* PauseDialog = "PauseDialog";

// Particle effects.
inline constexpr const char* LetterChunks = "LetterChunks";
inline constexpr const char* Bubbles = "Bubbles";
inline constexpr const char* ChainPieces = "ChainPieces";

// Sounds. Each item's spoken name is the prefix and the item ("sounds.A",
// "sounds.7").
namespace Sound {
inline constexpr const char* ItemPrefix = "sounds.";
inline constexpr const char* HungryFor = "sounds.HungryFor";
inline constexpr const char* SoHungry = "sounds.SoHungry";
inline constexpr const char* NomNom = "sounds.NomNom";
inline constexpr const char* BiteBiteBite = "sounds.BiteBiteBite";
inline constexpr const char* EatEatEat = "sounds.EatEatEat";
inline constexpr const char* Bite = "sounds.Bite";
inline constexpr const char* Yuck = "sounds.Yuck";
inline constexpr const char* Oops = "sounds.Oops";
inline constexpr const char* Everything = "sounds.Everything";
inline constexpr const char* SynthHit = "sounds.SynthHit";
inline constexpr const char* Chain = "sounds.Chain";
inline constexpr const char* CoinClink = "sounds.CoinClink";
inline constexpr const char* Drag = "sounds.Drag";
inline constexpr const char* Locked = "sounds.Locked";
}  // namespace Sound

}  // namespace gulpo::AssetNames
