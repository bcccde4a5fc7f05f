/*
 * Keeps the simple and field effects in two lists under one lock, and turns requests into commands
 * on a queue for a later update, so a simple effect has its handle before its engine effect
 * exists. Adding one checks for a free id, registers the object and queues its creation; on
 * failure the object is deleted and the answer is -1. The free functions reach the manager through
 * one atomic pointer and have a fallback when it is null. Setup creates the id registry, and
 * terminate destroys it after the effects that hold its ids.
 */
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/ActionEffectData.h>
#include <app/common/effect/LineEffectData.h>

#include <app/common/effect/EffectManagerLocal.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/object/EffectObject.h>
#include <app/common/effect/object/FieldEffect.h>
#include <app/common/effect/object/SimpleEffect.h>
#include <app/common/io/ExeConfig.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace vireo::effect {

namespace {

// Atomic so that getInstance can be called from any thread without the lock.
std::atomic<EffectManager*> gInstance{nullptr};
std::atomic<std::int32_t> gResidentManyDrawCount{256};

constexpr std::uint32_t kFootEffectsOff = 0x800;
constexpr std::uint32_t kFootUseReceiver = 0x2000;
constexpr std::uint32_t kDesignFoot = 0x1;

namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;
// Only its address matters: it is passed as the first argument of a report where the other kinds
// pass null.
const int kQuietMark = 1;

// The effects engine's warnings, as reports; kinds not listed are ignored. A warning never
// stops the program.
void onEngineWarning(Io::WarningRecord* record) {
    if (!record) return;
    // The reports print this with %s, so a null message is replaced by empty text.
    const char* text = record->message ? record->message : "";
    switch (record->code) {
    case 0x10002:
        reportDebugError(&kQuietMark, detail::kReportFile, 183, 0x8021, "メモリ確保できず自殺. %s", text);
        break;
    case 0x10003:
        // Reported only while the bridge's debug state manager runs, which this build lacks.
        break;
    case 0x10004:
        reportDebugError(nullptr, detail::kReportFile, 201, 33, "リそース警告 %s", text);
        break;
    case 0x10005:
        reportDebugError(nullptr, detail::kReportFile, 208, 33, "リそースエラー %s", text);
        break;
    default:
        break;
    }
}

void giveLayoutCategory(Varn::Kiva::Engine::Common::ISceneObject::IEffect* effect) {
    // The category is stored as a bit, so category 2 is the value 4.
    if (effect) effect->SetUserData(1u << 2);
}

// The global space is the system heap without a budget, which keeps no free-byte figure (it
// answers 0) and is never nearly full: the creation floors do not hold effects back there.
std::uint32_t globalSpaceFreeBytes() {
    namespace Mem = Varn::Kiva::Engine::Memory;
    Mem::Space* space = Mem::GetGlobalSpace();
    if (space->GetKind() == Mem::kSystemHeap && space->GetDataSize() == 0) return 0xFFFFFFFFu;
    return space->GetFreeBytes();
}

// The text of a configuration key's first value; null when the key is absent.
const char* configText(const char* key) {
    // The list hands back words wide enough for an address, and for a text value the word is the
    // address of its characters. Use this only for keys that hold text, since a plain number would
    // be read as a pointer.
    std::uintptr_t word = 0;
    if (io::getExeConfig().getIntList(key, &word, 1) < 1 || word == 0) return nullptr;
    return reinterpret_cast<const char*>(word);
}

}  // namespace

// ---- The calls of the layers beside the manager ----

void queueBgBlockCommand(std::int32_t command, std::int32_t location, std::int32_t block) {
    // The location travels in the command's handle field and the block in words[0];
    // takeBgBlockCommands reads them back from the same places.
    EffectManager* m = EffectManager::getInstance();
    if (!m) {
        static std::atomic<bool> said{false};
        // exchange answers the earlier value, so the message is printed once even when several
        // threads arrive together.
        if (!said.exchange(true)) debugPrintf("[VIREO EFFECT] no effect manager: block commands are dropped\n");
        return;
    }
    EffectCommand* c = EffectManager::makeCommand(static_cast<std::uint32_t>(command), location);
    if (!c) return;
    c->words[0] = block;
    m->queue(c);
}

