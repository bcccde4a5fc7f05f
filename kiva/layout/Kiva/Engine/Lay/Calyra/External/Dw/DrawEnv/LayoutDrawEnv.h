// Draw environments: a layout's named records that group light sets and wind settings for an
// area. The draw bridge makes one container per layout; the container keeps one object per
// record, keyed by the record's address, and each object keeps what it built for the
// renderer in a runtime record. The wind manipulator puts wind animations on an object's
// wind. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/PointerMap.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawEnvRuntime;
}  // namespace Varn::Kiva::Engine::Dw::Renderer
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutManager;
class ILayoutBaseObject;
}

namespace Varn::Kiva::Engine::Lay::Calyra::External::Dw::DrawEnv {

using ::Varn::Kiva::Engine::Lay::Calyra::TLayAddress_;

// One draw-environment record. Slots 2 to 21 read the record; an item or member outside its
// list, or a list that does not lie inside the layout's chunk, answers 0.
class ILayoutDrawEnvObject {
public:
    virtual ~ILayoutDrawEnvObject() = default;
    virtual TLayAddress_ GetData() = 0;
    virtual std::int32_t GetGroupCount() = 0;
    virtual std::int32_t GetSubGroupCount(std::int32_t i) = 0;
    virtual std::uint32_t GetSubGroupValue(std::int32_t i, std::int32_t j) = 0;
    virtual std::int32_t GetItemCount(std::int32_t i, std::int32_t j) = 0;
    virtual std::uint8_t GetItemType(std::int32_t i, std::int32_t j, std::int32_t k) = 0;
    virtual std::uint32_t GetItemWord0(std::int32_t i, std::int32_t j, std::int32_t k) = 0;
    virtual std::uint32_t GetItemWord12(std::int32_t i, std::int32_t j, std::int32_t k) = 0;
    virtual std::uint32_t GetItemWord4(std::int32_t i, std::int32_t j, std::int32_t k) = 0;
    virtual std::int32_t GetLightMemberCount() = 0;
    virtual std::uint8_t GetLightMemberType(std::int32_t i) = 0;
    virtual std::uint32_t GetLightMemberId(std::int32_t i) = 0;
    virtual std::uint32_t GetLightMemberInstanceId(std::int32_t i) = 0;
    virtual std::uint32_t GetLightListValue() = 0;
    virtual std::uint32_t GetLightMemberWord4(std::int32_t i) = 0;
    // The pair table of the record last initialised from (of Data before that): its offset
    // in the layout's chunk, 0 without one.
    virtual std::uint32_t GetPairTable() = 0;
    virtual std::uint32_t GetPairSecond(std::int32_t i) = 0;
    virtual std::uint32_t GetPairFirst(std::int32_t i) = 0;
    // A cube-map base object whose record is this object's pair table bound or unbound its textures.
    virtual void OnCubeMapUpdated(Layout::ILayoutBaseObject* cubeMap) = 0;
    virtual float GetFloatValue() = 0;
    virtual std::uint32_t GetWordValue() = 0;
    // Advances the current runtime record's wind by *time ticks; nothing without a record.
    virtual void UpdateWind(const std::int32_t* time) = 0;
    virtual void OnLayoutInitialized(Layout::ILayoutManager* layout) = 0;
    virtual ::Varn::Kiva::Engine::Dw::Renderer::DrawEnvRuntime* GetRuntime() = 0;
    virtual const char* GetName() = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;  // deletes the object with its last reference
    // Builds a new runtime record from record, keeping the previous one until the next call.
    virtual bool Initialize(const Layout::LayoutRecordRef& record, Layout::ILayoutManager* layout) = 0;
};

using ILayoutDrawEnvObjectIterator = Common::TIBinaryIterator<TLayAddress_, ILayoutDrawEnvObject*>;

class ILayoutDrawEnvContainer {
public:
    virtual ~ILayoutDrawEnvContainer() = default;
    // Null for a null record.
    virtual ILayoutDrawEnvObject* CreateDrawEnvObject(const Layout::LayoutRecordRef& record) = 0;
    virtual bool DestroyDrawEnvObject(ILayoutDrawEnvObject* object) = 0;  // false when not held
    virtual void DestroyAll() = 0;
    virtual ILayoutDrawEnvObject* FindByAddress(TLayAddress_ address) = 0;
    virtual ILayoutDrawEnvObject* FindByName(const char* name) = 0;
    // The caller releases it; null when it cannot be allocated.
    virtual ILayoutDrawEnvObjectIterator* CreateIterator() = 0;
    virtual void ForEachUpdateWind(const std::int32_t* time) = 0;
    virtual void ForEachLayoutInitialized(Layout::ILayoutManager* layout) = 0;
};

class ILayDrawEnvWindManipulator {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    virtual ~ILayDrawEnvWindManipulator() = default;
    // Raw motion data into slot index (0 to 3); false, with a report, for another index or
    // data no node can be made from.
    virtual bool SetMotion(std::uint32_t index, const void* data, std::uint32_t length) = 0;
    virtual bool SetBaseMotion(const void* data, std::uint32_t length) = 0;
    // A borrowed node for slot index, used before the slot's own one.
    virtual bool SetMotionRef(std::uint32_t index, ResourceNode* node) = 0;
    // Puts the slots' wind on the object's runtime wind with the four parameter floats.
    virtual void ApplyWind(ILayoutDrawEnvObject* object, const float* parameters) = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::External::Dw::DrawEnv
