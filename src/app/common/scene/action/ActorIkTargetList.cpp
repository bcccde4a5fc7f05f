/*
 * Keeps a prioritised list of IK targets for an actor and, on each apply, writes them to the
 * objects of its physics instance and to its IK items. Entries come from one shared pool, which
 * must be created before anything can be added, and its mutex guards the links of every list as
 * well. Callers hold handles that carry a generation, not pointers. Entries are applied from the
 * lowest priority to the highest, so the highest writes last. An entry that expires or loses its
 * reference is only marked, by clearing the low byte of its control word; a later cleanup unlinks
 * and frees it.
 */
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <app/common/scene/action/ActorIkTargetList.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <app/common/scene/object/SceneObjects.h>

namespace vireo::scene {

namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;
using ::Varn::Kiva::Engine::Fw::SceneObject::Actor;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

IkTargetEntryPool* gPool = nullptr;

// The main part's engine actor of a scene actor's handle; null when any step is missing.
Actor* engineActorOf(std::int32_t handle) {
    if (handle == -1) return nullptr;
    SceneObject* object = SceneObjectHandle::resolve(handle);
    SceneActor* actor = object ? object->asActor() : nullptr;
    SceneActorActionController* c = actor ? actor->actionController : nullptr;
    return c && c->mainPart ? c->mainPart->getEngineActor() : nullptr;
}

KC::PhysicsInstance* physicsOf(Actor* actor) {
    auto* model = actor ? actor->GetModelObject() : nullptr;
    auto* physics = model ? model->GetPhysicsController() : nullptr;
    return physics ? physics->GetPhysicsInstance() : nullptr;
}

ISO::IIKController* ikOf(Actor* actor) {
    auto* model = actor ? actor->GetModelObject() : nullptr;
    return model ? model->GetIKController() : nullptr;
}

// The engine side of apply: the instance's objects and the model's IK items.
class EngineObjects final : public IIkTargetObjects {
public:
    // The instance may be null as long as only the IK item methods are called, as setIkItemDrive
    // does.
    EngineObjects(KC::PhysicsInstance* instance, ISO::IIKController* ik) : instance_(instance), ik_(ik) {}
    std::int32_t objectCount() override { return instance_->GetSlotCount(); }
    std::int32_t objectKind(std::int32_t i) override { return instance_->GetObjectKind(i); }
    const char* objectName(std::int32_t i) override {
        const char* name = instance_->GetObjectName(i);
        // Never returns null, because applyTo reads the first character without a check.
        return name ? name : "";
    }
    void setObjectStrength(std::int32_t i, float s) override {
        // Only kind 7 takes a strength or a target. The list also offers objects of kind 4, and
        // for those both setters do nothing.
        if (objectKind(i) == 7) instance_->SetIKObjectsValue(i, s);
    }
    void setObjectTarget(std::int32_t i, const Vector& p) override {
        if (objectKind(i) == 7) instance_->SetIKObjectsVector(i, p);
    }
    void enableObject(std::int32_t i, float blend) override { instance_->EnableObject(i, blend, 0); }
    void disableObject(std::int32_t i, float blend) override { instance_->DisableObject(i, blend, 0); }
    bool hasIkItems() override { return ik_ != nullptr; }
    void setItemTargets(const Vector& p) override {
        // Targets go to the items of kinds 5 and 3, while switchItems fades only kind 5.
        for (std::int32_t kind : {5, 3})
            for (auto* walk = ik_->GetConstraintsByKind(kind); walk && walk->IsValid(); walk->Next())
                walk->Get()->SetTargetPosition(p);
    }
    void switchItems(bool on, float blend) override {
        for (auto* walk = ik_->GetConstraintsByKind(5); walk && walk->IsValid(); walk->Next())
            on ? walk->Get()->FadeIn(blend) : walk->Get()->FadeOut(blend);
    }

private:
    KC::PhysicsInstance* instance_;
    ISO::IIKController* ik_;
};

bool drivenName(const char* name) {
    return name && (name[0] == 'k' || name[0] == 'a');
}

}  // namespace

// ---- Pool ----

IkTargetEntryPool::IkTargetEntryPool() {
    ThreadUtil::MutexEx::prepare(&mutex_);
    ThreadUtil::MutexEx::create(&mutex_);
}

