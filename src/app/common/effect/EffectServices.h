// What the effects layer asks of the layers above it: the scene (objects by handle, their
// flags, joints and winds; the scene data sheet's placed instances), the battle (battle
// characters) and the GUI (the head-up-display flag). Those layers link this library, so
// it cannot call them: each installs an implementation of this interface once it exists.
// Until then the base answers every question as "absent" (no object, identity matrices,
// -1, false, null), and the first use says so in one log line.
//
// Calls come from the game threads that run the effect manager and from the effects
// engine's worker threads (the VFX actor's queries); implementations take their own locks.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}
namespace Varn::Kiva::Engine::KivaVfx::Kax {
class KivaActor;
}

namespace vireo::effect {

class FieldEffect;
class IFieldEffectInstance;

// One overlap shape of a character's main part, as the scene reports it.
struct EffectOverlapShape {
    std::uint8_t kind = 0;                          // the descriptor's kind byte
    Varn::Kiva::Engine::Math::Matrix44 bodyMatrix;  // the rigid body's world matrix
    float horizontalRadius = 0.0f;
};

// One placed effect instance (kind 15) of a layout container, with its placement answers.
struct LayoutEffectInstance {
    const char* name = nullptr;      // the instance name (the field effect's name)
    const char* leafName = nullptr;  // its resource leaf, for traces
    bool hasPlacementId = false;     // its placement entry has an id
    std::uint32_t placementWord = 0; // 0 without an entry
    bool inGroup = false;            // it belongs to the group asked for
    bool holdsEngineEffect = false;  // its effect manipulator still holds an engine effect
};

// The battle's time-slowing state as effects see it.
struct BattleTimeSlow {
    std::uint32_t flags = 0;   // 0x4000 slowing, 0x80000 the other side slowed too
    float slowedScale = 1.0f;  // for the effects the ability slows
    float otherScale = 1.0f;   // for the other side's effects
    bool suspended = false;
};

class IEffectServices {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using Actor = Varn::Kiva::Engine::Fw::SceneObject::Actor;

    virtual ~IEffectServices() = default;

    // ---- Scene objects ----
    // The handle of the scene object whose engine actor this is; -1 when none.
    virtual std::int32_t getHandleOfKivaActor(const Actor*) { return -1; }
    // The part of its scene object that this engine actor is; -1 when none.
    virtual std::int32_t getPartIndexOfKivaActor(const Actor*) { return -1; }
    // Whether the object exists and carries the suppression bit (bit 31 of its state word).
    virtual bool isObjectSuppressed(std::int32_t) { return false; }
    // Flag n of the object's flag words; false for a stale handle.
    virtual bool testObjectFlag(std::int32_t, std::int32_t) { return false; }
    // The world matrix of node `index` (for an actor; the global matrix otherwise). A stale
    // handle resolves to the shared null object: identity.
    virtual void getNodeMatrix(std::int32_t, std::int32_t, Matrix44& out) { out.setIdentity(); }
    // The object's global matrix; identity for a stale handle.
    virtual void getGlobalMatrix(std::int32_t, Matrix44& out) { out.setIdentity(); }
    // The character id of a scene actor; -1 when the handle names no actor.
    virtual std::int32_t getActorCharaSpecId(std::int32_t) { return -1; }
    // (radius x scale, height x scale, radius x scale, 1) of the actor's main part; false
    // and out untouched for no actor.
    virtual bool getActorCollisionSize(std::int32_t, Vector&) { return false; }
    // Posts the scene command that sets (visible false) or clears hide reason `reason`.
    virtual void setActorHiddenByReason(std::int32_t, std::int32_t, bool) {}
    // The part's visible-mesh-group mask; -1 for no actor or part.
    virtual std::int32_t getActorPartMeshMask(std::int32_t, std::int32_t) { return -1; }
    virtual std::int32_t getActorSpecialStateFlag(std::int32_t) { return 0; }
    // The surface flag (bit 7 of the movement flags) and the stored surface height; false
    // when the handle names no actor or the flag is clear.
    virtual bool getActorSurfaceHeight(std::int32_t, float&) { return false; }
    // The overlap shapes of part 0 of the actor, in order: their count (0 for no actor) and
    // one by index (false outside the list).
    virtual std::int32_t getActorOverlapShapeCount(std::int32_t) { return 0; }
    virtual bool getActorOverlapShape(std::int32_t, std::int32_t, EffectOverlapShape&) { return false; }
    // The engine actor of part `part` of the object; null when none.
    virtual Actor* getActorPartKivaActor(std::int32_t, std::int32_t) { return nullptr; }
    // The role nibble of the object's kind; -1 when the handle names no object.
    virtual std::int32_t getActorRoleNibble(std::int32_t) { return -1; }
    // Whether the actor has a non-empty action value at that slot; false for no actor.
    virtual bool hasActorActionValue(std::int32_t, std::int32_t) { return false; }
    // The attach-point name of index 0..206 of a scene engine actor; null when none.
    virtual const char* getAttachPointName(const Actor*, std::int32_t) { return nullptr; }
    // The effect tag value of the model of the scene actor's engine actor; 0 when the handle
    // names no actor, it has no model or the model carries none.
    virtual std::uintptr_t getActorEffectTag(std::int32_t) { return 0; }
    // Creates the effect subsystem's scene callback object (its events go to
    // invokeEffectSceneCallback), kept by the scene, and posts its binding under the scene's
    // root for event kind 2; its handle, -1 when there is no scene or it cannot be made.
    virtual std::int32_t openEffectSceneCallback() { return -1; }
    // Posts the release of that callback (scene command 6).
    virtual void closeEffectSceneCallback(std::int32_t) {}
    // The handle of the current camera object; -1 when none.
    virtual std::int32_t getCurrentCameraHandle() { return -1; }
    // The actor's head height for icons: the 13-bit signed value in units of 1/16; 0 when
    // the handle names no actor.
    virtual std::int32_t getActorHeadHeight(std::int32_t) { return 0; }

