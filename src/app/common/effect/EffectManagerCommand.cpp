// The manager's command queue and its frame run, the pause hold, the category hiding and the
// global time scale.
#include <app/common/effect/EffectManager.h>

#include <app/common/effect/EffectManagerLocal.h>
#include <app/common/effect/LineEffectData.h>

#include <Kiva/Engine/Fw/Graphics/PostEffectController.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/object/FieldEffect.h>
#include <app/common/effect/object/SimpleEffect.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <new>

namespace vireo::effect {

namespace {

namespace Res = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;

// Reports of the memory roles go to the message list only.
const int kQuietMark = 1;
// The reports in this file pass either nullptr or this pointer as first argument, so what matters
// is that it is not null; the int behind it is not read here.
const void* const kQuiet = &kQuietMark;

constexpr std::uint32_t kCategoryOneBit = 1u << 1;
constexpr int kTraceWord = 2;
constexpr std::uint32_t kTraceSilenceBit = 1u << 26;
// Seconds times this value gives engine ticks, so 0.5 s becomes 150000. postUpdate divides by it
// to go the other way.
constexpr std::int32_t kTicksPerSecond = 300000;
constexpr const char* kCancelMessage =
    "エフェクトメモリが付きかけているのでエフェクト生成をキャンセルしました。resName=<%s> ID=<%d>";

// The GUI's screen position (origin top left, y down) as the engine takes it: about the
// screen centre, y up, scaled by half the screen in whole pixels.
Varn::Kiva::Engine::Common::ISceneObject::EffectVector screenPosition(float x, float y) {
    const std::int32_t w = effectServices().getScreenWidth(), h = effectServices().getScreenHeight();
    // Example for 1920 x 1080: x = 480 gives (0.5 - 1) * 960 = -480, and y = 270 gives (1 - 0.5) *
    // 540 = 270. With an odd width such as 1281 the shift drops the half pixel and the factor is
    // 640.
    const double sx = (2.0 * x / w - 1.0) * static_cast<double>(w >> 1);
    const double sy = (1.0 - 2.0 * y / h) * static_cast<double>(h >> 1);
    return {static_cast<float>(sx), static_cast<float>(sy), 0.0f, 1.0f};
}

// A set bit silences the trace, so an option word of zero leaves it on.
bool traceOn() { return (debugOptionWord(kTraceWord) & kTraceSilenceBit) == 0; }

// These are the results for which runCreateFromLeaf gives up another effect and tries again; a
// different failure ends the creation at once.
bool isMemoryFailure(std::int32_t result) { return result == 4 || result == 8 || result == 14 || result == 15; }

void printNotice(const char* what, const FixedName& name, std::int32_t leaf) {
    if (auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance())
        printer->Print(3, "%s %s: GfResourceId(%s) idx(%d)\n", "[VIREO EFFECT]", what, name.c_str(), leaf);
}

}  // namespace

// ---- The queue ----

EffectCommand* EffectManager::makeCommand(std::uint32_t id, std::int32_t handle) {
    // The nothrow form gives null when the heap is full, so a caller must test the record before
    // filling it. Until queue() takes it, the record belongs to the caller.
    auto* c = new (std::nothrow) EffectCommand;
    if (!c) return nullptr;
    c->id = id;
    c->handle = handle;
    return c;
}

void EffectManager::freeCommand(EffectCommand* record) { delete record; }

// Takes ownership of the record, which update() frees after running it. A null record is accepted
// and the request dropped, so queue(makeCommand(...)) needs no test in between.
void EffectManager::queue(EffectCommand* record) {
    if (!record) return;
    // Callers such as setEffectMatrix already hold lock_ when they get here, so the mutex has to
    // let the same thread in again.
    ThreadUtil::MutexExLock hold(&lock_);
    commands_.pushBack(record);
}

// The number holds for the moment of the call. A command that is just being run is still counted,
// because update() unlinks it afterwards.
std::int32_t EffectManager::countQueued() {
    ThreadUtil::MutexExLock hold(&lock_);
    return static_cast<std::int32_t>(commands_.count);
}

// Unlinks the records whose id passes the filter, or the whole queue for a null filter, and
// returns them in queue order. They are not run: the caller owns them from here and has to release
// them with freeCommand. The filter is called with lock_ held.
std::vector<EffectCommand*> EffectManager::takeCommands(bool (*filter)(std::uint32_t id)) {
    std::vector<EffectCommand*> out;
    ThreadUtil::MutexExLock hold(&lock_);
    for (Gf::GfListNode* n = commands_.head; n;) {
        // The successor is read first because remove() unlinks the node.
        Gf::GfListNode* next = n->next;
        auto* c = static_cast<EffectCommand*>(n);
        if (!filter || filter(c->id)) out.push_back(static_cast<EffectCommand*>(commands_.remove(c)));
        n = next;
    }
    return out;
}

// Drops the waiting records without running them. No lock is taken here, so the caller has to keep
// other threads away from the queue.
void EffectManager::freeQueue() {
    while (commands_.head) freeCommand(static_cast<EffectCommand*>(commands_.remove(commands_.head)));
}

// Runs the queue in the order of posting, then applies a changed pause state. lock_ is held
// throughout, so a thread that wants to queue a command waits until the pass is over.
void EffectManager::update(float) {
    ThreadUtil::MutexExLock hold(&lock_);
    // The eviction budget counts for the whole pass: the leaf creations run below share it instead
    // of getting a fresh one per command.
    evictions_ = 0;
    // Records appended while this runs (a listener called from an effect operation) are run
    // in the same pass: the walk reads next only after the current record has run.
    while (Gf::GfListNode* n = commands_.head) {
        auto* c = static_cast<EffectCommand*>(n);
        runCommand(*c);
        commands_.remove(c);
        freeCommand(c);
    }
    // Comes after the queue so that effects created in this pass are stopped too. Pause and battle
    // hold share slot 0: if the pause ends while battleHeld_ is still set, the mask stays
    // kPausedCategories and nothing starts again.
    if (pauseChangePending_) {
        setPauseHold(0, paused_.load() || battleHeld_.load() ? kPausedCategories : 0);
        pauseChangePending_ = false;
    }
}

// step is in ticks: 10000 gives 1/30 s.
void EffectManager::postUpdate(std::int32_t step) {
    ThreadUtil::MutexExLock hold(&lock_);
    const float seconds = static_cast<float>(step) / static_cast<float>(kTicksPerSecond);
    for (Gf::GfListNode* n = effects_.head; n;) {
        // Read before the calls, so the walk does not depend on the current node once its effect
        // has been updated.
        Gf::GfListNode* next = n->next;
        auto* e = static_cast<SimpleEffect*>(n);
        e->onUpdateOriginalBind();
        e->update(seconds);
        n = next;
    }
}

// ---- One command ----

void EffectManager::runCommand(EffectCommand& c) {
    // Has to come before the handle is looked up: block commands carry a location number in
    // handle, which could otherwise be taken for the id of a simple effect.
    if (runFieldBlockCommand(c)) return;
    switch (c.id) {
    case kCmdCreate:
        runCreate(c);
        return;
    case kCmdCreateFromLeaf:
        runCreateFromLeaf(c);
        return;
    case kCmdDestroyAllSimpleEffects:
        if (traceOn()) debugPrintf("[VIREO EFFECT] destroy all simple effects\n");
        // true spares the effects that have a listener.
        destroyAllSimpleEffectsNow(true);
        return;
    case kCmdTimeScale:
        runTimeScale(c.values[0]);
        return;
    case kCmdPostEffectFade:
        Varn::Kiva::Engine::Fw::Framework::Graphics::PostEffectController::GetInstance().startTransition(
            static_cast<std::int32_t>(c.values[0] * static_cast<float>(kTicksPerSecond)));
        return;
    case kCmdActive:
        // kCmdActive serves two purposes. With kCategorySwitch in words[2] it shows or hides
        // category 1 as a whole and needs no effect; with another value it goes on to the lookup
        // by handle and ends in setActive.
        if (c.words[2] == kCategorySwitch) {
            setCategoryVisible(kCategoryOneBit, c.words[0] != 0);
            return;
        }
        break;
    default:
        break;
    }

    // These four find their target by name, as queueFieldName posts them with handle -1. Mode 1
    // suppresses play and replay, while fading out and leaving a loop still work, so a running
    // effect can be ended in that mode.
    if (c.id == kCmdFieldPlay || c.id == kCmdFieldFadeOut || c.id == kCmdFieldExitLoop || c.id == kCmdFieldReplay) {
        FieldEffect* f = findFieldEffectByName(c.name.c_str());
        if (!f) return;
        const bool modeOff = fieldEffectMode_ == 1;
        if (c.id == kCmdFieldPlay && !modeOff) f->playEffect();
        if (c.id == kCmdFieldFadeOut) f->fadeOutEffect(0);
        if (c.id == kCmdFieldExitLoop) f->exitLoopEffect();
        if (c.id == kCmdFieldReplay && !modeOff) f->replayEffect();
        return;
    }

    SimpleEffect* e = findEffect(c.handle);
    // Must stand before the general test for a missing effect, which would drop a link value meant
    // for a field effect.
    if (c.id == kCmdLinkValue && !e) {
        // Field effects post their block's link value with their own uid.
        if (FieldEffect* f = findFieldEffectByUid(c.handle)) f->setTag(c.word);
        return;
    }
    // The effect may have been removed between posting and running; its remaining commands then
    // lapse without a report.
    if (!e) return;
    switch (c.id) {
    case kCmdDestroy:
        // e is gone after this call and must not be touched again.
        removeEffect(e);
        break;
    case kCmdMatrix:
        // Without an engine effect there is nothing to place, and the matrix is dropped rather
        // than kept for later.
        if (e->getEffect()) {
            Matrix44 m;
            // values holds the 16 floats in the memory order in which setEffectMatrix stored them,
            // so both copies have to change together.
            std::memcpy(static_cast<void*>(&m), c.values, sizeof(float) * 16);
            e->setTransform(m, c.words[0] != 0);
        }
        break;
    case kCmdColor:
        if (IEffect* engine = e->getEffect())
            engine->SetColor(Varn::Kiva::Engine::Common::ISceneObject::EffectVector{
                c.values[0], c.values[1], c.values[2], c.values[3]});
        break;
    case kCmdActive:
        e->setActive(c.words[0], c.words[1], c.words[2], 1);
        break;
    case kCmdScreenPosition:
        // The conversion happens now and not at posting, so it uses the screen size of the moment
        // the command runs.
        if (IEffect* engine = e->getEffect()) engine->Set2DPosition(screenPosition(c.values[0], c.values[1]));
        break;
    case kCmdFrameTime:
        if (IEffect* engine = e->getEffect())
            engine->AddFrameTime(static_cast<std::int32_t>(c.values[0] * static_cast<float>(kTicksPerSecond)));
        break;
    case kCmdBindWithText: {
        // The 32-bit target travels in two words, low half first: words[1] = 0x2345 and words[2] =
        // 1 give 0x12345. The mask stops the sign bits of a negative low word from running into
        // the high half; -1 in both words gives -1.
        const std::int32_t target = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.words[1] & 0xFFFF) |
                                                              static_cast<std::uint32_t>(c.words[2]) << 16);
        // The command's text may fill its array to the last byte without a terminator, so the copy
        // is one byte longer and is ended by hand.
        char text[sizeof c.text + 1];
        std::memcpy(text, c.text, sizeof c.text);
        text[sizeof c.text] = '\0';
        e->bindWithText(target, text);
        break;
    }
    case kCmdBind: {
        const std::int32_t target = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.words[1] & 0xFFFF) |
                                                              static_cast<std::uint32_t>(c.words[2]) << 16);
        // A target of -1 means there is nothing to bind to. kCmdBindWithText has no such test and
        // passes its target on as it is.
        if (target != -1) e->bind(target, c.words[3], c.words[0] != 0);
        break;
    }
    case kCmdFadeOut:
        e->fadeOut(c.words[0] != 0, c.values[0]);
        break;
    case kCmdFinish:
        e->finish();
        break;
    case kCmdTimer:
        // The value travels as a float and loses its fraction here: 2.9 becomes 2.
        e->setTimer(static_cast<std::int32_t>(c.values[0]));
        break;
    case kCmdHoldReason:
        // A nonzero words[0] lifts the reason, zero sets it. The reason is cut to one byte, so 256
        // would count as 0.
        if (c.words[0] != 0)
            e->removeHoldReason(static_cast<std::uint8_t>(c.words[1]));
        else
            e->addHoldReason(static_cast<std::uint8_t>(c.words[1]));
        break;
    case kCmdCulling:
        e->setCulling(c.words[0] != 0);
        break;
    case kCmdLinkValue:
        e->setTag(c.word);
        break;
    case kCmdAttachLine:
        // The line buffer is looked up by the effect's own handle, so it has to be registered in
        // lineEffects_ before this command runs; otherwise nothing is attached.
        if (const KaxControl::Controls::Graphics* lines = findLineBuffer(lineEffects_, c.handle)) e->attachLine(lines);
        break;
    default:
        break;  // block commands come with the map blocks' field effects
    }
}

