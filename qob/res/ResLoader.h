#pragma once
// Loads files (texts, byte blocks, images, sounds, resource-library
// modules) from a base location and reports them in notify groups. Loads
// join the open group; setNotifyGroup closes it under a name with its
// notify functions and opens a new one. Results arrive between frames,
// never during a load call (a load that cannot even start fails during it).
//
//   ResLoader loader("data");
//   loader.loadText("a.txt");
//   loader.loadBitmap("b.png", "logo");
//   loader.setNotifyGroup("start", onAllDone, onEachLoaded, onFailure);

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "qob/Value.h"
#include "qob/res/GenericLoader.h"
#include "qob/res/ResGroup.h"

namespace qob {

class ResLoader {
public:
    static constexpr uint32_t TEXT = 1;
    static constexpr uint32_t DATA = 2;
    static constexpr uint32_t BITMAP = 3;
    static constexpr uint32_t MODULE = 4;
    static constexpr uint32_t SOUND = 5;

    explicit ResLoader(const std::string& base = "", bool cacheBusting = false);
    // Loads still in flight are dropped: nothing more is reported for them.
    ~ResLoader();
    ResLoader(const ResLoader&) = delete;
    ResLoader& operator=(const ResLoader&) = delete;

    // Each adds one load to the open group; the identifier defaults to the source.
    void loadText(const std::string& source, const std::optional<std::string>& identifier = std::nullopt);
    void loadData(const std::string& source, const std::optional<std::string>& identifier = std::nullopt);
    void loadBitmap(const std::string& source, const std::optional<std::string>& identifier = std::nullopt);
    void loadModule(const std::string& source, const std::optional<std::string>& identifier = std::nullopt);
    void loadSound(const std::string& source, const std::optional<std::string>& identifier = std::nullopt);
    // One of the above by type; any other type logs a warning.
    void loadResource(uint32_t resType, const std::string& source,
                      const std::optional<std::string>& identifier = std::nullopt);

    // Closes the open group under `groupID`; with no load in it, reports the
    // group done at once and keeps it open.
    void setNotifyGroup(const std::string& groupID, ResGroup::FullyLoadedFunc fullyLoadedFunc = nullptr,
                        ResGroup::ResLoadedFunc resLoadedFunc = nullptr, ResGroup::ErrorFunc errorFunc = nullptr);
    // The latest byte counts of every load of a pending group; 0 if not pending.
    uint64_t getBytesLoaded(const std::string& groupname) const;

    // Starts the load now, or queues it behind MaxConcurrentDownloads.
    void queueLoad(const GenericLoaderPtr& loader);
    // A download ended: start the next queued one if there is room.
    void downloadDone();

    // Named groups that have not finished.
    std::map<std::string, std::shared_ptr<ResGroup>> PendingGroups;
    // 0: no limit.
    int32_t MaxConcurrentDownloads = 0;

    const std::string& baseURL() const { return BaseURL; }
    int32_t currentDownloads() const { return CurrentDownloads; }
    size_t queuedDownloads() const { return DownloadQueue.size(); }

    // Where the notifications of a load land.
    void loadProgress(GenericLoader& loader, uint64_t bytesLoaded);
    void loadDone(GenericLoader& loader, const Value& resource);
    void loadFailed(GenericLoader& loader, const std::string& reason);

    // The source as requested: unchanged, or with "?" and a fresh random
    // number below 100000 when cache busting is on and the host is not
    // "localhost".
    std::string mangleName(const std::string& filename) const;

private:
    void addLoad(const GenericLoaderPtr& loader);
    void start(const GenericLoaderPtr& loader);
    // Takes the loader out of its group; none if it had left already.
    std::shared_ptr<ResGroup> take(GenericLoader& loader);
    void groupDone(const std::shared_ptr<ResGroup>& group);

    std::string BaseURL;
    bool CacheBusting;
    std::shared_ptr<ResGroup> CurrGroup;
    std::deque<GenericLoaderPtr> DownloadQueue;
    int32_t CurrentDownloads = 0;
};

}  // namespace qob
