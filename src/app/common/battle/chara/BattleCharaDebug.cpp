// The debug status block drawn beside a battle character: its lines and colour (drawing it has
// no effect on the battle), and the numbered debug test commands applied to a character.
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaMain.h>
#include <app/common/battle/hit/BattleHitResult.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo::battle {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Fills a caller's array of fixed-length lines. Once capacity is reached further lines are
// dropped, so count stays the number of lines actually written and can be returned as it is.
struct LineWriter {
    char (*lines)[BattleChara::kDebugLineLength];
    std::int32_t capacity;
    std::int32_t count = 0;
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (count >= capacity) return;
        va_list args;
        va_start(args, format);
        // A line that is too long is cut to fit and still ends in a terminator.
        std::vsnprintf(lines[count++], BattleChara::kDebugLineLength, format, args);
        va_end(args);
    }
};

// A name may use all 16 characters with no terminator, so the seventeenth place holds one and the
// result can be printed with %s.
void text16(const FixedName& name, char (&out)[17]) {
    std::memcpy(out, name.chars, 16);
    out[16] = '\0';
}

// States count from 1, so state 1 reads entry 0. Zero, negative numbers and anything above 9 give
// NONE.
const char* aiStateName(std::int32_t state) {
    static const char* const kNames[] = {"IDLE", "ON_ACTION", "AI_POSITION_MOVE", "WANDERING", "WAIT",
                                         "WAIT_AI_POSITION_MOVE", "WAIT_WANDERING", "PLAY", "WAIT_RAISE"};
    return state >= 1 && state <= 9 ? kNames[state - 1] : "NONE";
}

float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// Hit points and death are tested separately: a character at zero hit points that is joined and
// not dead has its own colour, distinct from the one for a dead or unjoined character at zero.
std::uint32_t BattleChara::debugStatusColour() const {
    const bool active = isJoined() && !isDead();
    const bool zeroHp = hp == 0;
    if (active) return zeroHp ? 0xffff0000u : 0xffffffffu;
    return zeroHp ? 0xffff8080u : 0xff808080u;
}

// The result is unsigned, from 0 to 180 with the fraction cut off, so a target to the left and one
// equally far to the right give the same number.
std::int32_t BattleChara::debugTargetAngleDegrees(const Vector& facing, const Vector& toTarget) {
    const float a = length3(facing), b = length3(toTarget);
    // Written as a negated test so that a NaN length also returns 0 here, as a zero length does,
    // before the division below.
    if (!(a > 0.0f) || !(b > 0.0f)) return 0;
    float dot = (facing.x * toTarget.x + facing.y * toTarget.y + facing.z * toTarget.z) / (a * b);
    // Two unit vectors may still give a dot product just past 1 by rounding.
    dot = std::fmax(-1.0f, std::fmin(1.0f, dot));
    return std::int32_t(std::acos(dot) * 180.0f / 3.14159265f);
}

