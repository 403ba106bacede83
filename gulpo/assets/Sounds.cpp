/*
 * Finds the game's sounds by name in the asset library and plays them as one-shot effects or
 * looping music. init() has to run first, because play() works on the handles it stores and treats
 * an empty one as a sound that ends at once. An effect takes a slot from chooseSlot(), and its
 * completion event frees the slot and runs the caller's follow-up, which is how phrases are
 * chained. Silent and failed plays run the follow-up too, so a chain does not stall. Music keeps
 * to its own channel outside the slots, and startMusic() restarts it from its completion event.
 */
#include "gulpo/assets/Sounds.h"

#include <limits>

#include "gulpo/assets/AssetNames.h"
#include "gulpo/assets/Resources.h"

#include "kivo/KivoLibrary.h"
#include "qob/Log.h"
#include "qob/Time.h"
#include "runtime/Assert.h"
#include "runtime/audio/Sound.h"
#include "runtime/audio/SoundChannel.h"

namespace gulpo {

SoundPtr Sounds::HungryFor, Sounds::SoHungry, Sounds::NomNom, Sounds::BiteBiteBite, Sounds::EatEatEat, Sounds::Bite,
    Sounds::Yuck, Sounds::Oops, Sounds::Everything, Sounds::SynthHit, Sounds::Chain, Sounds::Coin, Sounds::Drag,
    Sounds::Locked;
std::vector<SoundPtr> Sounds::EatNoises;
std::map<std::string, SoundPtr> Sounds::MunchieNames;
bool Sounds::Mute = false;
double Sounds::EffectsVolume = 1;
double Sounds::MusicVolume = 1;
std::array<SoundChannelData, Sounds::NumEffectChannels> Sounds::EffectChannels;
ChannelPtr Sounds::MusicChannel;

namespace {

// Gives the sound stored under `name`. An entry that exists but holds no sound counts as missing
// too: both cases log a warning and give null, so one absent sound does not stop the rest of the
// table from filling.
SoundPtr lookUp(const kivo::KivoLibrary& library, const std::string& name) {
    auto found = library.Sounds.find(name);
    if (found != library.Sounds.end() && found->second) return found->second;
    qob::Log::warning("Missing sound: " + name);
    return nullptr;
}

}  // namespace

void Sounds::reset() {
    // The music is stopped before its handle is dropped, since afterwards nothing here could reach
    // that playback to stop it.
    if (MusicChannel) MusicChannel->stop();
    MusicChannel.reset();
    for (SoundPtr* sound : {&HungryFor, &SoHungry, &NomNom, &BiteBiteBite, &EatEatEat, &Bite, &Yuck, &Oops, &Everything,
                            &SynthHit, &Chain, &Coin, &Drag, &Locked})
        sound->reset();
    EatNoises.clear();
    MunchieNames.clear();
    EffectChannels = {};
    Mute = false;
    EffectsVolume = 1;
    MusicVolume = 1;
}

void Sounds::init() {
    // Without a bound library the table stays as it was, and the failure is only logged, not
    // reported to the caller.
    if (!Resources::Base) {
        qob::Log::error("Sounds: the game's asset library is not loaded");
        return;
    }
    init(*Resources::Base);
}

void Sounds::init(const kivo::KivoLibrary& library) {
    HungryFor = lookUp(library, AssetNames::Sound::HungryFor);
    SoHungry = lookUp(library, AssetNames::Sound::SoHungry);
    NomNom = lookUp(library, AssetNames::Sound::NomNom);
    BiteBiteBite = lookUp(library, AssetNames::Sound::BiteBiteBite);
    EatEatEat = lookUp(library, AssetNames::Sound::EatEatEat);
    Bite = lookUp(library, AssetNames::Sound::Bite);
    Yuck = lookUp(library, AssetNames::Sound::Yuck);
    Oops = lookUp(library, AssetNames::Sound::Oops);
    Everything = lookUp(library, AssetNames::Sound::Everything);
    SynthHit = lookUp(library, AssetNames::Sound::SynthHit);
    Chain = lookUp(library, AssetNames::Sound::Chain);
    Coin = lookUp(library, AssetNames::Sound::CoinClink);
    Drag = lookUp(library, AssetNames::Sound::Drag);
    Locked = lookUp(library, AssetNames::Sound::Locked);
    // Holds copies of the three handles, so it must be filled after their lookups. A sound that
    // was missing is a null entry in this list, not a shorter list.
    EatNoises = {NomNom, BiteBiteBite, EatEatEat};

    MunchieNames.clear();
    // Keys are single characters, 26 letters and 10 digits. A name missing from the library still
    // gets its key, with a null sound behind it.
    for (char c = 'A'; c <= 'Z'; ++c)
        MunchieNames[std::string(1, c)] = lookUp(library, AssetNames::Sound::ItemPrefix + std::string(1, c));
    for (char c = '0'; c <= '9'; ++c)
        MunchieNames[std::string(1, c)] = lookUp(library, AssetNames::Sound::ItemPrefix + std::string(1, c));

    EffectChannels = {};
}

SoundPtr Sounds::munchieName(const std::string& item) {
    // Uses find() rather than operator[], which would add an empty entry for each unknown item.
    // Null therefore means either an unknown item or one whose sound was missing.
    auto found = MunchieNames.find(item);
    return found == MunchieNames.end() ? nullptr : found->second;
}

// Picks the first free slot, or else the one whose sound has the least time left. With 900, 300,
// 300 and 1200 left, slot 1 is chosen.
size_t Sounds::chooseSlot() {
    for (size_t i = 0; i < NumEffectChannels; ++i)
        if (!EffectChannels[i].Channel) return i;
    size_t best = 0;
    double bestLeft = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < NumEffectChannels; ++i) {
        const auto& slot = EffectChannels[i];
        // A slot without a sound counts as length 0, so it has nothing left and is preferred over
        // one still playing.
        const double length = slot.OriginalSound ? slot.OriginalSound->length() : 0;
        const double left = length - slot.Channel->position();
        if (left < bestLeft) {  // strictly less: on equal time the lower index stays
            bestLeft = left;
            best = i;
        }
    }
    return best;
}

