/*
 * Builds the box geometry around blob shadow capsules and holds the shared list of entries. The
 * vertex and index functions meet only in the corner numbering, so a change to the sign bits of
 * one needs the same change in the other.
 */
#include <Kiva/Engine/Dw/Renderer/BlobShadow.h>

#include <cmath>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace {

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(float s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Needs a non-zero vector: a zero one would give NaN, so MakeBlobShadowBox tests the length first.
V3 Normalized(V3 a) { return (1.0f / std::sqrt(Dot(a, a))) * a; }

}  // namespace

BlobShadowList& GetBlobShadowList() {
    static BlobShadowList list;
    return list;
}

void MakeBlobShadowBox(const BlobShadowEntry& e, BlobShadowVertex out[8]) {
    const V3 centre{e.centre.x, e.centre.y, e.centre.z};
    const V3 raw{e.axis.x, e.axis.y, e.axis.z};
    const float r = e.radius, halfLength = e.halfLength;
    // Written as a negated test so that a NaN axis takes the sphere branch too.
    const bool zeroAxis = !(Dot(raw, raw) > 0.0f);
    V3 a, u, v, axis{0, 0, 0};
    if (zeroAxis) {
        // A sphere: any frame holds it; the zero axis stays in the vertices.
        a = {3 * r, 0, 0};
        u = {0, 3 * r, 0};
        v = {0, 0, 3 * r};
    } else {
        axis = Normalized(raw);
        // Near +-x the reference x would leave no perpendicular part; z always does there.
        const V3 h = std::fabs(axis.x) > 0.9f ? V3{0, 0, 1} : V3{1, 0, 0};
        const V3 uu = Normalized(h - Dot(h, axis) * axis);
        // The operand order makes a, u, v right-handed, as in the sphere branch; swapping it would
        // reverse the winding of every triangle.
        const V3 vv = Normalized(Cross(axis, uu));
        // The box reaches 3r past each segment end: half-length 0.5 and radius 0.2 give 1.1 along
        // the axis and 0.6 sideways.
        a = (halfLength + 3 * r) * axis;
        u = (3 * r) * uu;
        v = (3 * r) * vv;
    }
    for (int k = 0; k < 8; ++k) {
        const V3 p = centre + ((k & 4) ? -1.0f : 1.0f) * a + ((k & 2) ? -1.0f : 1.0f) * u +
                     ((k & 1) ? -1.0f : 1.0f) * v;
        out[k] = BlobShadowVertex{{p.x, p.y, p.z, 1.0f},
                                  {centre.x, centre.y, centre.z, r},
                                  {axis.x, axis.y, axis.z, halfLength}};
    }
}

// Box 2 starts with 16, 17, 18; the highest index is 8 * 31 + 7 = 255.
void MakeBlobShadowIndices(std::uint16_t out[kMaxBlobShadowBoxes * 36]) {
    static const std::uint16_t kBox[36] = {0, 1, 2, 1, 3, 2, 0, 2, 4, 2, 6, 4, 2, 3, 6, 3, 7, 6,
                                           3, 1, 7, 1, 5, 7, 1, 0, 5, 0, 4, 5, 6, 7, 4, 7, 5, 4};
    for (std::uint32_t k = 0; k < kMaxBlobShadowBoxes; ++k)
        for (int i = 0; i < 36; ++i) out[k * 36 + std::uint32_t(i)] = std::uint16_t(8 * k + kBox[i]);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
