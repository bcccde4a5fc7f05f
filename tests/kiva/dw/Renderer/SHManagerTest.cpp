// Light-probe lookups over small "BLPO" blocks written by the fixture writer: blending inside
// tetrahedra and through hull faces, coefficient sets, overlapping blocks, moves, removal, and
// damaged data that must fail its cells instead of reading past them.
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/SHManager.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <writers/ProbeDataWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using ::Varn::Kiva::Engine::Math::Vector;
using fixtures::Bytes;

// Positions carry w = 1.
Vector P(float x, float y, float z) { return Vector(x, y, z, 1.0f); }

// Every float of the block equal to value.
void ExpectUniform(const R::SHCoefficients& c, float value, float tolerance = 1e-3f) {
    // The floats run through the vectors in order, four to each: float 9 is v[2].y.
    for (int i = 0; i < R::SHCoefficients::kFloats; ++i)
        EXPECT_NEAR(value, c.v[i / 4][i % 4], tolerance) << "float " << i;
}

// The block number sits in the upper 16 bits and the cell index in the lower, so Cell(1, 2) is
// 0x10002. Block numbers here start at 1, while calls such as GetBlockCellCount take a position
// counted from 0.
std::int32_t Cell(std::int32_t block, std::int32_t cell) { return block << 16 | cell; }

class Probes : public ::testing::Test {
protected:
    // Keeps the bytes alive for the manager, which reads them in place.
    const Bytes& Add(const fixtures::ProbeData& data, std::int32_t id = -1, Alt::IHandle* handle = nullptr) {
        // Each buffer has its own heap object, so the addresses held by the manager, and the
        // references returned here, stay valid when the vector grows.
        store_.push_back(std::make_unique<Bytes>(fixtures::WriteProbeData(data)));
        // Blocks with positions are added with -1 and carry their own id. A coefficient set is
        // added with the number of the block it belongs to.
        manager_.AddData(id, handle, store_.back()->data(), std::uint32_t(store_.back()->size()));
        return *store_.back();
    }
    R::SHManager manager_;
    std::vector<std::unique_ptr<Bytes>> store_;
    R::SHCoefficients out_;
};

TEST(ProbeHalf, ReadsWithoutSubnormals) {
    // Subnormal halves become zero but keep their sign, and the NaN pattern 0x7E00 reads as
    // infinity. 0x7BFF is the largest finite half: (1 + 1023/1024) * 2^15 = 65504.
    const struct {
        std::uint16_t half;
        float value;
    } cases[] = {{0x3C00, 1.0f},    {0xC000, -2.0f},  {0x3800, 0.5f}, {0x7C00, INFINITY}, {0xFC00, -INFINITY},
                 {0x7E00, INFINITY}, {0x0001, 0.0f}, {0x03FF, 0.0f}, {0x8001, -0.0f},  {0x7BFF, 65504.0f}};
    for (const auto& c : cases) {
        const float f = R::ProbeHalfToFloat(c.half);
        EXPECT_EQ(c.value, f) << std::hex << c.half;
        // -0.0f compares equal to 0.0f, so the value check alone would miss a lost sign on 0x8001.
        EXPECT_EQ(std::signbit(c.value), std::signbit(f)) << std::hex << c.half;
    }
}

