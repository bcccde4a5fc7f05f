/*
 * Keeps a live count and a high mark for each kind of AI object in atomics, and looks up idle
 * action names in a fixed table. Threads may add at the same time without a lock. A kind out of
 * range is ignored or read as 0.
 */
#include <app/common/field/ai/FieldAiDebugSwitches.h>

namespace vireo::field::ai {
namespace {

std::atomic<std::int32_t> gCurrent[FieldAiCounters::kKindCount] = {};
std::atomic<std::int32_t> gHighest[FieldAiCounters::kKindCount] = {};

bool known(std::int32_t kind) { return kind >= 0 && kind < FieldAiCounters::kKindCount; }

// Only the names the character data has given so far; the others stay empty.
const char* const kIdleActionNames[kIdleActionCount] = {
    "椅子に座る", "地面に座る", "上に興味", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "店員座わり",
};

}  // namespace

void FieldAiCounters::add(Kind kind, std::int32_t delta) {
    if (!known(kind)) return;
    // fetch_add returns the value before the addition, so delta is added once more: 4 live and a
    // delta of 3 give 7.
    const std::int32_t now = gCurrent[kind].fetch_add(delta, std::memory_order_relaxed) + delta;
    std::int32_t high = gHighest[kind].load(std::memory_order_relaxed);
    // A failed exchange reloads high, so the loop ends once another thread has stored an equal or
    // greater mark.
    while (now > high && !gHighest[kind].compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
}

std::int32_t FieldAiCounters::current(Kind kind) { return known(kind) ? gCurrent[kind].load() : 0; }
std::int32_t FieldAiCounters::highest(Kind kind) { return known(kind) ? gHighest[kind].load() : 0; }

// Objects still alive at this point subtract themselves later and would take the live count below
// 0.
void FieldAiCounters::reset() {
    for (std::int32_t i = 0; i < kKindCount; ++i) {
        gCurrent[i].store(0);
        gHighest[i].store(0);
    }
}

const char* idleActionName(std::int32_t action) {
    return action >= 0 && action < kIdleActionCount ? kIdleActionNames[action] : "";
}

}  // namespace vireo::field::ai
