// The light-probe set's accessors over "BLPO" data written by the fixture writer: probes of
// each kind, tetrahedra and hull faces (a face its tetrahedron names nowhere included), half
// conversion, and indices past the counts.
#include <Kiva/Engine/Dw/Renderer/SHManager.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <writers/ProbeDataWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;
using fixtures::Bytes;

// Checks LightProbeSet against data whose numbers are computed from their index, so an expected
// value can be worked out by hand. Mesh builds the description, Set writes it to bytes and opens
// the set over them, and the tests compare what the accessors return with the formulas in Mesh.
// The three kinds differ in what they store: kind 0 has positions, coefficients and cells, kind 1
// lacks the coefficients, and kind 2 has coefficients alone. Comparisons are exact because the
// chosen values survive the half and float formats unchanged.
void ExpectVector(const Vector& v, float x, float y, float z, float w) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

void ExpectIndices(const std::int16_t (&got)[4], std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b);
    EXPECT_EQ(got[2], c);
    EXPECT_EQ(got[3], d);
}

// Eight tetrahedra (T = 8) over 24 probes and two hull faces, cells 8 and 9. Tetrahedron 0 has
// neighbours (2, 5, 8, 7): face 8 lies opposite its corner 2. Tetrahedron 1 names face 9
// nowhere.
fixtures::ProbeData Mesh(std::uint8_t kind) {
    fixtures::ProbeData data;
    data.kind = kind;
    data.boundsMin = {-1.5f, -2, -3};
    data.boundsMax = {4, 5, 6.25f};
    for (int i = 0; i < 24; ++i) {
        fixtures::Probe p;
        p.position = {float(i), float(i) + 0.5f, -float(i)};
        // Vector v of probe i comes out as i + v plus 0, 0.25, 0.5 and 0.75. The largest value, 23
        // + 6.75 = 29.75, still fits a half exactly.
        for (int k = 0; k < 28; ++k) p.coefficients[std::size_t(k)] = float(i) + float(k) / 4.0f;
        data.probes.push_back(p);
    }
    for (int t = 0; t < 8; ++t) {
        fixtures::Tetrahedron tet;
        // Tetrahedron 3 gets corners 9, 10, 11 and 20. The fourth corner counts down from 23, so a
        // mix-up with the first three shows.
        tet.corners = {std::int16_t(3 * t), std::int16_t(3 * t + 1), std::int16_t(3 * t + 2), std::int16_t(23 - t)};
        tet.neighbours = {1, 2, 3, 4};
        tet.rows = {{{0.5f, 1, -2}, {4, 0.25f, 8}, {-0.125f, 16, 3}}};
        tet.priority = std::uint16_t(t + 1);
        data.tetrahedra.push_back(tet);
    }
    data.tetrahedra[0].neighbours = {2, 5, 8, 7};
    data.tetrahedra[1].neighbours = {2, 5, 6, 7};
    // A face gives the tetrahedron it belongs to and a vector that comes back as row 0 of its cell
    // matrix.
    data.faces = {{0, {0.5f, -1, 2}}, {1, {0, 0, 1}}};
    return data;
}

struct Set {
    // The set is opened over the buffer in bytes, so bytes must stay declared before set: members
    // are initialised in declaration order.
    explicit Set(const fixtures::ProbeData& data) : bytes(fixtures::WriteProbeData(data)),
                                                    set(bytes.data(), std::uint32_t(bytes.size())) {}
    Bytes bytes;
    R::LightProbeSet set;
};

TEST(LightProbeSet, ProbesOfEachKind) {
    for (std::uint8_t kind : {0, 1, 2}) {
        SCOPED_TRACE(int(kind));
        Set s(Mesh(kind));
        ASSERT_TRUE(s.set.IsValid());
        Vector min, max;
        s.set.GetBounds(min, max);
        ExpectVector(min, -1.5f, -2, -3, 1);
        ExpectVector(max, 4, 5, 6.25f, 1);
        Vector coefficients[7];
        // The nines mark the output, so a refused read can be seen to leave it alone.
        for (Vector& v : coefficients) v = Vector(9, 9, 9, 9);
        const bool read = s.set.GetProbeCoefficients(5, coefficients);
        if (kind == 2) {
            ExpectVector(s.set.GetProbePosition(5), 0, 0, 0, 0);
        } else {
            ExpectVector(s.set.GetProbePosition(5), 5, 5.5f, -5, 0);
            ExpectVector(s.set.GetProbePosition(23), 23, 23.5f, -23, 0);
        }
        if (kind == 1) {
            EXPECT_FALSE(read);
            ExpectVector(coefficients[0], 9, 9, 9, 9);  // nothing written
        } else {
            ASSERT_TRUE(read);
            // For probe 5, vector 2 is 7, 7.25, 7.5, 7.75.
            for (int v = 0; v < 7; ++v)
                ExpectVector(coefficients[v], 5 + v, 5 + v + 0.25f, 5 + v + 0.5f, 5 + v + 0.75f);
        }
        // Past the probes: empty.
        ExpectVector(s.set.GetProbePosition(24), 0, 0, 0, 0);
        // Both ends are tried: 24 is the first index past the probes, and a negative index must
        // also give the empty result.
        ExpectVector(s.set.GetProbePosition(-1), 0, 0, 0, 0);
        EXPECT_FALSE(s.set.GetProbeCoefficients(24, coefficients));
    }
}

