// The binding of one battle character to the script class its current ability names, with the
// typed event calls the battle makes on it: the ability starts (2) and ends (3), a replacement
// name for a target (19, or 28 in the first-choice mode) and a runtime source's name prefix (24).
// Unbound, or bound to an ability without a script, every call answers 0 or an empty name.
#pragma once
#include <app/common/battle/script/BattleScriptBridge.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {
class BattleAbilityInfo;
}

namespace vireo::battle {

class BattleObject;

// The value a script event answers is the battle bridge's own value.
using ScriptValue = BattleScriptValue;

class BattleCharaScript {
public:
    BattleCharaScript() = default;
    BattleCharaScript(const BattleCharaScript&) = delete;
    BattleCharaScript& operator=(const BattleCharaScript&) = delete;

    void reset();
    // The owner is the battle object of chara (null when stale); without an ability, or when
    // it names no script, the binding keeps the owner and has no script.
    void bind(std::int32_t chara, const db::BattleAbilityInfo* ability);
    void bindByName(std::int32_t chara, const FixedName& ability);

    // The event's integer (a float truncated); a text answer reads 0.
    std::int32_t onAbilityStart();
    std::int32_t onAbilityEnd();
    // A name answer (at most 15 characters) into out; whether it is not empty.
    bool getReplacementName(FixedName* out, BattleObject* self, std::int32_t target, bool firstChoice);
    bool getNamePrefix(FixedName* out, std::int32_t value);

    bool isBound() const { return script.isBound(); }
    const char* getPath() const { return script.className; }

    BattleObject* owner = nullptr;
    BattleScriptBridge script;

private:
    std::int32_t callNumber(std::int32_t event);
    bool callName(FixedName* out, std::int32_t event, BattleObject* self, std::int32_t value);
};

}  // namespace vireo::battle
