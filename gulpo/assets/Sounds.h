#pragma once
// The game's sound table and player. Once the asset library is bound it looks
// up every sound the game uses and keeps them here. Effects play through a
// pool of four slot records; each playback reports its end to an optional
// callback, on which the game chains its spoken phrases (the hunger phrase,
// then the item's name). A looping music player exists beside them.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace runtime {
class Sound;
class SoundChannel;
}  // namespace runtime

namespace kivo {
class KivoLibrary;
}

namespace gulpo {

using SoundPtr = std::shared_ptr<runtime::Sound>;
using ChannelPtr = std::shared_ptr<runtime::SoundChannel>;

// One effect slot: the sound last started in it and its playback (none: free).
struct SoundChannelData {
    SoundPtr OriginalSound;
    ChannelPtr Channel;
};

class Sounds {
public:
    static SoundPtr HungryFor, SoHungry, NomNom, BiteBiteBite, EatEatEat, Bite, Yuck, Oops, Everything, SynthHit, Chain,
        Coin, Drag;
    // A soft knock: a locked level was pressed.
    static SoundPtr Locked;
    static std::vector<SoundPtr> EatNoises;
    // Item text to its spoken name ("A" to "sounds.A" and so on).
    static std::map<std::string, SoundPtr> MunchieNames;

    static bool Mute;
    static double EffectsVolume;
    static double MusicVolume;

    static constexpr uint32_t NumEffectChannels = 4;
    static std::array<SoundChannelData, NumEffectChannels> EffectChannels;
    static ChannelPtr MusicChannel;

    // Fills the table from the game's bound asset library.
    static void init();
    // Fills the table from `library`; a missing name leaves its field empty
    // and is logged.
    static void init(const kivo::KivoLibrary& library);

    // Plays an effect from its start and returns its playback; none when
    // muted (onDone then still runs after the sound's length) or when there
    // is no sound.
    static ChannelPtr play(const SoundPtr& sound, std::function<void()> onDone = nullptr);
    // Plays music in an endless loop, replacing music already playing.
    static void playMusic(const SoundPtr& sound);

    // Stops the music and forgets every sound, slot and setting, as before init().
    static void reset();

    // The item's spoken name, or none.
    static SoundPtr munchieName(const std::string& item);

private:
    static size_t chooseSlot();
    static ChannelPtr startMusic(const SoundPtr& sound);
};

}  // namespace gulpo
