// What the battle main object keeps of its characters' joins.
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/result/BattleExpression.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/db/battle/DatabaseBattleLink.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

// Serves the battle-wide requests of characters, scripts and the database: join letters per spec,
// the shared gauge, damage expressions, notices and enemy HP. Most notice and request methods
// overwrite one record and raise its count, so a reader learns how many came but sees only the
// last one's contents. Expression calls go through one helper into the Java class and answer 0
// while that class is absent. Database reads come in through a function table and take the battle
// lock before touching an object. The enemy HP ratio needs its starting total stored first.
std::int32_t BattleMain::requestClipReinforcement(std::int32_t chara, const FixedName& name, std::int32_t kind,
                                                  std::int32_t entry, const float values[3]) {
    // A ring of the last eight requests: the count keeps rising and its remainder picks the slot,
    // so the ninth request (count 8, slot 0) replaces the first.
    ClipReinforcementRequest& r = clipReinforcements[clipReinforcementCount % 8];
    ++clipReinforcementCount;
    r.chara = chara;
    r.name = name;
    r.kind = kind;
    r.entry = entry;
    for (int i = 0; i < 3; ++i) r.values[i] = values[i];
    reportDebugError(nullptr, __FILE__, __LINE__, 14, "clip reinforcement <%.16s> kind %d refused: not made yet",
                     name.c_str(), int(kind));
    return -1;
}

// Files a character under its current spec and gives it a letter that tells it from others of the
// same spec. Types other than 0, 3 and 4 get neither. A letter of -1 asks for the lowest free one;
// another value is taken as given, but only when the spec already has an entry.
void BattleMain::addToSpecList(std::int32_t chara, std::int32_t type, std::int32_t letter) {
    if (type != 0 && type != 3 && type != 4) return;
    BattleChara* c = getBattleChara(chara);
    if (c == nullptr) return;
    SpecListEntry* entry = nullptr;
    for (std::int32_t i = 0; i < specListCount && entry == nullptr; ++i)
        if (specList[i].spec == c->currentSpecName) entry = &specList[i];
    if (entry == nullptr) {
        if (specListCount >= kBattleObjectCount) return;
        entry = &specList[specListCount++];
        *entry = SpecListEntry{};
        entry->spec = c->currentSpecName;
        // A spec seen for the first time drops the caller's letter, so its first member gets
        // letter 0 from the search below.
        letter = -1;
    }
    // Adding a member twice changes nothing: it keeps the letter it has.
    for (std::int32_t i = 0; i < entry->memberCount; ++i)
        if (entry->members[i] == chara) return;
    if (letter == -1) {
        // One bit per letter in use. Letters 0 and 2 taken give binary 101, so the search stops at
        // 1. The range test keeps the shift inside 32 bits, and the search ends at 31 even if that
        // letter is taken too.
        std::uint32_t taken = 0;
        for (std::int32_t i = 0; i < entry->memberCount; ++i)
            if (BattleChara* other = getBattleChara(entry->members[i]))
                if (other->getLetterIndex() >= 0 && other->getLetterIndex() < 32) taken |= 1u << other->getLetterIndex();
        letter = 0;
        while (letter < 31 && (taken >> letter & 1u) != 0) ++letter;
    }
    if (entry->memberCount < kBattleObjectCount) entry->members[entry->memberCount++] = chara;
    c->setLetterIndex(letter);
}

// Finds the entry through the character's current spec name, so it has to run while that name is
// still the one the character was added under. A character missing from an existing entry is
// passed over silently; only a spec without an entry is reported.
void BattleMain::removeFromSpecList(std::int32_t chara) {
    BattleChara* c = getBattleChara(chara);
    if (c == nullptr) return;
    for (std::int32_t i = 0; i < specListCount; ++i) {
        SpecListEntry& entry = specList[i];
        if (!(entry.spec == c->currentSpecName)) continue;
        for (std::int32_t m = 0; m < entry.memberCount; ++m)
            if (entry.members[m] == chara) {
                // The last member fills the gap, so member order is not kept. An entry that
                // empties stays in the list and is found again by the next join of that spec.
                entry.members[m] = entry.members[--entry.memberCount];
                break;
            }
        return;
    }
    reportDebugError(nullptr, __FILE__, __LINE__, 19,
                     "バトルキャラスペック<%.16s>がスペックリストにエントリーされていません。", c->currentSpecName.chars);
}

// Tells each character, not just the one whose object changed, so that those referring to the old
// scene object can follow. The chain link is read after the call, so the callee must leave its own
// object in the chain.
void BattleMain::onSceneObjectReplaced(std::int32_t chara, std::int32_t newScene, std::int32_t oldScene) {
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext)
        if (BattleChara* c = o->asBattleChara()) c->onCharaSceneObjectReplaced(chara, newScene, oldScene);
}

