// The control registry (group entries, registration, pause) and the object requests that
// turn a deletion or release into a scene command.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <vector>

namespace vireo::scene {

using namespace detail;

// ---- Group entries ----

SceneControlGroupEntry* Scene::findEntry(SceneObjectControlBase* record, std::int32_t group) const {
    // Follows recordNext, the chain of one control's entries over its groups, not the runNext
    // order that the group walks use. Null means the control is not in this group.
    for (SceneControlGroupEntry* e = record->entries; e; e = e->recordNext)
        if (e->group == group) return e;
    return nullptr;
}

// Appends at the tail, so siblings run in the order they were linked. A null parent means the
// group's top-level list, the only one that keeps a count. The caller has to hold kControlLock,
// since running walks read these links under it.
void Scene::linkIntoContainer(SceneControlGroupEntry* parent, SceneControlGroupEntry* entry) {
    entry->parent = parent;
    entry->runNext = nullptr;
    SceneControlGroupEntry*& head = parent ? parent->firstChild : groups_[entry->group].head;
    SceneControlGroupEntry*& tail = parent ? parent->lastChild : groups_[entry->group].tail;
    entry->runPrev = tail;
    if (tail)
        tail->runNext = entry;
    else
        head = entry;
    tail = entry;
    if (!parent) ++groups_[entry->group].count;
}

// Takes the entry out of its sibling list but leaves its own children attached. With a list A, B,
// C and A running, removing B moves the walk's cursor from B to C, so C still runs.
void Scene::unlinkFromContainer(SceneControlGroupEntry* entry) {
    // A running walk that would visit this entry next goes on past it.
    for (std::int32_t d = 0; d < runDepth_; ++d)
        if (*runCursors_[d] == entry) *runCursors_[d] = entry->runNext;
    SceneControlGroupEntry* parent = entry->parent;
    SceneControlGroupEntry*& head = parent ? parent->firstChild : groups_[entry->group].head;
    SceneControlGroupEntry*& tail = parent ? parent->lastChild : groups_[entry->group].tail;
    if (entry->runPrev)
        entry->runPrev->runNext = entry->runNext;
    else
        head = entry->runNext;
    if (entry->runNext)
        entry->runNext->runPrev = entry->runPrev;
    else
        tail = entry->runPrev;
    if (!parent) --groups_[entry->group].count;
    // recordNext is left alone: the record's chain is edited separately, by removeRecordEntry or
    // unregisterControl.
    entry->runNext = entry->runPrev = entry->parent = nullptr;
}

void Scene::unlinkGroupEntry(SceneControlGroupEntry* entry) {
    // Saved first, because unlinkFromContainer clears entry->parent and the children still need
    // it.
    SceneControlGroupEntry* parent = entry->parent;
    unlinkFromContainer(entry);
    // Its children move, in order, under its parent or to the end of the group list.
    while (SceneControlGroupEntry* child = entry->firstChild) {
        // Each unlink advances entry->firstChild, which is what ends the loop. Removing a
        // top-level entry with two children lowers the group count by one and then raises it by
        // two.
        unlinkFromContainer(child);
        linkIntoContainer(parent, child);
    }
}

// Walks by the address of each link, so removing the first entry needs no special case. An entry
// that is not in the chain changes nothing.
void Scene::removeRecordEntry(SceneObjectControlBase* record, SceneControlGroupEntry* entry) {
    for (SceneControlGroupEntry** at = &record->entries; *at; at = &(*at)->recordNext)
        if (*at == entry) {
            *at = entry->recordNext;
            entry->recordNext = nullptr;
            return;
        }
}

// A busy entry is still in use by a walk, which reads it again after the update returns. That walk
// deletes it on seeing dead, so the entry must be out of the record's chain and the group list
// before this call.
void Scene::freeEntry(SceneControlGroupEntry* entry) {
    if (entry->busy)
        entry->dead = true;
    else
        delete entry;
}

std::int32_t Scene::controlGroupCount(std::int32_t group) const {
    // Top-level entries only; entries linked under a parent are not counted.
    return groups_[group].count;
}

// ---- Registration ----

std::int32_t Scene::registerControl(std::int32_t controlId, std::int32_t group, std::int32_t parentControlId,
                                    bool lockScene) {
    // With lockScene false the caller must already hold kControlLock, as the slot lookup and the
    // list edits below depend on it.
    if (group < 0 || group >= kControlGroups) plat::os::fatal("[Scene] no control group %d", group);
    auto* entry = new SceneControlGroupEntry;
    entry->controlId = controlId;
    entry->group = group;
    if (lockScene) lock(kControlLock);
    SceneObjectControlBase* record = findControlSlot(controlId);
    // An unknown control also gives 1, so the result does not tell whether anything was
    // registered.
    if (!record) {
        delete entry;
        if (lockScene) unlock(kControlLock);
        return 1;
    }
    record->lock();
    // The owner has to be set before registration: runOneControl finds the object through this
    // handle and passes it to the update.
    if (record->objectHandle == -1)
        plat::os::fatal("[Scene] control %08x is registered without an object", controlId);
    // One bit per group, so group 3 is 0x0008. The mask is stored in 16 bits, which means group
    // numbers have to stay below 16.
    if (record->groupMask & (1u << group))
        plat::os::fatal("[Scene] control %08x is already in group %d", controlId, group);
    entry->recordNext = record->entries;
    record->entries = entry;
    record->groupMask = static_cast<std::uint16_t>(record->groupMask | (1u << group));
    record->flags |= SceneObjectControlBase::kFlagRegistered;
    record->unlock();
    if (parentControlId == -1) {
        linkIntoContainer(nullptr, entry);
    } else {
        // The parent must have joined this same group earlier. Parent and children therefore share
        // one group, and unlinkGroupEntry can move orphaned children to that group's top level.
        SceneObjectControlBase* parentRecord = findControlSlot(parentControlId);
        SceneControlGroupEntry* parentEntry = parentRecord ? findEntry(parentRecord, group) : nullptr;
        if (!parentEntry)
            plat::os::fatal("[Scene] parent control %08x of %08x is not in group %d", parentControlId,
                            controlId, group);
        linkIntoContainer(parentEntry, entry);
    }
    if (lockScene) unlock(kControlLock);
    return 1;
}

std::int32_t Scene::unregisterControl(std::int32_t controlId, bool requestDelete) {
    if (controlId == -1) plat::os::fatal("[Scene] unregisterControl of control -1");
    // Leaves all groups at once. Unlike removeControlFromGroup it does not wait for a running
    // entry: freeEntry marks it dead and the walk deletes it later.
    lock(kControlLock);
    if (SceneObjectControlBase* record = findControlSlot(controlId)) {
        record->lock();
        while (SceneControlGroupEntry* entry = record->entries) {
            // The record moves on to the next entry first, because freeEntry may delete this one.
            record->entries = entry->recordNext;
            unlinkGroupEntry(entry);
            freeEntry(entry);
        }
        // Mask and owner are cleared before requestControlDelete, which treats either one still
        // being set as fatal.
        record->groupMask = 0;
        record->objectHandle = -1;
        record->flags &= ~SceneObjectControlBase::kFlagRegistered;
        record->unlock();
    }
    unlock(kControlLock);
    if (requestDelete) requestControlDelete(controlId);
    return 1;
}

void Scene::requestControlDelete(std::int32_t controlId) {
    lock(kControlLock);
    SceneObjectControlBase* record = findControlSlot(controlId);
    bool first = false;
    if (record) {
        record->lock();
        // Tested and set under the record lock, so of several requests for one control only the
        // first posts a command. Later requests and unknown ids do nothing.
        first = (record->flags & SceneObjectControlBase::kFlagReleased) == 0;
        record->flags |= SceneObjectControlBase::kFlagReleased;
        if (first && (record->groupMask != 0 || record->objectHandle != -1))
            plat::os::fatal("[Scene] control %08x is deleted while still registered or owned", controlId);
        record->unlock();
    }
    unlock(kControlLock);
    if (first) post(0, false, SCOM_DELETE_CONTROL, SceneValue16::ofInt(controlId));
}

void Scene::detachObjectControl(std::int32_t objectHandle, std::int32_t controlId) {
    // A live object drops the control itself. When the object is already gone, the control is
    // unregistered and its deletion requested from here, so it does not linger in its groups.
    if (SceneObject* object = findObject(objectHandle)) {
        object->lock();
        object->dropControl(controlId);
        object->unlock();
    } else {
        unregisterControl(controlId, true);
    }
}

bool Scene::removeControlFromGroup(std::int32_t controlHandle, std::int32_t group, std::int32_t) {
    // Must not be called from the control's own update or from a control below it in the chain:
    // busy is cleared only after that whole chain returns, and the loop below waits for it.
    lock(kControlLock);
    SceneObjectControlBase* record = findControlSlot(controlHandle);
    if (!record) {
        unlock(kControlLock);
        return false;
    }
    record->lock();
    SceneControlGroupEntry* entry = findEntry(record, group);
    // A running entry is never unlinked under its feet: both locks go while it runs.
    while (entry && entry->busy) {
        record->unlock();
        unlock(kControlLock);
        sceneSleep(1);
        lock(kControlLock);
        // Both locks were free during the sleep, so the control may have gone or left the group
        // meanwhile. Record and entry are looked up again rather than reused.
        record = findControlSlot(controlHandle);
        if (!record) {
            unlock(kControlLock);
            return false;
        }
        record->lock();
        entry = findEntry(record, group);
    }
    if (!entry) {
        record->unlock();
        unlock(kControlLock);
        return false;
    }
    removeRecordEntry(record, entry);
    unlinkGroupEntry(entry);
    record->groupMask = static_cast<std::uint16_t>(record->groupMask & ~(1u << group));
    freeEntry(entry);
    // Only a control that has left its last group loses the registered flag and is dropped by its
    // owner. The owner is read here, while the record is still locked.
    const bool empty = record->entries == nullptr;
    if (empty) record->flags &= ~SceneObjectControlBase::kFlagRegistered;
    const std::int32_t owner = record->objectHandle;
    record->unlock();
    unlock(kControlLock);
    if (empty)
        if (SceneObject* object = findObject(owner)) object->dropControl(controlHandle);
    return true;
}

void Scene::pauseControl(std::int32_t controlHandle) {
    std::vector<std::uint64_t> workers;
    lock(kControlLock);
    if (SceneObjectControlBase* record = findControlSlot(controlHandle)) {
        // Only the change to paused collects workers. Otherwise a second pause would wait on each
        // semaphore again, while resumeControl releases it once.
        if (!(record->flags & SceneObjectControlBase::kFlagPaused)) {
            record->flags |= SceneObjectControlBase::kFlagPaused;
            // Entries without a worker signal are held back by the flag alone, which runOneControl
            // checks.
            for (SceneControlGroupEntry* e = record->entries; e; e = e->recordNext)
                if (e->workerSignal) workers.push_back(e->workerSignal);
        }
    }
    unlock(kControlLock);
    // The waits come after kControlLock is released, so a worker that is slow to stop does not
    // block the registry.
    for (std::uint64_t signal : workers) ThreadUtil::waitHandle(signal);
}

void Scene::resumeControl(std::int32_t controlHandle) {
    std::vector<std::uint64_t> workers;
    lock(kControlLock);
    if (SceneObjectControlBase* record = findControlSlot(controlHandle)) {
        // Without the flag nothing is released, so an unmatched resume cannot raise a semaphore
        // that no pause has lowered.
        if (record->flags & SceneObjectControlBase::kFlagPaused) {
            record->flags &= ~SceneObjectControlBase::kFlagPaused;
            for (SceneControlGroupEntry* e = record->entries; e; e = e->recordNext)
                if (e->workerSignal) workers.push_back(e->workerSignal);
        }
    }
    unlock(kControlLock);
    for (std::uint64_t signal : workers) ThreadUtil::releaseSemaphore(signal, 1);
}

void Scene::pauseObjectControls(std::int32_t objectHandle) {
    SceneObject* object = findObject(objectHandle);
    if (!object) return;
    object->lock();
    // Copied, so the object is not locked while pauseControl waits for workers.
    const std::vector<std::int32_t> attached = object->controls();
    object->unlock();
    for (std::int32_t c : attached) pauseControl(c);
}

void Scene::resumeObjectControls(std::int32_t objectHandle) {
    SceneObject* object = findObject(objectHandle);
    if (!object) return;
    object->lock();
    const std::vector<std::int32_t> attached = object->controls();
    object->unlock();
    // Pausing is a flag and not a count: one resume undoes any number of pauses.
    for (std::int32_t c : attached) resumeControl(c);
}

// ---- Running the groups ----

void Scene::runOneControl(SceneControlGroupEntry* entry, std::int32_t stage) {
    // The record is read under the lock but the control is called without it, so a long update
    // does not hold up registration on other threads.
    lock(kControlLock);
    SceneObjectControlBase* record = findControlSlot(entry->controlId);
    ISceneObjectControl* control = nullptr;
    std::int32_t objectHandle = -1;
    if (record && !(record->flags & SceneObjectControlBase::kFlagPaused)) {
        control = record->control;
        objectHandle = record->objectHandle;
    }
    unlock(kControlLock);
    if (!control) return;
    SceneObject* object = findObject(objectHandle);
    // Once deleteObject has marked the object, its controls stop being called, even before the
    // removal itself is carried out.
    if (!object || object->isBeingDeleted()) return;
    const std::uint32_t start = plat::os::milliseconds();
    // Stage 1 selects the post-update; any other value selects the normal update.
    if (stage == 1)
        control->postUpdate(object, entry->group, 0);
    else
        control->update(object, entry->group, 0);
    const std::uint32_t took = plat::os::milliseconds() - start;
    if (took > slowestControlMs_) {
        slowestControlMs_ = took;
        slowestControlId_ = entry->controlId;
    }
}

void Scene::runControlChain(SceneControlGroupEntry* entry, std::int32_t stage) {
    // Parent first, then each child with its own subtree. The child list is read after the parent
    // has run, so children registered during the parent's update run in this same pass.
    runOneControl(entry, stage);
    lock(kControlLock);
    if (runDepth_ >= kMaxRunDepth)
        plat::os::fatal("[Scene] control chains nest deeper than %d", kMaxRunDepth);
    SceneControlGroupEntry* child = entry->firstChild;
    while (child) {
        SceneControlGroupEntry* next = child->runNext;
        // Publishes the address of the local next, so unlinkFromContainer can move it while the
        // lock is free. The cursors form a stack, so walks have to nest and must not overlap
        // across threads.
        runCursors_[runDepth_++] = &next;
        child->busy = 1;
        unlock(kControlLock);
        runControlChain(child, stage);
        lock(kControlLock);
        child->busy = 0;
        --runDepth_;
        // A dead entry was unlinked before it was marked, so no list still points to it, and next
        // has been kept valid through the cursor.
        if (child->dead) delete child;
        child = next;
    }
    unlock(kControlLock);
}

void Scene::runControlGroup(std::int32_t group, std::int32_t stage) {
    // A group out of range is ignored here, while registerControl treats it as fatal.
    if (group < 0 || group >= kControlGroups) return;
    lock(kControlLock);
    SceneControlGroupEntry* entry = groups_[group].head;
    while (entry) {
        // Null when this is the last entry, so an entry appended while it runs waits for the next
        // pass.
        SceneControlGroupEntry* next = entry->runNext;
        runCursors_[runDepth_++] = &next;
        entry->busy = 1;
        unlock(kControlLock);
        runControlChain(entry, stage);
        lock(kControlLock);
        entry->busy = 0;
        --runDepth_;
        if (entry->dead) delete entry;
        entry = next;
    }
    unlock(kControlLock);
}

// ---- Object requests ----

std::uint32_t Scene::post(std::int32_t list, bool checked, std::int32_t id, const SceneValue16& a,
                          const SceneValue16& b, const SceneValue16& c, const SceneValue16& d, bool* taken) {
    SceneCommand* record = allocCommand();
    // Reported apart from the result, so a caller such as deleteObject need not guess from the
    // returned number whether the command was dropped.
    if (taken) *taken = record != nullptr;
    if (!record) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleScene,
                         "[Scene] command %d dropped: no command record", id);
        return 0;
    }
    record->construct(id, a, b, c, d);
    // A checked post does not use list.
    return checked ? postChecked(record, true) : postToList(list, record, true);
}

