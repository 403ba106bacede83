/*
 * Plugs a runtime ImageLoader into GenericLoader: makeLoader keeps a typed pointer to it, so that
 * resource can read the decoded bitmap once the load has completed.
 */
#include "qob/res/BitmapLoader.h"

#include "qob/graphic/DisplayValue.h"
#include "qob/res/ResLoader.h"

namespace qob {

BitmapLoader::BitmapLoader(std::string base, std::string source, std::string resID)
    : GenericLoader(std::move(base), std::move(source), std::move(resID), ResLoader::BITMAP) {}

std::shared_ptr<runtime::FileLoader> BitmapLoader::makeLoader() {
    imageLoader_ = runtime::ImageLoader::create();
    return imageLoader_;
}

Value BitmapLoader::resource() const { return DisplayValue::of(imageLoader_->bitmapData()); }

}  // namespace qob