void BattleMain::raiseHighestEnemyRank(std::int32_t rank) {
    if (rank > highestEnemyRank) highestEnemyRank = rank;
}

std::int32_t BattleMain::getCurrentStyleIndex() {
    const BattleMain* battle = instance();
    return battle != nullptr ? battle->currentStyle : -1;
}

void BattleMain::addSharedGauge(std::int32_t amount) {
    // Added in 64 bits so the sum can't overflow before it is clamped to 0..0x7fffffff: a gauge of
    // 100 with -250 gives -150 and is stored as 0.
    const std::int64_t v = std::int64_t(sharedGauge) + amount;
    sharedGauge = v < 0 ? 0 : v > 0x7fffffff ? 0x7fffffff : std::int32_t(v);
}

std::int32_t BattleMain::returnItem(std::int32_t slot) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) {
        debugPrintf("[battle] the battle item table is not built yet: item slot %d not returned\n", slot);
    }
    return 0;
}

std::int32_t BattleMain::getDebugAttacker(std::int32_t chara, std::uint32_t groupMask) {
    const std::int32_t attacker = nearestOfKinds(chara, groupMask, false);
    static ::Varn::Kiva::Engine::SaidOnce said;
    // The test for -1 comes first, so a search that finds someone does not use up the single
    // message.
    if (attacker == -1 && said.First()) {
        debugPrintf("[battle] no character of groups 0x%x to put debug damage down to; making one is not built yet\n",
                    unsigned(groupMask));
    }
    return attacker;
}

namespace {

constexpr const char* kExpressionClass = "btl/sys/ApiExpression";

// The expression's answer; 0 without its class (said once per expression).
template <int N>
std::int32_t callExpression(const char* method, const std::int32_t (&args)[N], ::Varn::Kiva::Engine::SaidOnce& said) {
    // Looked up on each call, so the expressions start to answer as soon as the class is loaded.
    if (lang::java::JavaVm::classExists(kExpressionClass) == 0) {
        if (said.First()) debugPrintf("[battle] %s is not loaded: %s answers 0\n", kExpressionClass, method);
        return 0;
    }
    lang::java::VmHostArg hostArgs[N];
    // Each argument travels as its 32-bit pattern; a negative one comes through the unsigned cast
    // unchanged.
    for (int i = 0; i < N; ++i) hostArgs[i] = {lang::java::kHostInt, static_cast<std::uint32_t>(args[i]), nullptr};
    lang::java::VmSlot result{};
    lang::java::JavaVm::callClassMethod(kExpressionClass, method, hostArgs, N, &result, lang::java::kHostInt);
    return static_cast<std::int32_t>(result.value);
}

}  // namespace

bool BattleMain::allowsDuraskCost(std::int32_t cost) const {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] the shared gauge allowance is not built: cost %d refused\n", int(cost));
    return false;
}

std::int32_t BattleMain::calcDamage(const std::int32_t (&args)[7]) {
    // Each expression owns its flag, so a missing class is logged once for damage and once for
    // enchant time.
    static ::Varn::Kiva::Engine::SaidOnce said;
    return callExpression("apiCalcDamage", args, said);
}

std::int32_t BattleMain::calcEnchantTime(const std::int32_t (&args)[5]) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    return callExpression("apiCalcEnchantTime", args, said);
}

void BattleMain::checkVoiceStatus(const std::int32_t (&args)[3]) {
    apiCheckVoiceStatus(args[0], args[1], args[2]);
}

void BattleMain::postScriptNotice(std::int32_t kind, std::int32_t chara, std::int32_t value, const FixedName& ability) {
    ++scriptNotices.count;
    scriptNotices.kind = kind, scriptNotices.chara = chara, scriptNotices.a = value, scriptNotices.ability = ability;
    // One byte longer than the name and zeroed, so a name that fills all its characters still ends
    // in a zero when the bridge reads it as text.
    char label[FixedName::kSize + 1] = {};
    for (std::size_t i = 0; i < FixedName::kSize; ++i) label[i] = ability.chars[i];
    scriptBridge.onNotice(kind, chara, value, label);
}

void BattleMain::postBattleEvent(std::int32_t event, std::int32_t chara, std::int32_t a, std::int32_t b,
                                 const FixedName& key) {
    ++battleEvents.count;
    battleEvents.kind = event, battleEvents.chara = chara, battleEvents.a = a, battleEvents.b = b;
    battleEvents.ability = key;
}

void BattleMain::postCharacterEvent(std::int32_t chara, std::int32_t a, std::int32_t b, std::int32_t c,
                                    std::int32_t d) {
    ++characterEvents.count;
    characterEvents.chara = chara;
    const std::int32_t values[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) characterEvents.values[i] = values[i];
}

