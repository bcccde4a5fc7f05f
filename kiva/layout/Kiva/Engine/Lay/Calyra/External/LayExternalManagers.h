// The four bridge managers through which layout objects reach drawing, sound, effects and
// physics, and the connector that hands them out. The bridges implement them in the
// default library; each interface's further operations join here with its bridge.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class Shape;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Display {
class ILayoutDrawable;
}
namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ISEBaseObject;
class ILayoutManager;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Lay::Calyra::External::Dw::DrawEnv {
class ILayoutDrawEnvContainer;
class ILayDrawEnvWindManipulator;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::External::Dw::DrawEnv

namespace Varn::Kiva::Engine::Lay::Calyra::External {

using Dw::DrawEnv::ILayDrawEnvWindManipulator;
using Dw::DrawEnv::ILayoutDrawEnvContainer;

// Drawables that show the same model share one group; the prototype carries the model.
struct GeometryInstanceGroup {
    char Name[32];  // at most 31 characters, NUL-terminated
    std::uint32_t Value;
    std::int32_t MemberCount;
    std::int32_t Id;  // >= 0
    Display::ILayoutDrawable* Prototype;  // not owned; null once it has left the group
};

// The draw bridge. The defaults are the neutral answers of a bridge without a renderer.
class ILayDrawManager {
public:
    virtual ~ILayDrawManager() = default;
    virtual std::int32_t CreateOcclusionObject(bool oneSided) { return -1; }
    virtual bool ReleaseOcclusionObject(std::int32_t id) { return true; }
    virtual void Unnamed3() {}
    virtual void SetObjectMatrix(std::int32_t key, const Math::Matrix44& matrix) {}
    virtual void Unnamed5(bool) {}
    // Owned by the caller; null while the draw environment has no classes.
    virtual ILayoutDrawEnvContainer* CreateDrawEnvContainer() { return nullptr; }
    virtual ILayDrawEnvWindManipulator* CreateWindManipulator() { return nullptr; }
    virtual void Reset() = 0;  // asked by the external object manager's ResetManagers
    // Groups are answered by address, valid until the next group is created or removed.
    virtual GeometryInstanceGroup* FindGeometryInstanceGroup(std::int32_t id) { return nullptr; }
    virtual GeometryInstanceGroup* FindGeometryInstanceGroupByName(const char* name) { return nullptr; }
    virtual GeometryInstanceGroup* CreateGeometryInstanceGroup(Display::ILayoutDrawable* prototype, const char* name,
                                                               std::uint32_t value) {
        return nullptr;
    }
    virtual void ReleaseGeometryInstanceGroupMember(std::int32_t id) {}
};

// A placement's part of a sound-layout request: the page it goes to and its world matrix
// (row vectors, translation in row 3).
struct SoundObjectRequest {
    std::int32_t page = 0;
    std::int32_t spare[3] = {};
    Math::Matrix44 matrix;
};

// The sound bridge: pages of placed sounds and one-shot sounds. The defaults are the "no
// page" answers of a bridge without a sound layout.
class ILaySoundManager {
public:
    virtual ~ILaySoundManager() = default;
    virtual std::uint32_t PlayOneShot(std::uint32_t firstId, std::int32_t secondId, float parameter,
                                      const float position[4]) {
        return 0;
    }
    virtual void StopOneShot(std::uint32_t handle) {}
    virtual void SetOneShotValue(std::uint32_t handle, float value) {}
    virtual void SetObjectValues(std::int32_t page, std::int32_t object, float a, float b) {}
    virtual void EnableObject(std::int32_t page, std::int32_t object) {}
    virtual void DisableObject(std::int32_t page, std::int32_t object) {}
    // Two integers and two floats for the sound layout (the blend query's presets and weights;
    // (0, 0, 0, 0) when no blend box holds the listener).
    virtual void SetManagerParameters(std::uint32_t a, std::uint32_t b, float c, float d) {}
    virtual void Unnamed8(std::uintptr_t, std::uintptr_t) {}
    virtual void Unnamed9(std::uintptr_t) {}
    virtual bool QueryManagerState() { return false; }
    virtual bool CreatePageWithNumber(std::int32_t number) { return false; }
    virtual std::int32_t CreatePage() { return -1; }
    virtual void DeletePage(std::int32_t page) {}
    virtual bool PageExists(std::int32_t page) { return false; }
    // The placed record of the kind at `record` of chunk, in world space on the request's
    // page; the object id, or -1.
    virtual std::int32_t AddLayoutSound(std::uint32_t kind, const SoundObjectRequest* request,
                                        Layout::ISEBaseObject* source, const Layout::ChunkView& chunk,
                                        std::uint32_t record) {
        return -1;
    }
    virtual std::int32_t AddSoundObject(std::int32_t page, const void* record) { return -1; }
    virtual void RemoveSoundObject(std::int32_t page, std::int32_t object) {}
    virtual void RemoveAllSoundObjects(std::int32_t page) {}
    virtual void SetObjectPosition(std::int32_t page, std::int32_t object, const float position[4]) {}
    virtual bool IsObjectPlaying(std::int32_t page, std::int32_t object) { return false; }
    // The resource id of a sound resource node; 0 for any other node.
    virtual std::uint32_t Forward(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) { return 0; }
    virtual bool IsInvalidBank(std::uint32_t id) { return id == 0; }
    virtual std::int32_t Query23() { return 0; }
    virtual std::int32_t GetObstructionBank() { return 1; }
    virtual void Reset() = 0;  // asked by the external object manager's ResetManagers
};

// What an effect manipulator binds its effects to: the instance (with its companion word)
// and the layout that finds bind targets by name.
struct EffectBindRequest {
    void* instance = nullptr;
    std::uintptr_t companion = 0;
    Layout::ILayoutManager* targetFolder = nullptr;
};

// One placement's hold on an effect of the effects engine: it creates, plays, stops and
// releases it. Without an effect the forwarding operations do nothing and answer false
// (or true where noted).
class ILayEffectManipulator {
public:
    using IEffect = ::Varn::Kiva::Engine::Common::ISceneObject::IEffect;
    using EffectVector = ::Varn::Kiva::Engine::Common::ISceneObject::EffectVector;

