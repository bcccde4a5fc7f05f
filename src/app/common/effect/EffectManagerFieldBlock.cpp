// The field effects of map blocks: the background loader's block hooks, the block commands
// that turn a block's placed effect instances into field effects and switch them, and the
// calls by field-effect name.
#include <app/common/effect/EffectManager.h>

#include <app/common/effect/EffectManagerLocal.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/object/EffectObject.h>
#include <app/common/effect/object/FieldEffect.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>

namespace vireo::effect {

namespace {

constexpr int kTraceWord = 2;
constexpr std::uint32_t kTraceSilenceBit = 1u << 26;
// The location whose field effects the "6ver" mode leaves alone.
constexpr std::int32_t kSixVerLocation = 16;
// Columns of an effect-block record.
constexpr std::int32_t kBlockColumns = 160;

// Tracing is on unless the silence bit is set.
bool traceOn() { return (debugOptionWord(kTraceWord) & kTraceSilenceBit) == 0; }

// Packs a block request into a command: the location goes into handle and the block into words[0],
// where runFieldBlockCommand reads them back. Without a manager or a free record the request is
// dropped.
void queueBlock(std::uint32_t id, std::int32_t location, std::int32_t block, const char* name) {
    EffectManager* m = EffectManager::getInstance();
    if (!m) return;
    EffectCommand* c = EffectManager::makeCommand(id, location);
    if (!c) return;
    c->words[0] = block;
    // A null name is stored as an empty one. The block commands decide by location and block and
    // do not read it.
    c->name = FixedName::fromText(name ? name : "");
    m->queue(c);
}

}  // namespace

// ---- The background loader's hooks (its thread; they only queue) ----

void onCreateBgBlock(std::int32_t location, std::int32_t block, const char* name) {
    if (traceOn()) debugPrintf("[VIREO EFFECT] onCreateBgBlock loc %d block %d \n", location, block);
    // Loading a block leads to the creation of its field effects, in the next update() and not on
    // this thread.
    queueBlock(EffectManager::kCmdActivateBlock, location, block, name);
}

void onReleaseBgBlock(std::int32_t location, std::int32_t block, const char* name) {
    if (traceOn()) debugPrintf("[VIREO EFFECT] onReleaseBgBlock loc %d block %d \n", location, block);
    // The counterpart of creation: it deletes the block's field effects, whereas hiding keeps
    // them.
    queueBlock(EffectManager::kCmdDeactivateBlock, location, block, name);
}

void onShowBgBlock(std::int32_t location, std::int32_t block, const char* name) {
    if (traceOn()) debugPrintf("[VIREO EFFECT] onShowBgBlock loc %d block %d \n", location, block);
    // Switches effects that already exist and creates none, so the activation of the block has to
    // be queued before it.
    queueBlock(EffectManager::kCmdBlockOn, location, block, name);
}

void onHideBgBlock(std::int32_t location, std::int32_t block, const char* name) {
    if (traceOn()) debugPrintf("[VIREO EFFECT] onHideBgBlock loc %d block %d \n", location, block);
    queueBlock(EffectManager::kCmdBlockOff, location, block, name);
}

// ---- The block commands ----

bool EffectManager::runFieldBlockCommand(EffectCommand& c) {
    // Returns true when the id is a block command, even if the current mode makes it do nothing;
    // false tells runCommand to go on with its own cases.
    const std::int32_t location = c.handle, block = c.words[0];
    switch (c.id) {
    case kCmdActivateBlock:
        activateFieldEffects(location, block);
        return true;
    case kCmdDeactivateBlock:
        deactivateFieldEffects(location, block);
        return true;
    case kCmdBlockOn:
        switchBlockFieldEffects(location, block, true);
        return true;
    case kCmdBlockOff:
        switchBlockFieldEffects(location, block, false);
        return true;
    case kCmdBlockBattleOn:
        switchBattleHiddenFieldEffects(location, block, true);
        return true;
    case kCmdBlockBattleOff:
        switchBattleHiddenFieldEffects(location, block, false);
        return true;
    case kCmdDestroyAllFieldEffects:
        debugPrintf("[VIREO EFFECT] destroy all field effects\n");
        destroyAllFieldEffectsNow();
        return true;
    case kCmdRestoreCinemaHidden:
        // The command counts as handled in this mode, but nothing is restored.
        if (fieldEffectMode_ == 1) return true;
        for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) {
            auto* f = static_cast<FieldEffect*>(n);
            // Bit 0 of the off reasons is the one reported here as hidden by a cinema and not
            // restored; effects that are off for other reasons are left alone.
            if (!(f->getOffReasons() & 1)) continue;
            reportDebugError(nullptr, detail::kReportFile, 1780, detail::kRoleFieldPlanner,
                             "シネマで消したフィールドエフェクトを復帰し忘れてますよ！（%s）", f->getName());
            f->setActive(1, 1, 0, 1);
        }
        return true;
    default:
        return false;
    }
}