std::int32_t Scene::deleteObject(std::int32_t handle) {
    if (handle == 0) plat::os::fatal("[Scene] deleteObject of handle 0 (the world)");
    SceneObject* object = findObject(handle);
    if (!object) return 0;
    object->lock();
    // Read and set under one lock, so only the first of several requests goes on. The others get
    // 0, the same as for an unknown handle.
    const bool already = object->isBeingDeleted();
    object->setFlagBits(SceneObject::kFlagBeingDeleted, true);
    object->unlock();
    if (already) return 0;
    if (SceneActor* actor = object->asActor()) {
        // A rider is taken off first, so the unmount runs before the removal.
        const std::int32_t rideTarget = actor->ridingTarget != -1 ? handle : actor->rider;
        // If actor 12 carries rider 30, the command names 30; if 12 is itself riding, it names 12.
        // With neither, rideTarget is -1 and nothing is posted.
        if (rideTarget != -1)
            post(0, true, SCOM_SET_ACTOR_RIDE, SceneValue16::ofInt(rideTarget), SceneValue16::ofInt(-1),
                 SceneValue16::ofInt(1), SceneValue16::ofInt(122));
    }
    bool taken = false;
    const std::uint32_t result =
        post(0, true, SCOM_DELETE_OBJECT, SceneValue16::ofInt(handle), {}, {}, {}, &taken);
    if (!taken) {
        // No record: the deletion never happened, so a later request may try again.
        object->lock();
        object->setFlagBits(SceneObject::kFlagBeingDeleted, false);
        object->unlock();
        return 0;
    }
    // The root object's own deletion raises no event, and a dropped request has already returned
    // above.
    if (root_ && root_->handle() != handle) raiseWorldEvent(1, handle);
    return static_cast<std::int32_t>(result);
}

