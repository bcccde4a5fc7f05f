// Random sources of the Random graph types: the factors a random graph multiplies its key
// values by. Three kinds, each with a row per component count 1-4: drawn once for the unit's
// life (0), drawn again at every evaluation (1), or a smooth wave between random levels (2).
// Draws come from the effects' shared generator (a local one when no context made it) and
// follow the random module's range mode and link codes. A source state belongs to one bound
// graph of one unit; nothing here locks.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

// What a random graph reads of its random module (it lies in the effect data).
struct RandomModule {
    const std::int32_t* period = nullptr;  // ticks; the smooth wave's full cycle
    std::uint8_t rangeMode = 0;            // 0 [-1, 1), 1 [0, 1), 2 (-1, 0], others keep the factor
    std::uint8_t linkMode = 0;             // 1 links the draws, 2 the scaled values, 3 the results
    std::uint8_t linkCodes = 0;            // two 4-bit component masks, low one first
};

// One row of the source table. Every function answers the state's factor array (one float
// per component).
struct RandomSource {
    using GenerateFn = float* (*)(void* state, const RandomModule* module);
    using EnterKeyFn = float* (*)(void* state, const RandomModule* module, float previousDuration);
    using AtTimeFn = float* (*)(void* state, const RandomModule* module, float time);
    using JoinLoopFn = float* (*)(void* state, const RandomModule* module, float timeInFrom, float timeInTo);
    using CurrentFn = float* (*)(void* state, const RandomModule* module);

    std::uint8_t alignment = 0;
    std::uint8_t stateSize = 0;
    std::uint8_t stateSizeDeclared = 0;
    GenerateFn generate = nullptr;
    EnterKeyFn onEnterKey = nullptr;
    AtTimeFn atTime = nullptr;
    JoinLoopFn onJoinLoop = nullptr;
    CurrentFn current = nullptr;
    std::uint8_t components = 0;
};

enum RandomSourceKind : std::uint8_t { kSourceOnce = 0, kSourcePerEvaluation = 1, kSourceSmooth = 2 };
inline constexpr std::uint32_t kSourceKinds = 3;
inline constexpr std::uint32_t kSourceRows = 16;
// The largest state of any row, what a unit reserves per random graph.
inline constexpr std::uint32_t kMaxSourceStateSize = 64;

// The row of a kind and component count (1-4); null for a kind above 2 or an empty row.
const RandomSource* GetRandomSource(std::uint32_t kind, std::uint32_t components);

// Within each 4-bit mask of code (low, then high), every component of a mask of two or more
// takes the value of the lowest one in it.
void LinkComponents(float* xyzw, std::uint8_t code);

// Smooth-wave state for n components, as laid out in a source state.
template <std::uint32_t N>
struct SmoothWaveState {
    float output[N];     // the factors, after the range mode
    float amplitude[N];  // of the current half cycle
    float centre[N];
    float timeBase;  // sixtieths of a second; negative: restart
    float lastTime;
    std::uint16_t phase;  // 4096 per full cycle
    std::uint8_t flags;   // bit 0 mirrors bit 11 of the phase
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
