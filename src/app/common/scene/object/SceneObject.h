// The scene object base: what the scene keeps in every live object (its links in the per-type
// list and the object tree, handle, per-type index, kind word, own lock, flags, name,
// elements and controls) and the operations the scene and its commands call. Objects are
// made and destroyed only by the Scene (createObject, removeObject); everything else names
// them by handle. Operations that the object classes of the actor and movement layers will
// fill answer "absent" here. The object's lock is recursive; the object-table lock may be
// held while it is taken.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/core/SceneValue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace vireo::scene {

class Scene;
class SceneObjectNull;
class SceneActor;
class SceneCamera;
class SceneBgRuntimeObject;
class SceneWorld;
class SceneObstacle;
class SceneTriggerSource;
class SceneElement;

// The creation type codes; the low 4 bits of an object's kind word.
enum SceneObjectType : std::int32_t {
    kSceneObjectNull = 0,
    kSceneObjectActor = 1,
    kSceneObjectCamera = 2,
    kSceneObjectBgRuntime = 3,
    kSceneObjectWorld = 4,
    kSceneObjectObstacle = 5,
};
constexpr std::int32_t kSceneObjectTypeCount = 6;

class SceneObject {
public:
    // Flag byte bits.
    static constexpr std::uint32_t kFlagBeingDeleted = 0x08;
    static constexpr std::uint32_t kFlagPaused = 0x20;
    static constexpr std::uint32_t kFlagActive = 0x80;

    SceneObject();
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // True for the shared null object and any object not (yet) in the table.
    virtual bool isNull() const { return handle_ == -1; }
    // The current block's position (the camera keeps its own).
    virtual Varn::Kiva::Engine::Math::Vector getWorldPosition() const { return current_.matrix.row[3]; }
    // For a battle-area object: whether the point lies inside it.
    virtual bool containsPoint(const Varn::Kiva::Engine::Math::Vector&) const { return false; }

    // Typed views: null for objects of another kind.
    virtual SceneObjectNull* asNull() { return nullptr; }
    virtual SceneActor* asActor() { return nullptr; }
    virtual SceneCamera* asCamera() { return nullptr; }
    virtual SceneBgRuntimeObject* asBgRuntimeObject() { return nullptr; }
    virtual SceneWorld* asWorld() { return nullptr; }
    virtual SceneTriggerSource* asTriggerSource() { return nullptr; }
    virtual SceneObstacle* asObstacle() { return nullptr; }

    // Called by the Scene after registration and before removal; empty here.
    virtual void onSceneEnter() {}
    virtual void onSceneExit() {}
    // Sets or clears the paused bit and pauses or resumes the controls attached to this
    // object (through the scene's control slots).
    virtual void setPaused(bool on);
    // Raises an event on this object's trigger registrations; stops the program on an object
    // that is no trigger source (trigger sources override it).
    virtual void fireTriggerEvent(std::int32_t event, const SceneValue16& first, const SceneValue16& second);
    // Before a trigger source is destroyed: every binding goes as removeTrigger (no force)
    // would take it. Nothing for other objects.
    void releaseTriggerBindings();
    // Returns 1; the name may equal another object's.
    virtual std::int32_t rename(const FixedName& name);

