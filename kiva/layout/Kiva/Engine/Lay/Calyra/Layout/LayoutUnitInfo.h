// ILayoutUnitInfo: one live unit of a unit-tree instance (a prefab inside a layout): its
// transform, its member instances (one reference each), its child units (owned) and its
// listeners. The root instance owns the root unit. Operations in slot order; the unit-info
// class joins this header with them. Until then the object factory can make one only
// through a core that provides it. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Matrix44;
struct Vector;
}  // namespace Varn::Kiva::Engine::Math

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutBlock;
class ILayoutInstanceObject;
class ILayoutManager;
class ILayoutUnitInfo;

class ILayoutUnitInfoListener {
public:
    virtual ~ILayoutUnitInfoListener() = default;
    virtual void OnUnitInfoReleased(ILayoutUnitInfo* unit) = 0;
};

class ILayoutUnitInfo {
public:
    using BaseObjectList = Common::TDynamicPointerArray<ILayoutBaseObject>;

    virtual ~ILayoutUnitInfo() = default;
    // definition: the unit-tree record (its root unit record lies 32 bytes in). The layout
    // and the creation word find or create the members' base objects.
    virtual bool Initialize(const LayoutRecordRef& definition, ILayoutInstanceObject* root, ILayoutManager* layout,
                            std::uintptr_t word) = 0;
    virtual std::int32_t GetUnitId() = 0;       // -1 without record
    virtual const char* GetUnitName() = 0;      // null without record
    virtual void GetLocalTranslation(Math::Vector* out) = 0;
    virtual void SetLocalTranslation(const Math::Vector& value) = 0;
    virtual void GetLocalRotation(Math::Vector* out) = 0;  // radians
    virtual void SetLocalRotation(const Math::Vector& value) = 0;
    virtual void GetLocalScale(Math::Vector* out) = 0;
    virtual void SetLocalScale(const Math::Vector& value) = 0;
    virtual void GetLocalMatrix(Math::Matrix44* out) = 0;
    virtual void GetParentMatrix(Math::Matrix44* out) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() = 0;
    virtual void AddChildUnit(ILayoutUnitInfo* unit) = 0;
    virtual void RemoveChildUnit(ILayoutUnitInfo* unit) = 0;
    virtual void DestroyChildUnits() = 0;
    virtual std::uint32_t GetChildUnitCount() = 0;
    virtual const ILayoutUnitInfo* GetChildUnit(std::uint32_t index) const = 0;
    virtual ILayoutUnitInfo* GetChildUnit(std::uint32_t index) = 0;
    virtual void AddMember(ILayoutInstanceObject* instance) = 0;
    virtual void RemoveMember(ILayoutInstanceObject* instance) = 0;
    virtual void RemoveAllMembers() = 0;
    virtual std::uint32_t GetMemberCount() = 0;
    virtual const ILayoutInstanceObject* GetMember(std::uint32_t index) const = 0;
    virtual ILayoutInstanceObject* GetMember(std::uint32_t index) = 0;
    virtual void CreateInstanceTable() = 0;
    virtual void DestroyInstanceTable() = 0;
    virtual const ILayoutInstanceObject* FindMemberByKey(std::uint32_t key) const = 0;
    virtual ILayoutInstanceObject* FindMemberByKey(std::uint32_t key) = 0;
    virtual void RegisterMember(std::uint32_t key, ILayoutInstanceObject* instance) = 0;
    virtual void UnregisterMember(std::uint32_t key) = 0;
    virtual const ILayoutUnitInfo* FindUnitById(std::int32_t id) const = 0;
    virtual ILayoutUnitInfo* FindUnitById(std::int32_t id) = 0;
    virtual const ILayoutInstanceObject* GetRootInstance() const = 0;
    virtual ILayoutInstanceObject* GetRootInstance() = 0;
    virtual ILayoutInstanceObject* FindMemberById(const char* id, bool deep) = 0;
    virtual ILayoutInstanceObject* FindMemberByKey(std::uint32_t key, std::uintptr_t word) = 0;
    virtual void CollectBaseObjects(BaseObjectList* list, bool all) = 0;
    virtual void AddListener(ILayoutUnitInfoListener* listener) = 0;
    virtual void RemoveListener(ILayoutUnitInfoListener* listener) = 0;
    virtual void ClearListeners() = 0;
    virtual std::uint32_t GetListenerCount() = 0;
    virtual const ILayoutUnitInfoListener* GetListener(std::uint32_t index) const = 0;
    virtual ILayoutUnitInfoListener* GetListener(std::uint32_t index) = 0;
    virtual void NotifyReleased() = 0;
    virtual bool IsTypeSpecBusy() = 0;
    virtual void RefreshTypeSpec(std::uint32_t step) = 0;
    virtual void SetActive(std::uintptr_t word, bool on) = 0;
    virtual void UpdateWorldMatrix(const Math::Matrix44& parent) = 0;
    virtual void PropagateContext(std::uintptr_t word, ILayoutBlock* block) = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
