// ImageData: FVG forwarding, display content (toSprite and snapshots), and
// the operations that build and transform an image.

#include "qob/graphic/ImageData.h"

#include "qob/graphic/AnimatedSprite.h"
#include "qob/graphic/ImageDataFVG.h"
#include "runtime/display/Sprite.h"

namespace qob {

// ---- FVG ----------------------------------------------------------------

ImageDataPtr ImageData::readFromFVG(runtime::ByteArray& input) { return ImageDataFVG::read(input); }

runtime::ByteArray ImageData::write() const { return ImageDataFVG::write(*this); }

void ImageData::writeTo(runtime::ByteArray& output) const { ImageDataFVG::writeTo(*this, output); }

void ImageData::readExternal(runtime::ByteArray& input) {
    ImageDataFVG::readTo(input, *this);
    // Snapshots taken before the read would still show the old content.
    clearCache();
}

// ---- display ------------------------------------------------------------

runtime::DisplayObjectPtr ImageData::toSprite() const {
    // Frames take precedence: when the list is present, even empty, the image's own entities are
    // not drawn. A frame's Name becomes its keyframe name, and null frames are skipped without
    // taking an index.
    if (Frames) {
        auto anim = std::make_shared<AnimatedSprite>();
        if (Name) anim->setName(*Name);
        for (const ImageDataPtr& frame : *Frames)
            if (frame) anim->addFrame(frame->toSprite(), frame->Name);
        return anim;
    }
    auto top = std::make_shared<runtime::Sprite>();
    if (Name) top->setName(*Name);
    if (!Entities) return top;
    runtime::Sprite* layer = top.get();
    bool addedChild = false;
    for (const ImageEntity& entity : *Entities) {
        if (const auto* list = std::get_if<GraphicsCommandList>(&entity)) {
            // A sprite's own graphics lie beneath its children, so commands that follow a text or
            // nested image need a fresh sprite on top. For commands A, text T, commands B and C: A
            // goes into top, T becomes a child, and B and C share one new sprite above T.
            if (addedChild) {
                auto next = std::make_shared<runtime::Sprite>();
                top->addChild(next);
                layer = next.get();
                addedChild = false;
            }
            // Empty entries are dropped here because the drawing call takes plain commands.
            std::vector<runtime::GraphicsCommand> commands;
            commands.reserve(list->size());
            for (const auto& c : *list)
                if (c) commands.push_back(*c);
            layer->graphics().drawGraphicsData(commands);
        } else if (const auto* text = std::get_if<TextDataPtr>(&entity)) {
            if (!*text) continue;
            top->addChild((*text)->toTextField());
            addedChild = true;
        } else if (const auto* image = std::get_if<ImageDataPtr>(&entity)) {
            if (!*image) continue;
            top->addChild((*image)->toSprite());
            addedChild = true;
        }
    }
    return top;
}

SpriteBitmapDataPtr ImageData::toSpriteBitmapData(bool cache, double scale, bool transparent) {
    // The scale is matched exactly as a double. A hit hands out the cached object itself, shared
    // with earlier callers, and doesn't build the sprite again.
    auto it = cache_.find(scale);
    if (it != cache_.end()) return it->second;
    auto content = toSprite();
    auto snapshot = std::make_shared<SpriteBitmapData>(*content, scale, transparent);
    if (cache) cache_[scale] = snapshot;
    return snapshot;
}

runtime::DisplayObjectPtr ImageData::toBitmapObject(bool cache, double scale, bool transparent, bool smooth) {
    return toSpriteBitmapData(cache, scale, transparent)->toDisplayObject(smooth);
}

// ---- building -----------------------------------------------------------

void ImageData::addDrawCommands(const GraphicsCommandList& commands) {
    if (!Entities) Entities.emplace();
    if (!Entities->empty()) {
        if (auto* last = std::get_if<GraphicsCommandList>(&Entities->back())) {
            // The joined list is built aside because `commands` may be the very list being
            // extended, and inserting a vector's own range into itself is not allowed.
            GraphicsCommandList joined = *last;
            joined.insert(joined.end(), commands.begin(), commands.end());
            *last = std::move(joined);
            return;
        }
    }
    Entities->emplace_back(commands);
}

// Wraps the commands as filled optional entries, so that both overloads follow the same joining
// rule.
void ImageData::addDrawCommands(const std::vector<runtime::GraphicsCommand>& commands) {
    addDrawCommands(GraphicsCommandList(commands.begin(), commands.end()));
}

void ImageData::addTextData(const TextDataPtr& textData) {
    if (!Entities) Entities.emplace();
    Entities->emplace_back(textData);
}

void ImageData::addChild(const ImageDataPtr& child) {
    if (!Entities) Entities.emplace();
    Entities->emplace_back(child);
}

void ImageData::addFrame(const ImageDataPtr& frame) {
    if (!Frames) Frames.emplace();
    Frames->push_back(frame);
}

void ImageData::addFrameAt(const ImageDataPtr& frame, int32_t index) {
    if (!Frames) Frames.emplace();
    int64_t n = static_cast<int64_t>(Frames->size());
    // The sum is made in 64 bits and then clamped. With 3 frames, -1 gives 2 and inserts before
    // the last frame, -5 gives -2 and so 0, and 7 gives 3, the end.
    int64_t at = index < 0 ? n + index : index;
    if (at < 0) at = 0;  // further back than the start: the front
    if (at > n) at = n;
    Frames->insert(Frames->begin() + at, frame);
}

void ImageData::addMetadata(const std::string& name, const Value& value) {
    // The dictionary is made on first use, since a null Metadata stands for an image without any.
    if (!Metadata) Metadata = Dict::create();
    Metadata->set(name, value);
}

void ImageData::transform(const runtime::Matrix& matrix) {
    if (!Entities) return;
    for (ImageEntity& entity : *Entities) {
        if (auto* list = std::get_if<GraphicsCommandList>(&entity)) {
            for (auto& c : *list) {
                if (!c || c->kind != runtime::GraphicsCommand::Kind::PATH) continue;
                std::vector<double>& d = c->data;
                // The data is taken as x, y pairs, control points included. The bound i + 1 leaves
                // an unpaired last number alone and also holds for an empty list.
                for (size_t i = 0; i + 1 < d.size(); i += 2) {
                    runtime::Point p = matrix.transformPoint({d[i], d[i + 1]});
                    d[i] = p.x;
                    d[i + 1] = p.y;
                }
            }
        } else if (auto* text = std::get_if<TextDataPtr>(&entity)) {
            if (!*text) continue;
            // The new point is complete before X is overwritten, since both results depend on both
            // old coordinates.
            runtime::Point p = matrix.transformPoint({(*text)->X, (*text)->Y});
            (*text)->X = p.x;
            (*text)->Y = p.y;
            if ((*text)->Transform) (*text)->Transform = *(*text)->Transform * matrix;
        } else if (auto* image = std::get_if<ImageDataPtr>(&entity)) {
            // Recursion changes the nested image in place, so other holders of the same pointer
            // see the move too, and its own call clears its own cache.
            if (*image) (*image)->transform(matrix);
        }
    }
    // Cached snapshots show the geometry from before the move. The early return above may skip
    // this, as nothing has changed there.
    clearCache();
}

}  // namespace qob