// The pointer test takes no lock, so the first call has to finish before other threads use the
// pool.
IkTargetEntryPool* IkTargetEntryPool::createOnce() {
    if (!gPool) {
        gPool = new IkTargetEntryPool();
        gPool->reset();
    }
    return gPool;
}

IkTargetEntryPool* IkTargetEntryPool::instance() {
    return gPool;
}

// Frees every slot but leaves the generations alone, so handles from before the reset do not match
// when a slot is used again. Lists are not told, so none may still link entries.
void IkTargetEntryPool::reset() {
    ThreadUtil::MutexExLock guard(&mutex_);
    for (std::uint32_t& bits : used_) bits = 0;
    count_ = 0;
    layerWord_ = kLayerWord;
}

// Takes the first free slot; the caller must hold the pool's lock. Slot 37 is bit 5 of word 1.
IkTargetEntry* IkTargetEntryPool::allocate() {
    for (std::int32_t i = 0; i < kEntries; ++i) {
        std::uint32_t& word = used_[i / 32];
        const std::uint32_t bit = 1u << (i % 32);
        if (word & bit) continue;
        word |= bit;
        ++count_;
        // The generation tells a stale handle from the entry's next use (wraps within 23 bits).
        std::uint32_t generation = entries_[i].generation + 1;
        // A handle holds the generation above an 8-bit index. 0x7FFFFF shifted by 8 is 0x7FFFFF00,
        // the largest that leaves the sign bit clear, so a valid handle is never negative and -1
        // can mean none.
        if (generation > 0x7FFFFFu) generation = 1;
        entries_[i] = IkTargetEntry{};
        entries_[i].generation = generation;
        return &entries_[i];
    }
    return nullptr;
}

// True means the pointer lies inside the pool, even if the slot was already free; the used bit
// keeps the count from dropping twice.
bool IkTargetEntryPool::release(IkTargetEntry* entry) {
    if (!entry || entry < entries_ || entry >= entries_ + kEntries) return false;
    const std::int32_t i = static_cast<std::int32_t>(entry - entries_);
    std::uint32_t& word = used_[i / 32];
    const std::uint32_t bit = 1u << (i % 32);
    if (word & bit) {
        word &= ~bit;
        --count_;
    }
    return true;
}

// Generation 3 in slot 5 gives 0x305. The entry should be in use, as the used bit is not checked
// here.
std::int32_t IkTargetEntryPool::handleOf(const IkTargetEntry* entry) const {
    if (!entry || entry < entries_ || entry >= entries_ + kEntries) return -1;
    return static_cast<std::int32_t>((entry->generation << 8) | std::uint32_t(entry - entries_));
}

// Rejects a handle in steps: negative, index beyond the pool, slot free, and last a generation
// that differs because the slot has been reused since.
IkTargetEntry* IkTargetEntryPool::entryOf(std::int32_t handle) {
    if (handle < 0) return nullptr;
    const std::uint32_t index = std::uint32_t(handle) & 0xFFu;
    if (index >= std::uint32_t(kEntries) || !(used_[index / 32] & (1u << (index % 32)))) return nullptr;
    IkTargetEntry* entry = &entries_[index];
    return entry->generation == (std::uint32_t(handle) >> 8) ? entry : nullptr;
}

// ---- List ----

ActorIkTargetList::~ActorIkTargetList() {
    if (head_) reset();
}

// Drops the links without releasing entries, so resetUnlocked empties the list first. The owner is
// kept.
void ActorIkTargetList::resetFields() {
    head_ = tail_ = nullptr;
    count_ = 0;
    enabled_ = 1;
    ikItemDrive_ = 0;
    previousMask_ = frameMask_ = 0;
    eligible_ = 0xFFFFFFFFu;
    lastStrength_ = 0.0f;
    layerMask_ = 255;
    value_ = -1;
}

bool ActorIkTargetList::contains(const IkTargetEntry* entry) const {
    for (const IkTargetEntry* e = head_; e; e = e->next)
        if (e == entry) return true;
    return false;
}

