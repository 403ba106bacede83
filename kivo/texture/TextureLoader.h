#pragma once
// Pixels of a texture page kept ready for the GPU in an asset library:
// "bgra" (raw 32-bit B, G, R, A pixels, rows from the top, raw-DEFLATE
// compressed), "compressed" or "compressedAlpha" (ETC2 blocks uploaded as
// they are). Subclasses say where the bytes are.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace runtime {
class GpuContext;
class GpuTexture;
class InflateAhead;
}  // namespace runtime

namespace kivo {

class TextureLoader : public std::enable_shared_from_this<TextureLoader> {
public:
    using Complete = std::function<void(std::shared_ptr<runtime::GpuTexture>)>;
    // Shown "bgra" pixels (width x height, rows from the top) before they go up.
    using PixelsSeen = std::function<void(const uint8_t* bgra, uint32_t width, uint32_t height)>;

    TextureLoader(uint32_t width, uint32_t height, std::string format)
        : Width(width), Height(height), TextureFormat(std::move(format)) {}
    virtual ~TextureLoader() = default;

    uint32_t Width = 0;
    uint32_t Height = 0;
    std::string TextureFormat;

    // Reads, inflates and uploads before returning; onComplete gets the
    // texture, or none after "Error loading texture image: " is logged.
    void bind(runtime::GpuContext& context, const Complete& onComplete, const PixelsSeen& onPixels = nullptr);
    // Reads "bgra" pixels now and inflates them on the worker pool, so that
    // the next bind only waits for them and uploads: pages bound together
    // inflate side by side. Errors are still reported by that bind.
    void prepare();
    // The same for the stored bytes already at hand (a library file being
    // read). Pixels no bind has taken by the next frame are let go again
    // (bind then inflates them itself), so a library read but never bound
    // holds none.
    void prepareFrom(std::vector<uint8_t> stored);
    // Inflates prepared pixels on the calling thread unless a worker has begun.
    void inflatePreparedNow();
    // The stored bytes; none in the base. May raise runtime::Error.
    virtual std::optional<std::vector<uint8_t>> getBytes() { return std::nullopt; }
    virtual std::string toString() const { return "[TextureLoader " + TextureFormat + "]"; }

private:
    // Whether prepare pays: "bgra" pixels of a size a texture can have
    // (bind refuses other sizes before inflating anything).
    bool worthPreparing() const;
    // The pixels prepare inflated (or its error); prepare's work is done.
    std::unique_ptr<uint8_t[]> takePrepared();

    std::shared_ptr<runtime::InflateAhead> prepared_;
};

using TextureLoaderPtr = std::shared_ptr<TextureLoader>;

}  // namespace kivo
