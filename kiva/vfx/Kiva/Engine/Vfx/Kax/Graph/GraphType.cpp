#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GenesisBuffer.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphType.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

namespace {

float ReadFloat(const void* at, std::uint32_t index) {
    float value;
    std::memcpy(&value, static_cast<const char*>(at) + 4 * index, 4);
    return value;
}

float* Floats(void* work, std::uint32_t offset) {
    return reinterpret_cast<float*>(static_cast<char*>(work) + offset);
}

// Part p (value, slope, acceleration) of component i of a Standard key.
template <std::uint32_t N>
float Part(const void* key, std::uint32_t part, std::uint32_t i) {
    return N == 1 ? ReadFloat(key, part) : ReadFloat(key, 4 * part + i);
}

template <std::uint32_t N>
constexpr ValueKind KindOf() {
    return static_cast<ValueKind>(N);
}

// Raw key value (no offset) of component i at t, by interpolation.
template <std::uint32_t N, Interpolation I>
float KeyValue(const void* key, std::uint32_t i, float t) {
    if constexpr (I == kImmediate) {
        (void)t;
        return Part<N>(key, 0, i);
    } else if constexpr (I == kLinear) {
        return Part<N>(key, 0, i) + Part<N>(key, 1, i) * t;
    } else if constexpr (I == kParabolical) {
        return Part<N>(key, 0, i) + Part<N>(key, 1, i) * t + 0.5f * Part<N>(key, 2, i) * t * t;
    } else {
        const std::uint8_t* header = static_cast<const std::uint8_t*>(key);
        const std::uint32_t degree = header[0];
        const float* c = nullptr;
        float coefficients[3];
        for (std::uint32_t k = 0; k <= degree && k < 3; ++k) coefficients[k] = ReadFloat(key, 1 + i * (degree + 1) + k);
        c = coefficients;
        float value = c[0];
        if (degree >= 1) value += c[1] * t;
        float power = t;
        for (std::uint32_t k = 2; k <= degree && k < 3; ++k) {
            power *= t;
            value += 0.5f * c[k] * power;
        }
        return value;
    }
}

template <std::uint32_t N, Interpolation I>
std::uint32_t Components(const void* key) {
    if constexpr (I == kPolynomial) {
        const std::uint32_t components = static_cast<const std::uint8_t*>(key)[1];
        return components < N ? components : N;
    } else {
        (void)key;
        return N;
    }
}

template <std::uint32_t N>
void SetContextWord(void* work, std::uint32_t word) {
    std::memcpy(static_cast<char*>(work) + ContextWordOffset(KindOf<N>()), &word, 4);
}

template <std::uint32_t N>
std::uint32_t GetContextWord(const void* work) {
    std::uint32_t word;
    std::memcpy(&word, static_cast<const char*>(work) + ContextWordOffset(KindOf<N>()), 4);
    return word;
}

template <std::uint32_t N, Interpolation I>
void InitializeFromKey(void* work, const void* key) {
    float* value = Floats(work, 0);
    float* offset = Floats(work, OffsetOffset(KindOf<N>()));
    for (std::uint32_t i = 0; i < Components<N, I>(key); ++i) {
        value[i] = KeyValue<N, I>(key, i, 0.0f);
        offset[i] = 0.0f;
    }
}

template <std::uint32_t N, Interpolation I>
void EnterKey(void* work, const void* key, const void*, float, const GraphContext*) {
    float* value = Floats(work, 0);
    const float* offset = Floats(work, OffsetOffset(KindOf<N>()));
    for (std::uint32_t i = 0; i < Components<N, I>(key); ++i) value[i] = offset[i] + KeyValue<N, I>(key, i, 0.0f);
}

template <std::uint32_t N, Interpolation I>
void Evaluate(void* work, const void* key, float t, const GraphContext*) {
    if constexpr (I == kImmediate) {
        return;
    } else {
        if (I == kPolynomial && static_cast<const std::uint8_t*>(key)[0] == 0) return;
        float* value = Floats(work, 0);
        const float* offset = Floats(work, OffsetOffset(KindOf<N>()));
        for (std::uint32_t i = 0; i < Components<N, I>(key); ++i) value[i] = KeyValue<N, I>(key, i, t) + offset[i];
    }
}

template <std::uint32_t N, Interpolation I>
void JoinLoop(void* work, const void* from, const void* to, float timeInFrom, float timeInTo,
              const GraphContext* context) {
    float* offset = Floats(work, OffsetOffset(KindOf<N>()));
    const std::uint8_t overflow = context ? context->overflowId : std::uint8_t(kOverflowMillion);
    const std::uint32_t n = Components<N, I>(from) < Components<N, I>(to) ? Components<N, I>(from) : Components<N, I>(to);
    for (std::uint32_t i = 0; i < n; ++i) {
        if constexpr (I == kImmediate) {
            offset[i] = Wrap_Static(offset[i] + Part<N>(from, 0, i) - Part<N>(to, 0, i), overflow);
        } else {
            const float d = KeyValue<N, I>(from, i, timeInFrom) - KeyValue<N, I>(to, i, timeInTo);
            if (std::fabs(d) < 0.0001f) continue;
            offset[i] = Wrap_Static(offset[i] + d, overflow);
        }
    }
}

template <std::uint32_t N, Interpolation I>
void GetRate(const void*, const void* key, float t, float* out) {
    for (std::uint32_t i = 0; i < Components<N, I>(key); ++i) {
        if constexpr (I == kImmediate) {
            out[i] = 0.0f;
        } else if constexpr (I == kLinear) {
            out[i] = Part<N>(key, 1, i);
        } else if constexpr (I == kParabolical) {
            out[i] = Part<N>(key, 1, i) + Part<N>(key, 2, i) * t;
        } else {
            const std::uint32_t degree = static_cast<const std::uint8_t*>(key)[0];
            float rate = 0.0f;
            if (degree >= 1) rate = ReadFloat(key, 1 + i * (degree + 1) + 1);
            float power = 1.0f;
            for (std::uint32_t k = 2; k <= degree && k < 3; ++k) {
                power *= t;
                rate += ReadFloat(key, 1 + i * (degree + 1) + k) * power;
            }
            out[i] = rate;
        }
    }
}

std::uint32_t ObjectRefContext(const void* work) {
    std::uint32_t word;
    std::memcpy(&word, static_cast<const char*>(work) + 4, 4);
    return word;
}

void SetObjectRefContext(void* work, std::uint32_t word) { std::memcpy(static_cast<char*>(work) + 4, &word, 4); }

// Genesis rows: the value is the cumulative number of births; each whole step records one.
std::int32_t WholePart(float x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0f) return 2147483647;
    if (x <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(x);
}

std::uint32_t Ticks(float sixtieths) {
    const float ticks = sixtieths * 5000.0f;
    if (!(ticks > 0)) return 0;
    return ticks >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ticks);
}

