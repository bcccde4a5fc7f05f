/*
 * Derives the cell data of a tetrahedral probe mesh and writes it in little-endian order.
 * BuildCells works from the probes' positions and the tetrahedra's corners to fill the matrices,
 * neighbours, hull faces and bounds. WriteProbeData writes what the data holds without recomputing
 * it, so BuildCells has to run again after a position or corner changes. FloatToHalf shrinks
 * coefficients, matrix rows and normals to 16 bits, while positions and bounds stay full floats.
 * TwoTetrahedra builds a small complete example.
 */
#include <writers/ProbeDataWriter.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fixtures {

namespace {

void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void PutFloat(Bytes& b, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(b, bits);
}

using V3 = std::array<double, 3>;
V3 Sub(const std::array<float, 3>& a, const std::array<float, 3>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

std::uint16_t FloatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint16_t sign = std::uint16_t(bits >> 16 & 0x8000u);
    // Moves the exponent from a bias of 127 to one of 15: 1.0 has 127 here, gets 15 and ends as
    // 0x3C00.
    const std::int32_t exponent = std::int32_t(bits >> 23 & 0xFF) - 127 + 15;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity keeps its sign and an empty mantissa; a NaN gets one mantissa bit set so that it
    // stays a NaN.
    if ((bits & 0x7FFFFFFFu) >= 0x7F800000u) return std::uint16_t(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    // Values smaller than 2 to the power -14 become zero with the sign kept.
    if (exponent <= 0) return sign;  // the reader has no subnormals
    std::uint32_t half = std::uint32_t(exponent) << 10 | mantissa >> 13;
    // Rounds to nearest on the 13 dropped bits, where 0x1000 is exactly half, and a tie goes to
    // the even result. A carry out of the mantissa runs into the exponent, which is the right next
    // value.
    if ((mantissa & 0x1FFFu) > 0x1000u || ((mantissa & 0x1FFFu) == 0x1000u && (half & 1u))) ++half;
    // Too large values become infinity: 65504 is the largest finite half, and 65520 already rounds
    // up to 0x7C00.
    if (half >= 0x7C00u) half = 0x7C00u;
    return std::uint16_t(sign | half);
}

// Corners must be valid probe indices, and the four must not lie in one plane, because the
// determinant divides below. Old hull faces are dropped first, so repeated calls do not pile them
// up.
void BuildCells(ProbeData& data) {
    data.faces.clear();
    const auto position = [&](std::int16_t i) { return data.probes[std::size_t(i)].position; };
    for (std::size_t t = 0; t < data.tetrahedra.size(); ++t) {
        Tetrahedron& tet = data.tetrahedra[t];
        // Rows: the inverse of the matrix whose rows are q0 - q3, q1 - q3, q2 - q3.
        V3 e[3];
        for (int i = 0; i < 3; ++i) e[i] = Sub(position(tet.corners[i]), position(tet.corners[3]));
        const double det = Dot(e[0], Cross(e[1], e[2]));
        const V3 c0 = Cross(e[1], e[2]), c1 = Cross(e[2], e[0]), c2 = Cross(e[0], e[1]);
        for (int r = 0; r < 3; ++r) {
            // The cross products are the columns of the inverse, so row r takes component r of
            // each. For corners at the three unit points and the origin the result is the
            // identity.
            tet.rows[r] = {float(c0[r] / det), float(c1[r] / det), float(c2[r] / det)};
        }
    }
    for (std::size_t t = 0; t < data.tetrahedra.size(); ++t) {
        Tetrahedron& tet = data.tetrahedra[t];
        for (int i = 0; i < 4; ++i) {
            std::array<std::int16_t, 3> face{};
            for (int k = 0, n = 0; k < 4; ++k)
                if (k != i) face[std::size_t(n++)] = tet.corners[std::size_t(k)];
            std::sort(face.begin(), face.end());
            // Neighbour i lies across the face opposite corner i. It is the tetrahedron that
            // shares the other three corners, found by trying each one.
            tet.neighbours[std::size_t(i)] = -1;
            for (std::size_t o = 0; o < data.tetrahedra.size(); ++o) {
                if (o == t) continue;
                const auto& other = data.tetrahedra[o].corners;
                int shared = 0;
                for (std::int16_t corner : face) shared += std::count(other.begin(), other.end(), corner) ? 1 : 0;
                if (shared == 3) tet.neighbours[std::size_t(i)] = std::int16_t(o);
            }
            if (tet.neighbours[std::size_t(i)] >= 0) continue;
            // Faces without a neighbour are numbered after the tetrahedra. With two tetrahedra the
            // first hull face is 2, which is its index 0 in faces plus 2, so the number must be
            // taken before the push.
            tet.neighbours[std::size_t(i)] = std::int16_t(data.tetrahedra.size() + data.faces.size());
            V3 n = Cross(Sub(position(face[1]), position(face[0])), Sub(position(face[2]), position(face[0])));
            // A normal that points towards the opposite corner points inwards and is turned round.
            if (Dot(n, Sub(position(tet.corners[std::size_t(i)]), position(face[0]))) > 0) n = {-n[0], -n[1], -n[2]};
            const double length = std::sqrt(Dot(n, n));
            data.faces.push_back({std::int16_t(t), {float(n[0] / length), float(n[1] / length), float(n[2] / length)}});
        }
    }
    // Starting from the first probe keeps the origin out of the bounds; without probes they are
    // zero.
    data.boundsMin = data.boundsMax = data.probes.empty() ? std::array<float, 3>{} : data.probes[0].position;
    for (const Probe& p : data.probes)
        for (int i = 0; i < 3; ++i) {
            data.boundsMin[std::size_t(i)] = std::min(data.boundsMin[std::size_t(i)], p.position[std::size_t(i)]);
            data.boundsMax[std::size_t(i)] = std::max(data.boundsMax[std::size_t(i)], p.position[std::size_t(i)]);
        }
}

Bytes WriteProbeData(const ProbeData& data) {
    Bytes b = {'B', 'L', 'P', 'O', data.version, data.kind};
    Put16(b, data.id);
    // Kind 2 leaves out positions and cells, and kind 1 leaves out coefficients.
    const bool cells = data.kind != 2;
    Put32(b, data.probeCount.value_or(std::uint32_t(data.probes.size())));
    // Hull faces count as cells too: the two joined tetrahedra below have 2 + 6 = 8. A count set
    // in the data replaces the real one here and in the fields beside it.
    Put32(b, data.cellCount.value_or(cells ? std::uint32_t(data.tetrahedra.size() + data.faces.size()) : 0));
    Put32(b, data.setId);
    Put32(b, data.tetrahedronCount.value_or(cells ? std::uint32_t(data.tetrahedra.size()) : 0));
    for (float f : data.boundsMin) PutFloat(b, f);
    for (float f : data.boundsMax) PutFloat(b, f);
    for (const Probe& p : data.probes) {
        if (data.kind != 2)
            for (float f : p.position) PutFloat(b, f);
        if (data.kind != 1)
            for (float f : p.coefficients) Put16(b, FloatToHalf(f));
    }
    if (!cells) return b;
    for (const Tetrahedron& t : data.tetrahedra) {
        for (std::int16_t c : t.corners) Put16(b, std::uint16_t(c));
        for (std::int16_t n : t.neighbours) Put16(b, std::uint16_t(n));
        for (const auto& row : t.rows) {
            for (float f : row) Put16(b, FloatToHalf(f));
            // A zero fills the first two rows to four halves. The third leaves that place to the
            // priority, which brings a tetrahedron to 40 bytes.
            if (&row != &t.rows[2]) Put16(b, 0);
        }
        Put16(b, t.priority);
    }
    for (const HullFace& f : data.faces) {
        Put16(b, std::uint16_t(f.tetrahedron));
        for (float n : f.normal) Put16(b, FloatToHalf(n));
    }
    return b;
}

// Two tetrahedra stand on either side of the face made by probes 0, 1 and 2. Each probe has one
// value in all its coefficients, 1 for probe 0 up to 5 for probe 4, so they are easy to tell
// apart.
ProbeData TwoTetrahedra(std::uint8_t kind) {
    ProbeData data;
    data.kind = kind;
    const std::array<std::array<float, 3>, 5> positions{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}}};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        Probe p;
        p.position = positions[i];
        p.coefficients.fill(float(i + 1));
        data.probes.push_back(p);
    }
    Tetrahedron a, b;
    a.corners = {0, 1, 2, 3};
    b.corners = {0, 1, 2, 4};
    data.tetrahedra = {a, b};
    BuildCells(data);
    return data;
}

}  // namespace fixtures
