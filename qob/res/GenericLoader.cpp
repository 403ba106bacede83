#include "qob/res/GenericLoader.h"

#include "qob/res/ResGroup.h"
#include "qob/res/ResLoader.h"
#include "runtime/Error.h"
#include "runtime/files/Files.h"
#include "runtime/files/IOError.h"
#include "runtime/loaders/FileLoader.h"
#include "runtime/loaders/IOErrorEvent.h"
#include "runtime/loaders/ProgressEvent.h"

namespace qob {

GenericLoader::GenericLoader(std::string base, std::string source, std::string resID, uint32_t resType)
    : base_(std::move(base)), source_(std::move(source)), resID_(std::move(resID)), resType_(resType) {
    // Built from the members, since the parameters have been moved from by now.
    sourceURL_ = base_ + source_;
}

void GenericLoader::startLoad() {
    // Files have no query: a cache-busting suffix only marks the request.
    const std::string name = source_.substr(0, source_.find('?'));
    // The location is the base plus the source: an absolute path or a file
    // URL as source would read a file of its own outside the base.
    if (runtime::Files::isFileURL(name) || (!name.empty() && name[0] == '/')) {
        throw runtime::IOError("Path leaves its folder: " + name);
    }
    const std::string base = runtime::Files::isFileURL(base_) ? runtime::Files::pathFromFileURL(base_) : base_;
    const std::string path = runtime::Files::resolve(base, name);  // raises for a location not allowed

    loader_ = makeLoader();
    // Weak listeners: a loader dropped by its ResLoader hears nothing more.
    onProgress_ = runtime::makeListener([this](runtime::Event& e) {
        auto* progress = dynamic_cast<runtime::ProgressEvent*>(&e);
        if (progress && group_) group_->Parent->loadProgress(*this, progress->bytesLoaded);
    });
    onComplete_ = runtime::makeListener([this](runtime::Event&) {
        if (!group_) return;
        Value loaded;
        try {
            loaded = resource();
        } catch (const runtime::Error& e) {
            group_->Parent->loadFailed(*this, e.name() + " : " + e.message());
            return;
        }
        group_->Parent->loadDone(*this, loaded);
    });
    onError_ = runtime::makeListener([this](runtime::Event& e) {
        auto* io = dynamic_cast<runtime::IOErrorEvent*>(&e);
        if (group_) group_->Parent->loadFailed(*this, std::string(e.type()) + " : " + (io ? io->text : e.toString()));
    });
    loader_->addEventListener(runtime::ProgressEvent::PROGRESS, onProgress_, false, 0, true);
    loader_->addEventListener(runtime::FileLoader::COMPLETE, onComplete_, false, 0, true);
    loader_->addEventListener(runtime::IOErrorEvent::IO_ERROR, onError_, false, 0, true);
    loader_->load(path);
}

void GenericLoader::cancel() {
    // loader_ is still null for a load that was queued but never started.
    if (loader_) loader_->close();
    onProgress_.reset();
    onComplete_.reset();
    onError_.reset();
}

}  // namespace qob