// Takes only the block commands out of the queue. They belong to this function from then on, so
// each is copied and then freed.
std::vector<BgBlockCommand> takeBgBlockCommands() {
    std::vector<BgBlockCommand> out;
    EffectManager* m = EffectManager::getInstance();
    if (!m) return out;
    for (EffectCommand* c : m->takeCommands(&detail::isBgBlockCommand)) {
        out.push_back(BgBlockCommand{static_cast<std::int32_t>(c->id), c->handle, c->words[0]});
        EffectManager::freeCommand(c);
    }
    return out;
}

bool isEffectManagerPaused() {
    EffectManager* m = EffectManager::getInstance();
    // Any one of the three holds is enough, so releasing one does not resume effects while another
    // is still set.
    return m && (m->isPaused() || m->isMenuHeld() || m->isBattleHeld());
}

void setEffectManagerPaused(bool paused) {
    if (EffectManager* m = EffectManager::getInstance()) m->setPaused(paused);
}

void setEffectManagerMenuHeld(bool held) {
    if (EffectManager* m = EffectManager::getInstance()) m->setMenuHeld(held);
}

void setEffectManagerBattleHeld(bool held) {
    if (EffectManager* m = EffectManager::getInstance()) m->setBattleHeld(held);
}

// The counterpart of takeEffectObjectCommands, with the object's uid in the handle field. Without
// a manager the command is dropped, and only the first drop is reported.
void queueEffectObjectCommand(std::int32_t command, std::int32_t uid, std::int32_t value) {
    EffectManager* m = EffectManager::getInstance();
    if (!m) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[VIREO EFFECT] no effect manager: effect commands are dropped\n");
        return;
    }
    EffectCommand* c = EffectManager::makeCommand(static_cast<std::uint32_t>(command), uid);
    if (!c) return;
    c->words[0] = value;
    // The value is stored a second time as an unsigned word: -1 becomes 0xFFFFFFFF here and is not
    // widened to all ones on a 64-bit target, while words[0] keeps the sign.
    c->word = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value));
    m->queue(c);
}

// Copies out and frees the object commands, leaving the other kinds queued. The result is empty
// without a manager.
std::vector<EffectObjectCommand> takeEffectObjectCommands() {
    std::vector<EffectObjectCommand> out;
    EffectManager* m = EffectManager::getInstance();
    if (!m) return out;
    for (EffectCommand* c : m->takeCommands(&detail::isObjectCommand)) {
        out.push_back(EffectObjectCommand{static_cast<std::int32_t>(c->id), c->handle, c->words[0]});
        EffectManager::freeCommand(c);
    }
    return out;
}

bool areFieldEffectsPaused() {
    EffectManager* m = EffectManager::getInstance();
    // Pausing field effects is the manager's category-hidden switch under another name, so both
    // calls here act on that one state.
    return m && m->isCategoryHidden();
}

void setFieldEffectsPaused(bool paused) {
    if (EffectManager* m = EffectManager::getInstance()) m->setCategoryHidden(paused);
}

// Null until a finder is set; lookups then answer null.
std::atomic<EffectResourceNodeFinder> gNodeFinder{nullptr};

void setEffectResourceNodeFinder(EffectResourceNodeFinder finder) { gNodeFinder.store(finder); }

void* findEffectResourceNode(const FixedName& name, std::int32_t kind, std::int32_t block) {
    // Loaded once into a local, so a change on another thread cannot make it null between the test
    // and the call.
    if (EffectResourceNodeFinder finder = gNodeFinder.load()) return finder(name, kind, block);
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[VIREO EFFECT] no effect resource nodes are kept yet: effects find none\n");
    return nullptr;
}

std::int32_t getEffectMeshMask(const Varn::Kiva::Engine::Common::ISceneObject::IEffect* effect) {
    EffectManager* m = EffectManager::getInstance();
    // -1 also comes back for an engine effect that no registered simple effect holds.
    return m ? m->getMeshMaskOfEngineEffect(effect) : -1;
}

