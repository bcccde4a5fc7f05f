// The battle API: thin entries over the battle main object.
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/ai/BattleAggressiveAction.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/result/BattleCharaDrop.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

namespace vireo::battle {

namespace {

// While this is set, hitCharacter calls it in place of the character's own hit handling; null
// means the normal path.
testing::HitReception gHitReception = nullptr;

// The result record's kind of an item a script adds.
constexpr std::uint8_t kScriptDropKind = 16;

// What the battle cannot do yet (its cinema controller, event bridge...) is
// said once and answers nothing.
void absent(::Varn::Kiva::Engine::SaidOnce& said, const char* what) {
    if (said.First()) debugPrintf("[battle] api: %s: absent\n", what);
}

// Null stands both for a handle without an object and for an object that is not a character, so
// callers need a single test.
BattleChara* charaOf(BattleMain& battle, std::int32_t handle) {
    BattleObject* object = battle.objectOf(handle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

BattleDamageSource* sourceOf(BattleMain& battle, std::int32_t handle) {
    BattleObject* object = battle.getDamageSource(handle);
    return object != nullptr ? object->asBattleDamageSource() : nullptr;
}

// Runs f(battle) under the battle's lock; fallback without a battle.
template <class R, class F>
R locked(R fallback, F f) {
    // The null test comes before the lock because the mutex is a member of the battle. R is
    // deduced from fallback, so the fallback's type also fixes what f's answer is converted to.
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return fallback;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return f(*battle);
}

template <class P>
std::int32_t collect(std::int32_t* out, std::int32_t capacity, P pick) {
    // Returns the number of handles written, not the number that matched: six matches with a
    // capacity of 4 give 4, in chain order, and the rest are dropped silently. A capacity of 0
    // never touches out.
    return locked(0, [&](BattleMain& battle) {
        std::int32_t n = 0;
        for (BattleObject* o = battle.charas.first; o != nullptr; o = o->chainNext)
            if (pick(*static_cast<BattleChara*>(o)) && n < capacity) out[n++] = o->handle();
        return n;
    });
}

}  // namespace

namespace testing {
void setHitReception(HitReception reception) { gHitReception = reception; }
}  // namespace testing

namespace BattleApi {

bool canDamageSourceHit(std::int32_t chara, std::int32_t source) {
    return locked(false, [&](BattleMain& battle) {
        // Both handles must resolve before canHit is asked, so a stale character or source simply
        // answers false.
        const BattleDamageSource* s = sourceOf(battle, source);
        return s != nullptr && charaOf(battle, chara) != nullptr && s->canHit(chara);
    });
}

std::int32_t hitCharacter(std::int32_t chara, std::int32_t source, std::int32_t hitIndex, std::int32_t code,
                          const Vector& contact, const Vector& position, const BattleHitSection* section) {
    return locked(0, [&](BattleMain& battle) {
        BattleChara* c = charaOf(battle, chara);
        BattleDamageSource* s = sourceOf(battle, source);
        // A character that has not joined the battle takes no hit. The 0 returned here is the same
        // answer as without a battle.
        if (c == nullptr || s == nullptr || !c->isJoined()) return 0;
        // Placed after the checks, so a test reception sees only hits on a joined character from a
        // live source.
        if (gHitReception != nullptr) return gHitReception(chara, source, hitIndex);
        return c->hitDamageSource(*s, hitIndex, std::uint8_t(code), contact, position,
                                  section);
    });
}

void setDamageSourceValue(std::int32_t source, std::int32_t value) {
    locked(0, [&](BattleMain& battle) {
        if (BattleDamageSource* s = sourceOf(battle, source)) s->clipValue = value;
        // locked needs a value to return; the setters in this file give it a 0 that they then
        // ignore.
        return 0;
    });
}

void drainPlayerHp(float fraction) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return;
    BattleChara* player = charaOf(*battle, battle->playerHandle);
    if (player == nullptr || !player->isJoined() || player->isDead()) return;
    // In hundredths, so that a drain below one point adds up across calls.
    const double hundredths = double(fraction) * double(player->getMaxHp()) * 100.0;
    // A fraction of 0.001 on 450 maximum HP is 45 hundredths, less than half a point. Anything
    // under one hundredth is cut to 0, and the call ends without adding to the remainder; a
    // negative fraction ends here too, so this never heals.
    const std::int32_t amount = std::int32_t(std::trunc(hundredths));
    if (amount <= 0) return;
    // The amount goes in negated, so the whole points come back as a negative change to be added
    // to the HP. Zero means that no full point has built up yet.
    const std::int32_t whole = player->splitHpAmount(-amount);
    if (whole == 0) return;
    const std::int32_t hp = player->getHp() + whole;
    // The drain cannot kill: 3 HP with a change of -5 would be -2 and is held at 1.
    player->setHp(hp < 1 ? 1 : hp);
}

void onShortCutIn(std::int32_t chara, std::int32_t value) {
    locked(0, [&](BattleMain& b) {
        if (BattleChara* c = charaOf(b, chara)) c->onShortCutInClip(value);
        return 0;
    });
}
void onShortCutOut(std::int32_t chara, std::int32_t value) {
    locked(0, [&](BattleMain& b) {
        if (BattleChara* c = charaOf(b, chara)) c->onShortCutOutClip(value);
        return 0;
    });
}

std::int32_t getHp(std::int32_t chara) {
    // A handle without a character also answers 0, so 0 alone does not tell a character at zero HP
    // from a missing one.
    return locked(0, [&](BattleMain& b) { const BattleChara* c = charaOf(b, chara); return c ? c->getHp() : 0; });
}
std::int32_t getMaxHp(std::int32_t chara) {
    return locked(0, [&](BattleMain& b) { const BattleChara* c = charaOf(b, chara); return c ? c->getMaxHp() : 0; });
}
std::int32_t getQvt(std::int32_t chara) {
    return locked(0, [&](BattleMain& b) { const BattleChara* c = charaOf(b, chara); return c ? c->getQvtUnits() : 0; });
}
std::int32_t getMaxQvt(std::int32_t chara) {
    return locked(0, [&](BattleMain& b) {
        const BattleChara* c = charaOf(b, chara);
        return c ? c->getParamUnits(3, 0) : 0;
    });
}

std::int32_t getPlayerStandingPosition() {
    // The answer is -1 both without a battle and while the player's handle finds no character.
    return locked(-1, [&](BattleMain& b) {
        const BattleChara* c = charaOf(b, b.playerHandle);
        return c ? c->getStandingPosition() : -1;
    });
}

std::int32_t getPartyHandles(std::int32_t* out, std::int32_t capacity) {
    return locked(0, [&](BattleMain& b) {
        std::int32_t n = 0;
        // Party entries that no longer resolve are skipped, so out has no gaps and an index in it
        // need not match the party slot.
        for (std::int32_t h : b.partyHandles)
            if (charaOf(b, h) != nullptr && n < capacity) out[n++] = h;
        return n;
    });
}
std::int32_t getEnemyHandles(std::int32_t* out, std::int32_t capacity) {
    return collect(out, capacity, [](const BattleChara& c) { return c.isEnemyGroup(); });
}
std::int32_t getCharaHandles(std::int32_t* out, std::int32_t capacity) {
    return collect(out, capacity, [](const BattleChara&) { return true; });
}

bool testBattleFlag(std::int32_t flag) {
    // The range is tested before the flag is read, so a number outside the flag words answers
    // false instead of reading past them.
    return locked(false, [&](BattleMain& b) { return flag >= 0 && flag < kBattleFlagBits && b.flag(flag); });
}
bool isBattleEnding() {
    // The fallback is true: with no battle at all, a caller is told that it is ending. Bit 26 is
    // set when decideBattle starts and cleared when returnToField wipes the flags.
    return locked(true, [&](BattleMain& b) { return b.flag(26); });
}
std::int32_t getBattleSceneId() {
    return locked(-1, [&](BattleMain& b) { return b.sceneId; });
}

void getFieldMatrix(Matrix44& out) {
    const BattleMain* battle = BattleMain::instance();
    // Without a battle the identity is written, so out holds a usable matrix in either case.
    if (battle == nullptr) out.setIdentity();
    else out = battle->stageMatrix;
}

bool isLiveBattleObject(std::int32_t handle) {
    BattleMain* battle = BattleMain::instance();
    return battle != nullptr && battle->objectOf(handle) != nullptr;
}

bool isPlayerHandle(std::int32_t handle, bool negate) {
    BattleMain* battle = BattleMain::instance();
    // negate does not turn this failure around: a handle without a character is false either way.
    // With player handle 7 and negate set, 7 gives false and another live character's handle gives
    // true.
    if (battle == nullptr || charaOf(*battle, handle) == nullptr) return false;
    return (handle == battle->playerHandle) != negate;
}

bool isBattleIdleOrFlag5() {
    const BattleMain* battle = BattleMain::instance();
    // No battle counts as idle, so the test for null must come first; the other two read the
    // battle.
    return battle == nullptr || battle->currentStep() == 0 || battle->flag(5);
}

void setEffectEnemyMark(std::int32_t effect, bool on) {
    if (effect != -1) battleServices().setEffectEnemyMark(effect, on);
}

std::int32_t shootChildDamageSource(std::int32_t parent, std::int32_t target, const FixedName& label) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return -1;
    ThreadUtil::MutexExLock guard(&battle->lock);
    db::BattleDamageSourceInfo row;
    // The row serves only to prove that the label exists; the queue below is given the label
    // itself. An empty label is refused without a lookup.
    if (label.isEmpty() || !row.assign(label)) {
        // The copy takes 16 characters, and the zeroed 17th byte ends the string for %s even when
        // the label fills all 16.
        char text[17] = {};
        std::memcpy(text, label.chars, 16);
        reportDebugError(nullptr, __FILE__, __LINE__, 19, "ダメージそーすラベル<%s>が見つかりません", text);
        return -1;
    }
    return battle->queueFollowUpDamageSource(parent, target, label);
}

void postDamageSourceEvent(std::int32_t source, std::int32_t value) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return;
    ThreadUtil::MutexExLock guard(&battle->lock);
    battle->postBattleEvent(8, source, value, 0);
}

FixedName getDefaultAbilityName() { return *getAbilityNameAt900(); }

bool isPlayingCinema(const FixedName& name) {
    const BattleMain* battle = BattleMain::instance();
    // Both must hold: the player is in state 4 and its cinema has this name. A cinema of the same
    // name in any other state answers false.
    return battle != nullptr && battle->cinemaPlayer.state() == 4 && battle->cinemaPlayer.cinemaName() == name;
}

bool isCinemaLinkEmpty() {
    const BattleMain* battle = BattleMain::instance();
    // Without a battle the answer is false, so true means that a battle exists and its player's
    // link is empty.
    return battle != nullptr && battle->cinemaPlayer.linkEmpty();
}

Varn::Kiva::Engine::Cut::Scheduler::ActorFactory* getCinemaActorFactory() {
    using Factory = Varn::Kiva::Engine::Cut::Scheduler::ActorFactory;
    // The cast gives R its pointer type; a bare nullptr would deduce std::nullptr_t, and the
    // function could then return nothing else.
    return locked(static_cast<Factory*>(nullptr), [](BattleMain&) {
        // Each function has its own static, so one absent feature being reported does not silence
        // the message of another.
        static ::Varn::Kiva::Engine::SaidOnce said;
        absent(said, "the battle cinema controller's actor factory");
        return static_cast<Factory*>(nullptr);
    });
}

void addDropItem(const FixedName& item, std::int32_t count) {
    if (BattleMain::instance() == nullptr || item.isEmpty() || count <= 0) return;
    const db::ItemInfo info(item);
    // The binding is tested before the category is read. Items of a category other than 0 are
    // ignored without a message.
    if (!info.isBound() || info.getCategory() != 0) return;
    db::BattleCharaSpecDrop entry;
    entry.item = item;
    // The record keeps a count byte: a script's larger count is held at 255.
    addDropToBattleResult(entry, count < 255 ? count : 255, 0, kScriptDropKind);
}

std::int32_t getBattleTypeValue() {
    if (BattleMain::instance() == nullptr) return 0;
    static ::Varn::Kiva::Engine::SaidOnce said;
    absent(said, "the battle type value");
    return 0;
}

std::int32_t startRuntimeDamageSources(std::int32_t chara, const BattleRuntimeDamageSourceRequest& request) {
    return locked(0, [&](BattleMain& b) {
        BattleChara* c = charaOf(b, chara);
        if (c == nullptr) return 0;
        // Only part kind 1 fans the request out; every other kind starts the sources itself, with
        // the quiet argument false.
        if (c->getPartKind() != 1) return c->createRequestedDamageSource(request, false);
        // A main body hands the request to its parts, each taking only its own rows quietly.
        std::int32_t started = 0;
        // Walks links 1 to 7 and skips those without a character. The answers are combined with a
        // bitwise or, so the result is not a total: two parts answering 1 give 1, and 0 means that
        // no part answered anything else.
        for (std::int32_t i = 1; i < 8; ++i)
            if (BattleChara* part = charaOf(b, c->getLinkHandle(i))) started |= part->createRequestedDamageSource(request, true);
        return started;
    });
}

void setActionPropSpan(std::int32_t chara, float value) {
    locked(0, [&](BattleMain& b) {
        if (BattleChara* c = charaOf(b, chara)) c->applyPropSpanValue(value);
        return 0;
    });
}

std::int32_t postCinematicRequest(const void* request) {
    return locked(0, [&](BattleMain&) {
        // A null request returns before the message, so it does not use up the one time it is
        // said.
        if (request == nullptr) return 0;
        static ::Varn::Kiva::Engine::SaidOnce said;
        absent(said, "the battle's event bridge");
        return 0;
    });
}

void setAggressiveActionValue(std::int32_t index, std::int32_t value) {
    locked(0, [&](BattleMain& b) {
        // -1 is accepted as naming no action and passes quietly, whereas other values outside the
        // table are logged below.
        if (index == -1) return 0;
        // The index comes from clip data: one outside the four actions is refused, not trusted.
        if (index < 0 || index >= kBattleAggressiveActionCount) {
            debugPrintf("[battle] api: aggressive action %d outside 0..%d\n", int(index),
                        int(kBattleAggressiveActionCount - 1));
            return 0;
        }
        // The index is the action's place in the table, not a handle.
        BattleObject* object = b.aggressiveActions[index];
        // A slot may be empty or hold something that is not an aggressive action; the value is
        // then dropped.
        if (BattleAggressiveAction* action = object != nullptr ? object->asBattleAggressiveAction() : nullptr)
            action->setValue(value);
        return 0;
    });
}

// The battle's mode is the one its camera-mode switch sets: -1 none, 0 main, 1 arts, 3 the
// cinematic battle mode, 4 a skill cinema. Read without the lock, as effects ask it mid-draw.
std::int32_t getBattleMode() {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->cameraMode : -1;
}

void dispatchActionProp(std::int32_t, std::int32_t, std::int32_t, const void*) {
    // Returning first keeps the single message for a call made during a battle.
    if (BattleMain::instance() == nullptr) return;
    static ::Varn::Kiva::Engine::SaidOnce said;
    absent(said, "action-prop dispatch");
}

void dispatchActionPropSpan(std::int32_t, std::int32_t, std::int32_t, const void*, std::int32_t) {
    if (BattleMain::instance() == nullptr) return;
    static ::Varn::Kiva::Engine::SaidOnce said;
    absent(said, "action-prop span dispatch");
}

void runCinematicModeClip(const void* clip, const void* data) {
    // Without a battle the clip is ignored, and the caller is not told.
    if (BattleMain* battle = BattleMain::instance()) battle->executeCinematicClip(clip, data);
}

void playBattleSound(const FixedName&, const FixedName&, std::int32_t) {
    if (BattleMain::instance() == nullptr) return;
    static ::Varn::Kiva::Engine::SaidOnce said;
    absent(said, "the battle's state sounds");
}

BattleCommandValue makeVectorCommand(const Vector& v) { return BattleCommandValue::vector(v.x, v.y, v.z, v.w); }

std::int32_t startBattleWithRepeat(std::int32_t sceneId, std::int32_t flags) {
    const BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return -1;
    BattleSceneRequest request;
    request.scene = sceneId;
    // The running battle's repeat number is carried into the request, which is why this entry
    // needs an existing battle and answers -1 without one.
    request.subNumber = battle->repeatNumber;
    return SetupBattle(request, flags);
}

}  // namespace BattleApi
}  // namespace vireo::battle
