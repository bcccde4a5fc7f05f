/*
 * Writes five curves and two clip distances as a camera file image in either byte order, and makes
 * clamped curves to feed it. writeRailCamera reserves a zeroed 100-byte front, appends the arrays
 * behind it through Blob, and puts their offsets back into the front.
 */
#include <writers/RailCameraWriter.h>

#include <bit>
#include <cstring>

namespace railcam {
namespace {

class Blob {
public:
    explicit Blob(bool big) : big_(big) {}
    void put(std::uint32_t at, std::uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(big_ ? w >> (24 - 8 * i) : w >> (8 * i));
    }
    void append(std::uint32_t w) {
        bytes.resize(bytes.size() + 4);
        put(std::uint32_t(bytes.size() - 4), w);
    }
    // Answers the offset of the count word ahead of the values, so an empty list still takes 4
    // bytes.
    std::uint32_t array(const std::vector<float>& values) {
        const std::uint32_t at = std::uint32_t(bytes.size());
        append(std::uint32_t(values.size()));
        for (float v : values) append(std::bit_cast<std::uint32_t>(v));
        return at;
    }
    std::vector<std::uint8_t> bytes;

private:
    bool big_;
};

}  // namespace

// Makes n + order knots with all weights 1. Five points of order 4 give four 0s, one 0.5 and four
// 1s.
Curve clampedCurve(const std::vector<Point>& points, std::int32_t order) {
    Curve c;
    c.points = points;
    c.weights.assign(points.size(), 1.0f);
    const std::int32_t n = std::int32_t(points.size());
    // Lowering the order to the point count keeps inner from going negative.
    if (order > n) order = n;
    const std::int32_t inner = n - order;
    for (std::int32_t i = 0; i < order; ++i) c.knots.push_back(0.0f);
    for (std::int32_t i = 1; i <= inner; ++i) c.knots.push_back(float(i) / float(inner + 1));
    for (std::int32_t i = 0; i < order; ++i) c.knots.push_back(1.0f);
    return c;
}

std::vector<std::uint8_t> writeRailCamera(const Curve (&curves)[5], float nearClip, float farClip, bool bigEndian) {
    Blob b(bigEndian);
    b.bytes.assign(100, 0);
    std::memcpy(b.bytes.data(), "cam", 3);
    b.bytes[4] = bigEndian ? 'u' : 'e';
    b.put(12, 0x2A54AA67u);
    b.put(16, 80);
    b.put(80 + 12, std::bit_cast<std::uint32_t>(nearClip));
    b.put(80 + 16, std::bit_cast<std::uint32_t>(farClip));
    for (int c = 0; c < 5; ++c) {
        // The array is appended while the arguments are evaluated, so put writes into the buffer
        // after it has grown.
        b.put(20 + 12 * c, b.array(curves[c].knots));
        const std::uint32_t points = std::uint32_t(b.bytes.size());
        b.append(std::uint32_t(curves[c].points.size()));
        for (const Point& p : curves[c].points)
            for (float v : {p.x, p.y, p.z, 1.0f}) b.append(std::bit_cast<std::uint32_t>(v));
        b.put(24 + 12 * c, points);
        b.put(28 + 12 * c, b.array(curves[c].weights));
    }
    // Must come last, as it records the final size.
    b.put(8, std::uint32_t(b.bytes.size()));
    return b.bytes;
}

}  // namespace railcam
