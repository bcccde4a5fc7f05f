// The layout's physics bridge: rigid bodies behind counted handles recycled through a locked
// pool, ray casts against the game's physics world (reached through the layout world's
// scene and its physics host), the attribute tables and items of triangle-mesh collision
// data, and contact reports routed to the listeners of a body's handle.
#pragma once
#include <cstdint>

#include <plat/os/Sync.h>

#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class World;
struct ContactEvent;
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics

namespace Varn::Kiva::Engine::Lay::Default::External::Kinet {

namespace CK = Calyra::External::Kinet;
using RigidBody = ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody;

class LayPhysicsManager;

class LayRigidBodyManipulator : public Calyra::LayoutMemoryObject, public CK::ILayRigidBodyManipulator {
public:
    explicit LayRigidBodyManipulator(LayPhysicsManager* owner) : owner_(owner) {}
    // Deletes an owned body.
    ~LayRigidBodyManipulator() override;

    void SetPosition(const Math::Vector& position) override;
    void GetPosition(Math::Vector* out) override;
    void SetOrientation(const Math::Quaternion& orientation) override;
    void GetOrientation(Math::Quaternion* out) override;
    void SetRotation(const Math::Vector& angles) override;
    void GetRotation(Math::Vector* out) override;
    void SetRotationMatrix(const Math::Matrix44& matrix) override;
    void GetRotationMatrix(Math::Matrix44* out) override;
    void GetMatrix(Math::Matrix44* out) override;
    bool AddShape(const CK::LayShapeDescriptor& descriptor) override;
    void RemoveAllShapes() override;
    void SetActive(bool active) override;
    bool IsActive() override;
    void Unnamed14(std::uintptr_t) override {}
    bool HasBody() override { return body_ != nullptr; }
    void Unnamed16(std::uintptr_t) override {}
    bool Unnamed17() override { return true; }
    void SetQueryable(bool queryable) override;
    void SetPairEnabled(bool enabled) override;
    void SetBodySwitchA(bool on) override;
    bool GetBodySwitchA() override;
    void SetCollisionGroup(std::uint32_t group) override;
    void AddCollisionListener(CK::ILayRigidBodyCollisionListener* listener) override;
    void RemoveCollisionListener(CK::ILayRigidBodyCollisionListener* listener) override;
    void ClearCollisionListeners() override { listeners_.Reset(); }
    void SetBodySwitchB(bool on) override;
    bool GetBodySwitchB() override;
    void SetBodySwitchC(bool on) override;
    bool GetBodySwitchC() override;
    bool IsTriangleMesh() override;
    const void* GetTriangleMeshData() override;
    void SetUserData(void* data) override;
    void* GetUserData() override;
    void SetLayoutOwner(Calyra::Layout::ILayoutInstanceObject* owner) override;
    Calyra::Layout::ILayoutInstanceObject* GetLayoutOwner() override;
    void SetShapeUserValue(std::uint32_t value) override;
    std::int64_t GetBodyId() override { return std::int64_t(reinterpret_cast<std::intptr_t>(body_)); }
    bool IsSameBody(CK::ILayRigidBodyManipulator* other) override;
    RigidBody* GetBody() override { return body_; }
    void AddRef() override { ++refCount_; }
    // At 0 the handle lets go of its body (deleting it when owned), forgets its listeners and
    // goes back to its manager's pool.
    void Release() override;

    std::int16_t GetRefCount() const { return refCount_; }
    // A body already attached keeps everything, ownership included; a previous owned body is
    // deleted. An owned body gets the handle's contact handler as its overlap callback; a
    // body not owned keeps the callback it has.
    void AttachBody(RigidBody* body, bool owns);
    bool OwnsBody() const { return ownsBody_; }
    std::size_t GetListenerCount() const { return listeners_.GetCount(); }
    CK::ILayRigidBodyCollisionListener* GetListener(std::size_t i) const { return listeners_[i]; }

private:
    friend class LayPhysicsManager;
    static void OnContact(const ::Varn::Kiva::Engine::Kinet::RigidDynamics::ContactEvent* event);

    RigidBody* body_ = nullptr;
    Calyra::Common::TDynamicPointerArray<CK::ILayRigidBodyCollisionListener> listeners_;
    LayPhysicsManager* owner_;
    std::int16_t refCount_ = 0;
    bool ownsBody_ = false;
};

class LayPhysicsManager : public Calyra::LayoutMemoryObject, public Calyra::External::ILayPhysicsManager {
public:
    static constexpr std::uint16_t kAttributeTableItem = 30;

    // Starts with 32 pooled handles.
    LayPhysicsManager();
    ~LayPhysicsManager() override;  // ReleaseAll; live handles are not touched

    CK::ILayRigidBodyManipulator* CreateRigidBody() override;
    bool Raycast(const RaycastQuery& query, RaycastResult& result, std::int32_t treeSelector) override;
    // The table is checked against its item's size when found: a table whose header or any
    // column (name, data) lies outside its item is refused (null, one report).
    const void* FindAttributeTable(const void* meshData) override;
    // A column at or past the count answers null, 0 or false.
    std::uint32_t GetAttributeColumnCount(const void* table) override;
    const char* GetAttributeColumnName(const void* table, std::uint32_t column) override;
    std::uint32_t GetAttributeColumnSize(const void* table, std::uint32_t column) override;
    std::uint32_t GetAttributeColumnStride(const void* table, std::uint32_t column) override;
    const void* GetAttributeColumnData(const void* table, std::uint32_t column) override;
    bool GetAttributeColumnFlag(const void* table, std::uint32_t column) override;
    // The directory and the item found must lie inside the mesh data's total size (its
    // header word 8); otherwise null.
    const void* FindMeshItem(const void* meshData, std::uint16_t kind, std::int32_t* position) override;
    void ReleaseAll() override;

    // A live handle (reference 1) from the pool or new; null when none can be had.
    LayRigidBodyManipulator* AcquireManipulator();
    // The same with the body attached; null for a null body (the pool untouched).
    LayRigidBodyManipulator* AcquireManipulator(RigidBody* body, bool owns);
    std::size_t GetPoolCount();
    // The physics world of the layout world's scene, or null.
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::World* GetWorld() const;

private:
    friend class LayRigidBodyManipulator;
    void ReturnToPool(LayRigidBodyManipulator* handle);
    // The item of the kind from index first on, with its index and size; null when none.
    const unsigned char* FindItem(const void* meshData, std::uint16_t kind, std::int32_t first, std::int32_t* index,
                                  std::uint32_t* size) const;

    Calyra::Common::TDynamicPointerArray<LayRigidBodyManipulator> pool_;
    plat::os::CriticalSection poolLock_;
};

namespace testing {
// The next n handle allocations fail as if the layout memory space were exhausted.
void FailHandleAllocations(int n);
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Kinet
