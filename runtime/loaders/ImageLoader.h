#pragma once
// Loads a PNG or JPEG file and decodes it (ImageDecoder) on the worker.

#include <memory>

#include "runtime/image/BitmapData.h"
#include "runtime/loaders/FileLoader.h"

namespace runtime {

class ImageLoader : public FileLoader {
public:
    static std::shared_ptr<ImageLoader> create() { return std::shared_ptr<ImageLoader>(new ImageLoader); }
    // After COMPLETE.
    const BitmapDataPtr& bitmapData() const { return bitmap_; }

protected:
    std::shared_ptr<void> decode(std::vector<uint8_t> bytes) const override;
    void accept(std::shared_ptr<void> value) override { bitmap_ = std::static_pointer_cast<BitmapData>(value); }

private:
    ImageLoader() = default;
    BitmapDataPtr bitmap_;
};

}  // namespace runtime
