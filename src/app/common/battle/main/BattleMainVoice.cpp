// The battle's long voice lines (at most one, or two in dual mode, at a time; a cut picks the
// line to stop) and its one-shot sound cues: the game-over voice, the battle-ready action, the
// end-of-battle fade, the outcome sound and the four counted motions. The caller holds `lock`.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_sys/DebugLog.h>

#include <app/common/scene/api/SceneApi.h>

#include <cstring>

namespace vireo::battle {

namespace {

// While longVoiceFilter is set, setLongVoice accepts only these names, compared whole.
const char* const kOpeningLines[] = {"bt061bvza1", "bt131bvza1", "bt221bvza1", "bt241bvza1", "bt361bvza1"};
// A name's position here is its slot in motionUseCounts, so reordering the table moves the counts;
// countMotionUse walks it with a fixed bound of 4.
const char* const kCountedMotions[] = {"m290", "m291", "m292", "m293"};

bool nameIs(const FixedName& name, const char* text) { return name == FixedName::fromText(text); }

// The 16 name bytes need not end in a zero, so the copy adds a seventeenth byte for strstr to stop
// at.
bool nameContains(const FixedName& name, const char* part) {
    char text[17];
    std::memcpy(text, name.chars, 16);
    text[16] = '\0';
    return std::strstr(text, part) != nullptr;
}

}  // namespace

// Takes the first buffer not in use. When there is none the request is dropped, not queued, and
// the buffers are logged.
void BattleMain::setLongVoice(const FixedName& resource, const FixedName& chara, std::uint8_t tag) {
    if (longVoiceFilter != 0) {
        bool opening = false;
        for (const char* line : kOpeningLines) opening = opening || nameIs(resource, line);
        if (!opening) return;
        // One accepted opening line uses up the filter, so the next request of any name passes
        // again.
        longVoiceFilter = 0;
    }
    const std::int32_t used = longVoiceDual != 0 ? 2 : 1;
    for (std::int32_t i = 0; i < used; ++i) {
        BattleLongVoiceBuffer& b = longVoices[i];
        if (b.inUse()) continue;
        b.state = 1;
        b.progress = 0;
        b.resourceName = resource;
        b.charaName = chara;
        b.tag = tag;
        return;
    }
    debugPrintf("\n***** BattleLongVoice Skip SetBattleLongVoice Log *****\n");
    for (std::int32_t i = 0; i < used; ++i) {
        const BattleLongVoiceBuffer& b = longVoices[i];
        char r[17], c[17];
        std::memcpy(r, b.resourceName.chars, 16);
        std::memcpy(c, b.charaName.chars, 16);
        r[16] = c[16] = '\0';
        debugPrintf("Buff[%d] Stete[%d] Resouce[%s] Chara[%s]\n", int(i), int(b.state), r, c);
    }
    debugPrintf("\n");
}

// Without force, dual mode makes room for an opening line and raises longVoiceFilter; single mode
// just stops the playing line. False comes back only when both dual buffers are busy and neither
// is playing yet.
bool BattleMain::cutLongVoice(bool force) {
    BattleServices& s = battleServices();
    const std::int32_t used = longVoiceDual != 0 ? 2 : 1;
    if (longVoiceDual == 0 || force) {
        for (std::int32_t i = 0; i < used; ++i) {
            BattleLongVoiceBuffer& b = longVoices[i];
            if (!b.soundStarted()) continue;
            // A forced cut frees the bank and the buffer but does not stop the sound;
            // stopAllLongVoices does that beforehand.
            if (force) {
                s.releaseVoiceBank(b.resourceName);
                b.state = 0;
                b.loaded = 0;
            } else if (b.state == 3) {
                s.stopSound(b.sound);
            }
        }
        return true;
    }
    // A buffer is still free, so nothing has to stop; the filter alone reserves it.
    if (!areLongVoicesBusy()) {
        longVoiceFilter = 1;
        return true;
    }
    BattleLongVoiceBuffer* chosen = nullptr;
    auto playing = [](const BattleLongVoiceBuffer& b) { return b.state == 3 && b.soundStarted(); };
    // Three passes rank the candidates: this exact name, then any name with "bvza", then whatever
    // plays. With "bt061bvza1" in buffer 0 and "bt999hyzz1" in buffer 1, both playing, buffer 1 is
    // stopped. Within a pass the lower index wins.
    for (BattleLongVoiceBuffer& b : longVoices)
        if (chosen == nullptr && playing(b) && nameIs(b.resourceName, "bt999hyzz1")) chosen = &b;
    for (BattleLongVoiceBuffer& b : longVoices)
        if (chosen == nullptr && playing(b) && nameContains(b.resourceName, "bvza")) chosen = &b;
    for (BattleLongVoiceBuffer& b : longVoices)
        if (chosen == nullptr && playing(b)) chosen = &b;
    if (chosen == nullptr) return false;
    s.stopSound(chosen->sound);
    longVoiceFilter = 1;
    return true;
}

// Not the opposite of areLongVoicesFree: in dual mode with one buffer in use, both answer false.
bool BattleMain::areLongVoicesBusy() const {
    return longVoices[0].inUse() && (longVoiceDual == 0 || longVoices[1].inUse());
}

bool BattleMain::areLongVoicesFree() const {
    return !longVoices[0].inUse() && (longVoiceDual == 0 || !longVoices[1].inUse());
}

// Sounds are stopped first, then the forced cut releases their banks. Lines whose sound has not
// started are left alone.
void BattleMain::stopAllLongVoices() {
    ++longVoiceStops;
    BattleServices& s = battleServices();
    bool stopped = false;
    for (BattleLongVoiceBuffer& b : longVoices)
        if (b.soundStarted()) {
            s.stopSound(b.sound);
            stopped = true;
        }
    if (stopped) cutLongVoice(true);
}

// Answers the count before this use: the first "m291" gives 0, the third gives 2. A motion outside
// the table gives -1 and counts nothing.
std::int32_t BattleMain::countMotionUse(const FixedName& motion) {
    for (std::int32_t i = 0; i < 4; ++i)
        if (nameIs(motion, kCountedMotions[i])) return motionUseCounts[i]++;
    return -1;
}

void BattleMain::resetMotionUse() {
    for (std::int32_t& c : motionUseCounts) c = 0;
}

void BattleMain::playGameOverVoice() {
    // Counts calls, not voices: it rises even when there is no leader or her type is outside
    // 16..18.
    ++gameOverVoices;
    const BattleChara* leader = getBattleChara(leaderHandle);
    if (leader == nullptr) return;
    const std::int32_t type = leader->getCharaType();
    if (type < 16 || type > 18) return;
    BattleServices& s = battleServices();
    s.stopSoundBusGroup(3, 0.25f);
    s.play2d("general", type == 16 ? "Tlw_g_over" : type == 17 ? "" : "Brq_g_over", 0.0f, 1);
}

// The first non-enemy with spec "m891" may act in the leader's place; otherwise the leader does.
void BattleMain::playReadyAction() {
    BattleServices& s = battleServices();
    const std::int32_t state = flag(34) ? 22 : 21;
    const std::int32_t chance = s.battleConstant("iReadyActProb", 60);
    const FixedName m891 = FixedName::fromText("m891");
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = o->asBattleChara();
        if (c == nullptr || c->currentSpecName != m891 || c->isEnemyGroup()) continue;
        // The roll runs from 1 to 99, so a chance of 60 passes on 1..60. A failed roll ends the
        // search, and no later character gets a try.
        if (s.randomIndex(99) + 1 > chance) break;
        scene::api::PostCommand146(c->sceneObjectHandle, state, 0);
        return;
    }
    if (const BattleChara* leader = getBattleChara(leaderHandle); leader != nullptr && leader->sceneObjectHandle >= 0)
        scene::api::PostCommand146(leader->sceneObjectHandle, state, 0);
}

void BattleMain::fadeOutBattleSound() {
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(0);
    postCommand(47, ops);
    // The characters' own end-of-battle sound step comes with their sound side.
    battleServices().setBusVolume(2, 2, 0.0f, 1.0f);
}

void BattleMain::playRequestResultSound(std::int32_t result) {
    // Any result not named here, such as 0 or 4, plays 37.
    const std::int32_t se = result == 1 ? 7 : result == 2 ? 35 : result == 3 ? 36 : result == -1 ? 26 : 37;
    battleServices().playGuiSe(se);
}

}  // namespace vireo::battle