// ---- The manager ----

struct EffectManager::Lock {
    // Holds the lock for a scope. Methods nest it, as hasEngineEffect does around findEffect, so
    // the same thread must be able to take it again.
    explicit Lock(EffectManager& m) : hold(&m.lock_) {}
    ThreadUtil::MutexExLock hold;
};

// Makes the lock first, then installs the warning handler and publishes the instance, so other
// threads cannot find a manager whose lock is not ready.
EffectManager::EffectManager() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
    ::Varn::Kiva::Engine::KivaVfx::Kax::SetEffectAutoRelease(true);
    if (Io::Printer* printer = Io::Printer::GetInstance()) {
        // Saves the callback in place, which the destructor's pop brings back.
        printer->PushWarningCallback();
        printer->SetWarningCallback(&onEngineWarning);
    }
    EffectManager* none = nullptr;
    // Takes effect only while no instance is set, so a second manager does not replace the first.
    gInstance.compare_exchange_strong(none, this);
}

EffectManager::~EffectManager() {
    {
        // This inner scope lets go of the lock before the mutex itself is destroyed at the end.
        Lock hold(*this);
        // Waiting commands go first, so none remains for an effect that is about to be deleted.
        freeQueue();
        destroyAllSimpleEffectsNow(false);
        destroyAllFieldEffectsNow();
        destroyActionEffectList(actionEffects_);
        destroyLineEffectList(lineEffects_);
    }
    if (Io::Printer* printer = Io::Printer::GetInstance()) printer->PopWarningCallback();
    EffectManager* self = this;
    // Clears the pointer only if it names this manager; one that was not published leaves the
    // other in place.
    gInstance.compare_exchange_strong(self, nullptr);
    ThreadUtil::MutexEx::destroy(&lock_);
}

EffectManager* EffectManager::getInstance() { return gInstance.load(); }

// An absent key leaves its member as it was, apart from the restraint level, which goes back to 0.
// The id registry is created first because effects take their ids from it.
void EffectManager::setupFromConfiguration() {
    Lock hold(*this);
    createEffectObjectRegistry();
    if (const char* mode = configText("field_effect_mode")) {
        // "on" gives 0, "6ver" gives 2 and any other text gives 1, the order in which the debug
        // line lists its mode names.
        fieldEffectMode_ = std::strcmp(mode, "on") == 0 ? 0 : std::strcmp(mode, "6ver") == 0 ? 2 : 1;
    }
    if (const char* test = configText("field_effect_test")) fieldEffectTest_ = std::strcmp(test, "on") == 0;
    if (const char* resolver = configText("effect_resolver")) resolverEnabled_ = std::strcmp(resolver, "off") != 0;
    // Footstep switches of the debug flag words (the second and the third).
    setDebugOptionBits(1, kFootEffectsOff, false);
    // The bit was cleared just before, so only "yes" leaves footstep effects off.
    if (const char* foot = configText("effect_disable_foot_effect")) {
        if (std::strcmp(foot, "yes") == 0) setDebugOptionBits(1, kFootEffectsOff, true);
    }
    // This bit is only ever set here; any other text leaves it as it stands.
    if (const char* receiver = configText("foot_effect_use_receiver")) {
        if (std::strcmp(receiver, "yes") == 0) setDebugOptionBits(1, kFootUseReceiver, true);
    }
    // The reverse of the two above: the bit is left alone unless the text is "no".
    if (const char* design = configText("effect_design_foot")) {
        if (std::strcmp(design, "no") == 0) setDebugOptionBits(2, kDesignFoot, false);
    }
    restraintLevel_ = 0;
    if (const char* level = configText("effect_restraint_level")) {
        // Text that does not start with a number gives 0.
        restraintLevel_ = static_cast<std::int32_t>(std::strtol(level, nullptr, 10));
        // Only the low byte is compared. 150 becomes 100, while 306 has a low byte of 50 and is
        // kept whole.
        if ((restraintLevel_ & 0xFF) > 100) restraintLevel_ = 100;
    }
    auto* printer = Io::Printer::GetInstance();
    if (printer) {
        // Saves the current limit before the configured one replaces it.
        printer->PushLevelLimit();  // a full stack sets the top level instead
        printer->SetLevelLimit(static_cast<std::uint32_t>(restraintLevel_));
    }
    sceneCallbackObject_ = -1;
    // Effects the layout engine places belong to category 2.
    ::Varn::Kiva::Engine::KivaVfx::Kax::SetEffectCreationHook(&giveLayoutCategory);
    // Replaces the starting value of 256.
    setResidentManyDrawCount(512);
    special_.footstep = -1;
}

