#pragma once
// The scene-graph base: transform with cached matrices, colour, visibility,
// stage attachment and listeners. Drawables override bind, dispose, render,
// touchTest and getLocalBounds.
//
// Engine-internal members (the raw transform fields, the parent link,
// setStage, the accumulated colour vectors, the pending-click flag) are
// protected and reached by the engine's own classes through friendship.

#include "qob/Tweenable.h"
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kivo/Affine2D.h"
#include "kivo/Matrix3D.h"
#include "kivo/Rectangle.h"
#include "runtime/EventDispatcher.h"

namespace kivo {

class KivoAnimData;
class KivoObjectContainer;
class KivoStage;
class TouchInfo;

// Objects are tweenable: their numeric display properties can be eased by name.
class KivoObject : public qob::Tweenable {
public:
    static uint32_t IDCounter;  // the next object's number

    KivoObject();
    virtual ~KivoObject();
    KivoObject(const KivoObject&) = delete;
    KivoObject& operator=(const KivoObject&) = delete;

    std::string ID;
    bool visible = true;
    double alpha = 1;
    double ColorMultRed = 1;
    double ColorMultGreen = 1;
    double ColorMultBlue = 1;
    double ColorAddAlpha = 0;
    double ColorAddRed = 0;
    double ColorAddGreen = 0;
    double ColorAddBlue = 0;
    bool interactive = true;
    bool stopClicks = false;
    bool canRender = true;

    // Transform.
    double x() const { return _x; }
    void setX(double v);
    double y() const { return _y; }
    void setY(double v);
    double scaleX() const { return _scaleX; }
    void setScaleX(double v);
    double scaleY() const { return _scaleY; }
    void setScaleY(double v);
    double rotation() const { return _rotation; }
    void setRotation(double degrees);  // kept in [-180, 180]
    double offsetX() const { return _offsetX; }
    void setOffsetX(double v);
    double offsetY() const { return _offsetY; }
    void setOffsetY(double v);

    const Matrix3D& getLocalTransform();
    const Matrix3D& getInverseLocalTransform();
    // The local transform as drawing composes it, in floats.
    const Affine2D& getLocalAffine() {
        if (LocalTransformDirty) rebuildTransforms();
        return LocalAffine;
    }
    // The inverse of the transform last read (by drawing, every frame),
    // without reading it again: what a touch test converts with. Identity
    // for an object never drawn or read.
    const Matrix3D& lastInverseLocalTransform();
    Matrix3D getTransform(const Matrix3D& modelView);
    Affine2D getTransform(const Affine2D& modelView) { return modelView * getLocalAffine(); }
    Matrix3D getLocalToGlobalTransform();
    Matrix3D getGlobalToLocalTransform();
    // Between this object's space and the stage's own space.
    Point globalToLocal(const Point& point);
    Point localToGlobal(std::optional<Point> point = std::nullopt);
    std::optional<Rectangle> getBounds(KivoObject* targetSpace);

    // Colour.
    uint32_t tint() const { return TintRaw; }
    void setTint(uint32_t rgb);
    void setShade(double value);
    uint32_t highlight() const { return AddColorRaw; }
    void setHighlight(uint32_t rgb);

    KivoStage* stage() const { return _stage; }
    KivoObjectContainer* parent() const { return _parent; }

    // Listeners; dispatch reaches only this object's own listeners and only
    // while it is attached to a stage.
    void addEventListener(const std::string& type, const runtime::EventListenerPtr& listener, bool useCapture = false,
                          int priority = 0, bool useWeakReference = false);
    void removeEventListener(const std::string& type, const runtime::EventListenerPtr& listener,
                             bool useCapture = false);
    bool hasEventListener(const std::string& type) const;
    bool willTrigger(const std::string& type) const;
    bool dispatchEvent(runtime::Event& event);
    void weakListen(const std::string& type, const runtime::EventListenerPtr& listener);
    void clearEasers();

    // Tweening: x, y, scaleX, scaleY, rotation, offsetX, offsetY, alpha,
    // tint, highlight, the colour multipliers and additions; shade is set-only.
    bool getNumericProperty(std::string_view name, double& value) const override;
    bool setNumericProperty(std::string_view name, double value) override;
    bool isOnStage() const override { return _stage != nullptr; }
    bool removeFromParent() override;
    runtime::EventDispatcher* tweenEvents() override;

    // Overridden by drawables.
    virtual void addedToStage() {}
    virtual void removedFromStage(KivoStage* /*oldStage*/) {}
    virtual void bind() {}
    virtual void dispose(bool /*rebind*/ = false) {}
    virtual void render(const Affine2D& /*modelView*/, double /*orientation*/) {}
    virtual bool touchTest(TouchInfo& /*info*/, double /*localX*/, double /*localY*/) { return false; }
    virtual std::optional<Rectangle> getLocalBounds() { return std::nullopt; }

protected:
    friend class KivoAnimData;  // draws and hit-tests a player's instances
    friend class KivoAnim;      // parents and attaches its instances
    friend class KivoObjectContainer;
    friend class KivoStage;
    friend class KivoBaseText;  // drives its own glyph images, text image and background

    virtual void setStage(KivoStage* stage, bool rebind = false);
    virtual KivoObjectContainer* asContainer() { return nullptr; }
    void rebuildTransforms();

    double _x = 0;
    double _y = 0;
    double _scaleX = 1;
    double _scaleY = 1;
    double _rotation = 0;
    double _offsetX = 0;
    double _offsetY = 0;
    bool LocalTransformDirty = false;
    uint32_t TintRaw = 0xFFFFFF;
    uint32_t AddColorRaw = 0;
    KivoStage* _stage = nullptr;
    KivoObjectContainer* _parent = nullptr;
    bool _waitingMouseUp = false;
    std::array<double, 4> ColorMultVector{0, 0, 0, 0};
    std::array<double, 4> ColorAddVector{0, 0, 0, 0};

private:
    // The transform values the cached transforms were last built from.
    struct TransformValues {
        double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, offsetX = 0, offsetY = 0;
    };

    std::unique_ptr<runtime::EventDispatcher> Dispatcher;
    TransformValues Built;
    Affine2D LocalAffine;
    // Made from `Built` only when asked for: drawing needs neither.
    Matrix3D LocalTransform;
    Matrix3D InverseLocalTransform;
    bool LocalMatrixStale = false;
    bool InverseStale = false;
};

using KivoObjectPtr = std::shared_ptr<KivoObject>;

}  // namespace kivo