TEST_F(Probes, CornersGiveTheirProbeAndTheCentroidTheAverage) {
    Add(fixtures::TwoTetrahedra());
    ASSERT_EQ(1u, manager_.GetBlockCount());
    // The two tetrahedra take cells 0 and 1, and the six outer faces they leave after sharing one
    // take cells 2 to 7.
    EXPECT_EQ(8u, manager_.GetBlockCellCount(0));
    EXPECT_EQ(5u, manager_.GetBlockProbeCount(0));
    // A start of -1 means there is no earlier cell to walk from. Probe i holds i + 1 in every
    // float, so the expected value shows which probes were blended: 2.5 is (1 + 2 + 3 + 4) / 4.
    const struct {
        Vector point;
        std::int32_t start, cell;
        float value;
    } cases[] = {
        {P(1, 0, 0), -1, Cell(1, 0), 1.0f},             // probe 0
        {P(0, 0, 0), -1, Cell(1, 0), 4.0f},             // probe 3
        {P(0.25f, 0.25f, 0.25f), -1, Cell(1, 0), 2.5f},  // probes 0-3 averaged
        {P(1, 1, 1), -1, Cell(1, 1), 5.0f},             // probe 4, one step across the shared face
        {P(0.5f, 0.5f, 0.5f), Cell(1, 0), Cell(1, 1), (1 + 2 + 3 + 5) / 4.0f},  // the centroid of the second
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.cell, manager_.Lookup(&out_, c.point, c.start)) << c.point.x << " " << c.point.y;
        ExpectUniform(out_, c.value);
    }
    EXPECT_EQ(0, manager_.GetCellPriority(std::uint32_t(Cell(1, 0))));
    EXPECT_EQ(R::SHManager::kHullFacePriority, manager_.GetCellPriority(std::uint32_t(Cell(1, 2))));
    // Cell 8 is one past the last, and block 2 was never added. Both give -1, which differs from
    // the 0 of an ordinary tetrahedron.
    EXPECT_EQ(-1, manager_.GetCellPriority(std::uint32_t(Cell(1, 8))));
    EXPECT_EQ(-1, manager_.GetCellPriority(std::uint32_t(Cell(2, 0))));
}

TEST_F(Probes, SmallNegativeWeightsCountAsZeroSoTheFirstCellVisitedWins) {
    Add(fixtures::TwoTetrahedra());
    // w3 of the first tetrahedron is 1 - 1.004 here: inside it when the walk starts there.
    EXPECT_EQ(Cell(1, 0), manager_.Lookup(&out_, P(0.4f, 0.3f, 0.304f), Cell(1, 0)));
    // The same point starting from the other side stays there. Since both cells accept it, the
    // answer depends on the start, and a point resting near a face does not flip between cells
    // from one lookup to the next.
    EXPECT_EQ(Cell(1, 1), manager_.Lookup(&out_, P(0.4f, 0.3f, 0.304f), Cell(1, 1)));
    // A point on the shared face belongs to both.
    EXPECT_EQ(Cell(1, 1), manager_.Lookup(&out_, P(0.4f, 0.3f, 0.3f), Cell(1, 1)));
    // The coordinates add up to 1, so the weight of the corner opposite the shared face is zero up
    // to rounding, and neither start has a reason to leave its cell.
    EXPECT_EQ(Cell(1, 0), manager_.Lookup(&out_, P(0.4f, 0.3f, 0.3f), Cell(1, 0)));
    // -0.01 is outside: the walk crosses to the neighbour.
    EXPECT_EQ(Cell(1, 1), manager_.Lookup(&out_, P(0.4f, 0.3f, 0.31f), Cell(1, 0)));
}

TEST_F(Probes, PointsOutsideTheHullAreLitThroughAHullFace) {
    Add(fixtures::TwoTetrahedra());
    // Behind the x = 0 face of the first tetrahedron (probes 1, 2, 3), equally far from all three.
    const std::int32_t cell = manager_.Lookup(&out_, P(-0.5f, 0.5f, 0.5f), -1);
    // Hull faces are numbered after the two tetrahedra, so cell 2 is the first of them.
    EXPECT_EQ(Cell(1, 2), cell);
    EXPECT_EQ(R::SHManager::kHullFacePriority, manager_.GetCellPriority(std::uint32_t(cell)));
    // The squared distance to each of (0, 1, 0), (0, 0, 1) and (0, 0, 0) is 0.75, so each probe
    // gets a third and the result is 3.
    ExpectUniform(out_, (2.0f + 3.0f + 4.0f) / 3.0f);
    // Nearer probe 1: its weight grows, and the weights still sum to one.
    manager_.Lookup(&out_, P(-0.1f, 0.9f, 0.05f), -1);
    // Probe 1 alone would give 2 and equal weights 3. A value strictly between shows that probe 1
    // leads while the others still count.
    EXPECT_GT(out_.v[0].x, 2.0f);
    EXPECT_LT(out_.v[0].x, 3.0f);
}