// Mode 1 blocks every location, mode 2 just location 16: in mode 2, location 16 gives true and 15
// gives false. Other modes block nothing.
bool EffectManager::blocksFieldCommands(std::int32_t location) const {
    return fieldEffectMode_ == 1 || (fieldEffectMode_ == 2 && location == kSixVerLocation);
}

// Reads the block's record column by column and creates or re-activates a field effect for each
// placed instance it finds. An effect that already exists under the name is used again, so
// activating a block twice makes no duplicates.
void EffectManager::activateFieldEffects(std::int32_t location, std::int32_t block) {
    if (blocksFieldCommands(location)) return;
    if (traceOn()) debugPrintf("[VIREO EFFECT] activateFieldEffects. [start] loc %d mapblock %d\n", location, block);
    {
        ThreadUtil::MutexExLock hold(&lock_);
        IEffectServices& scene = effectServices();
        // A missing sheet or record answers null for the first column: nothing is created.
        const std::uintptr_t link = scene.getBlockLinkValue(block);
        for (std::int32_t column = 0; column < kBlockColumns; ++column) {
            const char* name = scene.getEffectBlockColumn(location, block, column);
            // The first empty column ends the record; names behind a gap are not read.
            if (!name || name[0] == '\0') break;
            IFieldEffectInstance* instance = scene.findFieldEffectInstance(name);
            // A name without a placed instance is passed over, and the columns after it still get
            // their turn.
            if (!instance) continue;
            // Once the ids have run out the remaining columns could not be served either, so the
            // loop ends instead of going on. The test also applies to a name whose effect already
            // exists.
            if (!hasFreeEffectObjectId()) {
                reportDebugError(nullptr, detail::kReportFile, 750, detail::kRoleEffectProgrammer, "%s",
                                 detail::kLimitMessage);
                break;
            }
            if (auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance())
                printer->Print(3, "[VIREO EFFECT] createFieldEffect [vleaf] %s [vins] %s\n",
                               instance->getResourceNodeName(), name);
            FieldEffect* f = findFieldEffectByName(name);
            if (!f) {
                f = new FieldEffect(instance, block, name);
                // A uid of -1 marks a failed construction. The object is not in the list yet, so a
                // plain delete is enough.
                if (f->getUid() == -1) {
                    // The last id went between the check and the construction.
                    delete f;
                    break;
                }
                fieldEffects_.pushBack(f);
            }
            f->activate(static_cast<std::int32_t>(link));
            // hideFieldEffects() covers what is active when it is called; this makes effects that
            // are activated later dark as well.
            if (fieldEffectsHidden_) f->forceHidden();
        }
    }
    debugPrintf("[VIREO EFFECT] activateFieldEffects. [end] loc %d mapblock %d\n", location, block);
}

// Deactivates, unlinks and deletes, in that order, so that the object is whole while it shuts down
// and the list never points to freed memory. The caller holds lock_ and must not use the pointer
// afterwards.
void EffectManager::deleteFieldEffect(FieldEffect* effect) {
    effect->deactivate();
    fieldEffects_.remove(effect);
    delete effect;
}

void EffectManager::deactivateFieldEffects(std::int32_t location, std::int32_t block) {
    if (blocksFieldCommands(location)) return;
    debugPrintf("[VIREO EFFECT] deactivateFieldEffects. [start] loc %d mapblock %d\n", location, block);
    {
        ThreadUtil::MutexExLock hold(&lock_);
        for (Gf::GfListNode* n = fieldEffects_.head; n;) {
            // Taken before the effect may be deleted together with its node.
            Gf::GfListNode* next = n->next;
            auto* f = static_cast<FieldEffect*>(n);
            // An effect carries two block numbers and goes if either matches. The switching
            // methods below compare getBlock() alone.
            if (f->getBlock() == block || f->getNameBlock() == block) deleteFieldEffect(f);
            n = next;
        }
    }
    debugPrintf("[VIREO EFFECT] deactivateFieldEffects. [end] loc %d mapblock %d\n", location, block);
}

void EffectManager::switchBlockFieldEffects(std::int32_t location, std::int32_t block, bool on) {
    // Switching off is never blocked, so a block hidden under any mode stays dark.
    if (on && blocksFieldCommands(location)) return;
    ThreadUtil::MutexExLock hold(&lock_);
    for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) {
        auto* f = static_cast<FieldEffect*>(n);
        // The value is handed on as it came, true for kCmdBlockOn and false for kCmdBlockOff,
        // although the setter's name speaks of off.
        if (f->getBlock() == block) f->setOffByBlock(on);
    }
}