// Adds a category bit to the engine effect's user data and leaves the other bits alone, because
// the pause and hiding marks live in the same word. The mask keeps the shift in range: category 33
// lands on bit 1.
void EffectManager::giveCategory(IEffect* engine, std::int32_t category) {
    engine->SetUserData(engine->GetUserData() | 1u << (category & 31));
}

// The SimpleEffect already stands in the list when this runs, and its engine effect is made here.
// A missing node or a failed creation removes the object again, while low memory ends the command
// with the object left in the list.
void EffectManager::runCreate(EffectCommand& c) {
    SimpleEffect* e = findEffect(c.handle);
    if (!e) {
        reportDebugError(nullptr, detail::kReportFile, 1304, detail::kRoleEffectProgrammer,
                         "ADD_SIMPLE_EFFECT失敗、Simpleエフェクトが見つかりません ID=<%d>。", c.handle);
        return;
    }
    void* node = findEffectResourceNode(c.name, detail::kEffectResourceKind, -1);
    // A node of another data kind cannot make a whole effect: reported as a missing node.
    if (!node || static_cast<Res::ResourceNode*>(node)->GetResourceType() != Res::MakeTypeCode("veff")) {
        reportDebugError(nullptr, detail::kReportFile, 1299, detail::kRoleEffectProgrammer,
                         "ADD_SIMPLE_EFFECT失敗、Resource Nodeが破棄されてるっぽいんですけど。 resName=<%s> ID=<%d>。",
                         c.name.c_str(), c.handle);
        removeEffect(e);
        return;
    }
    if (freeBytes() < kMemoryFloor) {
        reportDebugError(kQuiet, detail::kReportFile, 1269, detail::kRoleMemory, kCancelMessage, c.name.c_str(),
                         c.handle);
        return;
    }
    const auto creationWord = static_cast<std::uint32_t>(c.word);
    // A set factory_ replaces the object's own creation. If it returns null, nothing is adopted,
    // and the common test on getEffect() below handles the failure for both ways.
    if (factory_) {
        if (IEffect* made = factory_->createFromResource(node, creationWord)) e->adoptEffect(made);
    } else {
        e->createFromResource(static_cast<Res::ResourceNode*>(node), creationWord, resolverEnabled_);
    }
    printNotice("createSimpleEffect", c.name, e->getLeafIndex());
    IEffect* engine = e->getEffect();
    if (!engine) {
        reportDebugError(nullptr, detail::kReportFile, 1293, detail::kRoleEffectProgrammer,
                         "ADD_SIMPLE_EFFECT失敗、IEffectが見つかりません ID=<%d>。", c.handle);
        removeEffect(e);
        return;
    }
    // The category has to be given first, since the next line decides by the category bits whether
    // the time scale applies. Both precede Play() so that the effect starts at the right speed.
    giveCategory(engine, c.words[1]);
    if (engine->GetUserData() & kScaledCategories) engine->SetSpeedScale(timeScale_);
    // With words[0] at zero the effect is created but not started.
    if (c.words[0] != 0) engine->Play();
}

