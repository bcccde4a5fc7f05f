/*
 * Supplies the factors by which random graphs scale their key values, through a table of function
 * rows chosen by source kind and component count. The plain kinds draw in generate and hand the
 * same factors back, except the per-evaluation kind, which draws again at each atTime; the smooth
 * kind moves a cosine wave between random levels as time passes. Factors live in a state block
 * that the caller passes in, so generate has to run before the other calls. The module's range
 * mode sets the interval the factors fall in.
 */
#include <Kiva/Engine/Vfx/Common/EffectRandom.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Graph/RandomSource.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

namespace {

// Looked up again for each draw, so a shared generator that appears later is picked up at once.
Common::EffectRandom* Generator() {
    if (Common::EffectRandom* shared = GetEffectRandom()) return shared;
    // Units stepped without a manager (tools, tests) still get random factors.
    static Common::EffectRandom local;
    return &local;
}

// One factor by range mode. The draws keep 24 bits, so that a float never rounds up onto the
// open end of its range.
void Draw(std::uint8_t mode, float* factor) {
    // Drawn before the switch, so an unknown mode also uses up one number of the sequence.
    const std::uint32_t word = Generator()->Next();
    switch (mode) {
    // The signed shift keeps the sign: 0x80000000 becomes -8388608 and so -1, while 0x7FFFFFFF
    // becomes 8388607 and stays just below 1. Mode 1 gives [0, 1) and mode 2 its mirror, (-1, 0].
    case 0: *factor = float(static_cast<std::int32_t>(word) >> 8) * (1.0f / 8388608.0f); break;
    case 1: *factor = float(word >> 8) * (1.0f / 16777216.0f); break;
    case 2: *factor = -float(word >> 8) * (1.0f / 16777216.0f); break;
    default: break;  // the factor stays
    }
}

// Without a module the factors fall in [0, 1).
std::uint8_t RangeMode(const RandomModule* module) { return module ? module->rangeMode : 1; }

template <std::uint32_t N>
float* DrawAll(void* state, const RandomModule* module) {
    float* factors = static_cast<float*>(state);
    for (std::uint32_t i = 0; i < N; ++i) Draw(RangeMode(module), factors + i);
    if (module && module->linkMode == 1 && module->linkCodes) {
        // Linking goes through four floats because LinkComponents may write up to index 3, while
        // the state of a one-component row is only 4 bytes.
        float xyzw[4] = {};
        std::memcpy(xyzw, factors, 4 * N);
        LinkComponents(xyzw, module->linkCodes);
        std::memcpy(factors, xyzw, 4 * N);
    }
    return factors;
}

// Reads the start of the state as floats without drawing. It also serves as current for the smooth
// rows, which relies on the wave's output standing first in its state.
float* Factors(void* state, const RandomModule*) { return static_cast<float*>(state); }
float* FactorsAfterKey(void* state, const RandomModule*, float) { return static_cast<float*>(state); }
float* FactorsAtTime(void* state, const RandomModule*, float) { return static_cast<float*>(state); }
float* FactorsAfterJoin(void* state, const RandomModule*, float, float) { return static_cast<float*>(state); }
template <std::uint32_t N>
float* DrawAtTime(void* state, const RandomModule* module, float) {
    return DrawAll<N>(state, module);
}

// The wave's value before the range mode at the state's phase.
template <std::uint32_t N>
float Raw(const SmoothWaveState<N>* s, std::uint32_t i) {
    // A cycle is 4096 phase steps: phase 0 gives centre + amplitude and phase 2048 gives centre -
    // amplitude.
    return std::cos(3.141592f * float(s->phase % 4096) / 2048.0f) * s->amplitude[i] + s->centre[i];
}

// A half cycle begins at extreme e of each component: the wave now runs from there to a new
// level drawn in [0, 1). The levels are kept, so the wave moves between random levels.
template <std::uint32_t N>
void NewLevels(SmoothWaveState<N>* s, const float (&extreme)[N]) {
    const bool rising = (s->phase & 0x800) != 0;  // cos runs from -1 to 1 in this half
    for (std::uint32_t i = 0; i < N; ++i) {
        float level = 0;
        Draw(1, &level);
        s->centre[i] = 0.5f * (extreme[i] + level);
        // Rising from 0.2 to a level of 0.8 gives centre 0.5 and amplitude 0.3, so cos = -1 yields
        // 0.2 and cos = 1 yields 0.8. The sign flips for a falling half, which starts at cos = 1;
        // either way the wave has no jump at the change.
        s->amplitude[i] = rising ? 0.5f * (level - extreme[i]) : 0.5f * (extreme[i] - level);
    }
}

template <std::uint32_t N>
float* SmoothGenerate(void* state, const RandomModule*) {
    auto* s = static_cast<SmoothWaveState<N>*>(state);
    for (std::uint32_t i = 0; i < N; ++i) s->output[i] = 0, s->amplitude[i] = 0.5f, s->centre[i] = 0.5f;
    s->timeBase = 0;
    s->lastTime = 0;
    // Phase 2048 is the low end of the wave, where 0.5 - 0.5 = 0. Bit 0 of flags holds the half
    // the phase was last in, so it must start as 1 to match.
    s->phase = 2048;
    s->flags = 1;
    return s->output;
}

template <std::uint32_t N>
float* SmoothEnterKey(void* state, const RandomModule*, float duration) {
    auto* s = static_cast<SmoothWaveState<N>*>(state);
    if (s->timeBase >= 0) s->timeBase += duration;
    return s->output;
}

template <std::uint32_t N>
float* SmoothJoinLoop(void* state, const RandomModule*, float, float timeInTo) {
    auto* s = static_cast<SmoothWaveState<N>*>(state);
    // A negative base marks a join: SmoothEnterKey then adds no duration, and the next
    // SmoothAtTime sets the base to 0. With lastTime at timeInTo, that step covers only the time
    // since the loop's target.
    s->timeBase = -1;
    s->lastTime = timeInTo;
    return s->output;
}

template <std::uint32_t N>
float* SmoothAtTime(void* state, const RandomModule* module, float time) {
    auto* s = static_cast<SmoothWaveState<N>*>(state);
    if (s->timeBase < 0) s->timeBase = 0;
    const float now = s->timeBase + time;
    // The period is in ticks, 5000 to a sixtieth of a second, while time is in sixtieths.
    const double period = module && module->period ? double(*module->period) / 5000.0 : 0.0;
    // A period of no length (from the data) restarts the wave as a step of a half period would.
    const double f = period > 0 ? (double(now) - s->lastTime) / period : 1.0;
    s->lastTime = now;
    // Below half a cycle the phase advances by at most 2047 steps, so a forward step crosses at
    // most one half boundary. The lower bound keeps f * 4096 within 32 bits. With a period of 60
    // sixtieths, a step of 1 advances the phase by 68.
    if (f < 0.5 && f > -1e5) {
        const std::int32_t advance = static_cast<std::int32_t>(f * 4096.0);
        s->phase = static_cast<std::uint16_t>(s->phase + advance);
        const std::uint8_t half = (s->phase >> 11) & 1;
        if (half != (s->flags & 1)) {
            float extreme[N];
            for (std::uint32_t i = 0; i < N; ++i)
                extreme[i] = half ? s->centre[i] - s->amplitude[i] : s->centre[i] + s->amplitude[i];
            s->flags = static_cast<std::uint8_t>((s->flags & ~1u) | half);
            NewLevels(s, extreme);
        }
    } else {
        float extreme[N];
        // Taken before the phase is reset, so the new rising half starts from the value the wave
        // has now. NewLevels reads the phase in turn and must come after the reset.
        for (std::uint32_t i = 0; i < N; ++i) extreme[i] = Raw(s, i);
        s->phase = 2048;
        s->flags |= 1;
        NewLevels(s, extreme);
    }
    const std::uint8_t mode = RangeMode(module);
    for (std::uint32_t i = 0; i < N; ++i) {
        const float raw = Raw(s, i);
        switch (mode) {
        case 0: s->output[i] = (raw - 0.5f) * 2.0f; break;
        case 1: s->output[i] = raw; break;
        case 2: s->output[i] = -raw; break;
        default: break;
        }
    }
    return s->output;
}

template <std::uint32_t N>
void FillRow(RandomSource& row, std::uint32_t kind) {
    row.components = static_cast<std::uint8_t>(N);
    if (kind == kSourceSmooth) {
        static_assert(sizeof(SmoothWaveState<N>) <= (N == 1 ? 24u : N == 4 ? 64u : 48u), "the row's state size");
        row.alignment = N == 1 ? 4 : 16;
        row.stateSize = row.stateSizeDeclared = N == 1 ? 24 : N == 4 ? 64 : 48;
        row.generate = &SmoothGenerate<N>;
        row.onEnterKey = &SmoothEnterKey<N>;
        row.atTime = &SmoothAtTime<N>;
        row.onJoinLoop = &SmoothJoinLoop<N>;
        row.current = &Factors;
        return;
    }
    row.alignment = N == 1 ? 4 : 16;
    // Three components need only 12 bytes but get the 16 of a full vector.
    row.stateSize = row.stateSizeDeclared = N == 1 ? 4 : 16;
    row.generate = &DrawAll<N>;
    row.onEnterKey = &FactorsAfterKey;
    row.atTime = kind == kSourcePerEvaluation ? &DrawAtTime<N> : &FactorsAtTime;
    row.onJoinLoop = &FactorsAfterJoin;
    row.current = &Factors;
}

struct SourceTable {
    RandomSource rows[kSourceKinds][kSourceRows];
    SourceTable() {
        for (std::uint32_t kind = 0; kind < kSourceKinds; ++kind) {
            FillRow<1>(rows[kind][1], kind);
            FillRow<2>(rows[kind][2], kind);
            FillRow<3>(rows[kind][3], kind);
            FillRow<4>(rows[kind][4], kind);
        }
    }
};

}  // namespace

