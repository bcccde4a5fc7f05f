// The debug shapes on the stand-in device through the bridge's core: colour packing, the
// screen line's coordinates and restored transforms, the box's edges without restart indices,
// the static sphere, and the arrow head's angle and constant screen size.
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/Common/Math/ScreenTransform.h>
#include <Kiva/Engine/Vfx/Common/Debug/DebugShapes.h>

#include <cmath>
#include <set>
#include <utility>

namespace {

using namespace vfxtest;
namespace Debug = ::Varn::Kiva::Engine::Vfx::Common::Debug;
namespace Math = ::Varn::Kiva::Engine::Math;

// These are compared with the type of each journal entry, so they have to match the numbers the
// device receives for its primitives.
constexpr std::uint32_t kLineList = 2, kLineStrip = 3, kTriangleList = 4;

// Each test body starts inside an open scene with a 1280 by 720 viewport and an empty journal, so
// the entries it counts come from the shapes it draws itself.
class DebugShapes : public RenderDevice {
protected:
    void SetUp() override {
        RenderDevice::SetUp();
        // A failure here ends SetUp and gtest skips the test body, though TearDown still runs.
        ASSERT_TRUE(Core()->BeginScene());
        Core()->SetViewport(0, 0, 1280, 720);
        // Cleared last, so that nothing the set-up sent to the device is counted as part of a
        // shape.
        probe::clearJournal();
    }
    void TearDown() override {
        Core()->EndScene();
        RenderDevice::TearDown();
    }
    // Copies vertex i out of the raw bytes, which carry no vertex type or alignment of their own.
    // There is no range check: i has to be below bytes.size() / sizeof(ShapeVertex).
    static Debug::ShapeVertex Vertex(const std::vector<std::uint8_t>& bytes, std::size_t i) {
        Debug::ShapeVertex v;
        std::memcpy(&v, bytes.data() + i * sizeof v, sizeof v);
        return v;
    }
    // The journal keeps indices as bytes, two for each 16-bit index, so 448 bytes give 224
    // indices.
    static std::vector<std::uint16_t> Indices(const probe::Entry& e) {
        std::vector<std::uint16_t> out(e.indices.size() / 2);
        std::memcpy(out.data(), e.indices.data(), out.size() * 2);
        return out;
    }
    // Flattens the matrix row by row: row r fills f[4r] to f[4r + 3]. The translation in m[3]
    // therefore lands in elements 12 to 14, which is where the tests look when they read a
    // transform back.
    static void SetMatrix(std::uint32_t index, const Math::Matrix44& m) {
        float f[16];
        for (int r = 0; r < 4; ++r) {
            f[4 * r] = m[r].x, f[4 * r + 1] = m[r].y, f[4 * r + 2] = m[r].z, f[4 * r + 3] = m[r].w;
        }
        Core()->SetTransform(index, f);
    }
};

TEST(DebugShapeColour, ComponentsAreClampedThenPacked) {
    const struct {
        float in[4];
        std::uint8_t out[4];
    } cases[] = {{{1.2f, -0.5f, 0.5f, 1.0f}, {255, 0, 127, 255}}, {{0, 1, 0.999f, NAN}, {0, 255, 254, 0}}};
    // The scaled value is cut off, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.999 * 255 =
    // 254.7 gives 254. Out-of-range input goes to the nearer end, and NaN has to come out as 0.
    for (const auto& c : cases) {
        std::uint8_t packed[4];
        Debug::PackColor(c.in, packed);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(packed[i], c.out[i]) << i;
    }
}

TEST_F(DebugShapes, ScreenLineRunsCornerToCornerAndRestoresTheTransforms) {
    Math::Matrix44 view;
    view.setIdentity();
    // A translated view makes the restoring visible: if the line left an identity behind, elements
    // 12 and 14 would read 0 instead of 1 and 3.
    view[3] = Math::Vector(1, 2, 3, 1);
    SetMatrix(1, view);
    Core()->SetLighting(true);
    const float white[4] = {1, 1, 1, 1};
    // Pixels become clip coordinates with y turned over: x goes to 2 * x / 1280 - 1 and y to 1 - 2
    // * y / 720, so (0, 0) gives (-1, 1) and (1280, 720) gives (1, -1). The width of 2 differs
    // from the 1 expected afterwards, so a width left unrestored would show.
    Debug::DrawScreenLine(0, 0, 1280, 720, white, 2.0f);
    const auto draws = Entries(probe::Op::DrawUser);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, kLineList);
    const Debug::ShapeVertex a = Vertex(draws[0].vertices, 0), b = Vertex(draws[0].vertices, 1);
    EXPECT_FLOAT_EQ(a.x, -1.0f);
    EXPECT_FLOAT_EQ(a.y, 1.0f);
    EXPECT_FLOAT_EQ(b.x, 1.0f);
    EXPECT_FLOAT_EQ(b.y, -1.0f);
    float after[16];
    Core()->GetTransform(1, after);
    EXPECT_EQ(after[12], 1.0f);
    EXPECT_EQ(after[14], 3.0f);
    EXPECT_TRUE(Core()->IsLighting());
    EXPECT_EQ(::Varn::Kiva::Engine::KivaVfx::RenderInterface::GetCoreCache().storedFloat, 1.0f) << "width back to 1";
}

