#pragma once
// Something bound on a stage that must rebuild its GPU resources after a
// context loss: texture pages and particle effects register here.

namespace kivo {

class KivoStage;

class KivoStageResource {
public:
    virtual ~KivoStageResource() = default;
    // dispose(StageID, true), then bind(stage) again.
    virtual void rebind(KivoStage& stage) = 0;
};

}  // namespace kivo