namespace {

// The follow-up of a sound that is not heard, after `seconds` on the application clock.
void followUpLater(std::function<void()> onDone, double seconds) {
    if (!onDone) return;
    // With no application clock there is nothing to wait on, so the follow-up runs at once instead
    // of being lost.
    if (!qob::Time::Singleton) {
        onDone();
        return;
    }
    qob::Time::Singleton->callAfter(std::make_shared<std::function<void()>>(std::move(onDone)), seconds);
}

}  // namespace

// Runs `onDone` on each path: after the sound's length when silent, at once when nothing can be
// played, otherwise on the completion event. Callers such as Gameplay::transitionDone() rely on
// this to carry on. On the immediate paths it runs before play() returns, so a caller must be
// ready for that.
ChannelPtr Sounds::play(const SoundPtr& sound, std::function<void()> onDone) {
    if (Mute || EffectsVolume == 0) {
        // Chained phrases keep their timing when the game is silent.
        followUpLater(std::move(onDone), sound ? sound->length() / 1000.0 : 0);
        return nullptr;
    }
    // A missing sound (logged at init) or no voice left: the chain goes on at once.
    if (!sound) {
        if (onDone) onDone();
        return nullptr;
    }
    const size_t index = chooseSlot();
    // The volume is handed over when the playback starts. The slot is written only after a
    // playback exists, so a failed start leaves the pool unchanged.
    auto channel = sound->play(EffectsVolume);
    if (!channel) {
        if (onDone) onDone();
        return nullptr;
    }
    GULPO_ASSERT(index < NumEffectChannels);
    EffectChannels[index] = {sound, channel};

    // The listener removes itself on completion; it holds the playback only weakly.
    auto listener = std::make_shared<runtime::EventListener>();
    std::weak_ptr<runtime::SoundChannel> weakChannel = channel;
    *listener = [index, weakChannel, listener_ = std::weak_ptr<runtime::EventListener>(listener),
                 onDone = std::move(onDone)](runtime::Event&) {
        // Removing the listener would destroy this very function: hold it to the end.
        auto self = listener_.lock();
        if (auto done = weakChannel.lock(); done && self)
            done->removeEventListener(runtime::SoundChannel::SOUND_COMPLETE, self);
        GULPO_ASSERT(index < NumEffectChannels);
        EffectChannels[index] = {};
        if (onDone) onDone();
    };
    channel->addEventListener(runtime::SoundChannel::SOUND_COMPLETE, listener);
    return channel;
}

// Starts one pass of the music and arms its restart. `sound` must not be null; playMusic() checks
// that. Each pass gets a new channel with its own listener and reads MusicVolume afresh.
ChannelPtr Sounds::startMusic(const SoundPtr& sound) {
    auto channel = sound->play(MusicVolume);
    if (!channel) return nullptr;
    auto listener = std::make_shared<runtime::EventListener>();
    *listener = [sound](runtime::Event&) {
        // Restarts only while this sound is still the current music, so a pass that ends after
        // reset() or after a change to another sound does not bring the old music back. If the
        // restart fails, MusicChannel becomes null and the loop ends.
        if (MusicChannel && MusicChannel->sound() == sound) MusicChannel = startMusic(sound);
    };
    channel->addEventListener(runtime::SoundChannel::SOUND_COMPLETE, listener);
    return channel;
}

void Sounds::playMusic(const SoundPtr& sound) {
    // A request that is silent or has no sound is ignored as a whole, and music already playing
    // goes on.
    if (Mute || MusicVolume == 0 || !sound) return;
    if (MusicChannel) {
        MusicChannel->stop();
        MusicChannel.reset();
    }
    MusicChannel = startMusic(sound);
}

}  // namespace gulpo