float EffectManager::leafSpeedScale(std::uint32_t effectFlags) const {
    float scale = timeScale_;
    BattleTimeSlow battle;
    if (effectServices().getBattleTimeSlow(battle) && (battle.flags & kBattleSlowing)) {
        const bool slowed = (effectFlags & kFlagSlowed) != 0, ownRule = (effectFlags & kFlagOwnScaleRule) != 0;
        if (slowed) {
            scale = battle.slowedScale;
        } else if ((battle.flags & kBattleOtherSideSlowed) && !ownRule) {
            scale = battle.otherScale;
        }
    }
    // The override is tested last because it beats both the global and the battle scale.
    return timeScaleOverride_ ? 1.0f : scale;
}

// Deletes the effect with the highest eviction priority to make room and returns false if there is
// none to give up. Ties go to the earlier one in the list: with priorities 3, 7, 7 the first 7
// goes.
bool EffectManager::evictOne(const SimpleEffect* creating) {
    SimpleEffect* victim = nullptr;
    std::int32_t best = -1;
    for (Gf::GfListNode* n = effects_.head; n; n = n->next) {
        auto* e = static_cast<SimpleEffect*>(n);
        // As a signed byte, 0 to 127 can be chosen; since best starts at -1, a negative value
        // protects the effect. A raw 200 reads as -56 and is never picked.
        const auto priority = static_cast<std::int8_t>(e->getEvictionPriority());
        // An effect without an engine effect would free little, and the one being created must
        // survive for the retry.
        if (e->getEffect() && e != creating && priority > best) {
            best = priority;
            victim = e;
        }
    }
    if (!victim) return false;
    ++evictions_;
    // Unlinked before it is deleted, so the list never holds a dead node.
    effects_.remove(victim);
    victim->stopAndRelease();
    delete victim;
    return true;
}

