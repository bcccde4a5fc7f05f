/*
 * Looks up the text and print level of a result code by linear search in one constant table. Both
 * getters share that search and differ in what they return on a miss.
 */
#include <Kiva/Engine/Vfx/Common/ResultCode.h>

namespace Varn::Kiva::Engine::Vfx::Common {

namespace {

struct Entry {
    ResultCode code;
    const char* text;
    std::uint32_t level;
};

constexpr Entry kTable[] = {
    {kResultOk, "ok. (正常終了)", 100},
    {kResultUnknown, "???", 255},
    {kResultEffectOk, "effect ok. (正常終了)", 100},
    {kResultNoMemory, "not supplied with memory. (メモリが足らない)", 2},
    {kResultNoInternalMemory,
     "not supplied with memory in internal. (IEffect 内部で使用するメモリが足らないので自身を破棄)", 2},
    {kResultNoVfxActor, "unespied VfxActor. (バインド先となる VfxActor が見当たらない)", 3},
    {kResultResourceConstruction, nullptr, 0},
    {kResultLeafResource, nullptr, 0},
};

const Entry* Find(ResultCode code) {
    for (const Entry& entry : kTable)
        if (entry.code == code) return &entry;
    return nullptr;
}

}  // namespace

// Null is ambiguous: kResultLeafResource is listed with a null text, and an unlisted code has no
// entry. The level tells these two apart, 0 for the first and 255 for the second.
const char* GetResultText(ResultCode code) {
    const Entry* entry = Find(code);
    return entry ? entry->text : nullptr;
}

std::uint32_t GetResultLevel(ResultCode code) {
    const Entry* entry = Find(code);
    return entry ? entry->level : 255;
}

}  // namespace Varn::Kiva::Engine::Vfx::Common
