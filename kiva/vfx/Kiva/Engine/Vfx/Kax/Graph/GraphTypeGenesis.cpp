// The Standard Genesis and SureGenesis rows: the value is the cumulative number of births, and
// every whole number it passes records one birth, whose entry value is its age at the end of
// the frame in ticks.
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GenesisBuffer.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphTypeLocal.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cmath>
#include <cstdio>
#include <utility>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

namespace Local {

void RecordBirths(GenesisWork* counter, void* source, std::int32_t n, const GraphContext* graphContext,
                  std::int64_t (*ageOf)(const void* closure, std::int32_t i), const void* closure) {
    if (n > 0) {
        GenesisManager* manager = graphContext ? graphContext->genesis : nullptr;
        const std::uint8_t buffer = graphContext ? graphContext->bufferIndex : 0;
        auto* owner = static_cast<Control::ControlNode*>(counter->owner);
        Unit::UnitNode* unit = owner ? owner->GetUnit() : nullptr;
        BaseUpdatableEffect* effect = unit ? unit->GetEffect() : nullptr;
        Context* context = effect ? effect->GetContext() : nullptr;
        if (!manager && context) manager = context->GetGenesisManager();
        std::int32_t limit = n;
        if (manager && manager->GetBuffer(buffer) && manager->GetBuffer(buffer)->GetCapacity() < limit)
            limit = manager->GetBuffer(buffer)->GetCapacity();
        // The buffers are the context's, shared by every effect thread.
        const bool lock = context && context->GetThreadManager() && context->GetThreadManager()->IsRunning();
        if (lock) context->Lock();
        if (manager && effect)
            for (std::int32_t i = 1; i <= limit; ++i) {
                const std::int64_t age = ageOf(closure, i);
                if (age >= 0)
                    manager->CallBuffer(buffer, &effect->genesisTag, static_cast<std::uint32_t>(age), source, owner);
            }
        if (lock) context->Unlock();
    }
    counter->emitted += static_cast<float>(n);
}

}  // namespace Local