// Creates an engine effect from one leaf and, when memory is short, evicts other effects one by
// one and tries again. When it gives up, the waiting SimpleEffect is removed as well, so its
// handle stops resolving.
void EffectManager::runCreateFromLeaf(EffectCommand& c) {
    SimpleEffect* e = findEffect(c.handle);
    if (!e) {
        reportDebugError(nullptr, detail::kReportFile, 1478, detail::kRoleEffectProgrammer,
                         "ADD_SIMPLE_EFFECT_FROM_VLEAF失敗、Simpleエフェクトが見つかりません ID=<%d>。", c.handle);
        return;
    }
    void* node = findEffectResourceNode(c.name, detail::kEffectResourceKind, -1);
    if (!node) {
        reportDebugError(nullptr, detail::kReportFile, 1471, detail::kRoleEffectProgrammer,
                         "ADD_SIMPLE_EFFECT_FROM_VLEAF失敗、Resource Nodeが破棄されてるっぽいんですけど。 resName=<%s> "
                         "ID=<%d>。",
                         c.name.c_str(), c.handle);
        removeEffect(e);
        return;
    }
    std::int32_t attempt = 0;
    IEffect* made = nullptr;
    for (;;) {
        // Starts as a memory failure, so a round that skips creation because of too few free bytes
        // is treated like one the engine refused, and leads to an eviction.
        std::int32_t result = 4;
        bool create = true;
        // Rounds before the limit demand kLeafMemoryFloor free bytes; the last one is measured
        // against kMemoryFloor instead. If the limit were 3, rounds 0 to 2 would use the first
        // floor and round 3 the second.
        if (attempt >= kLeafAttemptLimit) {
            if (freeBytes() < kMemoryFloor) {
                reportDebugError(kQuiet, detail::kReportFile, 1330, detail::kRoleMemory, kCancelMessage,
                                 c.name.c_str(), c.handle);
                create = false;
            }
        } else if (freeBytes() < kLeafMemoryFloor) {
            create = false;
        }
        if (create) {
            if (factory_) {
                result = factory_->createFromLeaf(node, c.words[0], &made);
                if (result == 0 && made) e->adoptEffect(made);
            } else {
                result = e->createFromLeaf(static_cast<Res::ResourceNode*>(node), c.words[0]);
                made = e->getEffect();
            }
            // Both are needed: a result of 0 without an effect is no success, and since 0 is no
            // memory failure either, the test below ends the loop.
            if (result == 0 && made) break;
        }
        // Three things end the retries: the last round is used up, this update has spent its
        // evictions, or the failure has nothing to do with memory, so that evicting would not
        // help.
        if (attempt >= kLeafAttemptLimit || evictions_ >= kEvictionsPerUpdate || !isMemoryFailure(result)) {
            reportDebugError(kQuiet, detail::kReportFile, 1447, detail::kRoleMemory,
                             "メモリオーバーによりIEffectの生成失敗 ID=<%d>。", c.handle);
            removeEffect(e);
            return;
        }
        // The return value is not needed: even when no victim is found the attempt counts, so the
        // loop comes to an end.
        evictOne(e);
        ++attempt;
    }
    printNotice("createSimpleEffectFromVleaf", c.name, e->getLeafIndex());
    giveCategory(made, c.words[1]);
    // Unlike runCreate, this takes the battle slowdown into account, by the flags of the
    // SimpleEffect.
    if (made->GetUserData() & kScaledCategories) made->SetSpeedScale(leafSpeedScale(e->getFlags()));
    made->Play();
    const std::uint32_t creationWord = static_cast<std::uint32_t>(c.word);
    made->SetUnitParameterByName("GTA", 1, reinterpret_cast<std::uintptr_t>(&creationWord));
    // Reached after success, so this reports how many retries the creation took.
    if (attempt > 0) {
        reportDebugError(kQuiet, detail::kReportFile, 1398, detail::kRoleMemory,
                         "IEffectの生成に失敗したので、別エフェクトを破棄してリトライ Count=<%d> ID=<%d>。", attempt,
                         c.handle);
    }
}