// Records up to n births (at most the buffer's capacity per call); emitted moves by n.
template <class AgeOf>
void Record(GenesisWork* work, std::int32_t n, const GraphContext* graphContext, AgeOf ageOf) {
    if (n > 0) {
        GenesisManager* manager = graphContext ? graphContext->genesis : nullptr;
        const std::uint8_t buffer = graphContext ? graphContext->bufferIndex : 0;
        std::int32_t limit = n;
        if (manager && manager->GetBuffer(buffer) && manager->GetBuffer(buffer)->GetCapacity() < limit)
            limit = manager->GetBuffer(buffer)->GetCapacity();
        auto* owner = static_cast<Control::ControlNode*>(work->owner);
        Unit::UnitNode* unit = owner ? owner->GetUnit() : nullptr;
        BaseUpdatableEffect* effect = unit ? unit->GetEffect() : nullptr;
        Context* context = effect ? effect->GetContext() : nullptr;
        if (!manager && context) manager = context->GetGenesisManager();
        // The buffers are the context's, shared by every effect thread.
        const bool lock = context && context->GetThreadManager() && context->GetThreadManager()->IsRunning();
        if (lock) context->Lock();
        if (manager && effect)
            for (std::int32_t i = 1; i <= limit; ++i)
                manager->CallBuffer(buffer, &effect->genesisTag, ageOf(i), work, owner);
        if (lock) context->Unlock();
    }
    work->emitted += static_cast<float>(n);
}

float GenesisKey(const void* key, std::uint32_t part) { return ReadFloat(key, part); }

void GenesisSetContext(void* work, std::uint32_t word) { static_cast<GenesisWork*>(work)->contextWord = word; }
std::uint32_t GenesisGetContext(const void* work) { return static_cast<const GenesisWork*>(work)->contextWord; }

void GenesisInitialize(void* work, const void* key) {
    auto* w = static_cast<GenesisWork*>(work);
    w->value = GenesisKey(key, 0);
    w->emitted = 0.0f;
}

void ImmediateGenesisEnter(void* work, const void* key, const void*, float, const GraphContext* context) {
    auto* w = static_cast<GenesisWork*>(work);
    w->value = GenesisKey(key, 0);
    if (context && context->linked) return;
    const std::int32_t n = WholePart(w->value - w->emitted);
    if (n == 0) return;
    const std::uint32_t age = Ticks(context ? context->segmentStart : 0.0f);
    Record(w, n, context, [&](std::int32_t) { return age; });
}

