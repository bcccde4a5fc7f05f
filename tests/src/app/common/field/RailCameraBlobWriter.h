// Writes rail-camera "cam" blobs for tests and the demo data, as RailCameraFormat.txt beside
// the reader describes them: the 80-byte header, the 20-byte header record, then for each of
// the five curves its knots, control points and weights, big-endian ('u') or in the host's
// order ('e'). Curves are clamped uniform B-splines through the given control points.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo::field::test {

using Varn::Kiva::Engine::Math::Vector;

struct RailCurveSpec {
    std::vector<float> knots;
    std::vector<Vector> points;
    std::vector<float> weights;
};

// A clamped uniform curve of the order (at most the point count) over 0..1, weights 1.
inline RailCurveSpec clampedCurve(const std::vector<Vector>& points, std::int32_t order = 3) {
    RailCurveSpec c;
    c.points = points;
    c.weights.assign(points.size(), 1.0f);
    const std::int32_t n = std::int32_t(points.size());
    if (order > n) order = n;
    const std::int32_t inner = n - order;
    for (std::int32_t i = 0; i < order; ++i) c.knots.push_back(0.0f);
    for (std::int32_t i = 1; i <= inner; ++i) c.knots.push_back(float(i) / float(inner + 1));
    for (std::int32_t i = 0; i < order; ++i) c.knots.push_back(1.0f);
    return c;
}

class RailBlobWriter {
public:
    explicit RailBlobWriter(bool bigEndian) : big_(bigEndian) {}

    // curves: eye, aim, direction, guide, field of view (x of its points).
    std::vector<std::uint8_t> write(const RailCurveSpec (&curves)[5], float nearClip, float farClip) {
        bytes_.assign(100, 0);
        std::memcpy(bytes_.data(), "cam", 3);
        bytes_[4] = big_ ? 'u' : 'e';
        put(12, 0x2A54AA67u);
        put(16, 80);
        putFloat(80 + 12, nearClip);
        putFloat(80 + 16, farClip);
        for (int c = 0; c < 5; ++c) {
            put(20 + 12 * c, array(curves[c].knots));
            const std::uint32_t points = std::uint32_t(bytes_.size());
            append(std::uint32_t(curves[c].points.size()));
            for (const Vector& p : curves[c].points)
                for (float v : {p.x, p.y, p.z, 1.0f}) append(std::bit_cast<std::uint32_t>(v));
            put(24 + 12 * c, points);
            put(28 + 12 * c, array(curves[c].weights));
        }
        put(8, std::uint32_t(bytes_.size()));
        return bytes_;
    }

private:
    std::uint32_t array(const std::vector<float>& values) {
        const std::uint32_t at = std::uint32_t(bytes_.size());
        append(std::uint32_t(values.size()));
        for (float v : values) append(std::bit_cast<std::uint32_t>(v));
        return at;
    }
    void append(std::uint32_t w) {
        bytes_.resize(bytes_.size() + 4);
        put(std::uint32_t(bytes_.size() - 4), w);
    }
    void put(std::uint32_t at, std::uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = std::uint8_t(big_ ? w >> (24 - 8 * i) : w >> (8 * i));
    }
    void putFloat(std::uint32_t at, float v) { put(at, std::bit_cast<std::uint32_t>(v)); }

    bool big_;
    std::vector<std::uint8_t> bytes_;
};

// A straight rail along z: the eye at height 3 and x = eyeX, aiming at the guide at height 1,
// the field of view growing from 40 to 60.
inline std::vector<std::uint8_t> straightRailBlob(bool bigEndian, float eyeX = 4.0f, float eyeZ = 0.0f) {
    std::vector<Vector> eye, aim, dir, guide, fov;
    for (int i = 0; i < 4; ++i) {
        const float z = -10.0f + 20.0f * float(i) / 3.0f;
        eye.push_back(Vector(eyeX, 3.0f, z + eyeZ, 1.0f));
        aim.push_back(Vector(0.0f, 1.0f, z, 1.0f));
        dir.push_back(Vector(eyeX, 4.0f, z + eyeZ, 1.0f));  // straight up from the eye
        guide.push_back(Vector(0.0f, 0.0f, z, 1.0f));
        fov.push_back(Vector(40.0f + 20.0f * float(i) / 3.0f, 0.0f, 0.0f, 1.0f));
    }
    const RailCurveSpec curves[5] = {clampedCurve(eye), clampedCurve(aim), clampedCurve(dir), clampedCurve(guide),
                                     clampedCurve(fov)};
    return RailBlobWriter(bigEndian).write(curves, 0.5f, 1500.0f);
}

}  // namespace vireo::field::test