namespace {

using namespace Local;

struct Segment {
    float ts, te, segmentStart, segmentEnd, frameDelta;
    // The age at the end of the frame of a birth at tb into the key, in ticks.
    std::int64_t AgeAt(float tb) const { return Ticks(frameDelta - (tb - (te - segmentEnd))); }
    std::int64_t AgeAtStart() const { return Ticks(frameDelta - segmentStart); }
};

Segment SegmentOf(float t, const GraphContext* context) {
    Segment s;
    s.segmentStart = context ? context->segmentStart : 0.0f;
    s.segmentEnd = context ? context->segmentEnd : t;
    s.frameDelta = context ? context->frameDelta : t;
    s.te = t;
    s.ts = t - (s.segmentEnd - s.segmentStart);
    return s;
}

GenesisWork* Work(void* work) { return static_cast<GenesisWork*>(work); }

void SetContext(void* work, std::uint32_t word) { Work(work)->contextWord = word; }
std::uint32_t GetContext(const void* work) { return static_cast<const GenesisWork*>(work)->contextWord; }

template <Interpolation I>
void Initialize(void* work, const void* key) {
    Work(work)->value = CountOf<I>(key).c0;
    Work(work)->emitted = 0.0f;
}

// Immediate keys (and degree-0 polynomials, which emit only upwards): births at entry.
template <Interpolation I>
void EnterImmediate(void* work, const void* key, const void*, float, const GraphContext* context) {
    GenesisWork* w = Work(work);
    const Count count = CountOf<I>(key);
    if (I == kPolynomial && count.degree != 0) return;
    w->value = count.c0;
    if (context && context->linked) return;
    const std::int32_t n = WholePart(w->value - w->emitted);
    if (n == 0 || (I == kPolynomial && n < 0)) return;
    const std::int64_t age = Ticks(context ? context->segmentStart : 0.0f);
    if (n < 0) {
        w->emitted += static_cast<float>(n);  // a falling key lowers the count
        return;
    }
    Record(w, w, n, context, [&](std::int32_t) { return age; });
}

void EmitLinear(GenesisWork* w, const Count& c, const Segment& s, const GraphContext* context) {
    if (c.c1 > 0) {
        w->value = c.At(s.te);
        const std::int32_t n = WholePart(w->value - w->emitted);
        const float emitted = w->emitted;
        Record(w, w, n, context, [&](std::int32_t i) {
            float birth = ((emitted + float(i)) - c.c0) / c.c1;
            if (birth < s.ts) birth = s.ts;
            return s.AgeAt(birth);
        });
    } else {
        w->value = c.At(s.ts > 0 ? s.ts : 0.0f);
        const std::int32_t n = WholePart(w->value - w->emitted);
        const std::int64_t age = s.AgeAtStart();
        Record(w, w, n, context, [&](std::int32_t) { return age; });
    }
}

// The time in [ts, te] at which v reaches level, preferring the earlier root; negative when
// none does.
bool SolveLevel(const Count& c, float level, const Segment& s, float* at) {
    auto inside = [&](double t) { return t >= s.ts && t <= s.te; };
    if (c.c2 == 0) {
        if (c.c1 == 0) return false;
        const double t = (double(level) - c.c0) / c.c1;
        return inside(t) ? (*at = float(t), true) : false;
    }
    const double a = 0.5 * c.c2, b = c.c1, k = double(c.c0) - level;
    const double d = b * b - 4 * a * k;
    if (!(d >= 0)) return false;
    const double root = std::sqrt(d);
    double r0 = (-b - root) / (2 * a), r1 = (-b + root) / (2 * a);
    if (r0 > r1) std::swap(r0, r1);
    if (inside(r0)) return *at = float(r0), true;
    if (inside(r1)) return *at = float(r1), true;
    return false;
}

void EmitParabolical(GenesisWork* w, const Count& c, const Segment& s, const GraphContext* context) {
    const float vs = c.At(s.ts), ve = c.At(s.te);
    float target;
    if (c.c2 == 0) {
        target = c.c1 >= 0 ? ve : vs;
    } else if (c.c2 > 0) {
        // The vertex of an upward curve is its lowest point: the segment's largest count is at
        // an end (a vertex at the segment's start would otherwise hold its births back).
        target = vs > ve ? vs : ve;
    } else {
        const float vertex = -c.c1 / c.c2;
        const float vv = c.At(vertex);
        target = vertex >= s.ts && vertex <= s.te && vv >= vs ? vv : (vs > ve ? vs : ve);
    }
    w->value = target;
    const std::int32_t n = WholePart(target - w->emitted);
    const float emitted = w->emitted;
    // The births already owed at the segment's start come first, whatever the curve does
    // next: a level below v(ts) has no root inside the segment, and a falling or peaking curve
    // would otherwise never give its births.
    const std::int32_t owed = WholePart(vs - emitted);
    Record(w, w, n, context, [&](std::int32_t i) -> std::int64_t {
        if (i <= owed) return s.AgeAtStart();
        float at = 0;
        return SolveLevel(c, emitted + float(i), s, &at) ? s.AgeAt(at) : -1;
    });
}

template <Interpolation I>
void Evaluate(void* work, const void* key, float t, const GraphContext* context) {
    GenesisWork* w = Work(work);
    const Count c = CountOf<I>(key);
    if (I == kPolynomial && c.degree == 0) return;
    if (I == kPolynomial && c.degree > 2) {
        // Unit data refuses such keys; reaching one is our own fault.
        char message[64];
        std::snprintf(message, sizeof message, "[vfx] StandardPolynomialGenesis error. exponent(%u)", c.degree);
        Common::Io::StopProgram(message);
    }
    const Segment s = SegmentOf(t, context);
    if (context && context->linked) {
        w->value = c.At(s.te);
        return;
    }
    if (c.degree == 1)
        EmitLinear(w, c, s, context);
    else
        EmitParabolical(w, c, s, context);
}

template <Interpolation I>
void JoinLoop(void* work, const void* from, const void* to, float timeInFrom, float timeInTo, const GraphContext*) {
    GenesisWork* w = Work(work);
    const Count f = CountOf<I>(from), t = CountOf<I>(to);
    const float vFrom = I == kImmediate ? f.c0 : f.At(timeInFrom);
    const float vTo = I == kImmediate ? t.c0 : t.At(timeInTo);
    // The fraction not yet born carries over the loop.
    w->emitted = vTo - (vFrom - w->emitted);
}

template <Interpolation I>
void FillRow(GraphType& row) {
    row.setContextWord = &SetContext;
    row.getContextWord = &GetContext;
    row.initializeFromKey = &Initialize<I>;
    row.getRate = [](const void*, const void*, float, float* out) { out[0] = 0.0f; };
    row.joinLoop = &JoinLoop<I>;
    if constexpr (I == kImmediate) {
        row.enterKey = &EnterImmediate<I>;
        row.evaluate = [](void*, const void*, float, const GraphContext*) {};
    } else if constexpr (I == kPolynomial) {
        row.enterKey = &EnterImmediate<I>;
        row.evaluate = &Evaluate<I>;
    } else {
        row.enterKey = [](void*, const void*, const void*, float, const GraphContext*) {};
        row.evaluate = &Evaluate<I>;
    }
}

}  // namespace

void Local::FillGenesis(GraphType& row, Interpolation interpolation) {
    switch (interpolation) {
    case kImmediate: FillRow<kImmediate>(row); break;
    case kLinear: FillRow<kLinear>(row); break;
    case kParabolical: FillRow<kParabolical>(row); break;
    case kPolynomial: FillRow<kPolynomial>(row); break;
    }
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
