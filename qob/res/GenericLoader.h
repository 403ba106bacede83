#pragma once
// One load of a ResLoader group. Its kinds (DataLoader, BitmapLoader,
// ModuleLoader, SoundLoader) wrap a runtime loader and report back to the
// group's ResLoader: progress, completion with the loaded resource, or
// failure with a reason.

#include <cstdint>
#include <memory>
#include <string>

#include "qob/Value.h"
#include "runtime/Event.h"

namespace runtime {
class FileLoader;
}

namespace qob {

class ResGroup;
class ResLoader;

class GenericLoader : public std::enable_shared_from_this<GenericLoader> {
public:
    // `base` and `source` as the ResLoader was given them; `source` may carry
    // a cache-busting query, which the file system does not see.
    GenericLoader(std::string base, std::string source, std::string resID, uint32_t resType);
    virtual ~GenericLoader() = default;
    GenericLoader(const GenericLoader&) = delete;
    GenericLoader& operator=(const GenericLoader&) = delete;

    // The location requested (base, source and any cache-busting query).
    const std::string& getSourceURL() const { return sourceURL_; }
    const std::string& getResID() const { return resID_; }
    const std::shared_ptr<ResGroup>& getGroup() const { return group_; }
    uint32_t getResType() const { return resType_; }

    // Starts the download; raises when the location cannot be loaded at all
    // (a name that leaves its folder, a scheme other than files).
    void startLoad();
    // Drops the load in flight: nothing more is reported for it.
    void cancel();

protected:
    // The runtime loader of this kind.
    virtual std::shared_ptr<runtime::FileLoader> makeLoader() = 0;
    // The resource handed on once the runtime loader has completed; raise to fail.
    virtual Value resource() const = 0;

private:
    friend class ResLoader;
    std::string base_;
    std::string source_;
    std::string sourceURL_;
    std::string resID_;
    uint32_t resType_;
    std::shared_ptr<ResGroup> group_;
    std::shared_ptr<runtime::FileLoader> loader_;
    runtime::EventListenerPtr onProgress_, onComplete_, onError_;
};

using GenericLoaderPtr = std::shared_ptr<GenericLoader>;

}  // namespace qob