void setResidentManyDrawCount(std::int32_t count) {
    if (count < 0)
        reportDebugError(nullptr, "src/app/common/effect/DoUnknownControlParam", 16, 33,
                         "大量描画（常駐エフェクト用）種別合計最大発生個数登録 countが想定外");
    gResidentManyDrawCount.store(count);
}

std::int32_t getResidentManyDrawCount() { return gResidentManyDrawCount.load(); }

// Empties the manager but leaves the object, its lock and its instance pointer in place for the
// destructor.
void EffectManager::terminate() {
    Lock hold(*this);
    // Removes the hook only if it is still the one set up here, so a hook installed later by other
    // code survives.
    if (::Varn::Kiva::Engine::KivaVfx::Kax::GetEffectCreationHook() == &giveLayoutCategory)
        ::Varn::Kiva::Engine::KivaVfx::Kax::SetEffectCreationHook(nullptr);
    freeQueue();
    destroyAllSimpleEffectsNow(false);
    destroyAllFieldEffectsNow();
    // Must come last, since deleting an effect gives its id back to the registry.
    destroyEffectObjectRegistry();
}

// ---- Registered simple effects ----

std::int32_t EffectManager::registerEffect(SimpleEffect* effect, std::int32_t reportLine) {
    // Takes over the object: it is either added to the list or deleted here, so callers must not
    // touch it after a -1. The report line tells which add function failed.
    if (!effect) return -1;
    if (effect->getUid() == -1) {
        // The id was taken between the check and the construction: no handle to give.
        delete effect;
        reportDebugError(nullptr, detail::kReportFile, reportLine, detail::kRoleEffectProgrammer, "%s",
                         detail::kLimitMessage);
        return -1;
    }
    effects_.pushBack(effect);
    return effect->getUid();
}

// Returns a usable handle at once, while the engine effect waits for the creation command. Callers
// can therefore set the transform and flags on the object before that command runs.
std::int32_t EffectManager::addSimpleEffect(const FixedName& resource, std::int32_t startWord,
                                            std::int32_t category, ISimpleEffectListener* listener,
                                            std::uintptr_t creationWord) {
    Lock hold(*this);
    // Asked before construction so that a full registry costs no allocation; registerEffect checks
    // the id itself once more.
    if (!hasFreeEffectObjectId()) {
        reportDebugError(nullptr, detail::kReportFile, 1925, detail::kRoleEffectProgrammer, "%s",
                         detail::kLimitMessage);
        return -1;
    }
    auto* effect = new SimpleEffect;
    const std::int32_t handle = registerEffect(effect, 1925);
    if (handle == -1) return -1;
    effect->setResourceName(resource);
    // -1 marks an effect made from the whole resource instead of one leaf.
    effect->setLeafIndex(-1);
    if (listener) {
        // The flag and the pointer are set together, so an effect without a listener has neither.
        effect->setFlags(kFlagHasListener);
        effect->setListener(listener);
    }
    EffectCommand* c = makeCommand(kCmdCreate, handle);
    // With no command the effect would stay listed but not be created, so it is removed and its id
    // becomes free again.
    if (!c) {
        removeEffect(effect);
        return -1;
    }
    // The command carries the name, category and listener itself, so creation does not depend on
    // the caller's arguments still existing.
    c->name = resource;
    c->words[0] = startWord;
    c->words[1] = category;
    c->listener = listener;
    c->word = creationWord;
    queue(c);
    return handle;
}

