/*
 * Turns an ability's script name into a class path, binds the script bridge to it and hands the
 * bridge's event answers on as plain integers or fixed names. Both binding calls end in bind,
 * which looks up the owner before it touches the script. The event calls go through callNumber or
 * callName, which fire only while a script is bound and give the answer back with resetScriptValue
 * after its content is copied out.
 */
#include <app/common/battle/script/BattleCharaScript.h>

#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleObject.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>

#include <cstdio>
#include <cstring>

namespace vireo::battle {

void BattleCharaScript::reset() {
    owner = nullptr;
    script.clear();
}

void BattleCharaScript::bind(std::int32_t chara, const db::BattleAbilityInfo* ability) {
    owner = BattleMain::getBattleObject(chara);
    if (ability == nullptr) return;
    db::BattleAbilityScript named{};
    if (!ability->getScript(&named)) {
        script.clear();
        return;
    }
    char path[kBattleScriptClassNameSize] = {};
    // One byte longer than the fixed name and zeroed, so a name that fills all its chars still
    // ends in a terminator.
    char name[sizeof named.scriptId.chars + 1] = {};
    std::memcpy(name, named.scriptId.chars, sizeof named.scriptId.chars);
    if (BattleChara* c = owner != nullptr ? owner->asBattleChara() : nullptr) {
        char spec[sizeof(FixedName::chars) + 1] = {};
        const FixedName specName = c->specHandle.getStoredName();
        std::memcpy(spec, specName.chars, sizeof specName.chars);
        resolveBattleScriptClass(path, sizeof path, "ability", spec, name);
    } else {
        // Without a character there is no spec name to choose a class by, so the path is built
        // from the script name alone.
        std::snprintf(path, sizeof path, "btl/ability/%s", name);
    }
    script.bindClass(path);
    script.setValue(0, named.argument0);
    script.setValue(1, named.argument1);
}

void BattleCharaScript::bindByName(std::int32_t chara, const FixedName& ability) {
    db::BattleAbilityInfo info;
    if (ability.isEmpty() || !info.assign(ability)) {
        bind(chara, nullptr);
        return;
    }
    // info lives only for this call; bind reads the script name and arguments out of it before it
    // returns.
    bind(chara, &info);
}

std::int32_t BattleCharaScript::callNumber(std::int32_t event) {
    if (!script.isBound()) return 0;
    ScriptValue answer = script.fire(event, owner);
    // A text answer is released here, so no pointer to it is handed on.
    const std::int32_t value = answer.kind == 1 || answer.kind == 3 ? answer.asInt() : 0;
    resetScriptValue(answer);
    return value;
}

std::int32_t BattleCharaScript::onAbilityStart() { return callNumber(2); }

std::int32_t BattleCharaScript::onAbilityEnd() { return callNumber(3); }

bool BattleCharaScript::callName(FixedName* out, std::int32_t event, BattleObject* self, std::int32_t value) {
    *out = FixedName{};
    if (!script.isBound()) return false;
    ScriptValue answer = script.fire(event, self, ScriptValue::ofInt(value));
    if (answer.kind == 18 && answer.payload.text != nullptr) {
        char cut[16] = {};
        // Copying 15 characters into 16 zeroed bytes keeps the last one as the terminator,
        // whatever the length of the script's text.
        std::strncpy(cut, answer.payload.text, 15);
        *out = FixedName::fromText(cut);
    }
    resetScriptValue(answer);
    return !out->isEmpty();
}

bool BattleCharaScript::getReplacementName(FixedName* out, BattleObject* self, std::int32_t target,
                                           bool firstChoice) {
    return callName(out, firstChoice ? 28 : 19, self, target);
}

bool BattleCharaScript::getNamePrefix(FixedName* out, std::int32_t value) { return callName(out, 24, owner, value); }

}  // namespace vireo::battle