// ---- Engine effects listed by batches ----

template <class F>
void EffectManager::forEachEngineEffect(F&& visit) {
    // Visits the engine's effects in batches, which are addressed by the number already passed
    // over. visit must therefore not create or destroy engine effects, or the next batch would
    // skip or repeat some.
    IEffect* batch[kListBatch];
    if (lister_) {
        for (std::int32_t skip = 0;;) {
            const std::int32_t n = lister_(batch, kListBatch, skip);
            // A negative count on the first call falls through to the manager's own list. Zero is
            // a valid answer and means that there is nothing to visit.
            if (n < 0 && skip == 0) break;  // nothing to list from yet
            for (std::int32_t i = 0; i < n; ++i)
                if (batch[i]) visit(batch[i]);
            // A short batch is the last. With batches of 4, ten effects come as 4, 4, 2, and eight
            // as 4, 4, 0.
            if (n < kListBatch) return;
            skip += n;
        }
    }
    // Without the bridge's list the manager knows the engine effects of its own effects.
    for (Gf::GfListNode* n = effects_.head; n; n = n->next)
        if (IEffect* engine = static_cast<SimpleEffect*>(n)->getEffect()) visit(engine);
}

void EffectManager::runTimeScale(float scale) {
    // Under the override the new scale is not even stored, so it does not take effect later when
    // the override ends.
    if (timeScaleOverride_) return;
    // Kept for effects created later, which read it when they start.
    timeScale_ = scale;
    forEachEngineEffect([scale](IEffect* engine) {
        if (engine->GetUserData() & kScaledCategories) engine->SetSpeedScale(scale);
    });
    BattleTimeSlow battle;
    // The loop above may have overwritten the speed of effects slowed by the battle, so their
    // scale is set again afterwards. The order cannot be swapped.
    if (effectServices().testSceneFlag(kSceneFlagBattleTime) && effectServices().getBattleTimeSlow(battle) &&
        !battle.suspended && (battle.flags & kBattleSlowing))
        applySpeedScale(battle.slowedScale, true);
}

