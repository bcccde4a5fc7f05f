/*
 * Builds a single table of graph types on first use and hands out pointers to its rows. The
 * Standard functions are templates on component count and interpolation, and the table constructor
 * picks the instance for each row, so a call through a row needs no further switch on its kind.
 * They share one work layout of value, context word and loop offset. Joining a loop changes only
 * the offset, and entering or evaluating a key adds it to the key's own value.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphType.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphTypeLocal.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

namespace {

using namespace Local;

// The word lies right behind the value floats, at byte 4 for one component and byte 12 for three.
// It is copied as bytes, so its bit pattern is kept.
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

// Starts from a clean state: the value is the key's value at time 0 and the offset is cleared,
// whereas EnterKey keeps the offset.
template <std::uint32_t N, Interpolation I>
void InitializeFromKey(void* work, const void* key) {
    float* value = Floats(work, 0);
    float* offset = Floats(work, OffsetOffset(KindOf<N>()));
    for (std::uint32_t i = 0; i < Components<N, I>(key); ++i) {
        value[i] = KeyValue<N, I>(key, i, 0.0f);
        offset[i] = 0.0f;
    }
}

// Adds the stored offset, so a shift made by JoinLoop carries on across later keys. The previous
// key and its duration are not needed here.
template <std::uint32_t N, Interpolation I>
void EnterKey(void* work, const void* key, const void*, float, const GraphContext*) {
    float* value = Floats(work, 0);
    const float* offset = Floats(work, OffsetOffset(KindOf<N>()));
    for (std::uint32_t i = 0; i < Components<N, I>(key); ++i) value[i] = offset[i] + KeyValue<N, I>(key, i, 0.0f);
}

// Computes the value afresh from the key and t instead of adding to the old value, so rounding
// does not build up from step to step.
template <std::uint32_t N, Interpolation I>
void Evaluate(void* work, const void* key, float t, const GraphContext*) {
    if constexpr (I == kImmediate) {
        return;
    } else {
        // A polynomial of degree 0 is constant, so the value written by EnterKey already holds, as
        // it does for immediate keys.
        if (I == kPolynomial && static_cast<const std::uint8_t*>(key)[0] == 0) return;
        float* value = Floats(work, 0);
        const float* offset = Floats(work, OffsetOffset(KindOf<N>()));
        for (std::uint32_t i = 0; i < Components<N, I>(key); ++i) value[i] = KeyValue<N, I>(key, i, t) + offset[i];
    }
}

// Adds the gap between the value at the loop end and the value at the loop start to the offset. If
// the old key ends at 10 and the new one resumes at 4, the offset grows by 6 and the graph goes on
// from 4 + 6 = 10.
template <std::uint32_t N, Interpolation I>
void JoinLoop(void* work, const void* from, const void* to, float timeInFrom, float timeInTo,
              const GraphContext* context) {
    float* offset = Floats(work, OffsetOffset(KindOf<N>()));
    const std::uint8_t overflow = context ? context->overflowId : std::uint8_t(kOverflowMillion);
    // Polynomial keys carry their own component count, so only components present in both keys are
    // joined.
    const std::uint32_t n = Components<N, I>(from) < Components<N, I>(to) ? Components<N, I>(from) : Components<N, I>(to);
    for (std::uint32_t i = 0; i < n; ++i) {
        if constexpr (I == kImmediate) {
            // Immediate keys do not change over time, so both times are ignored.
            offset[i] = Wrap_Static(offset[i] + Part<N>(from, 0, i) - Part<N>(to, 0, i), overflow);
        } else {
            const float d = KeyValue<N, I>(from, i, timeInFrom) - KeyValue<N, I>(to, i, timeInTo);
            // Differences this small are dropped, so rounding noise does not pile up in the offset
            // over many loops.
            if (std::fabs(d) < 0.0001f) continue;
            // The offset can grow with each loop, and wrapping keeps it in the range where floats
            // are still precise.
            offset[i] = Wrap_Static(offset[i] + d, overflow);
        }
    }
}

// Reads the rate from the key alone, so loop offsets, being constant, play no part.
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
            // Float 0 is the key header and each component then has degree + 1 floats in a row.
            // For component 1 of a degree 2 key this is index 1 + 1 x 3 + 1 = 5.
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

// Turns the run-time interpolation into a template argument, the component count being fixed by
// the caller.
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
    // Rows point at these buffers, so a copied table would still refer to the names of the first.
    // The longest name, StandardParabolicalSureGenesis, has 30 characters and fits with its
    // terminator.
    char names[kTypeRows][40] = {};

    Table() {
        static const char* const families[] = {"Standard", "Random"};
        static const char* const interpolations[] = {"Immediate", "Linear", "Parabolical", "Polynomial"};
        static const char* const kinds[] = {"ObjectRef", "Float32", "Float32X2", "Float32X3",
                                            "Float32X4", "Genesis", "SureGenesis"};
        // The genesis work holds a pointer: 32 bytes on this build.
        static const std::uint16_t standardWork[] = {8, 12, 32, 32, 48, sizeof(GenesisWork) <= 16 ? 16 : 32,
                                                     sizeof(GenesisWork) <= 16 ? 16 : 32};
        static const std::uint16_t randomWork[] = {0, 8, 16, 16, 32, standardWork[5], standardWork[6]};
        // Both families store the same code, so Kind and Interp work alike on them: row 82 holds
        // code 18, just as row 18 does.
        for (std::uint32_t row = 0; row < kTypeRows; ++row) rows[row].code = static_cast<std::uint8_t>(row & 0x3F);
        GraphType& objectRef = rows[0];
        objectRef.name = "StandardImmediateObjectRef";
        objectRef.workSizeDeclared = objectRef.workSize = 8;
        objectRef.nominalKeySize = objectRef.keySize = 4;
        objectRef.setContextWord = &SetObjectRefContext;
        objectRef.getContextWord = &ObjectRefContext;
        // These do nothing but must not be null: Step tests only enterKey and then calls evaluate
        // without a check.
        objectRef.initializeFromKey = [](void*, const void*) {};
        objectRef.evaluate = [](void*, const void*, float, const GraphContext*) {};
        objectRef.enterKey = [](void*, const void*, const void*, float, const GraphContext*) {};
        objectRef.joinLoop = [](void*, const void*, const void*, float, float, const GraphContext*) {};
        objectRef.getRate = [](const void*, const void*, float, float*) {};
        for (std::uint32_t family = 0; family < 2; ++family)
            for (std::uint32_t interp = 0; interp < 4; ++interp)
                for (std::uint32_t kind = 1; kind <= 6; ++kind) {
                    // Kind 2 with interpolation 1 gives 2 | 16 = 18, the row named
                    // StandardLinearFloat32X2. Its random twin is at 82.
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
                        // Sizes stay 0 in polynomial rows, and GraphSetLayout::Build derives them
                        // from the first key.
                        row.flags |= kFlagKeySizeFromKey | kFlagWorkSizeFromKey;
                    } else {
                        // A key has one part for immediate, two for linear and three for
                        // parabolical. A part takes 16 bytes for vector kinds, even with two
                        // components, so a linear Float32X2 key is 32 bytes and a parabolical
                        // Float32 key is 12.
                        row.keySize = row.nominalKeySize = static_cast<std::uint16_t>((interp + 1) * (vector ? 16 : 4));
                        row.workSize = row.workSizeDeclared = family ? randomWork[kind] : standardWork[kind];
                    }
                    // The family is tested first, so random genesis rows go to FillRandom and not
                    // to FillGenesis.
                    if (family == 1)
                        FillRandom(row, static_cast<ValueKind>(kind), static_cast<Interpolation>(interp));
                    else if (kind >= kGenesis)
                        FillGenesis(row, static_cast<Interpolation>(interp));
                    else {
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

// A function-local static is built once, on the first call, even when several threads arrive
// together. The row pointers handed out stay valid because the table never moves.
const Table& TheTable() {
    static const Table table;
    return table;
}

}  // namespace

const GraphType* GetGraphType(std::uint32_t row) { return row < kTypeRows ? &TheTable().rows[row] : nullptr; }

// The 49 are the one ObjectRef row plus 2 families x 4 interpolations x 6 kinds.
std::uint32_t CountFilledGraphTypes() {
    std::uint32_t count = 0;
    for (const GraphType& row : TheTable().rows) count += row.IsFilled() ? 1 : 0;
    return count;
}

// The enum values 1 to 4 are themselves the component counts, so renumbering the kinds would break
// this.
std::uint32_t ValueWidth(ValueKind kind) { return kind >= kFloat32 && kind <= kFloat32X4 ? kind : 0; }

std::uint32_t ContextWordOffset(ValueKind kind) {
    const std::uint32_t n = ValueWidth(kind);
    return n ? 4 * n : 4;
}

// The offset follows the context word directly, at byte 8 for one component and 16 for three. With
// four components the word ends at byte 20 and the offset starts at 32, on a 16-byte boundary.
std::uint32_t OffsetOffset(ValueKind kind) {
    const std::uint32_t n = ValueWidth(kind);
    return n == 4 ? 32 : 4 * n + 4;
}

// Callers must treat 0 as a refusal. The largest accepted key, degree 2 with 4 components, is 52
// bytes.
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
    // Adding 19 is 4 more bytes plus the 15 that round up to 16. Float32X3 with 3 components gives
    // 16 + 24 + 19 = 59, cleared to 48.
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
    // A value equal to the limit is left alone, and fmod keeps the sign: with the two pi limit, 7
    // becomes about 0.717 and -7 about -0.717.
    return x > limit || x < -limit ? std::fmod(x, limit) : x;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
