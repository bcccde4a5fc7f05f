// An actor as the engine's scene objects hand it to effects: its world matrix, name, joints,
// and those who listen to it. The bridge's actor answers every slot as an actor without a
// placement does; the scene object's effect actor answers from the actor it is bound to.
// The slots keep the order of the engine's table: those no caller settles keep their places
// and defaults, and the effects' own questions by kind number travel through slots 2 and 22.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IEffect;
class IVfxActor;

class IVfxActorListener {
public:
    // Whatever the actor tells its listeners (its going away among it).
    virtual void OnVfxActorNotified(IVfxActor* actor) = 0;
    virtual ~IVfxActorListener() = default;
};

class IVfxActor {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    virtual ~IVfxActor() = default;                                                   // 0
    virtual void* GetAttachment(void*, void**) { return nullptr; }                    // 1
    // 2. Settings by kind number (pointers travel as words); nothing done by default.
    virtual void SetParameter(std::uint32_t, std::uintptr_t) {}
    virtual const Matrix44& GetWorldMatrix() = 0;                                     // 3
    virtual bool Query4() { return true; }                                            // 4
    virtual std::uint32_t Query5() { return 0; }                                      // 5
    virtual void Hook6(std::uintptr_t) {}                                             // 6
    virtual void Hook7(std::uintptr_t) {}                                             // 7
    virtual void Hook8(std::uintptr_t) {}                                             // 8
    virtual void Hook9(std::uintptr_t) {}                                             // 9
    virtual const char* GetName() const = 0;                                          // 10
    virtual bool Query11() { return true; }                                           // 11
    virtual void Hook12(std::uintptr_t) {}                                            // 12
    virtual Vector& GetPosition(Vector& out) = 0;                                     // 13
    virtual Vector& GetLocalPosition(Vector& out) = 0;                                // 14
    virtual Vector& GetScale(Vector& out) = 0;                                        // 15
    virtual float Query16() { return 1.0f; }                                          // 16
    // 17. 0 (the model's root) for a null name.
    virtual std::int32_t GetJointIndex(const char* name) = 0;
    // 18, 19. The joint relative to the model, or in the world; returns out.
    virtual Matrix44& GetJointLocalMatrix(Matrix44& out, std::int32_t joint) = 0;
    virtual Matrix44& GetJointWorldMatrix(Matrix44& out, std::int32_t joint) = 0;
    virtual void SetJointMatrix(std::int32_t joint, const Matrix44& matrix) = 0;       // 20, world space
    virtual void SetJointLocalMatrix(std::int32_t joint, const Matrix44& matrix) = 0;  // 21
    // 22. Questions by kind number; 0 by default.
    virtual std::uintptr_t GetParameter(std::uint32_t, std::uintptr_t) { return 0; }
    virtual void* Query23(std::uintptr_t) { return nullptr; }                         // 23
    virtual std::int32_t GetJointCount() { return 0; }                                // 24
    virtual std::uint32_t Query25() { return 100; }                                   // 25
    // 26-28. Kept once; removing an absent one changes nothing; both answer true.
    virtual bool AddVfxActorListener(IVfxActorListener* listener) = 0;
    virtual bool RemoveVfxActorListener(IVfxActorListener* listener) = 0;
    virtual void NotifyVfxActorListeners() = 0;
    virtual std::uint32_t Query29() { return 0; }                                     // 29
    virtual std::uint32_t Query30() { return 0; }                                     // 30
    virtual void SetAlpha(float) {}                                                   // 31
    virtual float Query32() { return 1.0f; }                                          // 32
    virtual void Hook33() {}                                                          // 33
    virtual void Hook34() {}                                                          // 34
    // 35. Whether the actor keeps that effect from showing (by kind); false by default.
    virtual bool IsEffectSuppressed(std::uint32_t, IEffect*) { return false; }
    virtual void Hook36() {}                                                          // 36
    virtual std::uint32_t Query37() { return 0; }                                     // 37
    // 38, 39. The unit box {(-1, -1, -1, 1); (1, 1, 1, 1)} by default: min, then max.
    virtual void GetLocalBox(Vector out[2]) { UnitBox(out); }
    virtual void GetBox(Vector out[2]) { UnitBox(out); }
    virtual void Hook40(std::uintptr_t) {}                                            // 40
    virtual float GetAlpha() { return 1.0f; }                                         // 41

private:
    static void UnitBox(Vector out[2]) {
        out[0] = Vector(-1, -1, -1, 1);
        out[1] = Vector(1, 1, 1, 1);
    }
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
