// Occluders (base type 10): placed volumes the renderer culls behind. Each instance gets one
// occluder from the draw bridge, whose id its property holds and whose matrix it keeps in
// step with the instance. The default bridge makes none. Layout update thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr std::int32_t kOcclusionBaseType = 10;
inline constexpr const char* kClassOcclusion = "BaseObjects/OcclusionCulling/OcclusionCullingBaseObject";

class IOcclusionBaseObject : public ILayoutBaseObject {
public:
    virtual bool IsTwoSided() = 0;  // record byte 17
    // A new occluder placed at (scale x rotation x translation of the instance) x matrix (null:
    // identity); -1 when the bridge makes none, 0 for a null instance.
    virtual std::int32_t CreateOccluder(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) = 0;
};

class IOcclusionInstanceObjectProperty : public ILayoutInstanceObjectProperty {
public:
    // Releases the held occluder, then holds id (-1: none).
    virtual void SetOccluderId(std::int32_t id) = 0;
    virtual std::int32_t GetOccluderId() = 0;
    // A new occluder from the base object, made before the old one is released; false when
    // there is no base object or none was made.
    virtual bool RebuildOccluder() = 0;
};

class OcclusionBaseObject : public LayoutBaseObject<IOcclusionBaseObject> {
public:
    std::int32_t GetType() override { return kOcclusionBaseType; }
    // Makes the instance's occluder and hands it to its property; false (logged) when none is made.
    bool SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) override;
    void OnInstanceSetup(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) override;
    bool IsTwoSided() override;
    std::int32_t CreateOccluder(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) override;

protected:
    std::uint32_t TypeDataField() override { return 28; }
};

class OcclusionInstanceObjectProperty : public LayoutInstanceObjectProperty<IOcclusionInstanceObjectProperty> {
public:
    ~OcclusionInstanceObjectProperty() override;

    std::int32_t GetType() override { return kOcclusionBaseType; }
    void UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) override;
    void TerminateTypeSpec() override;
    bool InitializeTypeSpec() override;
    void Dump(Common::ILayoutStringList*) override {}

    void SetOccluderId(std::int32_t id) override;
    std::int32_t GetOccluderId() override { return occluderId_; }
    bool RebuildOccluder() override;

private:
    float parent_[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    std::int32_t occluderId_ = -1;
};

class OcclusionBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    OcclusionBaseObjectCreator() : LayoutBaseObjectCreator(kOcclusionBaseType, kClassOcclusion) {}
    ILayoutBaseObject* CreateBaseObject() override;
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