TEST_F(Probes, BoundsAreInclusiveAndOutsideGivesTheDefault) {
    Add(fixtures::TwoTetrahedra());
    // Three different values, so a mix-up of channels would show.
    const float rgb[3] = {0.25f, 0.5f, 0.75f};
    manager_.SetDefaultColour(rgb);
    // The data's bounds (0..1) grown by 5.
    EXPECT_GE(manager_.Lookup(&out_, P(6, 6, 6), -1), 0);
    EXPECT_GE(manager_.Lookup(&out_, P(-5, 0.5f, 0.5f), -1), 0);
    // The limit on each axis is 1 + 5 = 6, which the first lookup reached exactly and still
    // passed. A hundredth more is outside.
    EXPECT_EQ(-1, manager_.Lookup(&out_, P(6.01f, 6, 6), -1));
    for (int c = 0; c < 3; ++c) {
        // The default colour goes only into w, the constant term, with one vector for each
        // channel. The first-order terms in x, y and z stay zero.
        EXPECT_EQ(Vector(0, 0, 0, rgb[c]).w, out_.v[c].w);
        EXPECT_EQ(0.0f, out_.v[c].x + out_.v[c].y + out_.v[c].z);
    }
    // The remaining four vectors hold no part of the default colour.
    for (int v = 3; v < 7; ++v) EXPECT_EQ(0.0f, out_.v[v].x + out_.v[v].y + out_.v[v].z + out_.v[v].w);
}

TEST_F(Probes, NoBlocksOrTheOverride) {
    // With no blocks the start cell is not handed back. The coefficients are zero here because no
    // default colour has been set.
    EXPECT_EQ(-1, manager_.Lookup(&out_, P(0, 0, 0), 5));
    ExpectUniform(out_, 0.0f);
    Add(fixtures::TwoTetrahedra());
    R::SHCoefficients fixed{};
    fixed.v[6].z = 9.0f;
    manager_.SetOverrideCoefficients(&fixed);
    // The override skips the search and returns the start cell untouched, even though block 7 does
    // not exist. That is also why the point far outside gives back its own -1 below.
    EXPECT_EQ(Cell(7, 3), manager_.Lookup(&out_, P(0.25f, 0.25f, 0.25f), Cell(7, 3)));
    EXPECT_EQ(9.0f, out_.v[6].z);
    EXPECT_EQ(-1, manager_.Lookup(&out_, P(100, 0, 0), -1));
    manager_.SetOverrideCoefficients(nullptr);
    // Once the override is cleared, a start cell in an unknown block counts as no start, and the
    // full search still finds the right cell.
    EXPECT_EQ(Cell(1, 0), manager_.Lookup(&out_, P(0.25f, 0.25f, 0.25f), Cell(7, 3)));
}

TEST_F(Probes, InvalidDataIsIgnored) {
    // All the copies are taken before any field is changed, so each ends up with one kind of
    // damage only.
    fixtures::ProbeData version7 = fixtures::TwoTetrahedra(), zeroId = version7, noProbes = version7, badKind = version7;
    version7.version = 7;
    zeroId.id = 0;
    noProbes.kind = 1;
    noProbes.probeCount = 0;
    badKind.kind = 3;
    // The explicit id 4 does not rescue data whose own header is refused, including the one whose
    // stored id is 0.
    for (const auto* data : {&version7, &zeroId, &noProbes, &badKind}) Add(*data, 4);
    EXPECT_EQ(0u, manager_.GetBlockCount());
    // Coefficients without a block of positions.
    fixtures::ProbeData set = fixtures::TwoTetrahedra(2);
    // Kind 2 carries coefficients only, so with no block to attach to it must not create one.
    Add(set);
    EXPECT_EQ(0u, manager_.GetBlockCount());
    // A cut copy.
    Bytes cut = fixtures::WriteProbeData(fixtures::TwoTetrahedra());
    // One byte short is enough: the counts in the header then need more than the size passed in.
    cut.pop_back();
    manager_.AddData(-1, nullptr, cut.data(), std::uint32_t(cut.size()));
    EXPECT_EQ(0u, manager_.GetBlockCount());
}