// The entry must be in this list: a missing neighbour is taken to mean that it is the head or the
// tail, and that end is moved.
void ActorIkTargetList::unlink(IkTargetEntry* entry) {
    if (entry->previous)
        entry->previous->next = entry->next;
    else
        head_ = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    else
        tail_ = entry->previous;
    entry->next = entry->previous = nullptr;
    --count_;
}

// Needs the pool's lock. Unlinking comes before the release, because a released slot may be handed
// out again.
void ActorIkTargetList::removeUnlocked(IkTargetEntry* entry) {
    unlink(entry);
    entry->control &= ~0xFFu;
    gPool->release(entry);
}

void ActorIkTargetList::resetUnlocked() {
    while (head_) removeUnlocked(head_);
    resetFields();
}

// Returns the new entry's handle, or -1 when the pool, the owner's engine actor or a free slot is
// missing. Any mode but 0 also needs a reference that resolves to a different actor. The actors
// are resolved before the lock is taken.
std::int32_t ActorIkTargetList::add(const IkTargetDesc& desc) {
    if (!gPool) return -1;
    Actor* own = engineActorOf(owner_);
    if (!own) return -1;
    Actor* referenced = nullptr;
    if (desc.mode != 0) {
        referenced = engineActorOf(desc.reference);
        if (!referenced || referenced == own) return -1;
    }
    ThreadUtil::MutexExLock guard(gPool->lock());
    IkTargetEntry* entry = gPool->allocate();
    if (!entry) return -1;
    const std::uint32_t layer = desc.layer >= 1 && desc.layer <= 7 ? desc.layer : 1;
    // The layer outranks priorityLow as long as the latter stays below 256. Layer 2 with low part
    // 5 gives 517, or 0x205; with mode 1 the control word is 0x120582 plus the active flag.
    const std::uint32_t priority = (layer * 256u + desc.priorityLow) & 0xFFFu;
    entry->control = (1u << (layer - 1)) | 0x80u | (priority << 8) | (std::uint32_t(desc.mode & 3) << 20) |
                     IkTargetEntry::kActive;
    entry->reference = desc.reference;
    entry->strength = desc.strength;
    entry->objectIndex = desc.objectIndex;
    // A name overrides the index. Without a physics instance the index becomes -1, which applyTo
    // reads as every object.
    if (desc.objectName) {
        KC::PhysicsInstance* instance = physicsOf(own);
        entry->objectIndex = instance ? instance->FindObject(desc.objectName) : -1;
    }
    entry->jointIndex = desc.jointIndex;
    if (desc.jointName && referenced) entry->jointIndex = referenced->FindJointExact(desc.jointName);
    for (int k = 0; k < 3; ++k) entry->target[k] = desc.target[k];
    entry->extra = desc.extra;
    entry->duration = desc.duration;
    // After the entries of higher or equal priority: apply walks from the tail, so of equal
    // priorities the newest is applied first and the older one has the last word.
    IkTargetEntry* at = head_;
    while (at && at->priority() >= priority) at = at->next;
    // With 600, 517 and 300 in the list, a new 517 stops at 300 and is linked in front of it. A
    // null position means that the entry becomes the tail.
    entry->next = at;
    entry->previous = at ? at->previous : tail_;
    if (entry->previous)
        entry->previous->next = entry;
    else
        head_ = entry;
    if (at)
        at->previous = entry;
    else
        tail_ = entry;
    ++count_;
    return gPool->handleOf(entry);
}

// The pool lookup proves that the handle is current, and the walk proves that the entry belongs to
// this list and not to another actor's.
bool ActorIkTargetList::find(std::int32_t handle) {
    if (!gPool) return false;
    ThreadUtil::MutexExLock guard(gPool->lock());
    IkTargetEntry* entry = gPool->entryOf(handle);
    return entry && contains(entry);
}

void ActorIkTargetList::remove(std::int32_t handle) {
    if (!gPool) return;
    ThreadUtil::MutexExLock guard(gPool->lock());
    IkTargetEntry* entry = gPool->entryOf(handle);
    if (entry && contains(entry)) removeUnlocked(entry);
}