TEST(LightProbeSet, TetrahedraAndHullFaces) {
    for (std::uint8_t kind : {0, 1}) {
        SCOPED_TRACE(int(kind));
        Set s(Mesh(kind));
        ASSERT_NE(s.set.GetCells(), nullptr);
        // The cells follow a 48-byte header and the probes. A kind 0 probe takes 12 bytes of
        // position and 28 halves, 68 in all, so the cells start at 48 + 24 * 68 = 1680; for kind 1
        // they start at 48 + 24 * 12 = 336.
        EXPECT_EQ(s.set.GetCells(), s.bytes.data() + 48 + 24 * (kind == 0 ? 68 : 12));
        std::int16_t out[4];
        ASSERT_TRUE(s.set.GetCellProbes(3, out));
        ExpectIndices(out, 9, 10, 11, 20);
        ASSERT_TRUE(s.set.GetCellNeighbours(0, out));
        ExpectIndices(out, 2, 5, 8, 7);
        // The flags of a tetrahedron are its priority, here 3 + 1.
        EXPECT_EQ(s.set.GetCellFlags(3), 4);
        Matrix44 m;
        ASSERT_TRUE(s.set.GetCellMatrix(0, m));
        ExpectVector(m[0], 0.5f, 1, -2, 0);
        ExpectVector(m[1], 4, 0.25f, 8, 0);
        ExpectVector(m[2], -0.125f, 16, 3, 0);
        ExpectVector(m[3], 0, 0, 0, 1);

        // Face 8 lies opposite corner 2 of tetrahedron 0: its corners 0, 1 and 3.
        ASSERT_TRUE(s.set.GetCellProbes(8, out));
        ExpectIndices(out, 0, 1, 23, -1);
        // Tetrahedron 1 names face 9 nowhere: three probes, then -1, never a fourth.
        ASSERT_TRUE(s.set.GetCellProbes(9, out));
        // Tetrahedron 1 has corners 3, 4, 5 and 22. With no matching neighbour there is no
        // opposite corner to leave out, so the first three are taken and 22 must not appear.
        ExpectIndices(out, 3, 4, 5, -1);
        ASSERT_TRUE(s.set.GetCellNeighbours(9, out));
        // A hull face has one neighbour, its own tetrahedron, kept in the last place.
        ExpectIndices(out, -1, -1, -1, 1);
        EXPECT_EQ(s.set.GetCellFlags(8), 4);
        m[3] = Vector(7, 7, 7, 7);
        ASSERT_TRUE(s.set.GetCellMatrix(8, m));
        ExpectVector(m[0], 0.5f, -1, 2, 0);
        ExpectVector(m[1], 0, 0, 0, 0);
        ExpectVector(m[2], 0, 0, 0, 0);

        // Past the cells: empty.
        EXPECT_FALSE(s.set.GetCellProbes(10, out));
        // Eight tetrahedra and two faces make ten cells, so 10 is the first bad index. The failed
        // call still overwrites out with -1.
        ExpectIndices(out, -1, -1, -1, -1);
        EXPECT_FALSE(s.set.GetCellNeighbours(10, out));
        EXPECT_EQ(s.set.GetCellFlags(10), 0);
        EXPECT_FALSE(s.set.GetCellMatrix(10, m));
    }
}

TEST(LightProbeSet, ACoefficientSetHasNoCells) {
    Set s(Mesh(2));
    EXPECT_EQ(s.set.GetCells(), nullptr);
    std::int16_t out[4];
    Matrix44 m;
    // Cell 0 would be a tetrahedron and cell 8 a hull face in the other kinds; both are refused
    // here.
    for (std::uint32_t cell : {0u, 8u}) {
        EXPECT_FALSE(s.set.GetCellProbes(cell, out));
        EXPECT_FALSE(s.set.GetCellNeighbours(cell, out));
        EXPECT_EQ(s.set.GetCellFlags(cell), 0);
        EXPECT_FALSE(s.set.GetCellMatrix(cell, m));
    }
}

TEST(LightProbeSet, HalvesWithAllExponentBitsReadAsInfinity) {
    Set s(Mesh(0));
    // Probe 0's first coefficient vector: raw halves patched in place (little-endian).
    const std::uint16_t halves[4] = {0x7C00, 0x7C01, 0xFC00, 0x0001};
    // Skips the 48-byte header and probe 0's 12-byte position. Patching after the set was opened
    // works because the set reads this same buffer.
    std::uint8_t* p = s.bytes.data() + 48 + 12;
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = std::uint8_t(halves[i] & 0xFF);
        p[2 * i + 1] = std::uint8_t(halves[i] >> 8);
    }
    Vector c[7];
    ASSERT_TRUE(s.set.GetProbeCoefficients(0, c));
    EXPECT_EQ(c[0].x, INFINITY);
    // 0x7C01 would be a NaN under IEEE rules; the conversion looks at the exponent bits alone and
    // gives infinity.
    EXPECT_EQ(c[0].y, INFINITY);
    EXPECT_EQ(c[0].z, -INFINITY);
    EXPECT_EQ(c[0].w, 0.0f);  // a subnormal half reads as zero
}

}  // namespace