TEST_F(Probes, CountsPastTheSizeAreRefused) {
    const fixtures::ProbeData base = fixtures::TwoTetrahedra();
    struct Damage {
        std::uint32_t probes, cells, tetrahedra;
    };
    // The first three cases each exceed one written count by one, and the fourth has fewer cells
    // than tetrahedra. 0x10001 cells would not fit the 16 bits a cell result has for its index.
    // The huge probe counts must not wrap in the size check: 0x4000000 times 64, for instance, is
    // 2^32, which 32 bits store as 0.
    const Damage cases[] = {{6, 8, 2}, {5, 9, 2}, {5, 8, 3}, {5, 1, 2}, {0xFFFFFFFFu, 8, 2}, {5, 0x10001u, 2},
                            {0x4000000u, 8, 2}};
    for (const Damage& d : cases) {
        fixtures::ProbeData data = base;
        data.probeCount = d.probes;
        data.cellCount = d.cells;
        data.tetrahedronCount = d.tetrahedra;
        // The manager is shared by all the cases, so a block accepted by mistake would also show
        // in the counts that follow.
        Add(data);
        EXPECT_EQ(0u, manager_.GetBlockCount()) << d.probes << " " << d.cells << " " << d.tetrahedra;
    }
    // Fewer cells than written is consistent (the tail is unused).
    fixtures::ProbeData fewer = base;
    // Two cells still cover both tetrahedra; only the hull faces drop out.
    fewer.cellCount = 2;
    Add(fewer);
    EXPECT_EQ(1u, manager_.GetBlockCount());
}

TEST_F(Probes, IndicesOutOfRangeFailTheirCell) {
    const fixtures::ProbeData base = fixtures::TwoTetrahedra();
    struct Case {
        const char* what;
        void (*damage)(fixtures::ProbeData&);
        Vector point;
    };
    // The positive values are the first ones out of range: probes run from 0 to 4, cells from 0 to
    // 7 and tetrahedra from 0 to 1. Each point is chosen so that the walk from cell 0 has to use
    // the damaged index.
    const Case cases[] = {
        {"corner past the probes", [](fixtures::ProbeData& d) { d.tetrahedra[0].corners[1] = 5; }, P(0.25f, 0.25f, 0.25f)},
        {"negative corner", [](fixtures::ProbeData& d) { d.tetrahedra[0].corners[0] = -3; }, P(0.25f, 0.25f, 0.25f)},
        {"neighbour past the cells", [](fixtures::ProbeData& d) { d.tetrahedra[0].neighbours[3] = 8; }, P(1, 1, 1)},
        {"hull face of no tetrahedron", [](fixtures::ProbeData& d) { d.faces[0].tetrahedron = 2; },
         P(-0.5f, 0.5f, 0.5f)},
        {"hull face of a negative tetrahedron", [](fixtures::ProbeData& d) { d.faces[0].tetrahedron = -1; },
         P(-0.5f, 0.5f, 0.5f)},
    };
    for (const Case& c : cases) {
        // A fresh manager for each case keeps an earlier damaged block from answering.
        R::SHManager manager;
        fixtures::ProbeData data = base;
        c.damage(data);
        const Bytes bytes = fixtures::WriteProbeData(data);
        manager.AddData(-1, nullptr, bytes.data(), std::uint32_t(bytes.size()));
        // Indices are not checked when data is added: the block is accepted, and the bad index is
        // only caught when a lookup reaches it.
        ASSERT_EQ(1u, manager.GetBlockCount()) << c.what;
        EXPECT_EQ(-1, manager.Lookup(&out_, c.point, Cell(1, 0))) << c.what;
        ExpectUniform(out_, 0.0f);
    }
}

