/*
 * Serves both text and byte loads with one URLLoader; the resource type fixed in the constructor
 * decides the data format requested and, later, which result is read.
 */
#include "qob/res/DataLoader.h"

#include "qob/res/BytesValue.h"
#include "qob/res/ResLoader.h"

namespace qob {

DataLoader::DataLoader(std::string base, std::string source, std::string resID, bool text)
    : GenericLoader(std::move(base), std::move(source), std::move(resID), text ? ResLoader::TEXT : ResLoader::DATA) {}

std::shared_ptr<runtime::FileLoader> DataLoader::makeLoader() {
    urlLoader_ = runtime::URLLoader::create(getResType() == ResLoader::TEXT ? runtime::URLLoader::DataFormat::TEXT
                                                                            : runtime::URLLoader::DataFormat::BINARY);
    return urlLoader_;
}

Value DataLoader::resource() const {
    // Tests the same type as makeLoader, so the accessor matches the format requested.
    if (getResType() == ResLoader::TEXT) return Value(urlLoader_->text());
    return BytesValue::of(urlLoader_->bytes());
}

}  // namespace qob