// Hides or shows the engine effects whose category lies in mask. The mark in the user data
// remembers what was hidden here, so a repeated hide changes nothing and a show leaves alone
// effects that were invisible for another reason.
void EffectManager::setCategoryVisible(std::uint32_t mask, bool show) {
    ThreadUtil::MutexExLock hold(&lock_);
    forEachEngineEffect([mask, show](IEffect* engine) {
        std::uint32_t u = engine->GetUserData();
        if ((u & mask) == 0) {
            engine->SetUserData(u);
            return;
        }
        if (!show && !(u & kMarkHiddenByCategory)) {
            u |= kMarkHiddenByCategory;
            engine->SetVisible(false);
        } else if (show && (u & kMarkHiddenByCategory)) {
            u &= ~kMarkHiddenByCategory;
            engine->SetVisible(true);
        }
        engine->SetUserData(u);
    });
    // Follows the showing, because bound effects may need their active state applied anew.
    if (show) checkBinds();
    categoryHidden_.store(!show);
}

// Goes through the bound effects that have an engine effect. A target that is no longer an actor
// is reported and the effect left as it is; otherwise an effect of the default category has its
// active state set again.
void EffectManager::checkBinds() {
    ThreadUtil::MutexExLock hold(&lock_);
    for (Gf::GfListNode* n = effects_.head; n; n = n->next) {
        auto* e = static_cast<SimpleEffect*>(n);
        if ((e->getFlags() & SimpleEffect::kFinishedWithText) || e->getBoundHandle() == -1 || !e->getEffect()) continue;
        // Only a scene actor has a character id.
        if (effectServices().getActorCharaSpecId(e->getBoundHandle()) == -1) {
            reportDebugError(kQuiet, detail::kReportFile, 2760, 0x8016, "バインド先のアクター破棄されてませんか？(%s:%d)",
                             e->getResourceName().c_str(), e->getLeafIndex());
        } else if (e->getEffect()->GetUserData() & (1u << kDefaultCategory)) {
            // Passes the present state back in, so this re-applies it and does not switch it.
            e->setActive(e->isActive(), 1, 0, 1);
        }
    }
}

