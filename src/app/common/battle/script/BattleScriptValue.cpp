/*
 * Makes, copies and clears the tagged values that carry script arguments and results. The kind
 * word decides which payload member is read and whether the payload is a heap text to be freed, so
 * kind and payload are set together. Text enters through one duplicating helper and leaves through
 * the reset functions.
 */
#include <app/common/battle/script/BattleScriptValue.h>

#include <cstdlib>
#include <cstring>

namespace vireo::battle {

namespace {
char* copyText(const char* text) {
    if (text == nullptr) return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}
}  // namespace

std::int32_t BattleScriptValue::asInt() const { return kind == 3 ? std::int32_t(payload.f) : payload.i; }

BattleScriptValue BattleScriptValue::ofInt(std::int32_t v) {
    BattleScriptValue value;
    value.kind = 1;
    value.payload.i = v;
    return value;
}

BattleScriptValue BattleScriptValue::ofFloat(float v) {
    BattleScriptValue value;
    value.kind = 3;
    value.payload.f = v;
    return value;
}

BattleScriptValue BattleScriptValue::copy(const BattleScriptValue& from) {
    BattleScriptValue value;
    value.kind = from.kind;
    if (from.kind == 4 || from.kind == 18)
        value.payload.text = copyText(from.payload.text);
    else
        value.payload.raw = from.payload.raw;
    return value;
}

void resetScriptValue(BattleScriptValue& value) {
    // The text may be null after a null source or a failed allocation; free ignores null, so no
    // extra test is needed.
    if (value.kind == 4 || value.kind == 18) std::free(value.payload.text);
    clearScriptValue(value);
}

void clearScriptValue(BattleScriptValue& value) {
    value.kind = 0;
    value.payload.raw = 0;
}

void setScriptText(BattleScriptValue& value, const char* text) {
    value.payload.raw = 0;
    value.payload.text = copyText(text);
    value.kind = 4;
}

void resetScriptValue24(BattleScriptValue24& value) {
    if (value.kind == 4 || value.kind == 18) std::free(value.payload.text);
    clearScriptValue24(value);
}

void clearScriptValue24(BattleScriptValue24& value) {
    value.kind = 0;
    std::memset(value.payload.bytes, 0, sizeof value.payload.bytes);
}

void copyScriptValue24(BattleScriptValue24& to, const BattleScriptValue24& from) {
    // Copying a value onto itself would swap its text pointer for a duplicate and leave the first
    // heap text without an owner.
    if (&to == &from) return;
    to.kind = from.kind;
    // The bytes go first because for kind 4 they include the source's pointer, which the next step
    // overwrites with a copy.
    std::memcpy(to.payload.bytes, from.payload.bytes, sizeof to.payload.bytes);
    if (from.kind == 4) to.payload.text = copyText(from.payload.text);
}

}  // namespace vireo::battle