void ActorIkTargetList::removeLayer(std::int32_t layer) {
    if (!gPool || layer < 1 || layer > 8) return;
    ThreadUtil::MutexExLock guard(gPool->lock());
    // Layer 8 selects bit 0x80, which add sets on every entry, so it removes all entries not yet
    // marked.
    const std::uint32_t bit = 1u << (layer - 1);
    for (IkTargetEntry* e = head_; e;) {
        // Read before the removal, which clears the entry's links.
        IkTargetEntry* next = e->next;
        if (e->control & bit) removeUnlocked(e);
        e = next;
    }
}

// The new limit is compared with the time already elapsed, which is not restarted: 20 ticks set on
// an entry that has run 30 ends it at its next apply. Zero means no limit.
void ActorIkTargetList::setDuration(std::int32_t handle, std::int32_t ticks) {
    if (!gPool) return;
    ThreadUtil::MutexExLock guard(gPool->lock());
    IkTargetEntry* entry = gPool->entryOf(handle);
    if (entry && contains(entry)) entry->duration = ticks;
}

void ActorIkTargetList::reset() {
    if (!gPool) {
        resetFields();
        return;
    }
    ThreadUtil::MutexExLock guard(gPool->lock());
    resetUnlocked();
}

// Returns the full number of entries even when it exceeds the capacity, so a call with a null
// buffer gives the size needed.
std::int32_t ActorIkTargetList::handles(std::int32_t* out, std::int32_t capacity) {
    if (!gPool) return 0;
    ThreadUtil::MutexExLock guard(gPool->lock());
    std::int32_t n = 0;
    for (IkTargetEntry* e = head_; e; e = e->next, ++n)
        if (out && n < capacity) out[n] = gPool->handleOf(e);
    return n;
}

void ActorIkTargetList::setIkItemDrive(bool on) {
    ikItemDrive_ = on ? 1 : 0;
    if (on) return;
    // Fades the items out here, because applyTo stops switching them once the drive is off.
    if (ISO::IIKController* ik = ikOf(engineActorOf(owner_)))
        EngineObjects(nullptr, ik).switchItems(false, 0.1f);
}

// Treats the entry's target as an offset in the joint's space: x, y and z scale rows 0 to 2 of the
// joint matrix and row 3 adds the translation. With no rotation and a joint at (10, 0, 0), the
// offset (1, 2, 3) gives (11, 2, 3).
bool ActorIkTargetList::referencePoint(const IkTargetEntry& entry, Vector* out) const {
    Actor* referenced = engineActorOf(entry.reference);
    if (!referenced) return false;
    Matrix44 m;
    m.setIdentity();
    referenced->GetJointWorldMatrix(m, entry.jointIndex);
    const float x = entry.target[0], y = entry.target[1], z = entry.target[2];
    *out =
        Vector(x * m[0].x + y * m[1].x + z * m[2].x + m[3].x, x * m[0].y + y * m[1].y + z * m[2].y + m[3].y,
               x * m[0].z + y * m[1].z + z * m[2].z + m[3].z, 1.0f);
    return true;
}

// Holds the lock while cleanupWith takes it again, so this relies on a mutex that its owning
// thread may lock twice.
void ActorIkTargetList::cleanup() {
    if (!gPool) return;
    ThreadUtil::MutexExLock guard(gPool->lock());
    if (owner_ == -1) return;
    SceneObject* object = SceneObjectHandle::resolve(owner_);
    if (!object || !object->asActor()) {
        resetUnlocked();
        // With the owner cleared, later apply and cleanup calls return early.
        owner_ = -1;
        return;
    }
    cleanupWith(physicsOf(engineActorOf(owner_)) != nullptr);
}

void ActorIkTargetList::cleanupWith(bool hasPhysics) {
    if (!gPool) return;
    ThreadUtil::MutexExLock guard(gPool->lock());
    if (!hasPhysics) {
        resetUnlocked();
        return;
    }
    // At most one entry is freed per call. Three marked entries need three calls; until then
    // applyTo skips those that remain.
    IkTargetEntry* marked = nullptr;
    for (IkTargetEntry* e = tail_; e; e = e->previous) {
        const std::uint32_t mode = e->mode();
        if ((mode == 1 || mode == 2) && !engineActorOf(e->reference)) e->control &= ~0xFFu;
        if ((e->control & 0xFFu) == 0) marked = e;  // the walk ends at the one nearest the head
    }
    if (marked) removeUnlocked(marked);
}