void LinearGenesisEvaluate(void* work, const void* key, float t, const GraphContext* context) {
    auto* w = static_cast<GenesisWork*>(work);
    const float c0 = GenesisKey(key, 0), c1 = GenesisKey(key, 1);
    const float segmentStart = context ? context->segmentStart : 0.0f;
    const float segmentEnd = context ? context->segmentEnd : t;
    const float frameDelta = context ? context->frameDelta : t;
    const float te = t, ts = t - (segmentEnd - segmentStart);
    if (context && context->linked) {
        w->value = c0 + c1 * te;
        return;
    }
    if (c1 > 0) {
        w->value = c0 + c1 * te;
        const std::int32_t n = WholePart(w->value - w->emitted);
        const float emitted = w->emitted;
        Record(w, n, context, [&](std::int32_t i) {
            float birth = ((emitted + float(i)) - c0) / c1;
            if (birth < ts) birth = ts;
            return Ticks(frameDelta - (birth - (te - segmentEnd)));
        });
    } else {
        w->value = c0 + c1 * (ts > 0 ? ts : 0.0f);
        const std::int32_t n = WholePart(w->value - w->emitted);
        const std::uint32_t age = Ticks(frameDelta - segmentStart);
        Record(w, n, context, [&](std::int32_t) { return age; });
    }
}

void LinearGenesisJoin(void* work, const void* from, const void* to, float timeInFrom, float timeInTo,
                       const GraphContext*) {
    auto* w = static_cast<GenesisWork*>(work);
    const float vFrom = GenesisKey(from, 0) + GenesisKey(from, 1) * timeInFrom;
    const float vTo = GenesisKey(to, 0) + GenesisKey(to, 1) * timeInTo;
    w->emitted = vTo - (vFrom - w->emitted);
}

void ImmediateGenesisJoin(void* work, const void* from, const void* to, float, float, const GraphContext*) {
    auto* w = static_cast<GenesisWork*>(work);
    w->emitted = GenesisKey(to, 0) - (GenesisKey(from, 0) - w->emitted);
}

void FillGenesis(GraphType& row, Interpolation interpolation) {
    row.setContextWord = &GenesisSetContext;
    row.getContextWord = &GenesisGetContext;
    row.initializeFromKey = &GenesisInitialize;
    row.getRate = [](const void*, const void*, float, float* out) { out[0] = 0.0f; };
    if (interpolation == kImmediate) {
        row.enterKey = &ImmediateGenesisEnter;
        row.evaluate = [](void*, const void*, float, const GraphContext*) {};
        row.joinLoop = &ImmediateGenesisJoin;
    } else {
        row.enterKey = [](void*, const void*, const void*, float, const GraphContext*) {};
        row.evaluate = &LinearGenesisEvaluate;
        row.joinLoop = &LinearGenesisJoin;
    }
}

template <std::uint32_t N, Interpolation I>
void FillFunctions(GraphType& row) {
    row.setContextWord = &SetContextWord<N>;
    row.getContextWord = &GetContextWord<N>;
    row.initializeFromKey = &InitializeFromKey<N, I>;
    row.evaluate = &Evaluate<N, I>;
    row.enterKey = &EnterKey<N, I>;
    row.joinLoop = &JoinLoop<N, I>;
    row.getRate = &GetRate<N, I>;
}

template <std::uint32_t N>
void FillStandard(GraphType& row, Interpolation interpolation) {
    switch (interpolation) {
    case kImmediate: FillFunctions<N, kImmediate>(row); break;
    case kLinear: FillFunctions<N, kLinear>(row); break;
    case kParabolical: FillFunctions<N, kParabolical>(row); break;
    case kPolynomial: FillFunctions<N, kPolynomial>(row); break;
    }
}

struct Table {
    GraphType rows[kTypeRows];
    char names[kTypeRows][40] = {};

