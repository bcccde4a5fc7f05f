/*
 * Holds the range-checked half of the register set, where every access by a caller-supplied index
 * passes one shared check before an array is touched.
 */
#include <Kiva/Engine/Cut/Scheduler/ScheduleRegister.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace {

// The cast in the message only affects printing; the test runs on the signed index, so -1 fails it
// just as 8 does for the 8 numbers.
bool Inside(std::int32_t index, int count, const char* kind) {
    if (index >= 0 && index < count) return true;
    char text[128];
    std::snprintf(text, sizeof text, "[WARNING]schedule %s register %d does not exist.\n", kind, static_cast<int>(index));
    EngineLog(text, 2);
    return false;
}

}  // namespace

std::int32_t ScheduleRegister::GetNumber(std::int32_t index) const {
    return Inside(index, kNumbers, "number") ? numbers_[index] : 0;
}

void ScheduleRegister::SetNumber(std::int32_t index, std::int32_t value) {
    if (Inside(index, kNumbers, "number")) numbers_[index] = value;
}

const char* ScheduleRegister::GetText(std::int32_t index) const {
    return Inside(index, kTexts, "text") ? texts_[index] : "";
}

void ScheduleRegister::SetText(std::int32_t index, const char* text) {
    // strncpy also fills the rest of the 31 bytes with zeros, so no tail of a longer earlier text
    // remains.
    if (!Inside(index, kTexts, "text")) return;
    // The last byte stays 0, so the register is always terminated; a null source clears it.
    std::strncpy(texts_[index], text ? text : "", kTextBytes - 1);
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