// Eight independent slots each hold a category mask, and an effect is held while any slot covers
// it. With slot 0 at 0x2 and slot 3 at 0x6, clearing slot 0 leaves 0x6, and category 1 stays
// stopped.
void EffectManager::setPauseHold(std::int32_t index, std::uint32_t mask) {
    if (index < 0 || index >= 8) return;
    ThreadUtil::MutexExLock hold(&lock_);
    pauseHold_[index] = mask;
    std::uint32_t m = 0;
    for (std::uint32_t word : pauseHold_) m |= word;
    forEachEngineEffect([m](IEffect* engine) {
        std::uint32_t u = engine->GetUserData();
        // The seen mark makes the hold act once per effect, so a second call with the same masks
        // does not take the stopped effect for one that was never playing.
        if ((u & m) != 0 && !(u & kMarkSeenByPause)) {
            u |= kMarkSeenByPause;
            if (engine->IsPlaying()) {
                u |= kMarkHeldByPause;
                engine->Stop();
            } else {
                // The release below leaves the held mark set, so a stale one from an earlier pause
                // has to go here, or an effect that was already stopped would start afterwards.
                u &= ~kMarkHeldByPause;
            }
        } else if ((u & m) == 0 && (u & kMarkSeenByPause)) {
            u &= ~kMarkSeenByPause;
            // Starts again just what the pause itself stopped, and not while the effect's own
            // object still holds it.
            if ((u & kMarkHeldByPause) && !(u & kUserHeldByObject)) engine->Play();
        }
        engine->SetUserData(u);
    });
}

// slowedOnly chooses between two groups of simple effects: true reaches those with kFlagSlowed,
// false those without it. Field effects get the scale in both cases.
void EffectManager::applySpeedScale(float scale, bool slowedOnly) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (Gf::GfListNode* n = effects_.head; n; n = n->next) {
        auto* e = static_cast<SimpleEffect*>(n);
        const bool slowed = (e->getFlags() & kFlagSlowed) != 0;
        if (e->getEffect() && slowed == slowedOnly) e->getEffect()->SetSpeedScale(scale);
    }
    for (Gf::GfListNode* n = fieldEffects_.head; n; n = n->next) static_cast<FieldEffect*>(n)->setSpeedScale(scale);
}

// Records the wish; the engine effects are stopped or started by the next update().
void EffectManager::setPaused(bool paused) {
    ThreadUtil::MutexExLock hold(&lock_);
    paused_.store(paused);
    pauseChangePending_ = true;
}

void EffectManager::setBattleHeld(bool held) {
    ThreadUtil::MutexExLock hold(&lock_);
    battleHeld_.store(held);
    pauseChangePending_ = true;
}

bool EffectManager::isPauseChangePending() {
    ThreadUtil::MutexExLock hold(&lock_);
    return pauseChangePending_;
}

// An index outside 0 to 7 gives 0, the same as an empty slot.
std::uint32_t EffectManager::getPauseHold(std::int32_t index) {
    if (index < 0 || index >= 8) return 0;
    ThreadUtil::MutexExLock hold(&lock_);
    return pauseHold_[index];
}

// ---- At once on the main thread, else queued ----

void EffectManager::setEffectMatrix(std::int32_t handle, const Matrix44& matrix, bool local) {
    ThreadUtil::MutexExLock hold(&lock_);
    SimpleEffect* e = findEffect(handle);
    if (!e) return;
    // The direct way needs both the main thread and an engine effect. If the creation is still
    // queued, the matrix is queued behind it even on the main thread and so arrives after the
    // effect exists.
    if (ThreadUtil::isMainThread() && e->getEffect()) {
        e->setTransform(matrix, local);
        return;
    }
    EffectCommand* c = makeCommand(kCmdMatrix, handle);
    if (!c) return;
    std::memcpy(c->values, &matrix, sizeof(float) * 16);
    c->words[0] = local ? 1 : 0;
    queue(c);
}