    virtual ~ILayEffectManipulator() = default;
    // Binds to the request's instance (dropping any earlier binding and effect).
    virtual bool Setup(const EffectBindRequest& request) = 0;
    virtual void Release() = 0;  // drops the effect and the binding
    virtual bool Restart() = 0;  // Create(true, the last resource); false without one
    // resource: the effect's entry in its loaded effect resource.
    virtual bool Create(bool play, const void* resource) = 0;
    virtual void Destroy() = 0;  // drops the effect, keeps the binding
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Resume() = 0;
    virtual bool Query9() = 0;
    virtual bool Query10() = 0;
    virtual bool Query11() = 0;  // true without an effect
    virtual bool HasEffect() = 0;
    virtual void SetWorldMatrix(const Math::Matrix44* source) = 0;
    virtual bool IsFinished() = 0;
    virtual void SetActive(std::int32_t value) = 0;
    virtual EffectVector Apply16(const EffectVector& vector) = 0;
    virtual void Get17(EffectVector* out) = 0;  // an effect must exist
    virtual void SetEffectMode(std::int32_t mode) = 0;
    virtual void SetValue19(std::int32_t value) = 0;
    virtual void SetValue20(std::int32_t value) = 0;
    virtual void SetValue21(std::int32_t value) = 0;
    virtual void Action22() = 0;
    virtual IEffect* GetEffect() = 0;
};

class ILayEffectManipulatorFactory {
public:
    virtual ~ILayEffectManipulatorFactory() = default;
    // Owned by the caller; null when none can be made.
    virtual ILayEffectManipulator* CreateManipulator() = 0;
};

// The effect bridge. The defaults are the answers of a bridge without manipulators.
class ILayEffectManager {
public:
    virtual ~ILayEffectManager() = default;
    // Takes ownership; deletes the factory held before.
    virtual void SetManipulatorFactory(ILayEffectManipulatorFactory* factory) { delete factory; }
    virtual ILayEffectManipulatorFactory* GetManipulatorFactory() { return nullptr; }
    // Owned by the caller; null without a factory.
    virtual ILayEffectManipulator* CreateManipulator() { return nullptr; }
    virtual void Reset() = 0;  // asked by the external object manager's ResetManagers
};

class ILayPhysicsManager {
public:
    // What a ray cast hit. The record holds one reference on the hit body's handle.
    class RaycastResult : public LayoutMemoryObject {
    public:
        RaycastResult() = default;
        ~RaycastResult() override { SetHitBody(nullptr); }
        RaycastResult(const RaycastResult&) = delete;
        RaycastResult& operator=(const RaycastResult&) = delete;