void ActorIkTargetList::apply(std::int32_t ticks) {
    if (!enabled_ || owner_ == -1) return;
    Actor* own = engineActorOf(owner_);
    KC::PhysicsInstance* instance = physicsOf(own);
    if (!instance) return;
    EngineObjects objects(instance, ikOf(own));
    applyTo(objects, ticks);
}

// Runs in two stages: the entries write strengths and targets and record the objects they reach in
// frameMask_, then the difference from the previous mask decides which objects to enable or
// disable.
void ActorIkTargetList::applyTo(IIkTargetObjects& objects, std::int32_t ticks) {
    if (!enabled_ || !gPool) return;
    ThreadUtil::MutexExLock guard(gPool->lock());
    frameMask_ = 0;
    const bool items = objects.hasIkItems();
    bool itemsDriven = false;
    const std::uint32_t poolMask = gPool->layerWord() & 0xFFu;
    const std::int32_t count = objects.objectCount();
    for (IkTargetEntry* e = tail_; e; e = e->previous) {
        const std::uint32_t layers = e->layerBits();
        // A marked entry waits for the cleanup; it drives nothing more.
        if (!(e->control & IkTargetEntry::kActive) || layers == 0) continue;
        // Each layer bit of the entry must be open in both the pool's mask and the list's own. A
        // blocked entry does not age either, as its time is added below.
        if ((layers & poolMask) != layers || (layers & layerMask_) != layers) continue;
        e->elapsed += ticks;
        // An expiring entry still drives its last frame. With a duration of 30 and 10 ticks per
        // call, the third call marks it and writes its target, and the fourth skips it.
        if (e->duration != 0 && e->elapsed >= e->duration) e->control &= ~0xFFu;
        Vector point(e->target[0], e->target[1], e->target[2], 1.0f);
        const std::uint32_t mode = e->mode();
        if ((mode == 1 || mode == 2) && !referencePoint(*e, &point)) {
            e->control &= ~0xFFu;
            continue;
        }
        // A negative index covers all objects, and one past the end covers none. With four
        // objects, index 2 gives the range 2 to 3, while index 9 gives 9 to 0, which never loops.
        const std::int32_t first = e->objectIndex < 0 ? 0 : e->objectIndex;
        const std::int32_t last =
            e->objectIndex < 0 ? count : (e->objectIndex < count ? e->objectIndex + 1 : 0);
        for (std::int32_t i = first; i < last; ++i) {
            // The masks have 32 bits, so objects 32 apart share one: object 33 uses the bit of
            // object 1.
            const std::uint32_t bit = 1u << (i & 31);
            const std::int32_t kind = objects.objectKind(i);
            if (!(eligible_ & bit) || (kind != 7 && kind != 4) || !drivenName(objects.objectName(i)))
                continue;
            objects.setObjectStrength(i, e->strength);
            objects.setObjectTarget(i, point);
            frameMask_ |= bit;
            // Overwritten by each entry that reaches an object, so it ends as the strength of the
            // last one applied, the nearest to the head.
            lastStrength_ = e->strength;
        }
        if (items) {
            objects.setItemTargets(point);
            itemsDriven = true;
        }
    }
    // Targets are written whether or not the drive is on; the drive only decides whether the items
    // fade in, or out when no entry supplied a point.
    if (items && ikItemDrive_) objects.switchItems(itemsDriven, 0.3f);
    // Acts on changes alone. With a previous mask of 0110 and a new one of 0011, object 2 is
    // disabled, object 0 enabled and object 1 left as it is.
    for (std::int32_t i = 0; i < count; ++i) {
        if (objects.objectKind(i) != 7) continue;
        const std::uint32_t bit = 1u << (i & 31);
        // Names starting with k blend more slowly, except that a last strength of zero enables
        // them with no blend time.
        const bool k = objects.objectName(i)[0] == 'k';
        if ((previousMask_ & bit) && !(frameMask_ & bit))
            objects.disableObject(i, k ? 0.4f : 0.08f);
        else if ((frameMask_ & bit) && !(previousMask_ & bit))
            objects.enableObject(i, k ? (lastStrength_ != 0.0f ? 0.3f : 0.0f) : 0.08f);
    }
    previousMask_ = frameMask_;
}

}  // namespace vireo::scene
