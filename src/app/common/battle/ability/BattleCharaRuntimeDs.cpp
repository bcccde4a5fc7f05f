// Damage sources a character makes while its action plays: requests of the executing ability
// and the two clip forms, with names completed from the executing ability ("?" templates).
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/script/BattleScriptBridge.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {
constexpr std::uint32_t kRolePlanner = 19;
constexpr std::int32_t kDelayedCreation = 6;
constexpr std::int32_t kSlamCreation = 5;

// Copies the 16 characters and closes them, since a full name leaves no room for a terminator. The
// caller owns the buffer, so each name within one report needs its own.
const char* text16(const FixedName& name, char (&buffer)[17]) {
    std::memcpy(buffer, name.chars, 16);
    buffer[16] = '\0';
    return buffer;
}
}  // namespace

// A name that does not start with '?' passes unchanged, even with no ability running. In a
// template the '?' gives way to a prefix: the spec script's answer if there is one, otherwise the
// executing ability's source name. With the prefix "fire", "?_02" becomes "fire_02". found is
// false only when a template has no ability row to draw on.
BattleChara::RuntimeName BattleChara::resolveRuntimeName_(const FixedName& name, std::int32_t target) {
    if (name.chars[0] != '?') return {name, true};
    db::BattleAbilityInfo ability;
    if (currentAbilityName.isEmpty() || !ability.assign(currentAbilityName)) return {FixedName{}, false};
    char prefix[17] = {};
    if (specScriptPath[0] != '\0') {
        BattleScriptBridge spec;
        if (spec.bindClass(specScriptPath)) {
            BattleScriptValue answer = spec.fire(24, this, BattleScriptValue::ofInt(target));
            // The text is copied before the answer is reset, so the prefix does not hang on its
            // payload. The 17th byte stays zero as terminator.
            if (answer.kind == 18 && answer.payload.text != nullptr) std::strncpy(prefix, answer.payload.text, 16);
            resetScriptValue(answer);
        }
    }
    if (prefix[0] == '\0') {
        const char* own = ability.getRtDamageSource();
        if (own != nullptr) std::strncpy(prefix, own, 16);
    }
    char joined[40] = {};
    char rest[17] = {};
    text16(name, rest);
    std::snprintf(joined, sizeof joined, "%s%s", prefix, rest + 1);
    // Cuts the result to 15 characters: a prefix of 12 with a rest of 5 loses the last two.
    joined[15] = '\0';
    return {FixedName::fromText(joined), true};
}

// Returns 1 once the name is resolved and its row found, and 0 when either fails or the part test
// turns the row down. quiet silences the reports and also enables that part test.
std::int32_t BattleChara::createRequestedDamageSource(const BattleRuntimeDsRequest& request, bool quiet) {
    BattleMain* battle = BattleMain::instance();
    // An action target that does not resolve to a character gives way to the lock target; the clip
    // form only tests for -1.
    const std::int32_t target = BattleMain::getBattleChara(actionTarget) != nullptr ? actionTarget : lockTarget;
    const RuntimeName resolved = resolveRuntimeName_(request.name, target);
    char a[17], b[17], c[17];
    if (!resolved.found) {
        if (!quiet)
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "<%s>が作成したランタイムダメージそーす<%s>の実行アビリティ<%s>が見つかりません",
                             text16(specHandle.getStoredName(), a), text16(request.name, b),
                             text16(currentAbilityName, c));
        return 0;
    }
    db::BattleDamageSourceInfo row;
    if (!row.assign(resolved.name)) {
        if (!quiet)
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ACC配置のダメージそーす<%s>が見つかりません",
                             text16(resolved.name, a));
        return 0;
    }
    if (quiet && testFlag(37) != 0 && std::int32_t(row.getPartChar()) != getPartNumber()) return 0;
    // A plain name can get here with no ability running; the last ability then labels the source.
    const FixedName ability = currentAbilityName.isEmpty() ? lastAbilityName : currentAbilityName;
    if (battle == nullptr) return 1;
    const std::int32_t frames = std::int32_t(row.getDelay());
    if (frames > 0) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::words(handle(), target, 0);
        ops.op[1] = BattleCommandValue::name(resolved.name);
        ops.op[2] = BattleCommandValue::name(ability);
        // The operand takes an integer word, so the bits of 1.0f are sent as they are
        // (1065353216). A cast would send 1.
        const float one = 1.0f;
        std::int32_t oneBits = 0;
        std::memcpy(&oneBits, &one, sizeof oneBits);
        ops.op[3] = BattleCommandValue::words(0, 0, oneBits);
        // Turns frames at 60 per second into milliseconds: 30 give 500, and 10 give 166 with the
        // fraction dropped.
        battle->postTimedCommand(kDelayedCreation, frames * 1000 / 60, ops, false);
    } else {
        battle->createDamageSource(handle(), target, -1, resolved.name, ability, 0, request.kind, nullptr, -1);
    }
    return 1;
}