// Writes nine lines, plus a tenth naming the current ability in states 10 and 14, as far as
// capacity allows. Returns the number written, which drawDebugStatus uses to place what follows.
std::int32_t BattleChara::formatDebugStatus(char (*lines)[kDebugLineLength], std::int32_t capacity) const {
    LineWriter out{lines, capacity};
    char spec[17];
    text16(currentSpecName, spec);
    // Only the low 16 bits of each handle are printed, so a handle of -1 shows as 65535.
    out.add("BH:%2d/OH:%2d/BtChSpec:%s", int(handle() & 0xffff), int(sceneObjectHandle & 0xffff), spec);
    const std::int32_t shown = getDisplayedHp();
    // qvt and qvtDebt are each cut to whole units before the subtraction: 1250 and 160 show as 12
    // - 1 = 11. hpFraction loses its sign and keeps its last two digits, so -7 prints as 07.
    out.add("HP:%4d/%d QVT:%3d/%d (%4d.%02d/%d)", int(shown), int(maxHp), int(qvt / 100 - qvtDebt / 100),
            int(maxQvt / 100), int(shown), int(hpFraction < 0 ? -hpFraction : hpFraction) % 100, int(maxHp));
    Vector position;
    getPosition(&position);
    out.add("POS:%.2f %.2f %.2f", double(position.x), double(position.y), double(position.z));
    const BattleChara* target = BattleMain::getBattleChara(actionTarget);
    // The action's target comes first; the locked one is shown only when that handle finds no
    // character.
    if (target == nullptr) target = BattleMain::getBattleChara(lockTarget);
    if (target != nullptr) {
        Vector there;
        target->getPosition(&there);
        const Vector to(there.x - position.x, there.y - position.y, there.z - position.z, 0.0f);
        Matrix44 m;
        // Without a scene matrix the facing falls back to +z, so the angle is then measured from
        // the world axis and not from the model.
        const Vector facing = battleServices().sceneMatrix(sceneObjectHandle, -1, &m) ? m.row[2] : Vector(0, 0, 1, 0);
        // DistH uses x and z alone, so a difference in height doesn't count in it. Dist is
        // whatever gapTo answers and needn't agree with the positions printed above.
        out.add("AtTg:%d(Dist:%.2f/DistH:%.2f/Angl:%d)", int(target->getHandle() & 0xffff),
                double(gapTo(target->getHandle(), 4)), double(std::sqrt(to.x * to.x + to.z * to.z)),
                int(debugTargetAngleDegrees(facing, to)));
    } else {
        out.add("AtTg:%d(Dist:--/DistH:--/Angl:--)", -1);
    }
    out.add("Qe:Ed:%d Sc:%d Ex:%d", int(abilityQueue.stock.count), int(abilityQueue.reserved.count),
            int(abilityQueue.executing.count));
    if (lastAbilityName.isEmpty()) {
        out.add("LastAblity:---- CamAlpha:%f", double(cameraAlpha));
    } else {
        char last[17];
        text16(lastAbilityName, last);
        out.add("LastAbility:<%s> CamAlpha:%f", last, double(cameraAlpha));
    }
    const std::int32_t state = getBattleState();
    // The name is looked up only for a state inside the table's range.
    if (state >= 0 && state < kBattleCharaStateCount) out.add("BattleState:%s", battleCharaStateName(state));
    else out.add("BattleState:None");
    out.add("AiState:%s", aiStateName(ai.work.state));
    out.add("AttackedTargetCount:%d", int(ai.work.attackedTargetCount()));
    if (state == 10 || state == 14) {
        char current[17];
        text16(currentAbilityName, current);
        out.add("Exec:<%s>", current);
    }
    return out.count;
}

// Rows without a label are skipped, so a line's place in the output is not its parameter row. The
// return value is the number of lines written.
std::int32_t BattleChara::formatDebugParamTable(char (*lines)[kDebugLineLength], std::int32_t capacity) const {
    LineWriter out{lines, capacity};
    for (std::int32_t row = 0; row < kParamCount; ++row) {
        const char* label = BattleCharaParam::debugLabel(row);
        if (label == nullptr) continue;
        // Three sources feed the table. Row 11 goes through getKeepValue and so shows the clip
        // value and ability bonuses too, the layered rows read the value layer directly, and the
        // rest use getParamUnits with slot 0.
        const bool layered = (row >= 24 && row <= 33) || (row >= 36 && row <= 38) || row == 56;
        const std::int32_t value = row == 11   ? getKeepValue()
                                   : layered ? param.getValue(row, kLayerValue)
                                             : getParamUnits(row, 0);
        out.add("%s:%3d", label, int(value));
    }
    return out.count;
}

void BattleChara::debugParamTableCell(std::int32_t line, float* x, float* y) {
    *x = 110.0f * float(line / 14);
    *y = 12.0f * float(line % 14);
}