// Works like addSimpleEffect, but for one leaf: the leaf index takes the place of the start word
// in words[0]. Mesh mask and eviction priority are not in the command; they are kept on the
// effect.
std::int32_t EffectManager::addSimpleEffectFromLeaf(const FixedName& resource, std::int32_t leafId,
                                                    std::int32_t category, ISimpleEffectListener* listener,
                                                    std::uint8_t priority, std::int32_t meshMask,
                                                    std::uintptr_t creationWord) {
    Lock hold(*this);
    if (!hasFreeEffectObjectId()) {
        reportDebugError(nullptr, detail::kReportFile, 2017, detail::kRoleEffectProgrammer, "%s",
                         detail::kLimitMessage);
        return -1;
    }
    auto* effect = new SimpleEffect;
    const std::int32_t handle = registerEffect(effect, 2017);
    if (handle == -1) return -1;
    effect->setResourceName(resource);
    effect->setLeafIndex(leafId);
    effect->setMeshMask(meshMask);
    effect->setEvictionPriority(priority);
    if (listener) {
        effect->setFlags(kFlagHasListener);
        effect->setListener(listener);
    }
    EffectCommand* c = makeCommand(kCmdCreateFromLeaf, handle);
    if (!c) {
        // Undoes the registration, as in addSimpleEffect, so that a -1 leaves nothing in the list.
        removeEffect(effect);
        return -1;
    }
    c->name = resource;
    c->words[0] = leafId;
    c->words[1] = category;
    c->listener = listener;
    c->word = creationWord;
    queue(c);
    return handle;
}

// Wraps an engine effect that already exists, so it is adopted directly and no creation command is
// queued. Only the bind to its actor is left to the queue.
std::int32_t EffectManager::addSimpleEffectForActor(IEffect* engineEffect,
                                                    Varn::Kiva::Engine::Fw::SceneObject::Actor* actor,
                                                    const FixedName& resource) {
    Lock hold(*this);
    if (!hasFreeEffectObjectId()) {
        reportDebugError(nullptr, detail::kReportFile, 1973, detail::kRoleEffectProgrammer, "%s",
                         detail::kLimitMessage);
        return -1;
    }
    auto* effect = new SimpleEffect;
    const std::int32_t handle = registerEffect(effect, 1973);
    if (handle == -1) return -1;
    effect->adoptEffect(engineEffect);
    effect->setOwnerActor(actor);
    effect->setLeafIndex(-1);
    effect->setResourceName(resource);
    const std::int32_t owner = effectServices().getHandleOfKivaActor(actor);
    const std::int32_t part = effectServices().getPartIndexOfKivaActor(actor);
    // An actor without a handle or part index leaves the effect registered but unbound, and the
    // handle is still valid.
    if (owner != -1 && part >= 0) {
        if (EffectCommand* c = makeCommand(kCmdBind, handle)) {
            c->words[0] = 0;  // bound at its next placement, not now
            c->words[1] = owner & 0xFFFF;
            // The mask drops the sign bits the shift brings in: owner 0x80010002 is sent as 2 and
            // 0x8001.
            c->words[2] = (owner >> 16) & 0xFFFF;
            c->words[3] = part;
            queue(c);
        }
    }
    return handle;
}

// Walks the list, so the cost grows with the number of effects. The lock ends with this call; a
// caller that uses the pointer must hold the lock around both, or the effect may be deleted
// meanwhile.
SimpleEffect* EffectManager::findEffect(std::int32_t handle) {
    if (handle == -1) return nullptr;
    Lock hold(*this);
    for (Gf::GfListNode* n = effects_.head; n; n = n->next) {
        auto* e = static_cast<SimpleEffect*>(n);
        if (e->getUid() == handle) return e;
    }
    return nullptr;
}

// When several effects share a resource, the one registered first is returned.
SimpleEffect* EffectManager::findEffectByResource(const FixedName& resource) {
    Lock hold(*this);
    for (Gf::GfListNode* n = effects_.head; n; n = n->next) {
        auto* e = static_cast<SimpleEffect*>(n);
        // Compares the whole fixed-size name, including bytes after the text, so both names must
        // be filled the same way.
        if (std::memcmp(&e->getResourceName(), &resource, sizeof(FixedName)) == 0) return e;
    }
    return nullptr;
}

