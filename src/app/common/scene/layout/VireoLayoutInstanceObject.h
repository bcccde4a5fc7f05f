// A placed layout instance of the game's map layout, as far as the scene data sheet reads
// it: its name, id, base-object type and parameter kind, whether it is enabled, user data,
// its box and, for screen environments, the settings and per-layer forms. The map load makes
// one over each instance of the engine's layout (the engine instance stays the layout's);
// the table only borrows them. The game's placement parameters are not built yet: an
// instance over the engine's layout has parameter kind 0, no settings and no forms.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutInstanceObject;
class IScreenEnvBaseObject;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout

namespace vireo::scene::Layout {

class VireoLayoutInstanceObject {
public:
    using EngineInstance = ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutInstanceObject;
    using EnvObject = ::Varn::Kiva::Engine::Lay::Calyra::Layout::IScreenEnvBaseObject;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    // One per-layer form of a screen environment: the layer id and the environment shown.
    struct EnvForm {
        std::int32_t layer;
        EnvObject* object;
        const char* name;
    };

    VireoLayoutInstanceObject(const char* name, std::int32_t baseObjectType, std::int32_t paramKind)
        : name_(name), id_(FixedName::fromText(name)), type_(baseObjectType), kind_(paramKind) {
        box_.setIdentity();
    }
    // Over an engine instance (kept, not owned): name, base type (-1 without base object),
    // user data and the box (the inverse of its local matrix) from it.
    explicit VireoLayoutInstanceObject(EngineInstance* instance);
    virtual ~VireoLayoutInstanceObject() = default;

    // The whole name (ids may be longer than a 16-byte name); valid as long as the instance.
    const char* getInstanceName() const { return name_.c_str(); }
    void getId(FixedName* out) const { *out = id_; }
    std::int32_t getBaseObjectType() const { return type_; }
    std::int32_t getBaseObjectParamKind() const { return kind_; }
    EngineInstance* getLayoutInstance() const { return engine_; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool hasUserData() const { return userData_; }
    void setUserData(bool on) { userData_ = on; }
    // The route-marker query of position markers: no in the base.
    virtual bool isRouteMarker() const { return false; }
    // A category-2 instance that counts as a wall for the jump boxes (collision on, a wall
    // model): no in the base.
    virtual bool isWall() const { return false; }

    // World points into the box's unit cube -0.5..0.5.
    const Matrix44& getBoxMatrix() const { return box_; }
    void setBoxMatrix(const Matrix44& m) { box_ = m; }

    // Screen environments (type 13): the base object, the settings word (flag 0x10: usable as
    // the base environment), the transition in milliseconds (-1: none), the per-layer forms.
    EnvObject* envObject = nullptr;
    std::uint32_t envSettings = 0;
    std::int32_t envTransitionMs = -1;
    std::vector<EnvForm> envForms;
    // The priority value handed to the box controllers.
    std::int32_t priority = 0;

    // Position markers: the character spec of the marker's character (empty: none) and the
    // name of its parameter record (empty: no record); the game's parameters fill them.
    FixedName charaSpec{};
    FixedName paramName{};
    // Activation of placed characters: the name handed with the character, the instance's
    // own activation flags and activate name, and its world matrix (the spawn record). A
    // position marker's parameter type (0: none) and its three method names.
    FixedName linkedName{};
    std::int32_t activationFlags = 0;
    FixedName activateName{};
    float worldMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::int32_t markerParamType = 0;
    FixedName markerNames[3] = {};
    // Area trigger boxes: the key of the folder they belong to and the value they give.
    std::int32_t areaKey = -1;
    std::int32_t areaValue = -1;
    // The second word of the instance's parameter, and the value the activation hands it.
    std::uint32_t paramSecondWord = 0;
    std::int32_t activateValue = 0;

    // Route markers (isRouteMarker): active, position, kind (0..2), display flag and the
    // effect shown (-1: none); showing makes the kind's effect, hiding ends it.
    virtual bool isActive() const { return enabled_; }
    virtual void getPosition(float out[3]) const;
    virtual std::int32_t routeKind() const { return 0; }
    virtual bool displayFlag() const { return false; }
    virtual std::int32_t effectId() const { return -1; }
    virtual void showEffect() {}
    virtual void hideEffect() {}

private:
    std::string name_;
    FixedName id_;
    std::int32_t type_;
    std::int32_t kind_;
    EngineInstance* engine_ = nullptr;
    bool enabled_ = true;
    bool userData_ = false;
    Matrix44 box_;
};

}  // namespace vireo::scene::Layout
