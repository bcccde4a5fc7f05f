// The battle script bridge's value: a kind word and a payload (0 empty, 1 integer, 3 float,
// 4 a text the value owns as a heap copy, 18 a name result, also an owned heap copy). The payload is pointer-wide so that a text pointer
// never passes through a 32-bit word.
#pragma once
#include <cstdint>

namespace vireo::battle {

struct BattleScriptValue {
    std::int32_t kind = 0;
    union {
        std::int32_t i;
        float f;
        char* text;
        std::uintptr_t raw;
    } payload{};

    // The value as an integer: a float truncates toward zero, any other kind reads its word.
    std::int32_t asInt() const;
    static BattleScriptValue ofInt(std::int32_t v);
    static BattleScriptValue ofFloat(float v);
    // A value of its own: an owned text (kinds 4 and 18) is duplicated, so each copy frees its
    // own; any other kind copies its payload as it is.
    static BattleScriptValue copy(const BattleScriptValue& from);
};

// The larger sibling: a kind word and 16 bytes (a text pointer fills the first bytes).
struct BattleScriptValue24 {
    std::int32_t kind = 0;
    union {
        std::int32_t i;
        float f;
        char* text;
        unsigned char bytes[16];
    } payload{};
};

// Frees an owned text (kinds 4 and 18), then kind 0 and payload 0.
void resetScriptValue(BattleScriptValue& value);
// Kind 0 and payload 0 without freeing.
void clearScriptValue(BattleScriptValue& value);
// A heap copy of text (null stays null) with kind 4; the value's earlier payload is not freed.
void setScriptText(BattleScriptValue& value, const char* text);
void resetScriptValue24(BattleScriptValue24& value);
void clearScriptValue24(BattleScriptValue24& value);
// Kind and payload; a kind-4 text is copied as a new heap string.
void copyScriptValue24(BattleScriptValue24& to, const BattleScriptValue24& from);

}  // namespace vireo::battle