    // ---- Operations the object commands call, in their declared order ----
    // Copies between the current and pending transform blocks; stores a requested position
    // and rotation under the object's lock. Both are the placement layer's: absent here.
    virtual void syncTransform(std::int32_t flag);
    // The nested pause (scene command 98; lock: under the object's lock). A pause counts up
    // and a resume down (never below 0); the first pause and every resume that leaves the
    // count at 0 set flag bit 24 to `on` and call setPaused. The count stops at 15: a further
    // pause is reported (role 22, naming the object) and not counted, so the object stays
    // paused through as many resumes as were counted.
    void pause(bool on, bool lock);
    std::int32_t pauseCount() const { return pauseCount_ & 0xF; }
    static constexpr std::int32_t kFlagBitPausedNested = 24;
    static constexpr std::int32_t kPauseCountLimit = 15;
    // Passed to the move control under the object's lock; without one the task id is
    // released at once.
    virtual void moveToPoint(const Varn::Kiva::Engine::Math::Vector& position, std::int32_t value,
                             std::uint32_t taskId);
    // Actor operations: nothing for a plain object.
    virtual void setPartsValue(std::int32_t) {}
    virtual void setActionValue(std::int32_t) {}
    virtual void rampValue(std::int32_t, std::int32_t) {}
    virtual void notify(std::int32_t, const SceneValue16&, const SceneValue16&) {}
    // The trigger operations of a trigger source. On an object that is no trigger source
    // they stop the program: every caller from outside (the trigger commands, the API) tests
    // asTriggerSource first. Binding takes one use of the callback (a callback the scene does
    // not know stops the program) and, for events 0..30, enters the scene's event list.
    virtual void addTrigger(std::int32_t callback, std::int32_t event, std::int32_t value, std::int32_t lock);
    virtual void addElementTrigger(std::int32_t callback, std::int32_t element, std::int32_t event,
                                   std::int32_t value, std::int32_t lock);
    // Removes every binding of the callback and event; true when one went. A callback left
    // without uses that may go (force, or its own flags) is deleted through command 6.
    virtual bool removeTrigger(std::int32_t callback, std::int32_t event, std::int32_t lock, std::int32_t force);
    // Makes a script callback naming the handler in value, binds it and writes its id.
    virtual void addScriptTrigger(std::int32_t* callback, const SceneValue16& value, std::int32_t event,
                                  std::int32_t userValue);
    virtual void fireElementTrigger(std::int32_t event, std::int32_t element, const SceneValue16& first,
                                    const SceneValue16& second);
    virtual void setMoveEnabled(bool) {}
    virtual void setPartState(std::int32_t, bool) {}
    virtual std::int32_t setPartValue(std::int32_t, std::int32_t) { return 0; }
    virtual std::int32_t resetActions() { return 1; }
    virtual void onFlag13Set(std::int32_t) {}
    virtual void onFlag14Set(std::int32_t) {}
    virtual void setVectorPair(const SceneValue16&, const SceneValue16&) {}
    virtual void setBlend(std::int32_t, std::int32_t) {}
    virtual std::int32_t setMainPartValue(std::int32_t) { return 0; }
    virtual void runPartsHookA() {}
    virtual void runPartsHookB() {}
    // Sets the object's matrix (reset: the resetting form; lockFlag: under the object's lock);
    // the placement layer's: absent here.
    virtual void setMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix, std::int32_t reset,
                           std::int32_t lockFlag);
    // Selects the high-level movement control of the kind (low 7 bits of the kind byte): the
    // current kind again does nothing; a kind with a control replaces the old control by a
    // new one (attached in row 6); every other kind releases the control and stops the move
    // control and turning. A failed allocation leaves no control with the kind byte set. On
    // an object that is no actor no control is made (reported).
    virtual void setHiMoveKind(std::int32_t kind);
    // The kind byte, sign-extended; under the object's lock when lock.
    std::int32_t getHiMoveKind(bool lock);
    std::int32_t hiMoveKind() const { return static_cast<std::int8_t>(hiMoveKind_); }
    std::int32_t hiMoveControlHandle() const { return hiMoveControlHandle_; }
    void setHiMoveControlHandle(std::int32_t handle) { hiMoveControlHandle_ = handle; }

    // The move control (a control-slot handle, -1 none) and the flag command 49 stores.
    std::int32_t moveControlHandle() const { return moveControlHandle_; }
    void setMoveControlHandle(std::int32_t handle) { moveControlHandle_ = handle; }
    bool moveControlFlag() const { return moveControlFlag_; }
    void setMoveControlFlag(bool on) { moveControlFlag_ = on; }
    // The requested position (flag bit 2 set while a request waits).
    static constexpr std::uint32_t kFlagPositionRequest = 0x04;
    static constexpr std::uint32_t kFlag13 = 1u << 13;
    static constexpr std::uint32_t kFlag14 = 1u << 14;
    Varn::Kiva::Engine::Math::Vector requestedPosition() const { return requestedPosition_; }
    void setRequestedPosition(const Varn::Kiva::Engine::Math::Vector& p) { requestedPosition_ = p; }
    // The three debug views of the object tree; empty until the object layers draw.
    virtual void debugView1() {}
    virtual void debugView2() {}
    virtual void debugView3() {}
    // Told by the scene when this object is linked under a new parent or taken off one.
    virtual void onLinked(SceneObject* parent, std::int32_t linkData) {}
    virtual void onUnlinked(SceneObject* oldParent) {}
    // The point of the parent the object hangs on: kind 0 none, 3 a resolved node index,
    // other kinds stored as given. The scene's parenting calls these after relinking the
    // tree; setAttachPoint ends with onLinked (parent, value), clearAttachPoint with
    // onUnlinked (old parent).
    struct AttachPoint {
        std::uint32_t kind = 0;
        std::int32_t value = 0;
    };
    static constexpr std::uint32_t kAttachNode = 3;
    // Kinds 1 and 2 are resolved by the parent (findNodeIndex): kind 3 with the node, or
    // kind 0, value 0 when it finds none (every parent that is not an actor).
    void setAttachPoint(SceneObject* parent, const AttachPoint& request);
    void clearAttachPoint(SceneObject* oldParent);
    AttachPoint attachPoint() const { return attach_; }
    // The parent's side: the node of an attach request (-1 none) and the matrix of a point
    // (identity here; the actor's skeleton answers both).
    virtual std::int32_t findNodeIndex(const AttachPoint&, std::int32_t) const { return -1; }
    virtual void getAttachMatrix(Varn::Kiva::Engine::Math::Matrix44& out, const AttachPoint&) const {
        out = identityMatrix();
    }

    // Controls attached to this object (control-slot handles). dropControl takes one off and
    // unregisters it with a delete request; both under this object's lock.
    void attachControl(std::int32_t controlHandle);
    void dropControl(std::int32_t controlHandle);
    const std::vector<std::int32_t>& controls() const { return controls_; }
    // Takes a control off and unregisters it without a delete request: its owner keeps it.
    void detachControlKeep(std::int32_t controlHandle);
    // The main control slot: one more control the object runs (-1 none); the primary control
    // (player, camera or script controller) of setPrimaryControl.
    std::int32_t mainControl = -1;
    // Attaches a registered control: the link (under this object's lock when lock), the
    // owner, the row (none for -1; chained after afterId's entry in that row unless -1), then
    // onAttach. deferred: only onAttachDeferred. Returns id. An id whose record is gone is
    // skipped (-1).
    std::int32_t attachControl(std::int32_t id, bool lock, std::int32_t row, std::int32_t afterId,
                               bool deferred);
    // onDetach (when the record exists), the link goes, the record leaves its rows and its
    // owner, and with destroy it is deleted. deferred: only onDetachDeferred.
    void detachControl(std::int32_t id, bool destroy, bool lock, bool deferred);
    // Replaces the primary control: the same id again changes nothing; the old one is
    // detached (destroyed with destroyOld); the first primary control of the object starts
    // from a committed transform (a sync runs at once). An id whose record is gone changes
    // nothing and gives -1.
    std::int32_t setPrimaryControl(std::int32_t id, bool lock, std::int32_t row, bool destroyOld,
                                   std::int32_t afterId);
    // The scene's deletion: every attached control is released and destroyed at once,
    // without onDetach.
    void releaseControlsForDeletion();

    // Elements attached to this object, in attach order; the scene keeps the element tables.
    void attachElement(SceneElement* element);
    void detachElement(SceneElement* element);
    SceneElement* firstElement() const { return firstElement_; }

    void lock() { ThreadUtil::MutexEx::lock(&mutex_); }
    void unlock() { ThreadUtil::MutexEx::unlock(&mutex_); }

    std::int32_t handle() const { return handle_; }
    std::int32_t typeCode() const { return static_cast<std::int32_t>(kind_ & 0xF); }
    // The type code as the dumps print it: a signed 4-bit value.
    std::int32_t signedTypeCode() const { return static_cast<std::int32_t>((kind_ & 0xF) ^ 0x8) - 0x8; }
    std::uint16_t typeIndex() const { return typeIndex_; }
    // The collision form (bits 4-7 of the kind word): 0 point, 1 sphere, 2 box, 3 cylinder, 4 ray.
    std::int32_t formCode() const { return static_cast<std::int32_t>((kind_ >> 4) & 0xF); }
    void setFormCode(std::int32_t code) { kind_ = (kind_ & ~0xF0u) | ((static_cast<std::uint32_t>(code) & 0xF) << 4); }
    const FixedName& name() const { return name_; }
    // The first flag word. Every change is one atomic OR or AND of the word, so writers of
    // different bits never lose each other's bits.
    std::uint32_t flags() const { return flagWords_[0].load(std::memory_order_relaxed); }
    void setFlagBits(std::uint32_t bits, bool on) {
        if (on)
            flagWords_[0].fetch_or(bits);
        else
            flagWords_[0].fetch_and(~bits);
    }
    bool isBeingDeleted() const { return (flags() & kFlagBeingDeleted) != 0; }
    // The flag words addressed by bit number (word bit / 32): any thread, no lock. A bit
    // outside the words reads false and is not written (setFlagBit answers false).
    static constexpr std::int32_t kFlagWordCount = 3;
    static constexpr std::int64_t kFlagBitCount = 32 * kFlagWordCount;
    static constexpr std::int32_t kFlagBitHidden = 15;
    static constexpr std::int32_t kFlagBitActionStart = 26;
    static constexpr std::int32_t kFlagBitPlacementReset = 21;
    static constexpr std::int32_t kFlagBitPlacementKept = 55;  // cleared by a placement reset
    bool testFlagBit(std::int64_t bit) const;
    bool setFlagBit(std::int64_t bit, bool on);
    // The role nibble (bits 8-11 of the kind word): 1 player, 2 NPC, 3 another actor role,
    // 4 party member.
    std::int32_t role() const { return static_cast<std::int32_t>((kind_.load() >> 8) & 0xF); }
    void setRole(std::int32_t role) { setKindNibble(8, role); }
    // The role as a signed 4-bit value, and the role tests; lock: under the object's lock.
    static constexpr std::int32_t kRoleNone = 0;
    static constexpr std::int32_t kRolePlayer = 1;
    static constexpr std::int32_t kRoleNpc = 2;
    static constexpr std::int32_t kRoleEnemy = 3;
    static constexpr std::int32_t kRolePartyMember = 4;
    std::int32_t getRole(bool lock);
    void setRole(std::int32_t role, bool lock);
    bool isPlayer(bool lock) { return getRole(lock) == kRolePlayer; }
    bool isNpc(bool lock) { return getRole(lock) == kRoleNpc; }
    bool isEnemy(bool lock) { return getRole(lock) == kRoleEnemy; }
    bool isPartyMember(bool lock) { return getRole(lock) == kRolePartyMember; }
    bool isPlayerOrPartyMember(bool lock) {
        const std::int32_t r = getRole(lock);
        return r == kRolePlayer || r == kRolePartyMember;
    }
    // The category nibble (bits 4-7 of the kind word): the debug-draw colour.
    std::int32_t category() const { return static_cast<std::int32_t>((kind_.load() >> 4) & 0xF); }
    void setCategory(std::int32_t value) { setKindNibble(4, value); }
    // "%s%d": the type's label prefix ("nul", "act", "cam", "bg", "wld", "obs"; none for
    // other types) and the slot (the handle's low 16 bits, signed). Truncated to size.
    void getDebugLabel(char* buffer, std::int32_t size) const;
    // The object's speed factor (1.0 here; the actor's moves toward a target).
    virtual float getSpeedFactor() const { return 1.0f; }
    // The frame's step for this object: 0 while frozen (flag bit 17), else the scene's scaled
    // step times the speed factor, truncated to whole milliseconds; the seconds form is not
    // truncated. 0 without a scene.
    static constexpr std::int32_t kFlagBitFrozen = 17;
    void getTimeStep(std::int32_t& outMs) const;
    float getTimeStepSeconds() const;
    // A caller-owned record; the object only keeps the pointer.
    void setUserRecord(void* record) { userRecord_ = record; }
    void* userRecord() const { return userRecord_; }

    // ---- Placement: a current and a pending transform block ----
    // Readers read the current block; writers fill the pending one, and one sync command
    // (39) per object per frame copies it over the current block. Only a writer on the main
    // thread while the direct-write window is open (no frame is calculating) also writes the
    // current block at once: setMatrix then writes current only (and pending too when no
    // deferred write waits, so a waiting deferred write wins at the sync), the locked writers
    // write both blocks and still post the sync that hands their change bits over.
    struct TransformBlock {
        Varn::Kiva::Engine::Math::Matrix44 matrix = identityMatrix();  // local; last element 1.0
        // In current: the matrix before the last sync; in pending: the requested matrix.
        Varn::Kiva::Engine::Math::Matrix44 previousMatrix = identityMatrix();
        Varn::Kiva::Engine::Math::Vector size{1.0f, 1.0f, 1.0f, 1.0f};  // half extents of the form
        Varn::Kiva::Engine::Math::Vector size2{1.0f, 1.0f, 1.0f, 1.0f};
        Varn::Kiva::Engine::Math::Vector requestedPhysicalPosition{0.0f, 0.0f, 0.0f, 1.0f};
        Varn::Kiva::Engine::Math::Vector actorVector{0.0f, 0.0f, 0.0f, 1.0f};
        Varn::Kiva::Engine::Math::Vector requestedPosition{0.0f, 0.0f, 0.0f, 1.0f};
        float actorValue = 1.8f;
        std::uint16_t changeMask = 0;
        std::uint16_t contactFlags = 1;  // bit 0: on the ground
        Varn::Kiva::Engine::Math::Vector aux{0.0f, 0.0f, 0.0f, 0.0f};
    };
    // Change-mask bits.
    static constexpr std::uint16_t kChangeMatrix = 0x1;
    static constexpr std::uint16_t kChangeSize = 0x2;
    static constexpr std::uint16_t kChangeSize2 = 0x4;
    static constexpr std::uint16_t kChangeActorVector = 0x8;
    static constexpr std::uint16_t kChangeRequestMove = 0x10;
    static constexpr std::uint16_t kChangeRequestMatrix = 0x20;
    static constexpr std::uint16_t kChangeActorValue = 0x80;
    // Flag bits of the sync: a sync command waits; a reset write waits; the last sync was a
    // reset; the matrix was last set by a soft global write.
    static constexpr std::int32_t kFlagBitSyncPosted = 4;
    static constexpr std::int32_t kFlagBitResetDone = 22;
    static constexpr std::int32_t kFlagBitSoftGlobal = 37;
    static Varn::Kiva::Engine::Math::Matrix44 identityMatrix() {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        return m;
    }
    // The current matrix, read without the lock.
    void getMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const { *out = current_.matrix; }
    // True while a deferred matrix write waits for its sync.
    bool hasPendingTransform() const { return (pendingDirty_ & 1u) != 0; }
    // The blocks as they stand (no lock; callers that need a consistent copy hold it).
    const TransformBlock& currentBlock() const { return current_; }
    const TransformBlock& pendingBlock() const { return pending_; }
    // Under the lock: the pending matrix, its last element forced to 1.0.
    void getPendingMatrix(Varn::Kiva::Engine::Math::Matrix44* out);
    // The own matrix, then each parent's (up to the scene root, which is not applied).
    void getGlobalMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const;
    void getPendingGlobalMatrix(Varn::Kiva::Engine::Math::Matrix44* out);
    // Each locked, change bit 0; reset sets flag bit 21 and clears bit 55. The position's w
    // becomes 1.0.
    void setRotationRows(const Varn::Kiva::Engine::Math::Vector rows[3], bool reset);
    void setPosition(const Varn::Kiva::Engine::Math::Vector& position, bool reset);
    void setYaw(float yaw, bool reset);
    void setAuxVector(const Varn::Kiva::Engine::Math::Vector& vector);
    // Locked; change bits 1 and 2.
    void setSize(const Varn::Kiva::Engine::Math::Vector& size);
    void setSize2(const Varn::Kiva::Engine::Math::Vector& size);
    // Both blocks at once, nothing posted (an actor's constructor).
    void initSize(const Varn::Kiva::Engine::Math::Vector& size);
    // Locked: the requested position pair (change bit 4) and matrix (change bit 5).
    virtual void requestMove(const Varn::Kiva::Engine::Math::Vector& position,
                             const Varn::Kiva::Engine::Math::Vector& physicalPosition);
    virtual void requestMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix);
    // Stores world x inverse (parent's global matrix) as the local matrix, change bit 0. A
    // soft write while a reset waits is refused with a report and changes nothing.
    void setGlobalMatrix(const Varn::Kiva::Engine::Math::Matrix44& world, bool reset, bool soft);
    void setGlobalMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix, std::int32_t mode) {
        setGlobalMatrix(matrix, mode != 0, false);
    }
    // The displacements the move control adds to a step (first flag word bits 10 and 11):
    // (0, 0, 0, 1) for an object that keeps none.
    virtual void getExternalDisplacementB(Varn::Kiva::Engine::Math::Vector& out) { out = {0.0f, 0.0f, 0.0f, 1.0f}; }
    virtual void getExtraDisplacement(Varn::Kiva::Engine::Math::Vector& out) { out = {0.0f, 0.0f, 0.0f, 1.0f}; }
    // Posts the sync command unless one waits (flag bit 4); lock: under the object's lock.
    void postSync(bool lock);
    // Whether a write made now goes to the current block: the main thread inside the scene's
    // direct-write window.
    static bool directWriteWindowOpen() { return writesDirectly(); }
    // The form frame: the global (pending global) matrix, raised by the y of the current
    // (pending) size along the object's up axis while flag bit 6 is set.
    static constexpr std::int32_t kFlagBitFormCentred = 6;
    void getFormMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const;
    void getPendingFormMatrix(Varn::Kiva::Engine::Math::Matrix44& out);
    // The object's form (kind bits 4-7) over the pending form matrix and pending size: point
    // containment, the confined position of a body of half extents `extent` (always true),
    // and the surface point nearest a point (true when the point is inside).
    bool formContains(const Varn::Kiva::Engine::Math::Vector& point);
    bool formQuery(Varn::Kiva::Engine::Math::Vector& out, const Varn::Kiva::Engine::Math::Vector& position,
                   const Varn::Kiva::Engine::Math::Vector& extent);
    bool formClosestPoint(Varn::Kiva::Engine::Math::Vector& out,
                          const Varn::Kiva::Engine::Math::Vector& point);
    // The x of the pending size, unlocked (the object's radius).
    float getPendingSizeX() const { return pending_.size.x; }
    // Clears ground-contact bits (bit 0: on the ground) in both blocks; locked.
    void clearContactBits(std::uint16_t bits) {
        lock();
        pending_.contactFlags = static_cast<std::uint16_t>(pending_.contactFlags & ~bits);
        current_.contactFlags = static_cast<std::uint16_t>(current_.contactFlags & ~bits);
        unlock();
    }
    // The point of the object's surface toward target (y levelled to target's with
    // horizontal): the global position plus the radius along the direction (a zero direction
    // stays zero), w 1; false, since no actor overlap controller answers it yet. a and b are
    // the controller's.
    bool getSurfacePoint(Varn::Kiva::Engine::Math::Vector& out,
                         const Varn::Kiva::Engine::Math::Vector& target, std::int32_t a, std::int32_t b,
                         bool horizontal) const;
    // How far the object reaches toward target: the radius until the overlap controller exists.
    float getReachTo(const Varn::Kiva::Engine::Math::Vector& target, std::int32_t a, std::int32_t b) const {
        return getPendingSizeX();
    }
    // The Y angle of the current rotation rows.
    float eulerY() const;
    const Varn::Kiva::Engine::Math::Vector& auxVector() const { return current_.aux; }
    const Varn::Kiva::Engine::Math::Vector& extraVector() const { return extraVector_; }
    float yawAngle() const { return yaw_; }
    // The size vector and ground offset of objects that are not actors (actors keep theirs).
    Varn::Kiva::Engine::Math::Vector sizeVector{0.0f, 0.0f, 0.0f, 0.0f};
    float groundOffsetValue = 0.0f;
    // Told after a change of the transform, the visibility or the activity; empty here.
    virtual void onTransformChanged() {}
    virtual void onVisibilityChanged(bool) {}
    virtual void onActiveChanged(bool) {}
    // The pair operation of the main action part: nothing for a plain object.
    virtual void setMainPartPair(std::int32_t, std::int32_t) {}

    SceneObject* parent() const { return parent_; }
    SceneObject* firstChild() const { return firstChild_; }
    SceneObject* nextSibling() const { return nextSibling_; }
    SceneObject* listNext() const { return listNext_; }

