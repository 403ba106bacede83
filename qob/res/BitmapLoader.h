#pragma once
// An image load (PNG or JPEG): hands on the decoded bitmap in a DisplayValue.

#include "qob/res/GenericLoader.h"
#include "runtime/loaders/ImageLoader.h"

namespace qob {

class BitmapLoader : public GenericLoader {
public:
    BitmapLoader(std::string base, std::string source, std::string resID);

protected:
    std::shared_ptr<runtime::FileLoader> makeLoader() override;
    Value resource() const override;

private:
    std::shared_ptr<runtime::ImageLoader> imageLoader_;
};

}  // namespace qob