TEST_F(Probes, PositionsOnlyBlendTheirCoefficientSets) {
    fixtures::ProbeData positions = fixtures::TwoTetrahedra(1);
    // Only sets with this set id and the same number of probes may supply coefficients for the
    // block.
    positions.setId = 3;
    Add(positions);
    ASSERT_EQ(1u, manager_.GetBlockCount());
    const Vector inside = P(0.25f, 0.25f, 0.25f);
    EXPECT_EQ(Cell(1, 0), manager_.Lookup(&out_, inside, -1));
    ExpectUniform(out_, 0.0f);  // no set: zero

    // Builds a set with one value in every coefficient, so a blend can be read off as a single
    // number.
    auto set = [](float value, std::uint32_t setId, std::size_t probes = 5) {
        fixtures::ProbeData d;
        d.kind = 2;
        d.setId = setId;
        d.probes.resize(probes);
        for (auto& p : d.probes) p.coefficients.fill(value);
        return d;
    };
    Add(set(2.0f, 3), 1);
    // The weight belongs to the block and stays in force for sets added later: 0.25 takes a
    // quarter of the newer set and three quarters of the older.
    manager_.SetBlockWeight(1, 0.25f);
    manager_.SetBlockWeight(9, 1.0f);  // unknown: ignored
    manager_.Lookup(&out_, inside, -1);
    ExpectUniform(out_, 2.0f);  // one set blends with itself

    Add(set(7.0f, 4), 1);      // another set id
    Add(set(7.0f, 3, 4), 1);   // another probe count
    // Had either of the two mismatched sets been taken as the newer one, the result would be 2 *
    // 0.75 + 7 * 0.25 = 3.25.
    manager_.Lookup(&out_, inside, -1);
    ExpectUniform(out_, 2.0f);

    const Bytes& to = Add(set(6.0f, 3), 1);
    manager_.Lookup(&out_, inside, -1);
    // 1.5 + 1.5 = 3.
    ExpectUniform(out_, 2.0f * 0.75f + 6.0f * 0.25f);

    // The newest set becomes "to" and the previous "from".
    const Bytes& third = Add(set(10.0f, 3), 1);
    manager_.Lookup(&out_, inside, -1);
    // 4.5 + 2.5 = 7. The first set, with value 2, no longer takes part.
    ExpectUniform(out_, 6.0f * 0.75f + 10.0f * 0.25f);

    // Removing one leaves the other in both places; removing both leaves none.
    manager_.RemoveData(to.data());
    manager_.Lookup(&out_, inside, -1);
    ExpectUniform(out_, 10.0f);
    manager_.RemoveData(third.data());
    manager_.Lookup(&out_, inside, -1);
    ExpectUniform(out_, 0.0f);
    // Losing its last set leaves the block in place, still able to find cells but giving zero.
    EXPECT_EQ(1u, manager_.GetBlockCount());
}

TEST_F(Probes, OverlappingBlocksByPriority) {
    // The lower priority number wins, and a tie goes to the block added first. With {2, 1} block 2
    // answers, and with {1, 1} block 1 does.
    const struct {
        std::uint16_t first, second;
        float expected;
    } cases[] = {{0, 0, 1.0f}, {2, 1, 2.0f}, {1, 1, 1.0f}, {3, 0, 2.0f}, {0, 1, 1.0f}};
    for (const auto& c : cases) {
        R::SHManager manager;
        std::vector<Bytes> bytes;
        for (std::uint16_t id : {1, 2}) {
            fixtures::ProbeData data = fixtures::TwoTetrahedra();
            data.id = id;
            // Each block is filled with its own id, so the blended value names the block that
            // answered.
            for (auto& p : data.probes) p.coefficients.fill(float(id));
            for (auto& t : data.tetrahedra) t.priority = id == 1 ? c.first : c.second;
            bytes.push_back(fixtures::WriteProbeData(data));
        }
        for (const Bytes& b : bytes) manager.AddData(-1, nullptr, b.data(), std::uint32_t(b.size()));
        const std::int32_t cell = manager.Lookup(&out_, P(0.25f, 0.25f, 0.25f), -1);
        // The expected value is also the block number, and both blocks have the same shape, so the
        // cell is 0 either way.
        EXPECT_EQ(Cell(c.expected == 1.0f ? 1 : 2, 0), cell) << c.first << " " << c.second;
        ExpectUniform(out_, c.expected);
    }
}