void EffectManager::setEffectColor(std::int32_t handle, float red, float green, float blue, float alpha) {
    ThreadUtil::MutexExLock hold(&lock_);
    SimpleEffect* e = findEffect(handle);
    if (!e) return;
    if (ThreadUtil::isMainThread() && e->getEffect()) {
        e->getEffect()->SetColor(Varn::Kiva::Engine::Common::ISceneObject::EffectVector{red, green, blue, alpha});
        return;
    }
    EffectCommand* c = makeCommand(kCmdColor, handle);
    if (!c) return;
    c->values[0] = red;
    c->values[1] = green;
    c->values[2] = blue;
    c->values[3] = alpha;
    queue(c);
}

void EffectManager::setEffect2DPosition(std::int32_t handle, float x, float y) {
    ThreadUtil::MutexExLock hold(&lock_);
    SimpleEffect* e = findEffect(handle);
    if (!e) return;
    // Both ways go through screenPosition; the queued record keeps the GUI coordinates
    // unconverted.
    if (ThreadUtil::isMainThread() && e->getEffect()) {
        e->getEffect()->Set2DPosition(screenPosition(x, y));
        return;
    }
    EffectCommand* c = makeCommand(kCmdScreenPosition, handle);
    if (!c) return;
    c->values[0] = x;
    c->values[1] = y;
    queue(c);
}

void EffectManager::addEffectFrameTime(std::int32_t handle, float seconds) {
    ThreadUtil::MutexExLock hold(&lock_);
    SimpleEffect* e = findEffect(handle);
    if (!e) return;
    if (ThreadUtil::isMainThread() && e->getEffect()) {
        e->getEffect()->AddFrameTime(static_cast<std::int32_t>(seconds * static_cast<float>(kTicksPerSecond)));
        return;
    }
    EffectCommand* c = makeCommand(kCmdFrameTime, handle);
    if (!c) return;
    // Stored in seconds, as runCommand does the conversion to ticks; converting here too would
    // apply the factor twice.
    c->values[0] = seconds;
    queue(c);
}

// On the main thread this acts at once and so overtakes commands already waiting, which then no
// longer find their effect. From another thread it takes its place in the queue.
void EffectManager::destroyAllSimpleEffects() {
    ThreadUtil::MutexExLock hold(&lock_);
    if (ThreadUtil::isMainThread()) {
        destroyAllSimpleEffectsNow(true);
        return;
    }
    queue(makeCommand(kCmdDestroyAllSimpleEffects, -1));
}

// Returns the number of effects removed, not of names matched; a null list or a count of zero or
// less gives 0.
std::int32_t EffectManager::destroyEffectsOfResourcesNow(const FixedName* resources, std::int32_t count) {
    if (!resources || count <= 0) return 0;
    ThreadUtil::MutexExLock hold(&lock_);
    std::int32_t destroyed = 0;
    for (Gf::GfListNode* n = effects_.head; n;) {
        auto* e = static_cast<SimpleEffect*>(n);
        // Advanced before the removal, which takes e out of the list.
        n = n->next;
        for (std::int32_t i = 0; i < count; ++i) {
            // Compares the whole FixedName, including what lies behind the end of the text, so the
            // names passed in must be built the same way as the stored ones.
            if (std::memcmp(&e->getResourceName(), &resources[i], sizeof(FixedName)) != 0) continue;
            removeEffect(e);
            ++destroyed;
            // e no longer exists, so the name loop must stop; this also counts an effect once if
            // the list repeats a name.
            break;
        }
    }
    return destroyed;
}

void EffectManager::destroyAllFieldEffects() {
    ThreadUtil::MutexExLock hold(&lock_);
    if (ThreadUtil::isMainThread()) {
        destroyAllFieldEffectsNow();
        return;
    }
    queue(makeCommand(kCmdDestroyAllFieldEffects, -1));
}

// Takes no lock of its own: update() and destroyAllSimpleEffects() already hold it. With
// keepListened the effects that have a listener stay.
void EffectManager::destroyAllSimpleEffectsNow(bool keepListened) {
    for (Gf::GfListNode* n = effects_.head; n;) {
        Gf::GfListNode* next = n->next;
        auto* e = static_cast<SimpleEffect*>(n);
        if (!keepListened || !(e->getFlags() & kFlagHasListener)) removeEffect(e);
        n = next;
    }
    // Reset whatever keepListened says.
    special_.footstep = -1;
}

}  // namespace vireo::effect