// The status block needs a screen position and is left out when the projection fails. The table
// has fixed places, so it is drawn either way.
void BattleChara::drawDebugStatus(bool withTable) const {
    Vector position;
    getPosition(&position);
    float x = 0.0f, y = 0.0f;
    // Shared by both blocks: the status lines must be drawn before formatDebugParamTable
    // overwrites them.
    char lines[kDebugParamLines][kDebugLineLength];
    if (battleServices().projectToScreen(Vector(position.x, position.y * 2.0f, position.z, 1.0f), &x, &y)) {
        const std::int32_t n = formatDebugStatus(lines, kDebugParamLines);
        const std::uint32_t colour = debugStatusColour();
        for (std::int32_t i = 0; i < n; ++i) debug::DebugDraw::drawText(x, y + 12.0f * float(i), colour, lines[i]);
        char buffer[256];
        // The lists continue below the status text. With n = 9 the statuses start 108 under the
        // anchor and the resistances three rows further down, at 144.
        param.drawStatusLists(x, y + 12.0f * float(n), buffer, sizeof buffer);
        param.drawResistances(x, y + 12.0f * float(n + 3), buffer, sizeof buffer);
    }
    if (!withTable) return;
    const std::int32_t n = formatDebugParamTable(lines, kDebugParamLines);
    for (std::int32_t i = 0; i < n; ++i) {
        float cx, cy;
        debugParamTableCell(i, &cx, &cy);
        debug::DebugDraw::drawText(cx, cy, 0xffffffffu, lines[i]);
    }
}

// Gives two line segments between the head joints of this character and its linked one, as the
// pairs ends[0]-ends[1] and ends[2]-ends[3]. On false neither array has been written, so the
// caller must not read them.
bool BattleChara::debugLinkSegments(Vector ends[4], float grey[2]) const {
    const BattleChara* linked = BattleMain::getBattleChara(linkedHandle);
    if (linked == nullptr || sceneObjectHandle == -1 || linked->sceneObjectHandle == -1) return false;
    constexpr std::int32_t kHeadJoint = 22;
    BattleServices& s = battleServices();
    Matrix44 mine, theirs;
    if (!s.sceneMatrix(sceneObjectHandle, kHeadJoint, &mine) || !s.sceneMatrix(linked->sceneObjectHandle, kHeadJoint, &theirs))
        return false;
    const Vector& a = mine.row[3];
    const Vector& b = theirs.row[3];
    // Lifts the second segment a little so that the two don't cover each other.
    constexpr float kOffset = 0.02f;
    ends[0] = Vector(a.x, a.y, a.z, 1.0f);
    ends[1] = Vector(b.x, b.y, b.z, 1.0f);
    ends[2] = Vector(a.x, a.y + kOffset, a.z, 1.0f);
    ends[3] = Vector(b.x, b.y + kOffset, b.z, 1.0f);
    // Both flags are this character's own; the linked character's flags play no part.
    grey[0] = testFlag(87) != 0 ? 1.0f : 0.25f;
    grey[1] = testFlag(88) != 0 ? 1.0f : 0.25f;
    return true;
}

void BattleChara::drawDebugLinks() const {
    Vector ends[4];
    float grey[2];
    if (!debugLinkSegments(ends, grey)) return;
    for (int i = 0; i < 2; ++i) {
        const float colour[4] = {grey[i], grey[i], grey[i], 1.0f};
        debug::DebugDraw::drawLine(ends[2 * i], ends[2 * i + 1], colour);
    }
}

namespace {

constexpr std::int32_t kDebugStatusMs = 30000;

FixedName systemStatusName(std::int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "sys%d", int(n));
    return FixedName::fromText(text);
}

}  // namespace

