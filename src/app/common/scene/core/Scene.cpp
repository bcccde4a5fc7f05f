// The scene root: construction and teardown, the object, element, control and callback
// registries, locks, time values and the API switch.
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/PhysicsRaycastInterfaceReplace.h>
#include <app/common/scene/object/CameraVibrationManager.h>
#include <app/common/scene/actor/SceneActorDistanceControl.h>
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/core/SceneSingletons.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <mutex>
#include <new>
#include <set>

namespace vireo::scene {

using ThreadUtil::MutexEx;

std::atomic<std::int32_t> sceneCalculating{0};

namespace detail {

// Serves as a tag: reportBudget passes its address where other reports pass null.
const char kQuietReport = 1;

namespace {
// Null means real sleeping. Tests install a hook to take over the waits made through sceneSleep.
std::atomic<testing::SleepHook> gSleepHook{nullptr};
}

void sceneSleep(std::uint32_t ms) {
    if (testing::SleepHook hook = gSleepHook.load())
        hook(ms);
    else
        ThreadUtil::sleep(ms);
}

// Remembers the pointer, not the text. Callers should pass a string literal: it has to stay valid,
// and a text built afresh at another address would be logged again.
void logAbsentOnce(const char* what) {
    static std::mutex guard;
    static std::set<const char*> logged;
    {
        // The lock covers the set alone and is released before printing, so a slow log does not
        // hold up other callers.
        std::lock_guard<std::mutex> lock(guard);
        if (!logged.insert(what).second) return;
    }
    debugPrintf("[Scene] %s is not built yet\n", what);
}

}  // namespace detail

namespace testing {
void setSleepHook(SleepHook hook) {
    detail::gSleepHook.store(hook);
}
}  // namespace testing

using namespace detail;

namespace {

std::atomic<SceneFactory> gFactory{nullptr};
std::atomic<SceneTaskIdServerFactory> gTaskIdFactory{nullptr};

// One entry per lock, in the order of the Lock enum. Entries 0, 1 and 9 may be taken again by the
// thread that holds them; for the rest Scene::lock stops the program. Adding a lock to the enum
// means adding an entry at the same position.
constexpr bool kRecursiveLock[Scene::kLockCount] = {
    true, true, false, false, false, false, false, false, false, true, false, false, false,
};

std::int32_t slotOf(std::int32_t handle) {
    // The low half of a handle is its slot. It is read as a signed 16-bit number, so 0x8000 and
    // above turn negative and fail the callers' range tests.
    return static_cast<std::int16_t>(handle & 0xFFFF);
}

}  // namespace

void setSceneFactory(SceneFactory factory) {
    gFactory.store(factory);
}
SceneFactory sceneFactory() {
    return gFactory.load();
}
Scene* makeGameScene() {
    return new Scene;
}
// Must be called before the scene is built: the constructor reads the factory once, and a later
// one has no effect on a living scene.
void setSceneTaskIdServerFactory(SceneTaskIdServerFactory factory) {
    gTaskIdFactory.store(factory);
}

// ---- Construction and teardown ----

Scene::Scene() {
    resetDebugOverlayPeaks();
    for (std::int32_t i = 0; i < kLockCount; ++i) {
        // The locks come first because createObject, further down in this constructor, already
        // takes one of them.
        MutexEx::prepare(&locks_[i]);
        MutexEx::create(&locks_[i]);
        lockOwners_[i].store(0);
    }
    for (SceneDebugDrawRequest& r : debugDraws_) r.data.setIdentity();

    // The pools must stand before the first createObject call, which takes its camera block from
    // one of them. They are shared by the whole class, and teardown destroys them again.
    CommandPool::createPool(kCommandPoolSize);
    ObjectPoolNull::createPool(kObjectBudgets[kSceneObjectNull]);
    ObjectPoolActor::createPool(kObjectBudgets[kSceneObjectActor]);
    ObjectPoolCamera::createPool(kObjectBudgets[kSceneObjectCamera]);
    ObjectPoolBg::createPool(kObjectBudgets[kSceneObjectBgRuntime]);
    ObjectPoolObstacle::createPool(kObjectBudgets[kSceneObjectObstacle]);

    NativeFsmRegistry::ensureInstance();
    JumpTargetInfo::ensureInstance();
    WindCoordinator::ensureInstance();
    PathSearchStorageManager::ensureInstance();
    SceneActorDistanceControl::ensureInstance();

    for (std::int32_t t = 0; t < kSceneObjectTypeCount; ++t) {
        const auto budget = static_cast<std::uint16_t>(kObjectBudgets[t]);
        typeTables_[t].ids = std::make_unique<Gf::GfIdNodeList>(budget);
        typeTables_[t].objects = std::make_unique<SceneObject*[]>(budget);
        typeTables_[t].handles = std::make_unique<std::int32_t[]>(budget);
        // make_unique fills the array with 0, which is not the mark for an empty entry, so every
        // place is set to -1 by hand.
        for (std::int32_t i = 0; i < budget; ++i) typeTables_[t].handles[i] = -1;
    }
    for (std::int32_t t = 0; t < kSceneElementTypeCount; ++t) {
        const auto budget = static_cast<std::uint16_t>(kElementBudgets[t]);
        elementTypes_[t].ids = std::make_unique<Gf::GfIdNodeList>(budget);
        elementTypes_[t].elements = std::make_unique<SceneElement*[]>(budget);
    }

    initCameraState();
    updateProjection();
    // The instance is made known before the first objects are built, so code that runs while they
    // enter the scene can already find it.
    publishInstance(this);
    root_ = nullptr;
    // The world has to be the first object: createObject makes the first one the root and hangs
    // later ones under it. The default camera thus becomes a child of the world.
    worldHandle_ = createObject(kSceneObjectWorld);
    defaultCameraHandle_ = createObject(kSceneObjectCamera);
    if (SceneObject* camera = findObject(defaultCameraHandle_))
        camera->rename(FixedName::fromText("default-camera"));
    setCameraImmediate(defaultCameraHandle_, 0);
    timeScalePermille_ = 1000;

    // Without a factory the scene still runs, but nextTaskId then hands out 0, which stands for no
    // id.
    if (SceneTaskIdServerFactory factory = gTaskIdFactory.load()) taskIdServer_.reset(factory());
    if (!taskIdServer_) logAbsentOnce("the scene's task id server (no factory is installed)");
    apiEnabled_ = 1;
    addSaveSection(this);
    vibration_ = std::make_unique<CameraVibrationManager>();
}

std::int32_t Scene::actorPoolLiveCount() {
    return static_cast<std::int32_t>(ObjectPoolActor::liveCount());
}

std::int32_t Scene::commandPoolLiveCount() {
    return static_cast<std::int32_t>(CommandPool::liveCount());
}

Scene::~Scene() {
    // Undone in roughly the reverse of construction: first the save section, so that no save
    // reaches a scene half taken down, and last the locks, which teardown still uses.
    removeSaveSection(this);
    releaseIkRaycastHost();
    releaseResidentBodies();
    lock(kCameraLock);
    teardown();
    unlock(kCameraLock);
    for (std::int32_t i = 0; i < kLockCount; ++i) MutexEx::destroy(&locks_[i]);
}

// Frees in order of dependence: commands, elements, objects, control records, callback links,
// callbacks, and then the pools their memory came from. Moving a destroyPool call up would free
// blocks that are still in use.
void Scene::teardown() {
    // Commands of the six lists go back to the pool.
    for (CommandList& list : commandLists_) {
        // The head moves on before the record is freed, since its next pointer can't be read
        // afterwards. The task id goes back first, while the record still holds it and the id
        // server still exists.
        while (SceneCommand* record = list.head) {
            list.head = record->next;
            if (record->taskId) releaseTaskId(record->taskId);
            record->dispose();
            freeCommand(record);
        }
        list = CommandList{};
    }
    // Elements, per type, in list order.
    for (ElementTypeTable& table : elementTypes_) {
        while (SceneElement* element = table.list.first) {
            table.list.first = element->typeNext_;
            // The owner still exists at this point, because objects are destroyed after elements,
            // so it can drop its pointer to the element properly.
            if (element->owner_) element->owner_->detachElement(element);
            delete element;
        }
        table.list = ElementList{};
    }
    for (SceneElement*& e : elements_) e = nullptr;
    // Objects, per type, in list order.
    for (std::int32_t t = 0; t < kSceneObjectTypeCount; ++t) {
        while (SceneObject* object = typeLists_[t].first) {
            typeLists_[t].first = object->listNext_;
            // The elements were deleted above. Clearing both ends of the object's list keeps its
            // destructor from walking freed memory.
            object->firstElement_ = object->lastElement_ = nullptr;
            // Goes straight to destroyObject, not through removeObject: children are not moved and
            // onSceneExit is not called, as the whole tree is going away.
            destroyObject(object);
        }
        typeLists_[t] = SceneObjectList{};
    }
    for (SceneObject*& o : objects_) o = nullptr;
    root_ = nullptr;
    // Control records the scene owns, and the group entries left.
    for (GroupList& group : groups_) group = GroupList{};
    for (SceneObjectControlBase*& record : controls_) {
        if (!record) continue;
        // Each entry is reached through its record, which is why the group lists could simply be
        // emptied above. The next pointer is saved before the delete.
        for (SceneControlGroupEntry* e = record->entries; e;) {
            SceneControlGroupEntry* next = e->recordNext;
            delete e;
            e = next;
        }
        record->entries = nullptr;
        // Records without the flag belong to someone else; they lose their entries and their place
        // in the table but are not deleted.
        if (record->flags & SceneObjectControlBase::kFlagOwnedByScene) delete record;
        record = nullptr;
    }
    for (std::int32_t i = 0; i < kLinkLists; ++i) {
        while (CallbackLink* link = links_[i]) {
            links_[i] = link->next;
            delete link;
        }
        linkCounts_[i] = 0;
    }
    lock(kCallbackLookupLock);
    for (SceneCallback*& callback : callbacks_) {
        // Same ownership rule as for control records: callbacks the scene doesn't own are only
        // forgotten.
        if (callback && (callback->flags & SceneCallback::kFlagOwnedByScene)) delete callback;
        callback = nullptr;
    }
    unlock(kCallbackLookupLock);
    NativeFsmRegistry::destroyInstance();
    ObjectPoolObstacle::destroyPool();
    ObjectPoolBg::destroyPool();
    ObjectPoolCamera::destroyPool();
    // Every actor went with the teardown: a block still out is a leak of the object table.
    if (const std::int32_t live = actorPoolLiveCount())
        reportDebugError(nullptr, "src/app/common/scene/Scene", __LINE__, 21,
                         "[Scene] %d actor blocks still live at teardown", live);
    ObjectPoolActor::destroyPool();
    ObjectPoolNull::destroyPool();
    CommandPool::destroyPool();
    // The id server goes last because the command loop at the top gives ids back through it.
    taskIdServer_.reset();
}

// ---- Locks ----

void Scene::lock(Lock which) {
    // The owner test needs no lock of its own: only this thread ever stores its own id, so a match
    // means that it holds the lock. Stopping with a message here replaces a silent deadlock.
    const std::uint64_t self = ThreadUtil::getCurrentThreadId();
    if (!kRecursiveLock[which] && lockOwners_[which].load() == self)
        plat::os::fatal("[Scene] lock %d taken again by the thread that holds it", static_cast<int>(which));
    MutexEx::lock(&locks_[which]);
    lockOwners_[which].store(self);
}

void Scene::unlock(Lock which) {
    // The owner is cleared before the mutex is released. Done afterwards, it could wipe the id of
    // a thread that had just taken the lock. For a recursive lock this happens at the outermost
    // unlock, when the count is 1.
    if (!kRecursiveLock[which] || locks_[which].lockCount == 1) lockOwners_[which].store(0);
    MutexEx::unlock(&locks_[which]);
}

// ---- Objects ----

std::int32_t Scene::makeHandle(Gf::GfIdNodeList::Node* node) {
    // A handle has the generation in the upper 16 bits and the slot in the lower: generation 3 and
    // index 5 give 0x00030005. The generation then advances, so a later use of the slot gets
    // another handle and old ones can be recognised.
    const std::uint32_t h =
        (static_cast<std::uint32_t>(node->generation) & 0xFFFF) << 16 | (node->index & 0xFFFFu);
    Gf::GfIdNodeList::advanceGeneration(node);
    return static_cast<std::int32_t>(h);
}

// Takes memory from the pool of the type and constructs the object in it. Null means that the pool
// is used up; createObject reports that. The world is the exception and comes from the heap, since
// it has no pool.
SceneObject* Scene::buildObject(std::int32_t type) {
    switch (type) {
        case kSceneObjectActor:
            if (void* block = ObjectPoolActor::allocate()) return new (block) SceneActor;
            return nullptr;
        case kSceneObjectCamera:
            if (void* block = ObjectPoolCamera::allocate()) return new (block) SceneCamera;
            return nullptr;
        case kSceneObjectBgRuntime:
            if (void* block = ObjectPoolBg::allocate()) return new (block) SceneBgRuntimeObject;
            return nullptr;
        case kSceneObjectWorld:
            return new SceneWorld;
        case kSceneObjectObstacle:
            if (void* block = ObjectPoolObstacle::allocate()) return new (block) SceneObstacle;
            return nullptr;
        // A type with no case of its own becomes a null object; createElement, in contrast, stops
        // the program for an unknown type.
        default:
            if (void* block = ObjectPoolNull::allocate()) return new (block) SceneObjectNull;
            return nullptr;
    }
}

// Counterpart of buildObject: a pooled object needs an explicit destructor call and then goes back
// to the pool it came from. Using delete on it would hand pool memory to the heap, so a new pooled
// type needs a case in both switches.
void Scene::destroyObject(SceneObject* object) {
    switch (object->typeCode()) {
        case kSceneObjectNull: {
            // The typed pointer is fetched before the destructor runs, as the object can't be
            // asked for its type afterwards.
            SceneObjectNull* o = object->asNull();
            o->~SceneObjectNull();
            ObjectPoolNull::free(o);
            return;
        }
        case kSceneObjectActor: {
            SceneActor* o = object->asActor();
            o->~SceneActor();
            ObjectPoolActor::free(o);
            return;
        }
        case kSceneObjectCamera: {
            SceneCamera* o = object->asCamera();
            o->~SceneCamera();
            ObjectPoolCamera::free(o);
            return;
        }
        case kSceneObjectBgRuntime: {
            SceneBgRuntimeObject* o = object->asBgRuntimeObject();
            o->~SceneBgRuntimeObject();
            ObjectPoolBg::free(o);
            return;
        }
        case kSceneObjectWorld:
            delete object->asWorld();
            return;
        case kSceneObjectObstacle: {
            SceneObstacle* o = object->asObstacle();
            o->~SceneObstacle();
            ObjectPoolObstacle::free(o);
            return;
        }
        default:
            delete object;
    }
}

// Has two levels: exhausted says that no object could be made, otherwise the type is close to its
// limit. Obstacles under the freeze flag use the quiet tag, and their near-limit report waits
// until the count reaches 47.
void Scene::reportBudget(std::int32_t type, std::int32_t count, bool exhausted) {
    const bool freezeObstacle = (flags_.load() & kFlagFreeze) != 0 && type == kSceneObjectObstacle;
    if (exhausted) {
        if (freezeObstacle)
            reportDebugError(&kQuietReport, kReportFile, 968, kRoleSceneYellow,
                             "シーンオブジェクトのよ約数超えました。type(%d)", type);
        else
            reportDebugError(nullptr, kReportFile, 970, kRoleScene,
                             "シーンオブジェクトのよ約数超えました。type(%d)", type);
        return;
    }
    if (freezeObstacle) {
        if (count >= 47)
            reportDebugError(&kQuietReport, kReportFile, 956, kRoleSceneYellow,
                             "シーンオブジェクトのよ約数ギリギリです。type(%d)", type);
    } else {
        reportDebugError(nullptr, kReportFile, 959, kRoleScene,
                         "シーンオブジェクトのよ約数ギリギリです。type(%d)", type);
    }
}

std::int32_t Scene::createObject(std::int32_t type) {
    SceneObject* object = buildObject(type);
    const bool budgeted = type >= 0 && type < kSceneObjectTypeCount && type != kSceneObjectWorld;
    // Types out of range are filed in the tables and list of the null type, so the table index
    // below is always valid.
    const std::int32_t table = type >= 0 && type < kSceneObjectTypeCount ? type : kSceneObjectNull;
    if (budgeted) {
        const std::int32_t count = typeLists_[type].count;
        // The count is taken before the new object is added. With a budget of 10 the report comes
        // when 9 exist, that is, when this object takes the last place.
        if (count >= kObjectBudgets[type] - 1) reportBudget(type, count, false);
    }
    if (!object) {
        // Nothing has been entered in a table yet, so there is nothing to undo. The caller gets
        // -1, a handle that findObject never resolves.
        reportBudget(type, 0, true);
        return -1;
    }
    object->kind_ = (object->kind_ & ~0xFu) | (static_cast<std::uint32_t>(type) & 0xF);

    // Building and budget reports are done before the lock. Under it the object gets its slot, its
    // place in the type table, its place in the type list and its parent, so other holders of the
    // lock see all of them or none.
    lock(kObjectTableLock);
    Gf::GfIdNodeList::Node* node = objectIds_.allocate();
    if (!node) plat::os::fatal("[Scene] the object table is full (the type budgets should prevent it)");
    const std::int32_t handle = makeHandle(node);
    object->handle_ = handle;
    objects_[node->index] = object;

    TypeTable& tt = typeTables_[table];
    Gf::GfIdNodeList::Node* typeNode = tt.ids->allocate();
    if (!typeNode) plat::os::fatal("[Scene] the index table of type %d is full", table);
    object->typeIndex_ = typeNode->index;
    tt.objects[typeNode->index] = object;
    tt.handles[typeNode->index] = handle;

    SceneObjectList& list = typeLists_[table];
    object->listPrev_ = list.last;
    object->listNext_ = nullptr;
    if (list.last)
        list.last->listNext_ = object;
    else
        list.first = object;
    list.last = object;
    ++list.count;

    // The very first object becomes the root and has no parent; the constructor sees to it that
    // this is the world.
    if (!root_)
        root_ = object;
    else
        appendChild(root_, object);
    unlock(kObjectTableLock);

    // Called after the unlock and with every registration done, so the object can look itself up
    // by its handle here.
    object->onSceneEnter();
    // The world raises no event for itself, and without a root there is nobody to receive one.
    if (type != kSceneObjectWorld && root_) raiseWorldEvent(0, handle);
    return handle;
}

// Needs a root: callers test root_ first, as createObject does.
void Scene::raiseWorldEvent(std::int32_t event, std::int32_t handle) {
    root_->fireTriggerEvent(event, SceneValue16::ofInt(handle), SceneValue16::ofInt(0));
}

// Sets the links without looking at the child's old ones. The child must be out of the tree
// already, so removeObject calls unlinkFromTree before it.
void Scene::appendChild(SceneObject* parent, SceneObject* child) {
    child->parent_ = parent;
    child->nextSibling_ = nullptr;
    child->prevSibling_ = parent->lastChild_;
    if (parent->lastChild_)
        parent->lastChild_->nextSibling_ = child;
    else
        parent->firstChild_ = child;
    parent->lastChild_ = child;
}

void Scene::prependChild(SceneObject* parent, SceneObject* child) {
    child->parent_ = parent;
    child->prevSibling_ = nullptr;
    child->nextSibling_ = parent->firstChild_;
    if (parent->firstChild_)
        parent->firstChild_->prevSibling_ = child;
    else
        parent->lastChild_ = child;
    parent->firstChild_ = child;
}

// Joins the neighbours, or moves the parent's first or last pointer when there is no neighbour on
// that side. An object without a parent just has its links cleared.
void Scene::unlinkFromTree(SceneObject* object) {
    if (SceneObject* parent = object->parent_) {
        if (object->prevSibling_)
            object->prevSibling_->nextSibling_ = object->nextSibling_;
        else
            parent->firstChild_ = object->nextSibling_;
        if (object->nextSibling_)
            object->nextSibling_->prevSibling_ = object->prevSibling_;
        else
            parent->lastChild_ = object->prevSibling_;
    }
    object->parent_ = object->prevSibling_ = object->nextSibling_ = nullptr;
}

namespace {
std::atomic<PlayerHandleSource> gPlayerHandleSource{nullptr};
}  // namespace

void setPlayerHandleSource(PlayerHandleSource source) {
    gPlayerHandleSource.store(source);
}

SceneObject* Scene::findObject(std::int32_t handle) const {
    if (handle == -1) return nullptr;
    // -2 stands for the player and is replaced by the handle the installed source gives. With no
    // source it becomes -1 and finds nothing.
    if (handle == -2) {
        const PlayerHandleSource source = gPlayerHandleSource.load();
        handle = source ? source() : -1;
    }
    if (handle == -1) return nullptr;
    const std::int32_t slot = slotOf(handle);
    if (slot < 0 || slot >= kObjectSlots) return nullptr;
    SceneObject* object = objects_[slot];
    // The slot alone is not enough: it may have been reused. If 0x00030005 is gone and slot 5 now
    // holds 0x00040005, the comparison of the whole handle rejects the old one.
    return object && object->handle_ == handle ? object : nullptr;
}

SceneActor* Scene::findActor(std::int32_t handle) const {
    SceneObject* object = findObject(handle);
    return object ? object->asActor() : nullptr;
}

SceneObject* Scene::findObjectByName(const FixedName& name) const {
    // Unnamed objects are not found by an empty name. With duplicate names the first match wins,
    // by type number and then by order of creation; objects being deleted are skipped.
    if (name == FixedName{}) return nullptr;
    for (const SceneObjectList& list : typeLists_)
        for (SceneObject* o = list.first; o; o = o->listNext_)
            if (!o->isBeingDeleted() && o->name_ == name) return o;
    return nullptr;
}

SceneActor* Scene::findActorByName(const FixedName& name) const {
    SceneObject* object = findObjectByName(name);
    return object ? object->asActor() : nullptr;
}

// Neither number is checked. The type must be a valid one and the index below that type's budget;
// free places give -1 here and null from getTypeObject.
std::int32_t Scene::getTypeHandle(std::int32_t type, std::int32_t index) const {
    return typeTables_[type].handles[index];
}

SceneObject* Scene::getTypeObject(std::int32_t type, std::int32_t index) const {
    return typeTables_[type].objects[index];
}

const SceneObjectList& Scene::getTypeList(std::int32_t type) const {
    if (type < 0 || type >= kSceneObjectTypeCount) plat::os::fatal("[Scene] no object list of type %d", type);
    return typeLists_[type];
}

std::int32_t Scene::objectCount() const {
    return static_cast<std::int32_t>(objectIds_.usedCount());
}

// Takes no lock itself; removeActorsWithKey holds kObjectTableLock around the call. An unknown or
// outdated handle gives 0 and changes nothing.
std::int32_t Scene::removeObject(std::int32_t handle) {
    SceneObject* object = findObject(handle);
    if (!object) return 0;
    // Children move, in order, to the end of the parent's list (or are left unlinked).
    while (SceneObject* child = object->firstChild_) {
        unlinkFromTree(child);
        if (object->parent_) appendChild(object->parent_, child);
    }
    // The exit hook and the release of controls run while the handle still resolves, so code
    // called from them can find the object. The slot is emptied only afterwards.
    object->onSceneExit();
    object->releaseControlsForDeletion();

    const std::int32_t slot = slotOf(object->handle_);
    objects_[slot] = nullptr;
    objectIds_.removeAt(static_cast<std::uint32_t>(slot));
    const std::int32_t type = object->typeCode() < kSceneObjectTypeCount ? object->typeCode() : 0;
    TypeTable& tt = typeTables_[type];
    tt.objects[object->typeIndex_] = nullptr;
    // Both arrays are reset along with the index, because loops over the type table tell free
    // places by null and -1.
    tt.handles[object->typeIndex_] = -1;
    tt.ids->removeAt(object->typeIndex_);

    SceneObjectList& list = typeLists_[type];
    if (object->listPrev_)
        object->listPrev_->listNext_ = object->listNext_;
    else
        list.first = object->listNext_;
    if (object->listNext_)
        object->listNext_->listPrev_ = object->listPrev_;
    else
        list.last = object->listPrev_;
    object->listNext_ = object->listPrev_ = nullptr;
    --list.count;
    unlinkFromTree(object);
    // After the world is removed no root is left, so nothing may go on using the old pointer.
    if (root_ == object) root_ = nullptr;

    // Elements die with their object. Each is detached first, which also moves firstElement_ on
    // and ends the loop, and its owner handle is cleared before it is removed.
    while (SceneElement* element = object->firstElement_) {
        object->detachElement(element);
        element->setOwnerHandle(-1);
        removeElement(element->handle());
    }
    destroyObject(object);
    return 1;
}

SceneKivaActor* Scene::getKivaActor(std::int32_t handle) const {
    SceneActor* actor = findActor(handle);
    // Each step may be missing: the actor, its controller or the main part. The result is also
    // null when the engine actor is of another class, as dynamic_cast then gives null.
    SceneActorActionPlayer* main = actor && actor->actionController ? actor->actionController->mainPart : nullptr;
    return main ? dynamic_cast<SceneKivaActor*>(main->getEngineActor()) : nullptr;
}

// Returns the number of actors removed. The optional count is a different number: the resources
// under this key summed over every actor, including those that stay.
std::int32_t Scene::removeActorsWithKey(const FixedName& key, std::int32_t* count) {
    std::int32_t removed = 0;
    if (count) *count = 0;
    lock(kObjectTableLock);
    TypeTable& tt = typeTables_[kSceneObjectActor];
    // Walks the index table and not the linked list, so removing an actor during the loop does not
    // break the way to the next one.
    for (std::int32_t i = 0; i < kObjectBudgets[kSceneObjectActor]; ++i) {
        SceneObject* object = tt.objects[i];
        SceneActor* actor = object ? object->asActor() : nullptr;
        if (!actor) continue;
        // Has to come before the removal, since the actor is destroyed there.
        if (count) *count += actor->actionResourceCount(key);
        if (actor->resourceKey == key && removeObject(actor->handle()) != 0) ++removed;
    }
    unlock(kObjectTableLock);
    releaseActorElementModels(key);
    return removed;
}


void Scene::setBgFocus(std::int32_t handle) {
    SceneObject* object = findObject(handle);
    SceneBgRuntimeObject* bg = object ? object->asBgRuntimeObject() : nullptr;
    // Handle and word are set together: anything but a background object clears the focus to -1
    // and 0.
    bgFocusHandle_ = bg ? handle : -1;
    bgFocusWord_ = bg ? bg->focusWord : 0;
}

// ---- Elements ----

std::int32_t Scene::createElement(std::int32_t type, std::int32_t ownerHandle) {
    // The element is built before the lock is taken. Its type must be one of the cases, since it
    // later serves as a table index; any other value ends the program.
    SceneElement* element = nullptr;
    switch (type) {
        case kSceneElementConstraint:
            element = new SceneElementConstraint;
            break;
        case kSceneElementSound:
            element = new SceneElementSound;
            break;
        case kSceneElementEffect:
            element = new SceneElementEffect;
            break;
        case kSceneElementCallback:
            element = new SceneElementCallback;
            break;
        case kSceneElementActor:
            element = new SceneElementActor;
            break;
        default:
            plat::os::fatal("[Scene] unknown element type %d", type);
    }
    lock(kObjectTableLock);
    Gf::GfIdNodeList::Node* node = elementIds_.allocate();
    if (!node) plat::os::fatal("[Scene] the element table is full");
    element->handle_ = makeHandle(node);
    elements_[node->index] = element;
    ElementTypeTable& tt = elementTypes_[type];
    Gf::GfIdNodeList::Node* typeNode = tt.ids->allocate();
    if (!typeNode) plat::os::fatal("[Scene] the element index table of type %d is full", type);
    element->typeIndex_ = typeNode->index;
    tt.elements[typeNode->index] = element;
    element->typePrev_ = tt.list.last;
    element->typeNext_ = nullptr;
    if (tt.list.last)
        tt.list.last->typeNext_ = element;
    else
        tt.list.first = element;
    tt.list.last = element;
    ++tt.list.count;

    // Owner -1 means the world. The element keeps -1 as its owner handle in that case, although
    // the world lists it.
    SceneObject* owner = ownerHandle == -1 ? root_ : findObject(ownerHandle);
    // Kept in a local because removeElement deletes the element on the path below.
    const std::int32_t handle = element->handle_;
    if (!owner) {
        // The element is fully registered by now, so the normal removal can undo it. This takes
        // kObjectTableLock a second time, which is why that lock has to be recursive.
        removeElement(handle);
        unlock(kObjectTableLock);
        return -1;
    }
    owner->attachElement(element);
    element->setOwnerHandle(ownerHandle);
    unlock(kObjectTableLock);
    return handle;
}

std::int32_t Scene::createEffectElement(std::int32_t ownerHandle, std::int32_t value, float level) {
    const std::int32_t handle = createElement(kSceneElementEffect, ownerHandle);
    // If the owner was not found the handle is -1, the lookup gives null, and -1 is returned
    // without a start.
    if (SceneElement* element = findElement(handle)) element->start(value, level);
    return handle;
}

std::int32_t Scene::createSoundElement(std::int32_t ownerHandle, std::int32_t value, float level) {
    const std::int32_t handle = createElement(kSceneElementSound, ownerHandle);
    if (SceneElement* element = findElement(handle)) element->start(value, level);
    return handle;
}

std::int32_t Scene::createActorElement(std::int32_t ownerHandle, const FixedName& key) {
    const std::int32_t handle = createElement(kSceneElementActor, ownerHandle);
    if (SceneElement* element = findElement(handle)) {
        // The key is written under the element actor lock, since the element can already be found
        // by others once createElement has returned.
        lock(kElementActorLock);
        static_cast<SceneElementActor*>(element)->key = key;
        unlock(kElementActorLock);
    }
    return handle;
}

SceneElement* Scene::findElement(std::int32_t elementHandle) const {
    if (elementHandle == -1) return nullptr;
    const std::int32_t slot = slotOf(elementHandle);
    if (slot < 0 || slot >= kElementSlots) return nullptr;
    SceneElement* element = elements_[slot];
    return element && element->handle_ == elementHandle ? element : nullptr;
}

// Lets callers use the result without a null test: unknown handles give the shared null element.
SceneElement& Scene::elementOrNull(std::int32_t elementHandle) const {
    SceneElement* element = findElement(elementHandle);
    return element ? *element : nullSceneElement();
}

// The result only tells whether the handle was -1. Any other handle gives 1, also when its element
// is already gone, so removing twice does no harm.
std::int32_t Scene::removeElement(std::int32_t elementHandle) {
    if (elementHandle == -1) return 0;
    lock(kObjectTableLock);
    if (SceneElement* element = findElement(elementHandle)) {
        const std::int32_t slot = slotOf(elementHandle);
        elements_[slot] = nullptr;
        elementIds_.removeAt(static_cast<std::uint32_t>(slot));
        ElementTypeTable& tt = elementTypes_[element->type_];
        tt.elements[element->typeIndex_] = nullptr;
        tt.ids->removeAt(element->typeIndex_);
        if (element->typePrev_)
            element->typePrev_->typeNext_ = element->typeNext_;
        else
            tt.list.first = element->typeNext_;
        if (element->typeNext_)
            element->typeNext_->typePrev_ = element->typePrev_;
        else
            tt.list.last = element->typePrev_;
        --tt.list.count;
        // Detach from whatever object still lists it, also the world for owner -1, so no
        // object keeps a pointer to a destroyed element.
        if (element->owner_) element->owner_->detachElement(element);
        delete element;
    }
    unlock(kObjectTableLock);
    return 1;
}

std::int32_t Scene::elementCount() const {
    return static_cast<std::int32_t>(elementIds_.usedCount());
}

// Counts only the elements whose releaseModel reports success. The elements stay in the table;
// just their models go.
std::int32_t Scene::releaseActorElementModels(const FixedName& key) {
    std::int32_t released = 0;
    ElementTypeTable& tt = elementTypes_[kSceneElementActor];
    for (std::int32_t i = 0; i < kElementBudgets[kSceneElementActor]; ++i) {
        auto* element = static_cast<SceneElementActor*>(tt.elements[i]);
        if (element && element->key == key && element->releaseModel()) ++released;
    }
    return released;
}

// ---- Control slots ----

void reportControlOwnerMismatch(const SceneObject* owner) {
    reportDebugError(nullptr, "src/app/common/scene/Scene", __LINE__, 21,
                     "[Scene] a control for another class of object is attached to object %d: it does nothing",
                     owner ? owner->handle() : -1);
}

namespace {
// Ties the control's life to its record: whoever deletes the record deletes the control too. The
// flag tells teardown that the scene is the one to do it.
class OwningControlRecord : public SceneObjectControlBase {
public:
    explicit OwningControlRecord(ISceneObjectControl* c) : SceneObjectControlBase(c) { flags |= kFlagOwnedByScene; }
    ~OwningControlRecord() override { delete control; }
};
}  // namespace

// Takes ownership at once: if the record can't be allocated the control is deleted here, so the
// caller must not use or delete it after a -1.
std::int32_t Scene::addOwnedControl(ISceneObjectControl* control) {
    if (!control) return -1;
    auto* record = new (std::nothrow) OwningControlRecord(control);
    if (!record) {
        delete control;
        return -1;
    }
    return addControlSlot(record);
}

std::int32_t Scene::addControlSlot(SceneObjectControlBase* control) {
    lock(kControlLock);
    Gf::GfIdNodeList::Node* node = controlIds_.allocate();
    if (!node) plat::os::fatal("[Scene] the control table is full");
    const std::int32_t handle = makeHandle(node);
    controls_[node->index] = control;
    control->handle = handle;
    unlock(kControlLock);
    return handle;
}

// Stricter than the object lookup: a slot outside the table ends the program, where findObject
// gives null. An outdated handle with a valid slot still gives null.
SceneObjectControlBase* Scene::findControlSlot(std::int32_t handle) const {
    if (handle == -1) return nullptr;
    const std::int32_t slot = slotOf(handle);
    if (slot < 0 || slot >= kControlSlots)
        plat::os::fatal("[Scene] control slot %d is outside the table", slot);
    SceneObjectControlBase* record = controls_[slot];
    return record && record->handle == handle ? record : nullptr;
}

// Answers -1 both for an unknown control and for one that no object owns yet.
std::int32_t Scene::getControlOwner(std::int32_t handle) {
    lock(kControlLock);
    SceneObjectControlBase* record = findControlSlot(handle);
    const std::int32_t owner = record ? record->objectHandle : -1;
    unlock(kControlLock);
    return owner;
}

bool Scene::removeControlSlot(std::int32_t handle) {
    lock(kControlLock);
    SceneObjectControlBase* record = findControlSlot(handle);
    if (record) {
        // Its group entries go with it, so no group keeps running a control that is gone.
        while (SceneControlGroupEntry* entry = record->entries) {
            removeRecordEntry(record, entry);
            unlinkGroupEntry(entry);
            freeEntry(entry);
        }
        record->groupMask = 0;
        const std::int32_t slot = slotOf(handle);
        controls_[slot] = nullptr;
        controlIds_.removeAt(static_cast<std::uint32_t>(slot));
        delete record;
    }
    unlock(kControlLock);
    return record != nullptr;
}

std::int32_t Scene::controlCount() const {
    return static_cast<std::int32_t>(controlIds_.usedCount());
}

// Gives the control its owner and has the object attach it. With takeLock false the caller has to
// hold kControlLock already.
void Scene::setControlOwner(std::int32_t controlHandle, std::int32_t objectHandle, bool takeLock) {
    if (takeLock) lock(kControlLock);
    SceneObjectControlBase* record = findControlSlot(controlHandle);
    if (record) {
        // A control gets an owner once. Attaching it to a second object, or after its release, is
        // a programming error and ends the program.
        if (record->objectHandle != -1 || (record->flags & SceneObjectControlBase::kFlagReleased))
            plat::os::fatal("[Scene] control %08x already has an owner or was released", controlHandle);
        record->objectHandle = objectHandle;
    }
    if (takeLock) unlock(kControlLock);
    // The object is called after the unlock, so its attachControl does not run under a lock taken
    // here. An unknown control leaves the object alone.
    if (record)
        if (SceneObject* object = findObject(objectHandle)) object->attachControl(controlHandle);
}

// ---- Callbacks and their links ----

std::int32_t Scene::addCallback(SceneCallback* callback) {
    lock(kCallbackTableLock);
    // Registering the same callback again gives its old handle and uses no second slot. The
    // pointer is compared too, so a handle left over from an earlier registration gets a new slot.
    if (callback->handle != -1 && findCallback(callback->handle) == callback) {
        unlock(kCallbackTableLock);
        return callback->handle;
    }
    Gf::GfIdNodeList::Node* node = callbackIds_.allocate();
    if (!node) plat::os::fatal("[Scene] the callback table is full");
    const std::int32_t handle = makeHandle(node);
    callbacks_[node->index] = callback;
    callback->handle = handle;
    unlock(kCallbackTableLock);
    return handle;
}

SceneCallback* Scene::findCallback(std::int32_t handle) const {
    if (handle == -1) return nullptr;
    const std::int32_t slot = slotOf(handle);
    if (slot < 0 || slot >= kCallbackSlots) return nullptr;
    SceneCallback* callback = callbacks_[slot];
    return callback && callback->handle == handle ? callback : nullptr;
}

// Empties the slot but leaves the callback alive; its owner must delete it. destroyCallback does
// both.
bool Scene::removeCallback(std::int32_t handle) {
    lock(kCallbackTableLock);
    SceneCallback* callback = findCallback(handle);
    if (callback) {
        const std::int32_t slot = slotOf(handle);
        callbacks_[slot] = nullptr;
        callbackIds_.removeAt(static_cast<std::uint32_t>(slot));
    }
    unlock(kCallbackTableLock);
    return callback != nullptr;
}

// The callback must be registered and its use count must be 0, otherwise the program ends. The
// handle is invalid afterwards.
void Scene::destroyCallback(std::int32_t handle) {
    SceneCallback* callback = findCallback(handle);
    if (!callback || callback->useCount != 0)
        plat::os::fatal("[Scene] callback %08x is not registered under its handle or is in use", handle);
    // The slot goes too, so the table never points at a destroyed callback.
    removeCallback(handle);
    delete callback;
}

std::int32_t Scene::callbackCount() const {
    return static_cast<std::int32_t>(callbackIds_.usedCount());
}

// Adds the link at the end, so a list keeps the order in which links were made. Equal links are
// not merged: linking twice gives two entries. The handle is not checked, and the result is always
// 1.
std::int32_t Scene::linkCallback(std::int32_t callbackHandle, std::int32_t value, std::int32_t listIndex,
                                 std::int32_t extra) {
    if (listIndex < 0 || listIndex >= kLinkLists)
        plat::os::fatal("[Scene] no callback link list %d", listIndex);
    auto* link = new CallbackLink{callbackHandle, value, -1, listIndex, extra, nullptr};
    lock(kLinkLock);
    CallbackLink** tail = &links_[listIndex];
    while (*tail) tail = &(*tail)->next;
    *tail = link;
    ++linkCounts_[listIndex];
    unlock(kLinkLock);
    return 1;
}

bool Scene::unlinkCallback(std::int32_t callbackHandle, std::int32_t value, std::int32_t listIndex) {
    if (listIndex < 0 || listIndex >= kLinkLists)
        plat::os::fatal("[Scene] no callback link list %d", listIndex);
    bool removed = false;
    lock(kLinkLock);
    // Walks by the address of the pointer that leads to each link, so the first link needs no
    // special case. The walk does not stop at a match: all links with this callback and value go,
    // and the count drops for each.
    for (CallbackLink** at = &links_[listIndex]; *at;) {
        CallbackLink* link = *at;
        if (link->callback == callbackHandle && link->value == value) {
            *at = link->next;
            delete link;
            --linkCounts_[listIndex];
            removed = true;
        } else {
            at = &link->next;
        }
    }
    unlock(kLinkLock);
    return removed;
}

// The index isn't checked here as it is in linkCallback; it must name an existing list.
std::int32_t Scene::linkCount(std::int32_t listIndex) {
    lock(kLinkLock);
    const std::int32_t n = linkCounts_[listIndex];
    unlock(kLinkLock);
    return n;
}

// ---- Task ids ----

std::uint32_t Scene::nextTaskId() {
    // 0 stands for no id, so a command made without a server just carries none, and releaseTaskId
    // skips it.
    if (!taskIdServer_) {
        logAbsentOnce("the scene's task id server (no factory is installed)");
        return 0;
    }
    return taskIdServer_->issueId();
}

// Draws an id for the commands listed and for no others. Each call uses up a new one, so ask once
// per command.
std::uint32_t Scene::commandNeedsTaskId(std::int32_t command) {
    switch (command) {
        case 56:
        case 70:
        case 93:
        case 94:
        case 136:
        case 227:
            return nextTaskId();
        default:
            return 0;
    }
}

void Scene::releaseTaskId(std::uint32_t id) {
    if (id != 0 && taskIdServer_) taskIdServer_->releaseId(id);
}

bool Scene::isKnownTaskId(std::uint32_t id) const {
    return taskIdServer_ && taskIdServer_->isKnownId(id);
}

// ---- API switch and drain test ----

void Scene::enableApi() {
    lock(kPostLock);
    apiEnabled_ = 1;
    debugPrintf("[Scene] address%s\n", DebugAddress(this).c_str());
    unlock(kPostLock);
}

bool Scene::isApiEnabled() {
    lock(kPostLock);
    const bool on = apiEnabled_ != 0;
    unlock(kPostLock);
    return on;
}

void Scene::disableApi() {
    lock(kPostLock);
    apiEnabled_ = 0;
    // Turning the API off also clears these flag bits. enableApi does not set them again, so
    // whoever needs them has to.
    flags_.fetch_and(~(0x20u | 0x40u | 0x400u | 0x800u | 0x1000u | kFlagThrownBody));
    unlock(kPostLock);
    // Called after kPostLock is released, so whatever it locks is not nested inside that lock.
    stopThrow();
}

// Compares the first three lists with their saved counts; the other lists are not looked at. The
// caller must hold the locks, as isCommandDrainComplete does.
bool Scene::commandListsDrained() const {
    for (std::int32_t list = 0; list < 3; ++list)
        if (commandLists_[list].count != savedCounts_[list]) return false;
    return true;
}

bool Scene::isCommandDrainComplete() {
    // The three locks are taken in this order and released in reverse. Code that needs several of
    // them has to keep the order, or two threads can end up waiting for each other.
    lock(kListLock3);
    lock(kPostLock);
    lock(kCommandLock);
    const bool drained = commandListsDrained();
    unlock(kCommandLock);
    unlock(kPostLock);
    unlock(kListLock3);
    return drained;
}

void Scene::waitCommandDrain() {
    plat::os::fatal("[Scene] waitCommandDrain is not offered: poll isCommandDrainComplete instead");
}

// ---- Scene-wide values ----

void Scene::setFlag(std::int32_t bit, std::int32_t value) {
    // Bits outside 0 to 31 are ignored, because shifting a 32-bit word that far is undefined.
    if (bit < 0 || bit > 31) return;
    setFlagBits(1u << bit, value != 0);
}

void Scene::setFlagBits(std::uint32_t bits, bool on) {
    if (on)
        flags_.fetch_or(bits);
    else
        flags_.fetch_and(~bits);
}

void Scene::setTimeScale(std::int32_t permille) {
    // In thousandths, held to 0 to 10000: 2500 means 2.5 times, 12000 becomes 10 times, and a
    // negative value becomes 0.
    timeScalePermille_ = permille < 0 ? 0 : permille > 10000 ? 10000 : permille;
}

float Scene::getTimeScale() const {
    // The stop flag overrides the stored scale without changing it, so the old speed returns once
    // the flag is cleared.
    if (flags_.load() & kFlagTimeStopped) return 0.0f;
    return static_cast<float>(timeScalePermille_) / 1000.0f;
}

bool Scene::isIntervalFrame(std::int32_t phase, std::int32_t interval) const {
    const double perFrame = static_cast<double>(frameMsScaled_) * 0.032;
    // No scaled time (paused, time scale 0): the frame count is unknown; answer as for 0.
    if (!(perFrame > 0.0)) return true;
    // Turns the interval into a number of frames at the present frame time, rounded to nearest.
    // With 125 ms per frame perFrame is 4, so an interval of 8 gives 2.5, cut to 2, and the answer
    // is true on every second frame.
    const double frames = static_cast<double>(static_cast<std::uint32_t>(interval)) / perFrame + 0.5;
    // Converting a value too large for 32 bits would be undefined, so such intervals answer true
    // before the cast.
    if (!(frames < 4294967296.0)) return true;
    const auto n = static_cast<std::uint32_t>(frames);
    if (n == 0) return true;
    // The phase shifts the result, so objects with different phases do their work on different
    // frames. Only its low byte counts.
    return (frameCounter_ + (static_cast<std::uint32_t>(phase) & 0xFF)) % n == 0;
}

// Returns the slot of the handle, or kTouchedObjects when the table is full. A handle already
// present keeps its running timer and raises no second event. The search must pass over the whole
// table before a free slot is used, or a handle could be entered twice.
std::int32_t Scene::noteTouchedObject(std::int32_t handle) {
    std::int32_t freeSlot = -1;
    for (std::int32_t i = 0; i < kTouchedObjects; ++i) {
        if (touched_[i] == handle) return i;
        if (touched_[i] == -1) freeSlot = i;
    }
    if (freeSlot < 0) return kTouchedObjects;
    touched_[freeSlot] = handle;
    touchedTimers_[freeSlot] = 0.0f;
    // The event goes to actors only; other objects are recorded without one.
    if (SceneActor* actor = findActor(handle))
        actor->fireTriggerEvent(28, SceneValue16::ofInt(handle), SceneValue16::ofInt(1));
    return freeSlot;
}

void Scene::tickTouchedObjects() {
    for (std::int32_t i = 0; i < kTouchedObjects; ++i) {
        if (touched_[i] == -1) continue;
        // Adds scaled time in seconds, so the 5 seconds stretch when the scene runs slowly and
        // stand still when it is stopped. Afterwards the same object can raise the event again.
        touchedTimers_[i] += static_cast<float>(frameMsScaled_) / 1000.0f;
        if (touchedTimers_[i] >= 5.0f) touched_[i] = -1;
    }
}

std::uint32_t Scene::layerWord(std::int32_t index) const {
    // Layers share one array with the renderer words: entries 0 and 1 belong to rendererWord, and
    // layers 0 to 8 follow at entries 2 to 10. An index out of range gives 0.
    return index >= 0 && index < 9 ? switchWords_[2 + index] : 0;
}

std::uint32_t Scene::rendererWord(std::int32_t index) const {
    return index >= 0 && index < 2 ? switchWords_[index] : 0;
}

namespace {
std::atomic<ObjectEventSink> gObjectEventSink{nullptr};
}  // namespace

void setObjectEventSink(ObjectEventSink sink) {
    gObjectEventSink.store(sink);
}

void notifyObjectEvent(std::int32_t event, std::int32_t handle, std::int32_t value) {
    // The sink is read once, so a change made by another thread can't slip in between test and
    // call. Without a sink the event is dropped.
    if (ObjectEventSink sink = gObjectEventSink.load()) sink(event, handle, value);
}

}  // namespace vireo::scene
