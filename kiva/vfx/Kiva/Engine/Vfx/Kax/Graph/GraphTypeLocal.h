// Helpers shared by the Standard, Genesis and Random rows of the graph type table: key
// reads, the key polynomial of each interpolation and the recording of births. Used only by
// the graph type sources.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Graph/GraphType.h>

#include <cstdint>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph::Local {

inline float ReadFloat(const void* at, std::uint32_t index) {
    float value;
    std::memcpy(&value, static_cast<const char*>(at) + 4 * index, 4);
    return value;
}

inline float* Floats(void* work, std::uint32_t offset) {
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

// Raw key value (no offset) of component i at t, by interpolation: P(t) of the key.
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
        const std::uint32_t degree = static_cast<const std::uint8_t*>(key)[0];
        float c[3] = {};
        for (std::uint32_t k = 0; k <= degree && k < 3; ++k) c[k] = ReadFloat(key, 1 + i * (degree + 1) + k);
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

// The count polynomial of a key: v(t) = c0 + c1 t + 0.5 c2 t^2.
struct Count {
    float c0 = 0, c1 = 0, c2 = 0;
    std::uint32_t degree = 0;
    float At(float t) const { return c0 + c1 * t + 0.5f * c2 * t * t; }
};

template <Interpolation I>
Count CountOf(const void* key) {
    Count c;
    if constexpr (I == kPolynomial) {
        c.degree = static_cast<const std::uint8_t*>(key)[0];
        c.c0 = ReadFloat(key, 1);
        if (c.degree >= 1) c.c1 = ReadFloat(key, 2);
        if (c.degree >= 2) c.c2 = ReadFloat(key, 3);
    } else {
        c.degree = I;
        c.c0 = ReadFloat(key, 0);
        if (I >= kLinear) c.c1 = ReadFloat(key, 1);
        if (I >= kParabolical) c.c2 = ReadFloat(key, 2);
    }
    return c;
}

// The whole part of x, saturated (NaN gives 0): births counted from key data.
inline std::int32_t WholePart(float x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0f) return 2147483647;
    if (x <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(x);
}

// Sixtieths of a second as ticks, saturated to the entry's 32 bits.
inline std::uint32_t Ticks(float sixtieths) {
    const float ticks = sixtieths * 5000.0f;
    if (!(ticks > 0)) return 0;
    return ticks >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ticks);
}

// Records n births of source in the owner's effect chain, at most the buffer's capacity per
// call; the counter's emitted moves by n whatever was recorded. ageOf (i) gives birth i's
// entry value (1 ... n), or a negative value for a level that gives no birth.
void RecordBirths(GenesisWork* counter, void* source, std::int32_t n, const GraphContext* context,
                  std::int64_t (*ageOf)(const void* closure, std::int32_t i), const void* closure);

template <class AgeOf>
void Record(GenesisWork* counter, void* source, std::int32_t n, const GraphContext* context, AgeOf ageOf) {
    RecordBirths(counter, source, n, context,
                 [](const void* closure, std::int32_t i) -> std::int64_t { return (*static_cast<const AgeOf*>(closure))(i); }, &ageOf);
}

// The Standard genesis rows (GraphTypeGenesis.cpp) and the Random family (GraphTypeRandom.cpp).
void FillGenesis(GraphType& row, Interpolation interpolation);
void FillRandom(GraphType& row, ValueKind kind, Interpolation interpolation);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph::Local