TEST_F(DebugShapes, UnlitBoxDrawsTwelveEdgesWithoutRestartIndices) {
    const float red[4] = {1, 0, 0, 1};
    Math::Matrix44 world;
    world.setIdentity();
    Debug::DrawBox(Math::Vector(0, 0, 0, 1), Math::Vector(1, 2, 3, 1), world, red, false);
    // Each edge is stored with its smaller index first, so one drawn twice, in either direction,
    // is kept once. Twelve segments together with twelve distinct edges then mean that no edge is
    // repeated.
    std::set<std::pair<int, int>> edges;
    std::size_t segments = 0;
    for (const probe::Entry& e : Entries(probe::Op::DrawIndexedUser)) {
        EXPECT_EQ(e.type, kLineStrip);
        const std::vector<std::uint16_t> indices = Indices(e);
        for (std::uint16_t i : indices) ASSERT_LT(i, 8) << "no 0xFFFF reaches the device";
        // Written as i + 1 < size() because size() - 1 would wrap round for an empty strip.
        for (std::size_t i = 0; i + 1 < indices.size(); ++i) {
            edges.insert({std::min(indices[i], indices[i + 1]), std::max(indices[i], indices[i + 1])});
            ++segments;
        }
        // Corner 7 has all three index bits set and is the maximum corner, hence z = 3.
        EXPECT_EQ(Vertex(e.vertices, 7).z, 3.0f);
        EXPECT_EQ(Vertex(e.vertices, 7).color[0], 255);
    }
    EXPECT_EQ(segments, 12u);
    EXPECT_EQ(edges.size(), 12u);
    for (const auto& [from, to] : edges) {
        // Corners are numbered with one bit for each axis, so the two ends of an edge differ in
        // exactly one bit: 2 ^ 6 = 4 is an edge, while 0 ^ 3 = 3 would be the diagonal of a face.
        const int differing = from ^ to;
        EXPECT_TRUE(differing == 1 || differing == 2 || differing == 4) << from << "-" << to << " is an edge";
    }
}

TEST_F(DebugShapes, LitBoxDrawsItsSixFacesAsTriangles) {
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    Math::Matrix44 world;
    world.setIdentity();
    Debug::DrawBox(Math::Vector(-1, -1, -1, 1), Math::Vector(1, 1, 1, 1), world, grey, true);
    const auto draws = Entries(probe::Op::DrawUser);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, kTriangleList);
    // The value counts primitives, not vertices: six faces of two triangles each.
    EXPECT_EQ(draws[0].value, 12u);
    EXPECT_FALSE(Core()->IsLighting()) << "lighting only for the call";
    EXPECT_NEAR(::Varn::Kiva::Engine::KivaVfx::RenderInterface::GetCoreCache().light[0][0], 0.2f, 1e-6f);
}