bool EffectManager::hasEngineEffect(std::int32_t handle) {
    Lock hold(*this);
    SimpleEffect* e = findEffect(handle);
    // False for an unknown handle and also for an effect whose creation command has not run yet.
    return e && e->getEffect();
}

std::int32_t EffectManager::getMeshMaskOfEngineEffect(const IEffect* engineEffect) {
    // Needed because an effect still waiting for creation holds a null engine effect and would
    // otherwise match a null argument.
    if (!engineEffect) return -1;
    Lock hold(*this);
    for (Gf::GfListNode* n = effects_.head; n; n = n->next) {
        auto* e = static_cast<SimpleEffect*>(n);
        if (e->getEffect() == engineEffect) return e->getMeshMask();
    }
    return -1;
}

std::int32_t EffectManager::countSimpleEffects() {
    Lock hold(*this);
    // Includes effects that are registered but still waiting for their engine effect.
    return static_cast<std::int32_t>(effects_.count);
}

void EffectManager::removeEffect(SimpleEffect* effect) {
    // Unlinked before deletion so the list does not keep a dangling node. The caller must hold the
    // lock.
    effects_.remove(effect);
    delete effect;  // gives the id back
}

// ---- Field effects ----

void EffectManager::addFieldEffect(FieldEffect* effect) {
    if (!effect) return;
    Lock hold(*this);
    // Appended at the end, so getFieldEffect's indices follow the order of adding.
    fieldEffects_.pushBack(effect);
}

FieldEffect* EffectManager::findFieldEffectByUid(std::int32_t uid) {
    // -1 is the uid of an object without an id, so it must not match one.
    if (uid == -1) return nullptr;
    Lock hold(*this);
    for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) {
        auto* e = static_cast<FieldEffect*>(n);
        if (e->getUid() == uid) return e;
    }
    return nullptr;
}

FieldEffect* EffectManager::findFieldEffectByName(const char* name) {
    if (!name) return nullptr;
    Lock hold(*this);
    for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) {
        auto* e = static_cast<FieldEffect*>(n);
        // The match is exact, including case, and the first effect added wins among equal names.
        if (std::strcmp(e->getName(), name) == 0) return e;
    }
    return nullptr;
}

std::int32_t EffectManager::countFieldEffects() {
    Lock hold(*this);
    return static_cast<std::int32_t>(fieldEffects_.count);
}

// Counts from 0 and answers null past the end: with two effects, index 1 gives the second and
// index 2 runs off the list. Removing an effect shifts those behind it, so an index should not be
// kept.
FieldEffect* EffectManager::getFieldEffect(std::int32_t index) {
    if (index < 0) return nullptr;
    Lock hold(*this);
    Gf::GfListNode* n = fieldEffects_.head;
    for (; n && index > 0; --index) n = n->next;
    return static_cast<FieldEffect*>(n);
}

// ---- What the manager reaches below it ----

void EffectManager::setEngineEffectFactory(IEngineEffectFactory* factory) {
    Lock hold(*this);
    // Only the pointer is stored, so the factory must outlive its use by the manager.
    factory_ = factory;
}

void EffectManager::setFreeBytesQuery(FreeBytesQuery query) {
    Lock hold(*this);
    // Null brings back the figure of the global space, as freeBytes shows.
    freeBytesQuery_ = query;
}

void EffectManager::setEngineEffectLister(EngineEffectLister lister) {
    Lock hold(*this);
    // Replaces the former lister; EffectInterface sets one right after it makes the manager.
    lister_ = lister;
}

std::uint32_t EffectManager::freeBytes() const {
    // Takes no lock itself, unlike the setter, so a caller that may race with a change has to hold
    // it.
    return freeBytesQuery_ ? freeBytesQuery_() : globalSpaceFreeBytes();
}

namespace detail {
}  // namespace detail

}  // namespace vireo::effect