        // Drops the reference on the previous handle and takes one on this one.
        void SetHitBody(Kinet::ILayRigidBodyManipulator* body) {
            if (body) body->AddRef();
            if (hitBody_) hitBody_->Release();
            hitBody_ = body;
        }
        Kinet::ILayRigidBodyManipulator* GetHitBody() const { return hitBody_; }

        float position[4] = {};
        float normal[4] = {};
        std::uint32_t triangle = 0xFFFF;  // 0xFFFF when the shape hit is not a triangle mesh
        const ::Varn::Kiva::Engine::Kinet::RigidDynamics::Shape* shape = nullptr;  // not owned

    private:
        Kinet::ILayRigidBodyManipulator* hitBody_ = nullptr;
    };

    // A directional ray: origin (w taken as 1), unit direction (w taken as 0), the longest
    // distance and the collision groups (bit g: group g).
    struct RaycastQuery {
        float origin[4];
        float direction[4];
        float maxDistance;
        std::uint32_t groupMask;
    };

    virtual ~ILayPhysicsManager() = default;
    // A new empty body in the physics world behind a handle that owns it; null when no
    // world, body or handle can be had.
    virtual Kinet::ILayRigidBodyManipulator* CreateRigidBody() = 0;
    // False when nothing was hit (result untouched).
    virtual bool Raycast(const RaycastQuery& query, RaycastResult& result, std::int32_t treeSelector) = 0;
    // The attribute table (item kind 30) of a triangle-mesh collision's data; null when none.
    virtual const void* FindAttributeTable(const void* meshData) = 0;
    virtual std::uint32_t GetAttributeColumnCount(const void* table) = 0;
    virtual const char* GetAttributeColumnName(const void* table, std::uint32_t column) = 0;
    virtual std::uint32_t GetAttributeColumnSize(const void* table, std::uint32_t column) = 0;
    virtual std::uint32_t GetAttributeColumnStride(const void* table, std::uint32_t column) = 0;
    virtual const void* GetAttributeColumnData(const void* table, std::uint32_t column) = 0;
    virtual bool GetAttributeColumnFlag(const void* table, std::uint32_t column) = 0;
    // The next item of the kind from *position (0 when position is null); its index is
    // stored back. Null when none is left.
    virtual const void* FindMeshItem(const void* meshData, std::uint16_t kind, std::int32_t* position) = 0;
    // Deletes every pooled handle (asked by the external object manager's reset too).
    virtual void ReleaseAll() = 0;
};

// Each getter answers the installed manager or null.
class ILayExternalManagerConnector {
public:
    virtual ~ILayExternalManagerConnector() = default;
    virtual ILayEffectManager* GetEffectManager() = 0;
    virtual ILaySoundManager* GetSoundManager() = 0;
    virtual ILayPhysicsManager* GetPhysicsManager() = 0;
    virtual ILayDrawManager* GetDrawManager() = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::External