// Works like switchBlockFieldEffects but sets a separate switch of the effect. Here too the mode
// can stop the switching on, never the switching off.
void EffectManager::switchBattleHiddenFieldEffects(std::int32_t location, std::int32_t block, bool on) {
    if (traceOn())
        debugPrintf(on ? "[VIREO EFFECT] showFieldEffectsByLayBattleHide locNum %d mapBlockNum %d\n"
                       : "[VIREO EFFECT] hideFieldEffectsByLayBattleHide locNum %d mapBlockNum %d\n",
                    location, block);
    if (on && blocksFieldCommands(location)) return;
    ThreadUtil::MutexExLock hold(&lock_);
    for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) {
        auto* f = static_cast<FieldEffect*>(n);
        if (f->getBlock() == block) f->setOffByInstanceSwitch(on);
    }
}

// Deletes from the tail, and each deletion unlinks the node, so the loop ends with an empty list.
// The lock is held by the callers.
void EffectManager::destroyAllFieldEffectsNow() {
    if (traceOn()) debugPrintf("[VIREO EFFECT] destroyAllFieldEffects start\n");
    while (Gf::GfListNode* n = fieldEffects_.tail) deleteFieldEffect(static_cast<FieldEffect*>(n));
    if (traceOn()) debugPrintf("[VIREO EFFECT] destroyAllFieldEffects end\n");
}

// ---- By name ----

void EffectManager::queueFieldName(std::uint32_t id, const char* name) {
    // The effect is found by name when the command runs, so the handle stays at -1 and the effect
    // need not exist yet.
    EffectCommand* c = makeCommand(id, -1);
    if (!c) return;
    c->name = FixedName::fromText(name ? name : "");
    queue(c);
}

// This and the next three return before anything has happened. An unknown name is ignored when the
// command runs, and in mode 1 play and replay are ignored too.
void EffectManager::playFieldEffect(const char* name) { queueFieldName(kCmdFieldPlay, name); }
void EffectManager::fadeOutFieldEffect(const char* name) { queueFieldName(kCmdFieldFadeOut, name); }
void EffectManager::exitLoopFieldEffect(const char* name) { queueFieldName(kCmdFieldExitLoop, name); }
void EffectManager::replayFieldEffect(const char* name) { queueFieldName(kCmdFieldReplay, name); }

// Tests for the effect at the time of the call but still queues the work. If the effect goes in
// between, the command finds nothing and ends.
void EffectManager::exitLoopFieldEffectIfExists(const char* name) {
    ThreadUtil::MutexExLock hold(&lock_);
    if (findFieldEffectByName(FixedName::fromText(name ? name : "").c_str())) queueFieldName(kCmdFieldExitLoop, name);
}

bool EffectManager::isFieldEffectPlaying(const char* name) {
    ThreadUtil::MutexExLock hold(&lock_);
    FieldEffect* f = findFieldEffectByName(FixedName::fromText(name ? name : "").c_str());
    return f && f->isEffectPlaying();
}

// False also for an unknown name, so a false answer does not prove that the effect is still
// running.
bool EffectManager::isFieldEffectEnded(const char* name) {
    ThreadUtil::MutexExLock hold(&lock_);
    FieldEffect* f = findFieldEffectByName(FixedName::fromText(name ? name : "").c_str());
    return f && f->isEffectEnd();
}

// Takes effect at once under the lock, unlike the play and loop calls, which wait for the next
// update().
void EffectManager::setFieldEffectOffByCinema(const char* name, bool on) {
    ThreadUtil::MutexExLock hold(&lock_);
    if (FieldEffect* f = findFieldEffectByName(FixedName::fromText(name ? name : "").c_str())) f->setOffByCinema(on);
}

// Deletes the effect immediately; an unknown name does nothing.
void EffectManager::destroyFieldEffectByName(const char* name) {
    ThreadUtil::MutexExLock hold(&lock_);
    if (FieldEffect* f = findFieldEffectByName(name)) deleteFieldEffect(f);
}

namespace {
constexpr std::int32_t kLayoutInstanceLimit = 256;
}  // namespace