    // ---- Action effects ----
    // The "r_acteff" record of the name: its resource name, leaf and second name; false when
    // the sheet or the record is missing (outputs untouched).
    virtual bool findActionEffectRecord(const FixedName&, FixedName*, std::int32_t*, FixedName*) { return false; }
    // Attach entry `slot` of the scene object of that name (from its second table when asked);
    // false when there is no such object, it has no attach data or the entry is empty.
    virtual bool getObjectAttachEntry(const char*, std::int32_t, bool, FixedName*) { return false; }
    // The battle's and the database's current style indexes; -1 when unknown.
    virtual std::int32_t getBattleStyleIndex() { return -1; }
    virtual std::int32_t getDatabaseStyleIndex() { return -1; }
    // The scene's screen-environment suspend switch (on, kind, value).
    virtual void setScreenEnvSuspend(std::int32_t, std::int32_t, std::int32_t) {}
    // ---- Winds (the scene's wind coordinator) ----
    // -1 when the handle names no scene object; the wind object, or null when none is free.
    virtual std::intptr_t createPointWind(std::int32_t, const Vector&, std::int32_t, float) { return -1; }
    virtual std::intptr_t createDirectionalWind(std::int32_t, const Vector&, const Vector&, std::int32_t, float) {
        return -1;
    }
    virtual void destroyWind(std::intptr_t) {}
    virtual void setWindDirection(std::intptr_t, const Vector&) {}
    virtual void setWindPosition(std::intptr_t, const Vector&) {}
    virtual void setWindLevel(std::intptr_t, std::int32_t) {}
    virtual void setWindPower(std::intptr_t, float) {}

    // ---- Placed instances (the scene data sheet's instance lists) ----
    // The first layout instance of that category and name; null when none.
    virtual void* findPlacedInstance(std::int32_t, const FixedName&) { return nullptr; }
    // The number of external objects of the instance.
    virtual std::int32_t getInstanceExternalObjectCount(void*) { return 0; }
    // The engine effect actor of external object 0 of the instance; null when none.
    virtual Varn::Kiva::Engine::KivaVfx::Kax::KivaActor* getInstanceEffectActor(void*) { return nullptr; }

    // ---- The map blocks' placed effects (the scene data loader's effect-block sheet) ----
    // Column `column` of the record "eblk_%03d_%03d" (location, block): the name of the
    // block's column-th placed effect instance. Null when the sheet or the record is missing
    // or the column is past the record's end; "" ends the list.
    virtual const char* getEffectBlockColumn(std::int32_t, std::int32_t, std::int32_t) { return nullptr; }
    // The placed effect instance of that name in the layout; null when none. Borrowed: it
    // lives until its block is released.
    virtual IFieldEffectInstance* findFieldEffectInstance(const char*) { return nullptr; }
    // The tag value of the block's background object "lbg_%03d_00001"; 0 when none.
    virtual std::uintptr_t getBlockLinkValue(std::int32_t) { return 0; }

    // The placed effect instances of a layout container, answered for `group` (possibly
    // empty); at most max are stored, their count returned (0 for no container).
    virtual std::int32_t collectLayoutEffectInstances(void*, const FixedName&, LayoutEffectInstance*, std::int32_t) {
        return 0;
    }

    // ---- The field's effect schedules ----
    // Registers a field effect with the placement it was activated for, and removes it.
    virtual void registerFieldEffectSchedule(FieldEffect*, IFieldEffectInstance*) {}
    virtual void unregisterFieldEffectSchedule(FieldEffect*, IFieldEffectInstance*) {}

    // ---- Battle ----
    // False when no battle runs (out untouched).
    virtual bool getBattleTimeSlow(BattleTimeSlow&) { return false; }
    // Flag n of the scene's own flag words; false when there is no scene.
    virtual bool testSceneFlag(std::int32_t) { return false; }
    // The character id of the battle's player; -1 when no battle runs.
    virtual std::int32_t getBattlePlayerCharaSpecId() { return -1; }
    // The type byte of the battle character a character id answers; -1 when none answers.
    virtual std::int32_t getBattleCharaType(std::int32_t) { return -1; }

    // ---- GUI ----
    virtual bool isHudShown() { return false; }
    // The GUI screen's size in pixels.
    virtual std::int32_t getScreenWidth() { return 1280; }
    virtual std::int32_t getScreenHeight() { return 720; }
    // The GUI's shine filter (light shafts), switched and fed by the shine control: on or off,
    // and the control's kShineControlValueCount values in its order (ShineControl.h). Nothing
    // without the GUI.
    virtual void setShineEnabled(bool) {}
    virtual void setShineParameters(const float* /*values*/) {}
};

// The installed services, or the absent base (one log line on its first use). Borrowed:
// the installer keeps its object alive until it installs null.
IEffectServices& effectServices();
void setEffectServices(IEffectServices* services);

}  // namespace vireo::effect