// Returns what createDamageSource gives, or -1 when the name, the part test or the battle fails.
// check works the opposite way to quiet above: it turns the report on.
std::int32_t BattleChara::createClipDamageSource_(const BattleRuntimeDsRequest& clip, bool check, std::int32_t origin,
                                                  const BattleDamageSourceClip* data) {
    const std::int32_t target = actionTarget != -1 ? actionTarget : lockTarget;
    const RuntimeName resolved = resolveRuntimeName_(clip.name, target);
    if (!resolved.found) {
        char a[17], b[17];
        if (check)
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "ランタイムダメージそーす<%s>の実行アビリティ<%s>が見つかりません", text16(clip.name, a),
                             text16(currentAbilityName, b));
        return -1;
    }
    // The row is read here only for the part test. In other cases the name goes on without a
    // lookup.
    if (check && testFlag(37) != 0) {
        db::BattleDamageSourceInfo row;
        if (!row.assign(resolved.name) || std::int32_t(row.getPartChar()) != getPartNumber()) return -1;
    }
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return -1;
    return battle->createDamageSource(handle(), target, -1, resolved.name, currentAbilityName, 0, origin, data, -1);
}

void BattleChara::createSlamDamageSource() {
    // Counted before any test, so requests that end up creating nothing are included.
    ++slamSourceRequests;
    // The launcher is the reaction source its hit made; the label is the last hit's ability.
    const std::int32_t attacker = reactionSource != -1 ? reactionSource : overkillAttacker;
    // Without an attacker the label stays empty, which leads to the ground default below.
    const FixedName label = attacker != -1 ? lastHitAbility : FixedName{};
    FixedName source{};
    db::BattleAbilityInfo ability;
    const char* slam = !label.isEmpty() && ability.assign(label) ? ability.getSlamDamageSource() : nullptr;
    if (slam != nullptr && slam[0] != '\0') {
        source = FixedName::fromText(slam);
    } else {
        const char* ground = db::BattleConstants().getGroundDamDef();
        if (ground != nullptr && ground[0] != '\0') source = FixedName::fromText(ground);
    }
    BattleMain* battle = BattleMain::instance();
    // The attacker must still resolve to a character, as it is the one the new source is made for.
    if (source.isEmpty() || battle == nullptr || BattleMain::getBattleChara(attacker) == nullptr) return;
    BattleCommandOperands ops;
    // The roles turn round here: the attacker comes first, as the maker, and this character is the
    // target.
    ops.op[0] = BattleCommandValue::words(attacker, handle(), 1);
    ops.op[1] = BattleCommandValue::name(source);
    ops.op[2] = BattleCommandValue::name(FixedName{});
    const float one = 1.0f;
    std::int32_t oneBits = 0;
    std::memcpy(&oneBits, &one, sizeof oneBits);
    ops.op[3] = BattleCommandValue::words(0, 0, oneBits);
    battle->postCommand(kSlamCreation, ops);
}

std::int32_t BattleChara::createClipDamageSource(const BattleRuntimeDsRequest& clip, bool check,
                                                 const BattleDamageSourceClip* data) {
    // The offset tells the two clip forms apart in the origin: kind 1 becomes 3 here and 7 in the
    // other form.
    return createClipDamageSource_(clip, check, clip.kind + 2, data);
}

std::int32_t BattleChara::createClipDamageSourceAlt(const BattleRuntimeDsRequest& clip, bool check,
                                                    const BattleDamageSourceClip* data) {
    return createClipDamageSource_(clip, check, clip.kind + 6, data);
}

}  // namespace vireo::battle