void BattleMain::stepSpecSwaps() {
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext)
        if (BattleChara* c = o->asBattleChara(); c != nullptr && c->isJoined() && c->getSpecSwapStep() != 0)
            c->stepSpecSwap();
}

bool BattleMain::isWayBlocked(const Varn::Kiva::Engine::Math::Vector& from, const Varn::Kiva::Engine::Math::Vector& to,
                              float distance, float angle) const {
    (void)from, (void)to, (void)distance, (void)angle;
    return false;
}

bool BattleMain::requestPartyMemberDefeat(std::int32_t chara) {
    ++partyDefeatRequests.count;
    partyDefeatRequests.chara = chara;
    return false;
}

void BattleMain::cameraEvent(std::int32_t event, std::int32_t chara) {
    ++cameraEvents.count;
    cameraEvents.kind = event, cameraEvents.chara = chara;
}

void BattleMain::cancelCharaCamArts(std::int32_t chara, std::int32_t priority) {
    ++camArtsCancels.count;
    camArtsCancels.chara = chara, camArtsCancels.a = priority;
}

// Moves the player's lock off the leaving character and onto the player's current target. A lock
// on anyone else stays as it is.
void BattleMain::onCharacterRetiring(std::int32_t chara) {
    BattleChara* player = getBattleChara(playerHandle);
    if (player == nullptr || player->getLockTarget() != chara) return;
    player->setLockTarget(player->getTargetHandle(), true);
}

void BattleMain::setCharaActive(std::int32_t chara, bool active) {
    // Only deactivation is recorded; activating a character leaves count and handle alone.
    if (active) return;
    ++inactiveCharas.count;
    inactiveCharas.chara = chara;
}

bool BattleMain::requestBreakCamera(std::int32_t chara, const BattleHitResult& result) {
    // The hit carries no break kind yet; none of its breaks is of kind 4.
    (void)result;
    return requestBreakCamArts(chara, -1);
}

// Each level keeps the strongest request: 40 followed by 25 stays 40. Nothing here lowers them
// again.
void BattleMain::requestControllerFeedback(std::int32_t low, std::int32_t high) {
    if (low > feedbackLevels[0]) feedbackLevels[0] = low;
    if (high > feedbackLevels[1]) feedbackLevels[1] = high;
}

}  // namespace vireo::battle

namespace vireo::battle {

namespace {

bool linkIsIdle() { return BattleMain::isIdle(); }

std::int32_t linkReadValue(std::int32_t battleHandle, std::int32_t which) {
    BattleMain* battle = BattleMain::instance();
    // The low 16 bits are the slot index. Bit 15 set or an index past the table gives 0, which
    // also covers -1.
    if (battle == nullptr) return 0;
    // Handles stored in database records may name another table's slot after a reload.
    if (std::uint32_t(battleHandle) & 0x8000u || (battleHandle & 0xffff) >= kBattleObjectCount) return 0;
    // Held over both the lookup and the read, so the object found is still the one being read.
    ThreadUtil::MutexExLock guard(&battle->lock);
    const BattleObject* object = battle->objectOf(battleHandle);
    if (object == nullptr) return 0;
    switch (which) {
        case 0: return object->getHp();
        case 1: return object->getParameterA();
        case 2: return object->getStyleValue();
        case 3: return object->getParameterB();
        default: return 0;
    }
}

// Has static lifetime because its address is handed to the database; passing null takes the link
// out again.
const db::BattleLink kDatabaseLink{&linkIsIdle, &linkReadValue};

}  // namespace

void installDatabaseLink(bool on) { db::setBattleLink(on ? &kDatabaseLink : nullptr); }

}  // namespace vireo::battle

namespace vireo::battle {

namespace {
// Counts joined, living enemies only, in 64 bits so that many large HP values can't overflow the
// sum.
std::int64_t livingEnemyHp(const BattleObjectList& charas) {
    std::int64_t sum = 0;
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = o->asBattleChara();
        if (c != nullptr && c->isEnemyGroup() && c->isJoined() && !c->isDead()) sum += c->getHp();
    }
    return sum;
}
}  // namespace

void BattleMain::storeEnemyHpTotal() { enemyHpTotalAtStart = livingEnemyHp(charas); }

// Three enemies of 1000 HP stored as 3000, then one dead and one down to 500, give 1500 / 3000 =
// 0.5. Without a stored total the answer is 0. Enemies that join after the total was stored count
// in the upper part only, so the ratio can pass 1.
float BattleMain::getEnemyHpRatio() const {
    if (enemyHpTotalAtStart <= 0) return 0.0f;
    return float(double(livingEnemyHp(charas)) / double(enemyHpTotalAtStart));
}

}  // namespace vireo::battle
