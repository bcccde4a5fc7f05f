// The four bridge managers through which layout objects reach drawing, sound, effects and
// physics, and the connector that hands them out. The bridges implement them in the
// default library; each interface's further operations join here with its bridge.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class Shape;
}

namespace Varn::Kiva::Engine::Lay::Calyra::External {

class ILayDrawManager {
public:
    virtual ~ILayDrawManager() = default;
    virtual void Reset() = 0;  // asked by the external object manager's ResetManagers
};

class ILaySoundManager {
public:
    virtual ~ILaySoundManager() = default;
    virtual void Reset() = 0;
};

class ILayEffectManager {
public:
    virtual ~ILayEffectManager() = default;
    virtual void Reset() = 0;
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

    virtual ~ILayPhysicsManager() = default;
    virtual void Reset() = 0;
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
