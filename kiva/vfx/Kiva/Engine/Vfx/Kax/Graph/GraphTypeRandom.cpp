// The Random rows of the graph type table: key values scaled by the factors of a random
// source, plus the value of the base graph they are bound to. A random graph always has the
// extended state header, so its state (link word to the base, random binding) is found just
// before its work; its 32-bit context word keeps what the control node gives it.
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphTypeLocal.h>
#include <Kiva/Engine/Vfx/Kax/Graph/RandomSource.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

namespace {

using namespace Local;

// What a random graph's work reaches through its state.
struct Binding {
    GraphState* self = nullptr;
    GraphState* base = nullptr;
    // Source, state and module stay null for a graph without a random binding; FactorsOf then
    // gives factors of 1 and the link helpers give no links.
    const RandomSource* source = nullptr;
    void* sourceState = nullptr;
    const RandomModule* module = nullptr;
};

// Steps back kExtendedStateHeaderSize bytes from the work to reach its state, so work must be the
// block that directly follows that header; a copy of the work held elsewhere would lead to foreign
// memory. A null link leaves base null, which the callers take as no base.
Binding BindingOf(const void* work) {
    Binding b;
    b.self = reinterpret_cast<GraphState*>(const_cast<char*>(static_cast<const char*>(work)) - kExtendedStateHeaderSize);
    b.base = static_cast<GraphState*>(b.self->link);
    if (GraphState::RandomBinding* random = b.self->Random()) {
        b.source = static_cast<const RandomSource*>(random->sourceRow);
        b.sourceState = random->sourceState;
        b.module = static_cast<const RandomModule*>(random->module);
    }
    return b;
}

// Four entries, since rows of up to N = 4 components index it the same way as a source's factors.
const float kOnes[4] = {1, 1, 1, 1};

// The source's answer; factors of 1 for a graph bound to none.
template <class Call>
const float* FactorsOf(const Binding& b, Call call) {
    return b.source && b.sourceState ? call(b.source) : kOnes;
}

std::uint8_t LinkMode(const Binding& b) { return b.module ? b.module->linkMode : 0; }
std::uint8_t LinkCodes(const Binding& b) { return b.module ? b.module->linkCodes : 0; }

// The context word sits right after the N floats of the value, at byte 12 for N = 3. Compose
// writes at most 4 * N bytes, so it leaves the word alone.
template <std::uint32_t N>
void SetContextWord(void* work, std::uint32_t word) {
    std::memcpy(static_cast<char*>(work) + 4 * N, &word, 4);
}

template <std::uint32_t N>
std::uint32_t GetContextWord(const void* work) {
    std::uint32_t word;
    std::memcpy(&word, static_cast<const char*>(work) + 4 * N, 4);
    return word;
}

// value = P(t) x r + base, with the links of modes 2 and 3.
template <std::uint32_t N, Interpolation I>
void Compose(void* work, const void* key, float t, const float* r, const Binding& b) {
    // A polynomial key may hold fewer components than the row; those from n on keep what the work
    // held before.
    const std::uint32_t n = Components<N, I>(key);
    // Four wide whatever N is, because LinkComponents can write up to index 3.
    float scaled[4] = {};
    for (std::uint32_t i = 0; i < n; ++i) scaled[i] = KeyValue<N, I>(key, i, t) * r[i];
    // Key values 2 and 3 with factors of 0.5, a base of 10 and 20 and link code 0x3: mode 2 links
    // 1 and 1.5 to 1 and 1, giving 11 and 21; mode 3 links the sums 11 and 21.5, giving 11 and 11.
    // Mode 1 was already applied to the factors by the source.
    if (LinkMode(b) == 2 && LinkCodes(b)) LinkComponents(scaled, LinkCodes(b));
    // The base's work is read as it stands, so the base has to be evaluated first for its value to
    // belong to the same moment.
    const float* base = b.base ? static_cast<const float*>(b.base->GetWork()) : nullptr;
    for (std::uint32_t i = 0; i < n; ++i) scaled[i] += base ? base[i] : 0.0f;
    if (LinkMode(b) == 3 && LinkCodes(b)) LinkComponents(scaled, LinkCodes(b));
    std::memcpy(work, scaled, 4 * n);
}

template <std::uint32_t N, Interpolation I>
void InitializeFromKey(void* work, const void* key) {
    const Binding b = BindingOf(work);
    // generate sets up the source's state, which the calls made from the other row functions build
    // on.
    const float* r = FactorsOf(b, [&](const RandomSource* s) { return s->generate(b.sourceState, b.module); });
    Compose<N, I>(work, key, 0.0f, r, b);
}

template <std::uint32_t N, Interpolation I>
void EnterKey(void* work, const void* key, const void*, float duration, const GraphContext*) {
    const Binding b = BindingOf(work);
    // The source learns the duration even though the value is taken at time 0: the smooth wave
    // adds it to its time base, so its clock runs on while key time starts again.
    const float* r =
        FactorsOf(b, [&](const RandomSource* s) { return s->onEnterKey(b.sourceState, b.module, duration); });
    Compose<N, I>(work, key, 0.0f, r, b);
}

// Not a pure read: atTime may draw new factors or move the wave, so two calls with the same t can
// give different values.
template <std::uint32_t N, Interpolation I>
void Evaluate(void* work, const void* key, float t, const GraphContext*) {
    const Binding b = BindingOf(work);
    const float* r = FactorsOf(b, [&](const RandomSource* s) { return s->atTime(b.sourceState, b.module, t); });
    Compose<N, I>(work, key, t, r, b);
}

template <std::uint32_t N, Interpolation I>
void JoinLoop(void* work, const void* from, const void* to, float timeInFrom, float timeInTo,
              const GraphContext* context) {
    const Binding b = BindingOf(work);
    // Called for each interpolation, even where r goes unused, because the smooth source must
    // reset its clock at the loop.
    const float* r = FactorsOf(
        b, [&](const RandomSource* s) { return s->onJoinLoop(b.sourceState, b.module, timeInFrom, timeInTo); });
    if constexpr (I == kPolynomial) {
        // The base carries the jump, so the scaled value stays continuous.
        if (!b.base) return;
        float* offset = Floats(b.base->GetWork(), OffsetOffset(KindOf<N>()));
        const std::uint8_t overflow = context ? context->overflowId : std::uint8_t(kOverflowMillion);
        const std::uint32_t from_n = Components<N, I>(from), to_n = Components<N, I>(to);
        for (std::uint32_t i = 0; i < from_n && i < to_n; ++i) {
            // With 8 at the end of from, 2 at the start of to and a factor of 0.5, d is 3: the
            // scaled value falls from 4 to 1 and the base's offset takes up the 3. Jumps below
            // 0.0001 are left out.
            const float d = (KeyValue<N, I>(from, i, timeInFrom) - KeyValue<N, I>(to, i, timeInTo)) * r[i];
            if (std::fabs(d) >= 0.0001f) offset[i] = Wrap_Static(offset[i] + d, overflow);
        }
    } else {
        (void)r, (void)from, (void)to, (void)context;
    }
}

template <std::uint32_t N, Interpolation I>
void GetRate(const void* work, const void* key, float t, float* out) {
    const Binding b = BindingOf(work);
    if constexpr (I == kPolynomial) {
        const float* r = FactorsOf(b, [&](const RandomSource* s) { return s->current(b.sourceState, b.module); });
        for (std::uint32_t i = 0; i < Components<N, I>(key); ++i) out[i] = KeyValue<N, I>(key, i, t) + r[i];
        return;
    }
    // Has to come before the loop below, which reads out again. For an immediate key, which has no
    // slope, the base's rate is the whole answer.
    if (b.base && b.base->instance) b.base->instance->SampleRate(b.base->graphIndex, out);
    if constexpr (I == kLinear || I == kParabolical) {
        // current hands back the factors already in use; atTime would draw again or move the wave
        // merely because a rate was asked for.
        const float* r = FactorsOf(b, [&](const RandomSource* s) { return s->current(b.sourceState, b.module); });
        for (std::uint32_t i = 0; i < N; ++i) {
            // The derivative of the key polynomial: slope 2 and acceleration 3 at t = 4 give 2 + 3
            // * 4 = 14.
            const float rate = I == kLinear ? Part<N>(key, 1, i) : Part<N>(key, 1, i) + Part<N>(key, 2, i) * t;
            out[i] = (rate * r[i] + out[i]) * 0.5f;
        }
    }
}

// Random genesis rows: the scaled count plus the base's value; births are counted in the
// base's work (its owner and emitted), and only upwards.
GenesisWork* CounterOf(void* work, const Binding& b) {
    // Without a base the graph's own work is the counter.
    return b.base ? static_cast<GenesisWork*>(b.base->GetWork()) : static_cast<GenesisWork*>(work);
}

template <Interpolation I>
void EmitGenesis(void* work, const void* key, float t, const float* r, const Binding& b, const GraphContext* context) {
    auto* w = static_cast<GenesisWork*>(work);
    GenesisWork* counter = CounterOf(work, b);
    // Without a base the counter is this very work, and adding its value would pile the previous
    // result onto the new one at each call.
    const float base = b.base ? counter->value : 0.0f;
    w->value = CountOf<I>(key).At(I == kImmediate ? 0.0f : t) * r[0] + base;
    // A count of 10 scaled by 0.5 over a base of 2.6 gives 7.6; with 4 already emitted, n is 3 and
    // emitted moves to 7. The remaining 0.6 stays owed until later growth completes it.
    const std::int32_t n = WholePart(w->value - counter->emitted);
    // When the value drops, emitted stays where it is, so no births come until the value has
    // passed the old mark by a whole number.
    if (n <= 0) return;
    const std::int64_t age = Ticks(context ? context->segmentStart : 0.0f);
    // All births of one call share a single entry value; no birth time is solved from the curve
    // here.
    Record(counter, counter, n, context, [&](std::int32_t) { return age; });
}

// Sets the value only: births wait for GenesisEnterKey or GenesisEvaluate, and emitted is not
// touched.
template <Interpolation I>
void GenesisInitialize(void* work, const void* key) {
    const Binding b = BindingOf(work);
    const float* r = FactorsOf(b, [&](const RandomSource* s) { return s->generate(b.sourceState, b.module); });
    GenesisWork* counter = CounterOf(work, b);
    static_cast<GenesisWork*>(work)->value = CountOf<I>(key).c0 * r[0] + (b.base ? counter->value : 0.0f);
}

template <Interpolation I>
void GenesisEnterKey(void* work, const void* key, const void*, float duration, const GraphContext* context) {
    const Binding b = BindingOf(work);
    const float* r =
        FactorsOf(b, [&](const RandomSource* s) { return s->onEnterKey(b.sourceState, b.module, duration); });
    EmitGenesis<I>(work, key, 0.0f, r, b, context);
}

template <Interpolation I>
void GenesisEvaluate(void* work, const void* key, float t, const GraphContext* context) {
    const Binding b = BindingOf(work);
    const float* r = FactorsOf(b, [&](const RandomSource* s) { return s->atTime(b.sourceState, b.module, t); });
    EmitGenesis<I>(work, key, t, r, b, context);
}

// Only the source is told of the loop; value and emitted do not move here.
void GenesisJoinLoop(void* work, const void*, const void*, float timeInFrom, float timeInTo, const GraphContext*) {
    const Binding b = BindingOf(work);
    if (b.source && b.sourceState) b.source->onJoinLoop(b.sourceState, b.module, timeInFrom, timeInTo);
}

// Unlike the value rows, the context word is a field of GenesisWork, so no offset depends on a
// component count.
template <Interpolation I>
void FillGenesisRow(GraphType& row) {
    row.setContextWord = [](void* work, std::uint32_t word) { static_cast<GenesisWork*>(work)->contextWord = word; };
    row.getContextWord = [](const void* work) { return static_cast<const GenesisWork*>(work)->contextWord; };
    row.initializeFromKey = &GenesisInitialize<I>;
    row.enterKey = &GenesisEnterKey<I>;
    row.evaluate = &GenesisEvaluate<I>;
    row.joinLoop = &GenesisJoinLoop;
    row.getRate = [](const void*, const void*, float, float* out) { out[0] = 0.0f; };
}

template <std::uint32_t N, Interpolation I>
void FillValueRow(GraphType& row) {
    row.setContextWord = &SetContextWord<N>;
    row.getContextWord = &GetContextWord<N>;
    row.initializeFromKey = &InitializeFromKey<N, I>;
    row.evaluate = &Evaluate<N, I>;
    row.enterKey = &EnterKey<N, I>;
    row.joinLoop = &JoinLoop<N, I>;
    row.getRate = &GetRate<N, I>;
}

// Turns the kind into the component count N of the templates. Both genesis kinds get the same
// functions, and a kind not listed leaves the row as it was.
template <Interpolation I>
void FillOf(GraphType& row, ValueKind kind) {
    switch (kind) {
    case kFloat32: FillValueRow<1, I>(row); break;
    case kFloat32X2: FillValueRow<2, I>(row); break;
    case kFloat32X3: FillValueRow<3, I>(row); break;
    case kFloat32X4: FillValueRow<4, I>(row); break;
    case kGenesis:
    case kSureGenesis: FillGenesisRow<I>(row); break;
    default: break;
    }
}

}  // namespace

// Turns the run-time interpolation into a template argument, so that each row function is compiled
// for one key layout.
void Local::FillRandom(GraphType& row, ValueKind kind, Interpolation interpolation) {
    switch (interpolation) {
    case kImmediate: FillOf<kImmediate>(row, kind); break;
    case kLinear: FillOf<kLinear>(row, kind); break;
    case kParabolical: FillOf<kParabolical>(row, kind); break;
    case kPolynomial: FillOf<kPolynomial>(row, kind); break;
    }
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
