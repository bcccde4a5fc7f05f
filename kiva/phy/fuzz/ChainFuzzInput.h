// The input reader of the chain fuzz targets: bytes, signed bytes, floats and vectors taken
// in order. Past the end every read gives 0, so any input builds some chain. Also the run
// both targets end with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>

namespace chainfuzz {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    int Signed() { return int(std::int8_t(Byte())); }
    float Float() {
        float v = 0.0f;
        if (at <= size && size - at >= 4) {
            std::memcpy(&v, data + at, 4);
            at += 4;
        } else {
            at = size;
        }
        return v;
    }
    Vector Vec(float w) {
        const float x = Float(), y = Float(), z = Float();
        return Vector(x, y, z, w);
    }
    // Rows 0-2 directions, row 3 a point.
    Matrix44 Matrix() {
        Matrix44 m;
        for (int r = 0; r < 4; ++r) m.row[r] = Vec(r == 3 ? 1.0f : 0.0f);
        return m;
    }
};

// Resets the chain to its pose, then steps the group one to eight frames at time ratios
// taken from the input.
inline void ResetAndStep(Input& in, Varn::Kiva::Engine::Kinet::ClothDynamics::IObject* chain,
                         Varn::Kiva::Engine::Kinet::ClothDynamics::ClothGroup& group) {
    chain->Reset();
    for (int frame = in.Byte() % 8; frame >= 0; --frame) {
        group.timeRatio = float(in.Byte()) / 255.0f;
        group.Step();
    }
}

}  // namespace chainfuzz