private:
    friend class Scene;

    SceneObject* listNext_ = nullptr;
    SceneObject* listPrev_ = nullptr;
    SceneObject* parent_ = nullptr;
    SceneObject* firstChild_ = nullptr;
    SceneObject* lastChild_ = nullptr;
    SceneObject* prevSibling_ = nullptr;
    SceneObject* nextSibling_ = nullptr;
    std::int32_t handle_ = -1;
    std::uint16_t typeIndex_ = 0;
    void setKindNibble(std::int32_t shift, std::int32_t value) {
        const std::uint32_t mask = 0xFu << shift;
        std::uint32_t old = kind_.load();
        while (!kind_.compare_exchange_weak(
            old, (old & ~mask) | ((static_cast<std::uint32_t>(value) & 0xF) << shift))) {
        }
    }
    // Under the lock: a reset write sets flag bit 21 and clears bit 55.
    void markReset(bool reset);
    template <class Write>
    void writeMatrixLocked(bool reset, Write write);
    // The main thread with the direct-write window open.
    static bool writesDirectly();

    // Type code bits 0-3 (15, read as -1, until the scene gives the type), category bits 4-7,
    // role bits 8-11.
    std::atomic<std::uint32_t> kind_{0xF};
    ThreadUtil::MutexEx mutex_;
    std::atomic<std::uint32_t> flagWords_[kFlagWordCount] = {};
    std::uint8_t pauseCount_ = 0;  // low 4 bits: the pause nesting
    TransformBlock current_;
    TransformBlock pending_;
    std::uint8_t pendingDirty_ = 0;  // bit 0: a deferred matrix write waits for its sync
    AttachPoint attach_;
    Varn::Kiva::Engine::Math::Vector extraVector_{0.0f, 0.0f, 0.0f, 0.0f};
    float yaw_ = 0.0f;
    void* userRecord_ = nullptr;
    FixedName name_{};
    SceneElement* firstElement_ = nullptr;
    SceneElement* lastElement_ = nullptr;
    std::vector<std::int32_t> controls_;
    std::int32_t moveControlHandle_ = -1;
    std::int32_t hiMoveControlHandle_ = -1;
    std::uint8_t hiMoveKind_ = 0;
    bool moveControlFlag_ = false;
    Varn::Kiva::Engine::Math::Vector requestedPosition_{0.0f, 0.0f, 0.0f, 1.0f};
};

