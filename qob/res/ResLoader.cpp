/*
 * Moves each load from the open group, through a queue if downloads are limited, to its runtime
 * loader and routes the outcome back to the group's notify functions. A load is entered in its
 * group first and started or queued second. Its end arrives in loadDone or loadFailed, which free
 * the download slot, take it out of the group and finish the group once NumLeft reaches 0.
 * CurrentDownloads counts started loads, NumLeft unfinished ones including those queued.
 */
#include "qob/res/ResLoader.h"

#include <exception>

#include "qob/AppBase.h"
#include "qob/Log.h"
#include "qob/QOBUtil.h"
#include "qob/res/BitmapLoader.h"
#include "qob/res/DataLoader.h"
#include "qob/res/ModuleLoader.h"
#include "qob/res/SoundLoader.h"
#include "runtime/Error.h"

namespace qob {
namespace {

// Runs a notify function; whatever it throws is logged, never passed on.
template <class F>
void notify(F&& fn) {
    // Catching here lets the caller go on with its count: a throwing ResLoadedNotify must not keep
    // the last load from reaching the NumLeft check and groupDone.
    try {
        fn();
    } catch (const std::exception& e) {
        Log::error("Exception in res notify: ", e);
    } catch (...) {
        Log::error("Exception in res notify: ", std::current_exception());
    }
}

// The reason text of an exception: its error name, " : " and its message.
std::string reasonOf(const std::exception& e) {
    if (auto* error = dynamic_cast<const runtime::Error*>(&e)) return error->name() + " : " + error->message();
    return std::string("Error : ") + e.what();
}

}  // namespace

// "data" becomes "data/", while "data/" and an empty base stay as they are, so BaseURL and a
// source can be joined directly.
ResLoader::ResLoader(const std::string& base, bool cacheBusting)
    : BaseURL(base.empty() || base.back() == '/' ? base : base + "/"),
      CacheBusting(cacheBusting),
      CurrGroup(std::make_shared<ResGroup>(this)) {}

ResLoader::~ResLoader() {
    // Loads and groups point at each other while in flight: cut both ways.
    auto drop = [](const std::shared_ptr<ResGroup>& group) {
        for (auto& [id, loader] : group->Awaiting) {
            loader->cancel();
            loader->group_.reset();
        }
    };
    drop(CurrGroup);
    for (auto& [name, group] : PendingGroups) drop(group);
    for (auto& loader : DownloadQueue) loader->group_.reset();
}

std::string ResLoader::mangleName(const std::string& filename) const {
    // The load functions take their default identifier from the plain source, so "a.txt" is
    // reported as "a.txt" even when "a.txt?512" was requested.
    if (!CacheBusting || AppBase::ServerHost == "localhost") return filename;
    return filename + "?" + std::to_string(QOBUtil::rand(100000));
}

void ResLoader::loadText(const std::string& source, const std::optional<std::string>& identifier) {
    addLoad(std::make_shared<DataLoader>(BaseURL, mangleName(source), identifier.value_or(source), true));
}
void ResLoader::loadData(const std::string& source, const std::optional<std::string>& identifier) {
    addLoad(std::make_shared<DataLoader>(BaseURL, mangleName(source), identifier.value_or(source), false));
}
void ResLoader::loadBitmap(const std::string& source, const std::optional<std::string>& identifier) {
    addLoad(std::make_shared<BitmapLoader>(BaseURL, mangleName(source), identifier.value_or(source)));
}
void ResLoader::loadModule(const std::string& source, const std::optional<std::string>& identifier) {
    addLoad(std::make_shared<ModuleLoader>(BaseURL, mangleName(source), identifier.value_or(source)));
}
void ResLoader::loadSound(const std::string& source, const std::optional<std::string>& identifier) {
    addLoad(std::make_shared<SoundLoader>(BaseURL, mangleName(source), identifier.value_or(source)));
}

void ResLoader::loadResource(uint32_t resType, const std::string& source,
                             const std::optional<std::string>& identifier) {
    switch (resType) {
        case TEXT: return loadText(source, identifier);
        case DATA: return loadData(source, identifier);
        case BITMAP: return loadBitmap(source, identifier);
        case MODULE: return loadModule(source, identifier);
        case SOUND: return loadSound(source, identifier);
        default: Log::warning("loadResource, unknown resource type " + std::to_string(resType));
    }
}

void ResLoader::addLoad(const GenericLoaderPtr& loader) {
    // The group must know the load before queueLoad, because a load that cannot start runs through
    // loadFailed and take inside that call. The open group has no notify functions yet and just
    // keeps the error count for setNotifyGroup.
    loader->group_ = CurrGroup;
    CurrGroup->Awaiting.emplace(loader->getResID(), loader);
    CurrGroup->BytesLoaded[loader] = 0;
    ++CurrGroup->NumLeft;
    queueLoad(loader);
}

void ResLoader::setNotifyGroup(const std::string& groupID, ResGroup::FullyLoadedFunc fullyLoadedFunc,
                               ResGroup::ResLoadedFunc resLoadedFunc, ResGroup::ErrorFunc errorFunc) {
    if (CurrGroup->NumLeft == 0) {
        // Nothing to wait for (or every load already failed to start).
        if (fullyLoadedFunc) notify([&] { fullyLoadedFunc(Value(groupID), CurrGroup->NumErrors > 0); });
        return;
    }
    // Failures from before this point stay in NumErrors but were not passed to ErrorNotify, which
    // is set only here: with one load that could not start and one that succeeds, the group ends
    // with true.
    CurrGroup->Name = Value(groupID);
    CurrGroup->FullyLoadedNotify = std::move(fullyLoadedFunc);
    CurrGroup->ResLoadedNotify = std::move(resLoadedFunc);
    CurrGroup->ErrorNotify = std::move(errorFunc);
    PendingGroups[groupID] = CurrGroup;
    CurrGroup = std::make_shared<ResGroup>(this);
}

uint64_t ResLoader::getBytesLoaded(const std::string& groupname) const {
    auto it = PendingGroups.find(groupname);
    if (it == PendingGroups.end()) return 0;
    uint64_t sum = 0;
    // Finished loads keep their entry, so one done at 300 bytes and one now at 120 give 420.
    for (const auto& [loader, bytes] : it->second->BytesLoaded) sum += bytes;
    return sum;
}

void ResLoader::queueLoad(const GenericLoaderPtr& loader) {
    if (MaxConcurrentDownloads == 0 || CurrentDownloads < MaxConcurrentDownloads) {
        start(loader);
    } else {
        DownloadQueue.push_back(loader);
    }
}

void ResLoader::start(const GenericLoaderPtr& loader) {
    // Counted before the attempt, since a failing startLoad reaches downloadDone through
    // loadFailed, which takes the count back.
    ++CurrentDownloads;
    try {
        loader->startLoad();
    } catch (const std::exception& e) {
        loadFailed(*loader, reasonOf(e));
    }
}

void ResLoader::downloadDone() {
    --CurrentDownloads;
    if (DownloadQueue.empty()) return;
    if (MaxConcurrentDownloads != 0 && CurrentDownloads >= MaxConcurrentDownloads) return;
    // Taken off the queue before starting, because a load that fails at once re-enters this method
    // and would find itself still at the front. With a limit of 2, one of two ending leaves 1, so
    // the next starts.
    GenericLoaderPtr next = DownloadQueue.front();
    DownloadQueue.pop_front();
    start(next);
}

void ResLoader::loadProgress(GenericLoader& loader, uint64_t bytesLoaded) {
    if (loader.group_) loader.group_->BytesLoaded[loader.shared_from_this()] = bytesLoaded;
}

void ResLoader::loadDone(GenericLoader& loader, const Value& resource) {
    try {
        downloadDone();
        Log::info("Resource loaded: " + loader.getResID());
        GenericLoaderPtr keep = loader.shared_from_this();  // its listener is still running
        std::shared_ptr<ResGroup> group = take(loader);
        if (!group) return;
        if (group->ResLoadedNotify) {
            notify([&] { group->ResLoadedNotify(group->Name, loader.getResID(), loader.getResType(), resource); });
        }
        if (group->NumLeft == 0) groupDone(group);
    } catch (const std::exception& e) {
        Log::error("Exception caught: ", e);
    }
}

void ResLoader::loadFailed(GenericLoader& loader, const std::string& reason) {
    try {
        downloadDone();
        GenericLoaderPtr keep = loader.shared_from_this();
        std::shared_ptr<ResGroup> group = loader.group_;
        if (!group) return;
        ++group->NumErrors;
        Log::error("Error loading " + loader.getResID() + " from " + loader.getSourceURL() + ": " + reason);
        // The load is still counted and listed in Awaiting while ErrorNotify runs, unlike in
        // loadDone, where take comes before the notify function.
        if (group->ErrorNotify) notify([&] { group->ErrorNotify(group->Name, loader.getResID(), reason); });
        take(loader);
        if (group->NumLeft == 0) groupDone(group);
    } catch (const std::exception& e) {
        Log::error("Exception caught: ", e);
    }
}

std::shared_ptr<ResGroup> ResLoader::take(GenericLoader& loader) {
    // Moving the pointer out leaves the loader without a group, so a second call returns null and
    // NumLeft is not lowered twice.
    std::shared_ptr<ResGroup> group = std::move(loader.group_);
    if (!group) return nullptr;
    // Compared by pointer because two loads can share an identifier.
    for (auto it = group->Awaiting.begin(); it != group->Awaiting.end(); ++it) {
        if (it->second.get() == &loader) {
            group->Awaiting.erase(it);
            break;
        }
    }
    --group->NumLeft;
    return group;
}

void ResLoader::groupDone(const std::shared_ptr<ResGroup>& group) {
    // The group stays pending while its function runs, so getBytesLoaded still answers for it
    // there. The function may close a new group under the same name; the pointer comparison below
    // then leaves that newer entry in place.
    if (group->FullyLoadedNotify) notify([&] { group->FullyLoadedNotify(group->Name, group->NumErrors > 0); });
    if (!group->Name.isText()) return;
    auto it = PendingGroups.find(group->Name.asText());
    if (it != PendingGroups.end() && it->second == group) PendingGroups.erase(it);
}

}  // namespace qob
