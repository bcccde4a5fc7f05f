// Per-object controls: the update interface a control implements (ISceneObjectControl) and
// the control record the scene keeps in its control table (SceneObjectControlBase) with
// its group entries. The scene runs each entry of a control group once per frame stage,
// with no scene lock held. A record's own lock guards its group mask and entries.
#pragma once
#include <app/common/scene/core/SceneValue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>
#include <type_traits>

namespace vireo::scene {

class SceneObject;

class ISceneObjectControl {
public:
    virtual ~ISceneObjectControl() = default;
    // Stage 0 of a group (the actor rows).
    virtual void update(SceneObject* object, std::int32_t group, std::int32_t arg) = 0;
    // Stage 1 of a group (the scene rows); empty unless the control needs it.
    virtual void postUpdate(SceneObject* object, std::int32_t group, std::int32_t arg) {}
    // An event sent to the control by command; called under the scene's control lock, so it
    // must not reach back into the control registry. Empty unless the control listens.
    virtual void notify(std::int32_t event, const SceneValue16& first, const SceneValue16& second) {}
    // Told under the scene's control lock when the control is attached to or detached from
    // its owner, and the deferred requests of both; they must not attach or detach controls.
    // An object being deleted releases its controls without onDetach. Empty by default.
    virtual void onAttach(SceneObject* owner) {}
    virtual void onDetach(SceneObject* owner) {}
    virtual void onAttachDeferred(SceneObject* owner) {}
    virtual void onDetachDeferred(SceneObject* owner) {}
    // A notification with two words; no scene operation sends it.
    virtual void onEvent(SceneObject* owner, std::uint32_t a, std::uint32_t b) {}
};

// The typed base of a concrete control T over owners of class Owner (SceneObject or a class
// derived from it): each untyped operation forwards, with the owner cast to Owner, to the
// typed operation of the same name. T writes at least the typed update; the other typed
// operations are empty. Messages have no typed form (T overrides notify directly). Over
// SceneObject itself the untyped operations are the typed ones.
template <class T, class Owner, bool = std::is_same_v<Owner, SceneObject>>
class SceneObjectControl : public ISceneObjectControl {};

// One line for a typed control attached to an owner of another class (its typed operations
// are then never called).
void reportControlOwnerMismatch(const SceneObject* owner);

template <class T, class Owner>
class SceneObjectControl<T, Owner, false> : public ISceneObjectControl {
public:
    // An owner of another class (a control attached to the wrong object) gets no typed call:
    // its fields are not the ones the control would read.
    void update(SceneObject* owner, std::int32_t row, std::int32_t zero) final {
        if (Owner* o = typed(owner)) update(o, row, zero);
    }
    void postUpdate(SceneObject* owner, std::int32_t row, std::int32_t zero) final {
        if (Owner* o = typed(owner)) postUpdate(o, row, zero);
    }
    void onAttach(SceneObject* owner) final {
        Owner* o = typed(owner);
        if (o) onAttach(o);
        else if (owner) reportControlOwnerMismatch(owner);
    }
    void onDetach(SceneObject* owner) final {
        if (Owner* o = typed(owner)) onDetach(o);
    }
    void onAttachDeferred(SceneObject* owner) final {
        if (Owner* o = typed(owner)) onAttachDeferred(o);
    }
    void onDetachDeferred(SceneObject* owner) final {
        if (Owner* o = typed(owner)) onDetachDeferred(o);
    }
    void onEvent(SceneObject* owner, std::uint32_t a, std::uint32_t b) final {
        if (Owner* o = typed(owner)) onEvent(o, a, b);
    }

    virtual void update(Owner* owner, std::int32_t row, std::int32_t zero) = 0;
    virtual void postUpdate(Owner*, std::int32_t, std::int32_t) {}
    virtual void onAttach(Owner*) {}
    virtual void onDetach(Owner*) {}
    virtual void onAttachDeferred(Owner*) {}
    virtual void onDetachDeferred(Owner*) {}
    virtual void onEvent(Owner*, std::uint32_t, std::uint32_t) {}

private:
    static Owner* typed(SceneObject* owner) { return dynamic_cast<Owner*>(owner); }
};

// One registration of a control in one group: its place in the group's run list and, for
// chained registrations, its parent and children (a child runs right after its parent).
struct SceneControlGroupEntry {
    std::int32_t controlId = -1;
    std::int32_t group = 0;
    volatile std::int32_t busy = 0;  // set while the entry runs
    std::uint64_t workerSignal = 0;  // semaphore of a worker that runs the entry (0: none)
    bool dead = false;               // unlinked while running: freed by the run
    // Links within its container: the group's run list, or its parent's children.
    SceneControlGroupEntry* runNext = nullptr;
    SceneControlGroupEntry* runPrev = nullptr;
    SceneControlGroupEntry* parent = nullptr;
    SceneControlGroupEntry* firstChild = nullptr;
    SceneControlGroupEntry* lastChild = nullptr;
    SceneControlGroupEntry* recordNext = nullptr;  // the control's own list of entries
};

class SceneObjectControlBase {
public:
    static constexpr std::uint32_t kFlagReleased = 0x1;
    static constexpr std::uint32_t kFlagPaused = 0x2;
    static constexpr std::uint32_t kFlagRegistered = 0x4;
    static constexpr std::uint32_t kFlagOwnedByScene = 0x8;  // destroyed by the scene's teardown

    explicit SceneObjectControlBase(ISceneObjectControl* control = nullptr);
    virtual ~SceneObjectControlBase();
    SceneObjectControlBase(const SceneObjectControlBase&) = delete;
    SceneObjectControlBase& operator=(const SceneObjectControlBase&) = delete;

    void lock() { ThreadUtil::MutexEx::lock(&mutex_); }
    void unlock() { ThreadUtil::MutexEx::unlock(&mutex_); }

    std::int32_t handle = -1;
    std::int32_t objectHandle = -1;
    std::uint16_t groupMask = 0;
    std::uint32_t flags = 0;
    ISceneObjectControl* control = nullptr;
    SceneControlGroupEntry* entries = nullptr;

private:
    ThreadUtil::MutexEx mutex_;
};

}  // namespace vireo::scene