const RandomSource* GetRandomSource(std::uint32_t kind, std::uint32_t components) {
    // Built once on the first call; the rows are shared, and the pointers stay valid for the rest
    // of the program. Row 0 of each kind is never filled, so its generate is null and a request
    // for 0 components gives null.
    static const SourceTable table;
    if (kind >= kSourceKinds || components >= kSourceRows) return nullptr;
    const RandomSource* row = &table.rows[kind][components];
    return row->generate ? row : nullptr;
}

// Each half of code is a mask of components that take the value of the lowest one in it. The low
// half goes first and the high half sees its result: 0x63 copies v[0] to v[1], then v[1] to v[2],
// so all three are equal.
void LinkComponents(float* v, std::uint8_t code) {
    for (std::uint32_t shift : {0u, 4u}) {
        const std::uint32_t mask = (code >> shift) & 0xF;
        std::uint32_t lowest = 4;
        for (std::uint32_t i = 0; i < 4 && lowest == 4; ++i)
            if (mask & (1u << i)) lowest = i;
        // Masks of one component (or none) change nothing.
        if (lowest == 4 || mask == (1u << lowest)) continue;
        for (std::uint32_t i = lowest + 1; i < 4; ++i)
            if (mask & (1u << i)) v[i] = v[lowest];
    }
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
