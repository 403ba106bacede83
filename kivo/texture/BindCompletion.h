#pragma once
// One completion for binding many texture pages to a stage (a library's
// pages and fonts, a font's pages): it counts the reports still due and, with
// the last one, calls the handler once with whether every page bound.
//
//   auto completion = BindCompletion::make(pages.size(), std::move(onDone));
//   for (auto& page : pages) completion->bindPage(*page, stage);

#include <cstddef>
#include <functional>
#include <memory>

#include "kivo/display/KivoStage.h"
#include "kivo/texture/KivoTexturePage.h"

namespace kivo {

class BindCompletion : public std::enable_shared_from_this<BindCompletion> {
public:
    // Expects `reports` reports (at least one) before calling `done`.
    static std::shared_ptr<BindCompletion> make(size_t reports, std::function<void(bool)> done) {
        return std::make_shared<BindCompletion>(reports, std::move(done));
    }
    BindCompletion(size_t reports, std::function<void(bool)> done) : remaining_(reports), done_(std::move(done)) {}

    // One page's outcome.
    void report(bool success) {
        ok_ = ok_ && success;
        if (--remaining_ == 0 && done_) done_(ok_);
    }

    // Binds one page and reports for it: at once when it was bound to this
    // stage before (no report would follow) or refuses (no source, no
    // context), else when its texture is up. The completion lives until the
    // page has reported.
    void bindPage(KivoTexturePage& page, KivoStage& stage) {
        const uint32_t id = stage.StageID;
        if (id < page.Bindings.size() && page.Bindings[id]) {
            report(page.Bindings[id]->MyTexture != nullptr);
            return;
        }
        auto self = shared_from_this();
        if (!page.bind(stage, [self](bool success) { self->report(success); })) report(false);
    }

private:
    size_t remaining_;
    bool ok_ = true;
    std::function<void(bool)> done_;
};

}  // namespace kivo