void Scene::deleteObjectsOfType(std::int32_t type) {
    // Type 0 is refused along with values out of range.
    if (type < 1 || type >= kSceneObjectTypeCount) return;
    for (std::int32_t i = 0; i < kObjectBudgets[type]; ++i) {
        // -1 marks a free slot. Objects already being deleted are passed over by deleteObject.
        const std::int32_t handle = typeTables_[type].handles[i];
        if (handle != -1) deleteObject(handle);
    }
}

void Scene::destroyObjectFinal(std::int32_t handle) {
    // Camera and background focus let go of the handle before the object is removed, while it can
    // still be looked up.
    if (handle == currentCameraHandle_) selectCamera(defaultCameraHandle_);
    if (handle == bgFocusHandle_) {
        bgFocusHandle_ = -1;
        bgFocusWord_ = 0;
    }
    // The bindings go first, outside the table lock: a binding made through an element
    // releases that element, which takes the lock.
    if (SceneObject* object = findObject(handle)) object->releaseTriggerBindings();
    lock(kObjectTableLock);
    removeObject(handle);
    unlock(kObjectTableLock);
}

void Scene::releaseElement(std::int32_t elementHandle) {
    // Lock order here is the object table first, then the owner.
    lock(kObjectTableLock);
    SceneElement* element = findElement(elementHandle);
    if (!element || (element->flags() & SceneElement::kFlagReleased)) {
        unlock(kObjectTableLock);
        return;
    }
    // Set while the table is locked, so a second release of the same element returns early and the
    // command is posted once.
    element->setFlagBits(SceneElement::kFlagReleased, true);
    // An owner handle of -1 stands for the root object. If the owner is no longer found, the
    // detach is skipped and the element is still released.
    SceneObject* owner = element->ownerHandle() == -1 ? root_ : findObject(element->ownerHandle());
    if (owner) {
        owner->lock();
        owner->detachElement(element);
        owner->unlock();
    }
    element->setOwnerHandle(-1);
    unlock(kObjectTableLock);
    // The element has left its owner by now; the rest of the release is left to the command,
    // posted with the table lock free.
    post(0, false, SCOM_RELEASE_ELEMENT, SceneValue16::ofInt(elementHandle));
}

void Scene::requestAttachProp(std::int32_t actor, std::int32_t part, const FixedName& name,
                              std::int32_t version) {
    post(0, false, 160, SceneValue16::ofInt(actor), SceneValue16::ofInt(part), SceneValue16::ofName(name),
         SceneValue16::ofInt(version));
}

void Scene::requestDetachProps(std::int32_t actor, std::int32_t part) {
    // Command 167 is shared with requestDetachPropsByName: this call gives a part and a default
    // name, that one gives part -1 and a real name.
    post(0, false, 167, SceneValue16::ofInt(actor), SceneValue16::ofInt(part),
         SceneValue16::ofName(FixedName{}));
}

void Scene::requestDetachPropsByName(std::int32_t actor, const FixedName& name) {
    post(0, false, 167, SceneValue16::ofInt(actor), SceneValue16::ofInt(-1), SceneValue16::ofName(name));
}

void Scene::requestCommand271(std::int32_t object, std::int32_t value) {
    post(0, false, 271, SceneValue16::ofInt(object), SceneValue16::ofInt(value));
}

}  // namespace vireo::scene