// The meaning of the result depends on the command: 0 to 14 return the hit points left, 20 to 27
// and 68 return the outcome of the reaction or revival, and the others return 0.
std::int32_t BattleChara::debugCommand(std::int32_t number) {
    if (number < 0 || number > 88) return 0;
    BattleMain* battle = BattleMain::instance();
    const std::int32_t now = getBattleTime();

    if (number <= 14) {
        std::int32_t amount = 1;
        // Each step up is a factor of ten: command 3 takes 100 hit points and command 10 gives 100
        // back. Command 0 replaces the amount with all the hit points there are.
        for (std::int32_t i = number <= 7 ? number : number - 7; i > 1; --i) amount *= 10;
        if (number == 0) amount = -hp;
        else if (number <= 7) amount = -amount;
        // Tested before the sign of the amount matters, so healing commands are refused here as
        // well.
        if (isInvincible() || (battle != nullptr && battle->noDamageMode)) {
            reportDebugError(nullptr, __FILE__, __LINE__, 0x8000u | 14u, "無敵中にデバッグダメージ処理されたので無視しました。");
            return hp;
        }
        changeHp(amount);
        if (hp > 0) return hp;
        // Must come before die, which passes lastAttacker to the death notice and records this
        // character as that attacker's last defeat.
        if (battle != nullptr) setLastAttacker(battle->getDebugAttacker(handle(), isPlayerGroup() ? 2u : 1u));
        die(0, true, 0);
        return hp;
    }
    if (number == 16) {
        augurInfo.addScanPoints(100000);
        return 0;
    }
    if (number >= 20 && number <= 27) {
        static const Vector kDirections[4] = {{0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f},
                                              {1.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}};
        // The eight numbers are two kinds by four directions: 21 and 25 share the -z direction but
        // ask for kinds 1 and 2.
        const std::int32_t kind = number <= 23 ? 1 : 2;
        // A refusal leaves before any motion is started or any reaction state is written.
        if (skipsDeathMotion() != 0 || getKeepValue() >= 100) return 1;
        battleServices().actorReactionMotion(sceneObjectHandle, kind, 0, kDirections[(number - 20) % 4]);
        battleServices().playActorMotionId(sceneObjectHandle, kind == 1 ? 0x80100 : 0x80101);
        // Replaces only the four bits from 12 up with the kind; the rest of the word is kept.
        reactionWord = (reactionWord & ~(0xfu << 12)) | std::uint32_t(kind) << 12;
        damageReactionStamp = now;
        const BattleHitResult hit;
        return enterDamageReaction(hit, kind);
    }
    if (number >= 29 && number <= 65) {
        switch (number) {
        case 35: case 37: case 44: case 46: case 48: case 56: return 0;
        default: break;
        }
        // Commands 29 to 65 map to status indices 1 to 37, apart from the numbers that returned
        // above.
        applyStatusByIndex(nullptr, number - 28, kDebugStatusMs, now, -1, FixedName{}, 1, false);
        return 0;
    }
    if (number == 68) {
        // Hit points are restored first because revive doesn't set them itself. On a living
        // character revive returns 0, and the command only heals.
        changeHp(maxHp);
        return revive(handle(), false, 0);
    }
    if (number >= 69 && number <= 83) {
        static const std::int32_t kNamed[4] = {73, 72, 70, 71};
        if (number == 79) {
            applyStatusByIndex(nullptr, 49, kDebugStatusMs, now, -1, FixedName{}, 1, false);
        } else {
            // 69 to 78 become sys60 to sys69, while 80 to 83 take their numbers from the table, so
            // 80 becomes sys73.
            const std::int32_t n = number <= 78 ? number - 9 : kNamed[number - 80];
            applyStatusEffectByName(nullptr, systemStatusName(n), kDebugStatusMs, -1, FixedName{}, 1, false, 1.0f);
        }
        return 0;
    }
    // 15 has no command; the launches and knock-down (17-19), the single guard recoil (28), the
    // parameter tests (66, 67) and the part breaks (84-88) wait on operations not built yet.
    static ::Varn::Kiva::Engine::SaidOnce said;
    // One guard serves every character and every command number.
    if (number != 15 && said.First()) debugPrintf("[battle] debug command %d is not built yet\n", int(number));
    return 0;
}

}  // namespace vireo::battle