TEST_F(DebugShapes, SphereDrawsTheStaticTableAndRadiusZeroCollapsesIt) {
    const float white[4] = {1, 1, 1, 1};
    Math::Matrix44 identity;
    identity.setIdentity();
    Debug::DrawSphere(Math::Vector(1, 2, 3, 1), 2.0f, identity, white, false);
    auto draws = Entries(probe::Op::DrawIndexedUser);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].indices.size(), 224u * 2);
    EXPECT_EQ(draws[0].vertices.size(), 128u * sizeof(Debug::ShapeVertex));
    EXPECT_EQ(draws[0].type, kLineStrip);
    float world[16];
    Core()->GetTransform(0, world);
    // The table itself is not scaled; radius and centre travel in the world matrix. Element 0 is
    // the radius and element 13 the centre's y, which both happen to be 2 here.
    EXPECT_EQ(world[0], 2.0f);
    EXPECT_EQ(world[13], 2.0f);
    // The first ring is the north pole, the last point of a ring repeats its first.
    EXPECT_NEAR(Debug::SphereVertices()[5].y, 1.0f, 1e-6f);
    // A ring has 16 vertices, so 16 and 31 are the two ends of the second ring.
    EXPECT_NEAR(Debug::SphereVertices()[16].x, Debug::SphereVertices()[31].x, 1e-6f);
    Debug::DrawSphere(Math::Vector(1, 2, 3, 1), 0.0f, identity, white, false);
    Core()->GetTransform(0, world);
    // Elements 0 to 11 are the three axis rows, which the zero radius wipes out; the translation
    // row stays, as element 12 shows.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(world[i], 0.0f) << i;  // every vertex lands on the centre
    EXPECT_EQ(world[12], 1.0f);
}

TEST_F(DebugShapes, ArrowHeadStrokesLieAtTwentyDegreesAndKeepTheirScreenSize) {
    Math::Matrix44 view, projection;
    view.setIdentity();  // the camera at the origin looking down -z
    Math::makeScreenTransform(projection, 0.7853982f, 1.7777778f, 1.0f, 1000.0f);
    SetMatrix(1, view);
    SetMatrix(2, projection);
    const float white[4] = {1, 1, 1, 1};
    float lengths[2];
    for (int n = 0; n < 2; ++n) {
        probe::clearJournal();
        const float depth = n == 0 ? 10.0f : 20.0f;
        // The arrow points straight up in a plane of constant depth, so only its distance from the
        // camera changes between the two rounds.
        const Math::Vector from(0, -1, -depth, 1), to(0, 1, -depth, 1);
        Debug::DrawArrow(from, to, white, false);
        const auto draws = Entries(probe::Op::DrawUser);
        ASSERT_EQ(draws.size(), 2u);
        ASSERT_EQ(draws[1].type, kLineStrip);
        const Debug::ShapeVertex tip = Vertex(draws[1].vertices, 1);
        EXPECT_FLOAT_EQ(tip.y, 1.0f);
        // The head is one strip of three points with the tip in the middle, so points 0 and 2 are
        // the free ends of its two strokes.
        for (std::size_t s : {0u, 2u}) {
            const Debug::ShapeVertex p = Vertex(draws[1].vertices, s);
            const float dx = p.x - tip.x, dy = p.y - tip.y, dz = p.z - tip.z;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float cosine = -dy / length;  // the shaft points back along -y
            EXPECT_NEAR(std::acos(cosine) * 180.0f / 3.14159265f, 20.0f, 1e-3f);
            lengths[n] = length;
        }
    }
    // Perspective shrinks things in proportion to depth, so at depth 20 the stroke needs twice its
    // length at depth 10 to look the same size.
    EXPECT_NEAR(lengths[1], 2.0f * lengths[0], 1e-5f);
    // The angle is 72.5 degrees in radians, so the factor before the depth is about 0.0143.
    // Dividing by the projection's vertical scale keeps the size on screen independent of the zoom
    // as well.
    EXPECT_NEAR(lengths[0], 0.0045f * std::tan(1.2653637f) * 10.0f / projection[1].y, 1e-5f);
}

TEST_F(DebugShapes, LinesAxesAndConesReachTheDevice) {
    Math::Matrix44 m;
    m.setIdentity();
    m[3] = Math::Vector(5, 0, 0, 1);
    Debug::DrawAxes(m, 1.0f);
    auto draws = Entries(probe::Op::DrawUser);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(Vertex(draws[1].vertices, 1).y, 1.0f);
    EXPECT_EQ(Vertex(draws[1].vertices, 0).color[1], 153) << "the y axis colour";
    probe::clearJournal();
    const float blue[4] = {0, 0, 1, 1};
    Debug::DrawCone(Math::Vector(0, 0, 0, 1), Math::Vector(0, 2, 0, 1), 0.5f, blue, true);
    draws = Entries(probe::Op::DrawIndexedUser);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].indices.size(), 32u * 2);
    EXPECT_EQ(draws[1].indices.size(), 17u * 2);
    float world[16];
    Core()->GetTransform(0, world);
    // The two end points are 2 apart along y, and that length appears in the second row of the
    // world matrix rather than in the vertices.
    EXPECT_FLOAT_EQ(world[5], 2.0f) << "the axis is the height";
}

}  // namespace