    Table() {
        static const char* const families[] = {"Standard", "Random"};
        static const char* const interpolations[] = {"Immediate", "Linear", "Parabolical", "Polynomial"};
        static const char* const kinds[] = {"ObjectRef", "Float32", "Float32X2", "Float32X3",
                                            "Float32X4", "Genesis", "SureGenesis"};
        // The genesis work holds a pointer: 32 bytes on this build.
        static const std::uint16_t standardWork[] = {8, 12, 32, 32, 48, sizeof(GenesisWork) <= 16 ? 16 : 32,
                                                     sizeof(GenesisWork) <= 16 ? 16 : 32};
        static const std::uint16_t randomWork[] = {0, 8, 16, 16, 32, 12, 12};
        for (std::uint32_t row = 0; row < kTypeRows; ++row) rows[row].code = static_cast<std::uint8_t>(row & 0x3F);
        GraphType& objectRef = rows[0];
        objectRef.name = "StandardImmediateObjectRef";
        objectRef.workSizeDeclared = objectRef.workSize = 8;
        objectRef.nominalKeySize = objectRef.keySize = 4;
        objectRef.setContextWord = &SetObjectRefContext;
        objectRef.getContextWord = &ObjectRefContext;
        objectRef.initializeFromKey = [](void*, const void*) {};
        objectRef.evaluate = [](void*, const void*, float, const GraphContext*) {};
        objectRef.enterKey = [](void*, const void*, const void*, float, const GraphContext*) {};
        objectRef.joinLoop = [](void*, const void*, const void*, float, float, const GraphContext*) {};
        objectRef.getRate = [](const void*, const void*, float, float*) {};
        for (std::uint32_t family = 0; family < 2; ++family)
            for (std::uint32_t interp = 0; interp < 4; ++interp)
                for (std::uint32_t kind = 1; kind <= 6; ++kind) {
                    const std::uint32_t code = kind | (interp << 4);
                    const std::uint32_t index = family * kRandomRows + code;
                    GraphType& row = rows[index];
                    std::snprintf(names[index], sizeof names[index], "%s%s%s", families[family],
                                  interpolations[interp], kinds[kind]);
                    row.name = names[index];
                    const bool vector = kind >= kFloat32X2 && kind <= kFloat32X4;
                    row.workAlignment = vector ? 16 : 4;
                    row.keyAlignment = vector ? 16 : 4;
                    if (kind >= kGenesis) row.flags |= 0x0C;
                    if (kind == kSureGenesis) row.flags |= 0x10;
                    if (interp == kPolynomial) {
                        row.flags |= kFlagKeySizeFromKey | kFlagWorkSizeFromKey;
                    } else {
                        row.keySize = row.nominalKeySize = static_cast<std::uint16_t>((interp + 1) * (vector ? 16 : 4));
                        row.workSize = row.workSizeDeclared = family ? randomWork[kind] : standardWork[kind];
                    }
                    // Parabolical and Polynomial emission come later: those rows keep null functions.
                    if (family == 0 && kind >= kGenesis && interp <= kLinear)
                        FillGenesis(row, static_cast<Interpolation>(interp));
                    if (family == 0 && kind <= kFloat32X4) {
                        switch (kind) {
                        case 1: FillStandard<1>(row, static_cast<Interpolation>(interp)); break;
                        case 2: FillStandard<2>(row, static_cast<Interpolation>(interp)); break;
                        case 3: FillStandard<3>(row, static_cast<Interpolation>(interp)); break;
                        default: FillStandard<4>(row, static_cast<Interpolation>(interp)); break;
                        }
                    }
                }
    }
};

const Table& TheTable() {
    static const Table table;
    return table;
}

}  // namespace

const GraphType* GetGraphType(std::uint32_t row) { return row < kTypeRows ? &TheTable().rows[row] : nullptr; }

std::uint32_t CountFilledGraphTypes() {
    std::uint32_t count = 0;
    for (const GraphType& row : TheTable().rows) count += row.IsFilled() ? 1 : 0;
    return count;
}

std::uint32_t ValueWidth(ValueKind kind) { return kind >= kFloat32 && kind <= kFloat32X4 ? kind : 0; }

std::uint32_t ContextWordOffset(ValueKind kind) {
    const std::uint32_t n = ValueWidth(kind);
    return n ? 4 * n : 4;
}

std::uint32_t OffsetOffset(ValueKind kind) {
    const std::uint32_t n = ValueWidth(kind);
    return n == 4 ? 32 : 4 * n + 4;
}

std::uint32_t PolynomialKeySize(std::uint32_t degree, std::uint32_t components) {
    if (degree > 2 || components < 1 || components > 4) return 0;
    return 4 + 4 * components * (degree + 1);
}

std::uint32_t PolynomialWorkSize(ValueKind kind, std::uint32_t components) {
    std::uint32_t s = 0;
    switch (kind) {
    case kFloat32: s = 8; break;
    case kFloat32X2:
    case kFloat32X3: s = 16; break;
    case kFloat32X4: s = 32; break;
    case kGenesis: s = 12; break;
    default: s = 0; break;
    }
    return (s + 8 * components + 19) & ~15u;
}

float Wrap_Static(float x, std::uint8_t overflowId) {
    float limit = 0;
    switch (overflowId) {
    case kOverflowMillion: limit = 1000000.0f; break;
    case kOverflowTwoPi: limit = 6.2831855f; break;
    case kOverflow1024: limit = 1024.0f; break;
    default: Common::Io::StopProgram("[GraphUtil::Wrap_Static] unknown OverflowId.");
    }
    return x > limit || x < -limit ? std::fmod(x, limit) : x;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