TEST_F(Probes, MovedDataLooksUpTheSameCells) {
    const Bytes data = fixtures::WriteProbeData(fixtures::TwoTetrahedra());
    const std::size_t n = data.size();
    // Three places in one block, as a compaction would move the data.
    Bytes block(3 * n, 0);
    std::copy(data.begin(), data.end(), block.begin());
    // The handle starts at the first of the three places. The manager is told of each move through
    // OnHandleMoved.
    Alt::Handle handle(block.data(), std::uint32_t(n));
    manager_.AddData(-1, &handle, block.data(), std::uint32_t(n));
    const Vector point = P(0.5f, 0.5f, 0.5f);
    const std::int32_t before = manager_.Lookup(&out_, point, -1);
    const R::SHCoefficients expected = out_;

    std::copy(data.begin(), data.end(), block.begin() + std::ptrdiff_t(n));
    // The old place is overwritten so that a pointer still aimed at it would read garbage instead
    // of passing by luck.
    std::fill(block.begin(), block.begin() + std::ptrdiff_t(n), std::uint8_t(0xEE));
    // The data must already be at its new place when this is called, because the manager checks it
    // again there. The last argument is the distance moved in bytes.
    manager_.OnHandleMoved(&handle, 0, std::int32_t(n));
    EXPECT_EQ(before, manager_.Lookup(&out_, point, -1));
    // The results must match bit for bit, since the same numbers were read from another address.
    EXPECT_EQ(0, std::memcmp(&expected, &out_, sizeof out_));

    // Moved onto bytes that no longer validate: the block keeps nothing to read.
    std::copy(data.begin(), data.end(), block.begin() + std::ptrdiff_t(2 * n));
    // One changed byte is enough to make this copy fail the check.
    block[2 * n + 4] = 7;
    // The distance counts from the previous place, so it is n again and not 2 * n.
    manager_.OnHandleMoved(&handle, 0, std::int32_t(n));
    ASSERT_EQ(1u, manager_.GetBlockCount());
    // The block is still listed but has no cells, so lookups pass it by. It leaves the list only
    // when its handle is released.
    EXPECT_EQ(0u, manager_.GetBlockCellCount(0));
    EXPECT_EQ(-1, manager_.Lookup(&out_, point, -1));

    manager_.OnHandleReleased(&handle, 0);
    EXPECT_EQ(0u, manager_.GetBlockCount());
}

TEST_F(Probes, MovedCoefficientSetsFollow) {
    Add(fixtures::TwoTetrahedra(1));
    fixtures::ProbeData set;
    set.kind = 2;
    set.probes.resize(5);
    for (auto& p : set.probes) p.coefficients.fill(3.0f);
    const Bytes data = fixtures::WriteProbeData(set);
    Bytes block(2 * data.size(), 0);
    std::copy(data.begin(), data.end(), block.begin());
    // This set has no handle, so its move is reported by address below.
    manager_.AddData(1, nullptr, block.data(), std::uint32_t(data.size()));
    std::copy(data.begin(), data.end(), block.begin() + std::ptrdiff_t(data.size()));
    // Zeros here mean that a set still read from its old address would give 0 instead of 3.
    std::fill(block.begin(), block.begin() + std::ptrdiff_t(data.size()), std::uint8_t(0));
    // Takes the old address, to recognise the set, and the distance to its new one.
    manager_.MoveCoefficientSets(block.data(), std::int32_t(data.size()));
    manager_.Lookup(&out_, P(0.25f, 0.25f, 0.25f), -1);
    ExpectUniform(out_, 3.0f);
}

