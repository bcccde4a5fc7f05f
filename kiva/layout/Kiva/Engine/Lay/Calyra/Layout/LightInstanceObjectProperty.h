// Placed lights (base type 4). The base object answers the light's parameters from its
// record; every instance's property owns one renderer light node, built from the base object
// at set-up and kept at the instance's position and direction. Draw environments collect
// these nodes through GetLightNode. Layout update thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class LightNode;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr std::int32_t kLightBaseType = 4;
inline constexpr const char* kClassLight = "BaseObjects/Light/LightBaseObject";

// Record light types.
enum LayoutLightType : std::uint8_t { kLightDirectional = 0, kLightPoint = 1, kLightSpot = 2, kLightAmbient = 3 };

class ILightInstanceObjectProperty : public ILayoutInstanceObjectProperty {
public:
    using LightNode = ::Varn::Kiva::Engine::Dw::Renderer::LightNode;
    // Sets the node's enabled byte and builds it; false without a node or when the type is unknown.
    virtual bool EnableLight() = 0;
    virtual void ReleaseLightNode() = 0;
    // Null when the node could not be allocated.
    virtual LightNode* GetLightNode() = 0;
    virtual const LightNode* GetLightNode() const = 0;
    // Places the node at (local x matrix) by the light type; false for an unknown type.
    virtual bool UpdateLightTransform(const Math::Matrix44& matrix) = 0;
};

class ILightBaseObject : public ILayoutBaseObject {
public:
    virtual std::uint8_t GetLightType() = 0;
    // Each channel through a byte (truncate(c x 255) & 0xFF, then / 255); alpha 1. A channel
    // that is not finite reads 0.
    virtual Math::Vector GetColor() = 0;
    virtual float GetIntensity() = 0;
    virtual float GetDecayRate() = 0;
    virtual float GetConeAngle() = 0;
    virtual float GetPenumbraAngle() = 0;
    virtual float GetRadius() = 0;
    virtual float GetDataFloat72() = 0;  // 0 while the header byte at 20 is 0
    virtual std::uint32_t GetLightWord() = 0;
    // Names the node after the instance and sets its kind and parameters; false for an
    // unknown type (node left as it was).
    virtual bool BuildLight(ILayoutInstanceObject* instance, ILightInstanceObjectProperty::LightNode* node) = 0;
};

class LightBaseObject : public LayoutBaseObject<ILightBaseObject> {
public:
    std::int32_t GetType() override { return kLightBaseType; }
    // Enables and places the instance's light when its property is one.
    bool SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* world) override;

    std::uint8_t GetLightType() override;
    Math::Vector GetColor() override;
    float GetIntensity() override { return Float(44); }
    float GetDecayRate() override { return Float(48); }
    float GetConeAngle() override { return Float(52); }
    float GetPenumbraAngle() override { return Float(56); }
    float GetRadius() override { return Float(60); }
    float GetDataFloat72() override;
    std::uint32_t GetLightWord() override;
    bool BuildLight(ILayoutInstanceObject* instance, ILightInstanceObjectProperty::LightNode* node) override;

protected:
    std::uint32_t TypeDataField() override { return 76; }

private:
    float Float(std::uint32_t field);
};

class LightInstanceObjectProperty : public LayoutInstanceObjectProperty<ILightInstanceObjectProperty> {
public:
    // Allocates the node, disabled; without memory the property has no light.
    LightInstanceObjectProperty();
    ~LightInstanceObjectProperty() override;

    std::int32_t GetType() override { return kLightBaseType; }
    void UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) override;
    void OnChanged(ILayoutInstanceObject* instance) override;
    void OnBaseObjectNotify0(ILayoutBaseObject* object) override;
    void OnBaseObjectNotify1(ILayoutBaseObject* object) override;
    void TerminateTypeSpec() override;
    bool InitializeTypeSpec() override;
    void Dump(Common::ILayoutStringList* lines) override;

    bool EnableLight() override;
    void ReleaseLightNode() override;
    LightNode* GetLightNode() override { return node_; }
    const LightNode* GetLightNode() const override { return node_; }
    bool UpdateLightTransform(const Math::Matrix44& matrix) override;

    Math::Matrix44 GetParentMatrix() const;

private:
    ILightBaseObject* Base();
    float parent_[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    LightNode* node_ = nullptr;
};

class LightBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    LightBaseObjectCreator() : LayoutBaseObjectCreator(kLightBaseType, kClassLight) {}
    ILayoutBaseObject* CreateBaseObject() override;
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