// The link an engine-side object keeps to its scene object: the object's handle and the
// owner word (-1 each when unset). Engine objects that carry one implement the provider.
struct SceneObjectLink {
    std::int32_t handle = -1;
    std::int32_t owner = -1;
};
class ISceneObjectLinkProvider {
public:
    virtual ~ISceneObjectLinkProvider() = default;
    // Null when the object carries no link.
    virtual const SceneObjectLink* sceneLink() const = 0;
};

// One binding of a scene callback to an event of a trigger source: the callback id, the
// source's own handle, the element it was made through (-1 none), the event id (-1 binds no
// event list of the scene) and the user value handed back with each invocation.
struct SceneTriggerBinding {
    std::int32_t callback = -1;
    std::int32_t source = -1;
    std::int32_t element = -1;
    std::int32_t event = -1;
    std::int32_t value = 0;
};

// The binding list of an object that raises events (the world, actors, obstacles), in bind
// order. Firing queues one invocation per matching binding in the scene's callback ring; the
// scene runs them later, after its command pass. The list is guarded by the owning object's
// lock; the scene-aware operations (use counts, the scene's event lists, element event sets)
// are SceneObject's trigger operations, which every caller goes through.
class SceneTriggerSource {
public:
    // The first binding of the event: its callback id and user value; false with -1 and 0
    // when none.
    bool findTrigger(std::int32_t* callback, std::int32_t event, std::int32_t* value) const;
    // Queues every binding of the event; the element form only those made through element.
    // Nothing is called here; the 1,024th pending invocation stops the program.
    void queueBindings(std::int32_t event, const SceneValue16& first, const SceneValue16& second) const;
    void queueElementBindings(std::int32_t event, std::int32_t element, const SceneValue16& first,
                              const SceneValue16& second) const;
    const std::vector<SceneTriggerBinding>& bindings() const { return bindings_; }

private:
    friend class SceneObject;
    std::vector<SceneTriggerBinding> bindings_;
};

}  // namespace vireo::scene