TEST_F(Probes, RemoveDataTakesTheFirstBlockItOwns) {
    fixtures::ProbeData a = fixtures::TwoTetrahedra(), b = a, c = a;
    b.id = 2;
    c.id = 3;
    const Bytes& first = Add(a);
    Add(b);
    Add(c);
    // Positions for a block that has some are refused.
    Add(fixtures::TwoTetrahedra(), 2);
    // The block numbered 2 sits at position 1 and still has its own five probes after the refused
    // addition.
    EXPECT_EQ(5u, manager_.GetBlockProbeCount(1));
    // The block is found by the address of its data, so the caller must pass the same pointer that
    // was added.
    manager_.RemoveData(first.data());
    ASSERT_EQ(2u, manager_.GetBlockCount());
    // The later blocks move up and keep their order, so a position is not a lasting name for a
    // block; its id is.
    EXPECT_EQ(2, manager_.GetBlockId(0));
    EXPECT_EQ(3, manager_.GetBlockId(1));
    EXPECT_EQ(nullptr, manager_.FindBlock(1));
    // Null matches no block and removes nothing.
    manager_.RemoveData(nullptr);
    EXPECT_EQ(2u, manager_.GetBlockCount());
}

TEST(DominantLight, PointsAlongTheFirstOrderTerms) {
    const struct {
        Vector d;
    } cases[] = {{Vector(0, 0, 1, 0)}, {Vector(0.6f, 0.8f, 0, 0)}, {Vector(0, -1, 0, 0)}};
    for (const auto& c : cases) {
        R::SHCoefficients sh{};
        // The channels carry the same direction at strengths 1, 2 and 3, so the result must be
        // brought back to unit length whatever weight each channel is given.
        for (int ch = 0; ch < 3; ++ch) sh.v[ch] = Vector(c.d.x * (ch + 1), c.d.y * (ch + 1), c.d.z * (ch + 1), 1.0f);
        float colour[4], direction[4];
        R::SHManager::ExtractDominantLight(sh, colour, direction);
        EXPECT_NEAR(c.d.x, direction[0], 1e-5f);
        EXPECT_NEAR(c.d.y, direction[1], 1e-5f);
        EXPECT_NEAR(c.d.z, direction[2], 1e-5f);
        EXPECT_EQ(1.0f, direction[3]);
        EXPECT_EQ(1.0f, colour[3]);
        EXPECT_GT(colour[2], colour[0]);  // blue carries the strongest first-order term
    }
    R::SHCoefficients ambient{};
    // With constant terms only, the direction has length zero. Dividing by that length would give
    // NaN, so the expected direction is zero, with w still 1.
    ambient.v[0].w = ambient.v[1].w = ambient.v[2].w = 1.0f;
    float colour[4], direction[4];
    R::SHManager::ExtractDominantLight(ambient, colour, direction);
    EXPECT_EQ(0.0f, direction[0]);
    EXPECT_EQ(0.0f, direction[1]);
    EXPECT_EQ(0.0f, direction[2]);
    EXPECT_EQ(1.0f, direction[3]);
    EXPECT_TRUE(std::isfinite(colour[0]));
}

TEST_F(Probes, UpdateDrawableOnlyForProbeLitDrawables) {
    Add(fixtures::TwoTetrahedra());
    R::DrawableNode lit, unlit;
    lit.flags |= R::SHManager::kShLitFlag;
    for (R::DrawableNode* d : {&lit, &unlit}) {
        d->matrix.setIdentity();
        // The position is taken from row 3 of the matrix. This one is the centroid of the first
        // tetrahedron, hence the 2.5 below.
        d->matrix[3] = P(0.25f, 0.25f, 0.25f);
    }
    manager_.UpdateDrawable(&lit);
    manager_.UpdateDrawable(&unlit);
    // The cell is kept on the drawable, where it can serve as the start of a later lookup.
    EXPECT_EQ(Cell(1, 0), lit.sh.lastCell);
    ExpectUniform(lit.sh.coefficients, 2.5f);
    EXPECT_EQ(1.0f, lit.sh.dominantDirection[3]);
    // A drawable without the flag keeps its initial values: no cell and zero coefficients.
    EXPECT_EQ(-1, unlit.sh.lastCell);
    ExpectUniform(unlit.sh.coefficients, 0.0f);
}

}  // namespace