// Queues a loop exit for the layout's instances that have a placement word, belong to the group
// and carry a name. The effects leave their loops in the next update(), not here.
void EffectManager::exitLoopFieldEffectsOfLayout(void* container, const FixedName& group) {
    if (traceOn()) debugPrintf("[VIREO EFFECT] onLoopExitFieldEffect%s\n", DebugAddress(container).c_str());
    LayoutEffectInstance found[kLayoutInstanceLimit];
    const std::int32_t n = effectServices().collectLayoutEffectInstances(container, group, found, kLayoutInstanceLimit);
    // The second bound keeps the loop inside the array if the count returned is larger than its
    // size.
    for (std::int32_t i = 0; i < n && i < kLayoutInstanceLimit; ++i) {
        const LayoutEffectInstance& e = found[i];
        if (e.placementWord == 0 || !e.inGroup || !e.name) continue;
        if (traceOn())
            debugPrintf("[VIREO EFFECT] exitLoopFieldEffect [vleaf] %s [vins] %s\n", e.leafName ? e.leafName : "",
                        e.name);
        exitLoopFieldEffect(e.name);
    }
}

// True when no instance of the group with a placement word still holds an engine effect. An empty
// layout therefore counts as done.
bool EffectManager::areFieldEffectsOfLayoutDone(void* container, const FixedName& group) {
    LayoutEffectInstance found[kLayoutInstanceLimit];
    const std::int32_t n = effectServices().collectLayoutEffectInstances(container, group, found, kLayoutInstanceLimit);
    for (std::int32_t i = 0; i < n && i < kLayoutInstanceLimit; ++i)
        if (found[i].placementWord != 0 && found[i].inGroup && found[i].holdsEngineEffect) return false;
    return true;
}

void EffectManager::exitFieldEffectsOfLayout(void* container, const FixedName& group) {
    if (traceOn()) debugPrintf("[VIREO EFFECT] onExitFieldEffect%s\n", DebugAddress(container).c_str());
    LayoutEffectInstance found[kLayoutInstanceLimit];
    const std::int32_t n = effectServices().collectLayoutEffectInstances(container, group, found, kLayoutInstanceLimit);
    // An empty group name turns the choice below round: it then takes the instances without
    // placement data instead of those with it.
    const bool anyGroup = group.c_str()[0] != '\0';
    for (std::int32_t i = 0; i < n && i < kLayoutInstanceLimit; ++i) {
        const LayoutEffectInstance& e = found[i];
        if (!e.name) continue;
        const bool special = e.hasPlacementId || e.placementWord != 0;
        // With a group, an entry with a placement word is chosen even outside the group, while one
        // that has just a placement id must be in it. Without a group, an entry with neither is
        // chosen.
        const bool chosen = anyGroup ? special && (e.inGroup || e.placementWord != 0) : !special;
        if (!chosen) continue;
        if (traceOn())
            debugPrintf("[VIREO EFFECT] exitFieldEffect [vleaf] %s [vins] %s\n", e.leafName ? e.leafName : "", e.name);
        // Deletes the effect during the call, whereas exitLoopFieldEffectsOfLayout lets it run out
        // through the queue.
        destroyFieldEffectByName(e.name);
    }
}

// Only queues, so the switch happens in the next update() in order with the block's other
// commands.
void EffectManager::showFieldEffectsByLayBattleHide(std::int32_t location, std::int32_t block) {
    queueBlock(kCmdBlockBattleOn, location, block, "");
}

void EffectManager::hideFieldEffectsByLayBattleHide(std::int32_t location, std::int32_t block) {
    queueBlock(kCmdBlockBattleOff, location, block, "");
}

void EffectManager::restoreCinemaHiddenFieldEffects() { queue(makeCommand(kCmdRestoreCinemaHidden, -1)); }

// Darkens the activated effects now and sets the flag by which activateFieldEffects treats later
// ones in the same way.
void EffectManager::hideFieldEffects() {
    ThreadUtil::MutexExLock hold(&lock_);
    for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) {
        auto* f = static_cast<FieldEffect*>(n);
        if (f->isActivated()) f->forceHidden();
    }
    fieldEffectsHidden_ = true;
}

// Lets each effect apply its own visibility again instead of simply showing it, and clears the
// flag so that new activations are no longer hidden.
void EffectManager::restoreFieldEffects() {
    ThreadUtil::MutexExLock hold(&lock_);
    for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) static_cast<FieldEffect*>(n)->applyVisibility();
    fieldEffectsHidden_ = false;
}

std::int32_t EffectManager::getActivatedFieldEffectCount() {
    ThreadUtil::MutexExLock hold(&lock_);
    std::int32_t count = 0;
    for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) count += static_cast<FieldEffect*>(n)->isActivated();
    return count;
}

// index counts activated effects alone, in list order: with one inactive and then two active
// effects, index 1 gives the last of the three. The manager keeps ownership, and an index that is
// negative or too large gives null.
FieldEffect* EffectManager::getActivatedFieldEffect(std::int32_t index) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) {
        auto* f = static_cast<FieldEffect*>(n);
        // The order of the tests matters: index goes down only when the effect is activated.
        if (f->isActivated() && index-- == 0) return f;
    }
    return nullptr;
}

}  // namespace vireo::effect
