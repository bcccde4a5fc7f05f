// Placed wind (base type 19): wind animations, one node per entry or a single raw animation,
// built into one wind manipulator of the draw bridge that draw-environment objects hand their
// wind vector to. No instance property. Layout update thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::External::Dw::DrawEnv {
class ILayoutDrawEnvObject;
class ILayDrawEnvWindManipulator;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr std::int32_t kWindBaseType = 19;

struct DrawEnvWindRecord {
    External::Dw::DrawEnv::ILayoutDrawEnvObject* object = nullptr;
    Math::Vector wind;  // four floats handed to the wind manipulator
};

inline constexpr const char* kClassWind = "BaseObjects/DrawEnvObjects/Wind/WindBaseObject";

class IWindBaseObject : public ILayoutBaseObject {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    // Entry accessors answer null or 0 outside 0 .. count - 1 or outside the chunk.
    virtual const ::FixedName* GetEntryResourceName(std::int32_t index) = 0;
    virtual std::uint32_t GetDataWord36() = 0;
    virtual const void* GetEntryAnimation(std::int32_t index) = 0;
    virtual const void* GetSingleAnimation() = 0;
    virtual std::uint32_t GetEntryAnimationLength(std::int32_t index) = 0;
    virtual std::uint32_t GetSingleAnimationLength() = 0;
    virtual std::uint32_t GetEntryCount() = 0;
    virtual ResourceNode* GetAnimationNode(std::int32_t index) = 0;
    // Out of range does nothing; the old node is released, the new one referenced.
    virtual void SetAnimationNode(std::int32_t index, ResourceNode* node) = 0;
    virtual void ReleaseAnimationNodes() = 0;
    // False without a manipulator or without an object.
    virtual bool ApplyDrawEnvWind(const DrawEnvWindRecord& record) = 0;
};

class WindBaseObject : public LayoutBaseObject<IWindBaseObject> {
public:
    using Manipulator = External::Dw::DrawEnv::ILayDrawEnvWindManipulator;

    ~WindBaseObject() override;

    std::int32_t GetType() override { return kWindBaseType; }
    // Requests every entry's "btm" node from the loader, then builds the manipulator.
    void Setup(const LayoutSetupContext& context) override;
    bool BindResources(ILayoutResourceBindInfo*) override { return true; }
    bool UnbindResources(LayoutResourceResults*) override { return true; }
    std::int32_t GetResourceCount() override { return 0; }
    const ::FixedName* GetResourceName(std::int32_t) override { return nullptr; }
    std::uint32_t GetResourceTypeCode(std::int32_t) override { return 0; }

    const ::FixedName* GetEntryResourceName(std::int32_t index) override;
    std::uint32_t GetDataWord36() override;
    const void* GetEntryAnimation(std::int32_t index) override;
    const void* GetSingleAnimation() override;
    std::uint32_t GetEntryAnimationLength(std::int32_t index) override;
    std::uint32_t GetSingleAnimationLength() override;
    std::uint32_t GetEntryCount() override;
    ResourceNode* GetAnimationNode(std::int32_t index) override;
    void SetAnimationNode(std::int32_t index, ResourceNode* node) override;
    void ReleaseAnimationNodes() override;
    bool ApplyDrawEnvWind(const DrawEnvWindRecord& record) override;

    // A new manipulator from the draw bridge, from the entries' nodes or data, or from the
    // single animation when there are none; false (logged) when it cannot be made.
    bool BuildWindManipulator();
    Manipulator* GetWindManipulator() { return manipulator_; }

private:
    std::uint32_t Entry(std::int32_t index);  // offset of the 12-byte entry, 0 outside
    Common::TDynamicPointerArray<ResourceNode> nodes_;
    Manipulator* manipulator_ = nullptr;
};

class WindBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    WindBaseObjectCreator() : LayoutBaseObjectCreator(kWindBaseType, kClassWind) {}
    ILayoutBaseObject* CreateBaseObject() override;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
