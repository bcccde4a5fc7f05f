// The debug utility: its modes, 2-D and 3-D shapes from the cached unit meshes, the lit
// shapes' light, and the texture previews, read back from the device journal.
#include <gtest/gtest.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace Util = Varn::Kiva::Engine::Dw::RenderInterface::Util;
namespace DT = Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText;
namespace Math = Varn::Kiva::Engine::Math;
namespace Engine = Varn::Kiva::Engine;
namespace probe = plat::gpu::testing;

namespace {

// Red, green, blue, alpha. Packed to bytes, red is the lowest, so on a little-endian machine this
// reads as 0xFF0000FF.
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// Mirrors the 16-byte vertex of the unlit shapes, because recorded bytes are copied straight over
// it. Lit shapes use 28-byte vertices and must not be read through it.
struct Flat {
    float x, y, z;
    std::uint32_t color;
};

// Opens a frame and a scene on a 400 x 200 target, the size from which the expected 2-D
// coordinates in the tests are worked out, and reads the results from the device journal.
class UtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::BeginFrame();
        target_ = RI::CreateTexture2D(400, 200, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        RI::SetColorTarget(0, target_->levelSurface);
        RI::BeginScene();
        utility_ = new (Engine::Memory::MakeTag("Test.Utility")) Util::Utility();
        text_ = new (Engine::Memory::MakeTag("Test.Utility")) DT::DebugTextManager(1200);
        // Creating the device, target and helpers may record entries of its own, so the journal is
        // emptied last and a test sees only what it caused.
        probe::clearJournal();
    }
    // Undoes the set-up from the inside out: the helpers go while the device still exists, and the
    // target is unbound before its texture is destroyed. The scene is ended only if it is still
    // open.
    void TearDown() override {
        delete text_;
        delete utility_;
        if (RI::InScene()) RI::EndScene();
        RI::SetColorTarget(0, nullptr);
        RI::DestroyTexture(target_);
        RI::Finalize();
        probe::reset();
    }
    // Picks out the draws made from caller memory, in the order they were issued. The entries are
    // copied, so a result stays usable after the journal is cleared.
    static std::vector<probe::Entry> Draws() {
        std::vector<probe::Entry> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::DrawUser || e.op == probe::Op::DrawIndexedUser) out.push_back(e);
        return out;
    }
    // Copies the bytes instead of casting the pointer, which avoids alignment trouble. Trailing
    // bytes that do not fill a vertex are dropped by the division.
    static std::vector<Flat> FlatVertices(const probe::Entry& e) {
        std::vector<Flat> v(e.vertices.size() / sizeof(Flat));
        std::memcpy(v.data(), e.vertices.data(), v.size() * sizeof(Flat));
        return v;
    }
    RI::Texture* target_ = nullptr;
    Util::Utility* utility_ = nullptr;
    DT::DebugTextManager* text_ = nullptr;
};

}  // namespace

TEST(UtilityMeshes, CachedUnitMeshesHaveTheirCounts) {
    EXPECT_EQ(Util::UnitSphere().vertices.size(), 128u);
    EXPECT_EQ(Util::UnitSphere().indices.size(), 224u);
    EXPECT_EQ(Util::UnitCylinder().vertices.size(), 66u);
    EXPECT_EQ(Util::UnitCone().vertices.size(), 49u);
    EXPECT_EQ(Util::UnitCapsule().vertices.size(), 160u);
    EXPECT_EQ(Util::UnitCapsule().indices.size(), 32u + 96u + 96u);
    EXPECT_EQ(Util::UnitHemisphere().vertices.size(), 81u);
    EXPECT_EQ(Util::UnitHemisphere().indices.size(), 102u + 18u);
    // Compares addresses, not contents: a mesh rebuilt on each call would have equal numbers but
    // fail here.
    EXPECT_EQ(&Util::UnitSphere(), &Util::UnitSphere());  // built once
    // Every index lies inside its mesh; sphere and cylinder points are on the unit shapes.
    for (const Util::UnitMesh* m : {&Util::UnitCircle(), &Util::UnitSphere(), &Util::UnitCylinder(),
                                    &Util::UnitCone(), &Util::UnitCapsule(), &Util::UnitHemisphere()})
        for (std::uint16_t i : m->indices) EXPECT_LT(i, m->vertices.size());
    for (const Util::ShapeVertex& v : Util::UnitSphere().vertices)
        EXPECT_NEAR(std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] +
                              v.position[2] * v.position[2]),
                    1.0f, 1e-5f);
    for (const Util::ShapeVertex& v : Util::UnitCylinder().vertices) EXPECT_NEAR(std::fabs(v.position[1]), 0.5f, 1e-6f);
}

// The dome's single strip crosses from band to band only through degenerate triangles: every
// real triangle joins two neighbouring rings.
TEST(UtilityMeshes, HemisphereDomeStripHasNoTriangleAcrossBands) {
    const std::vector<std::uint16_t>& idx = Util::UnitHemisphere().indices;
    int real = 0;
    // The first 102 indices are the dome; the base fan follows and is left out. In a strip, each
    // index and the two after it form a triangle.
    for (std::size_t i = 0; i + 2 < 102; ++i) {
        const std::uint16_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
        // A repeated index makes a triangle without area, which draws nothing and serves only to
        // move the strip to the next band.
        if (a == b || b == c || a == c) continue;
        ++real;
        // A ring has 16 vertices, so dividing by 16 gives the ring number: 15 is in ring 0 and 16
        // in ring 1. The dome's rings are 0 to 3, and the base rim starts at 64.
        const int lo = std::min({a, b, c}) / 16, hi = std::max({a, b, c}) / 16;
        EXPECT_LE(hi - lo, 1) << "triangle " << a << ' ' << b << ' ' << c;
        EXPECT_LT(hi, 4);  // the dome's own rings only
    }
    // The exact count also keeps the loop honest, since a strip made only of degenerate triangles
    // would pass the checks inside it.
    EXPECT_EQ(real, 3 * 30);  // three bands of 32 indices, 30 triangles each
    // The base fan: centre, then the rim back to its first point.
    EXPECT_EQ(idx[102], 80);
    EXPECT_EQ(idx[103], 64);
    EXPECT_EQ(idx.back(), 64);
}

TEST(UtilityColour, PackColour4) {
    const float c[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    const std::uint32_t packed = Math::toColorBytes(c);
    std::uint8_t bytes[4];
    std::memcpy(bytes, &packed, 4);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x66);
    EXPECT_EQ(bytes[2], 0x99);
    EXPECT_EQ(bytes[3], 0xFF);
    // Values outside 0 to 1 are clamped and NaN becomes 0. The half shows that the result is cut
    // off and not rounded: 127.5 gives 0x7F. Red is the lowest byte, so the word reads alpha 7F,
    // blue 00, green FF, red 00.
    const float out[4] = {-1.0f, 2.0f, NAN, 0.5f};
    EXPECT_EQ(Math::toColorBytes(out), 0x7F00FF00u);
}

TEST_F(UtilityTest, RectanglesAndLinesIn2D) {
    // Of these modes only 1 fills; 0 and 2 both draw the outline. An outline needs five vertices
    // for its four lines because the first corner is repeated to close it, while a fan of four
    // corners makes two triangles.
    struct Case {
        std::int32_t filled;
        std::uint32_t type, primitives, vertices;
    } cases[] = {{1, 6, 2, 4}, {2, 3, 4, 5}, {0, 3, 4, 5}};  // device types: fan 6, line strip 3
    Math::Matrix44 view;
    view.setIdentity();
    // A recognisable view offset, so the check after the loop can tell a restored view from an
    // identity left behind by the 2-D mode.
    view.row[3] = {5.0f, 6.0f, 7.0f, 1.0f};
    RI::renderSetTransform(1, view);
    for (const Case& c : cases) {
        probe::clearJournal();
        utility_->DrawRectangle(100.0f, 50.0f, 300.0f, 150.0f, kRed, c.filled);
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].type, c.type);
        EXPECT_EQ(draws[0].value, c.primitives);
        const auto v = FlatVertices(draws[0]);
        ASSERT_EQ(v.size(), c.vertices);
        EXPECT_FLOAT_EQ(v[0].x, -0.5f);  // 100 / 200 - 1
        EXPECT_FLOAT_EQ(v[0].y, 0.5f);   // 1 - 50 / 100
        // Vertex 2 is the corner opposite vertex 0: 300 / 200 - 1 is 0.5 and 1 - 150 / 100 is
        // -0.5.
        EXPECT_FLOAT_EQ(v[2].x, 0.5f);
        EXPECT_FLOAT_EQ(v[2].y, -0.5f);
        EXPECT_EQ(v[0].color, 0xFF0000FFu);
    }
    // Begin2D and End2D put the view and depth back.
    EXPECT_EQ(RI::GetTransform(1).row[3].x, 5.0f);
    EXPECT_EQ(RI::RenderStateCache().zEnable, 1);
    probe::clearJournal();
    utility_->DrawLine2D(0.0f, 0.0f, 400.0f, 200.0f, kRed);
    const auto line = Draws();
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].value, 1u);
}

TEST_F(UtilityTest, CirclesKeepTheirOwnRadius) {
    const Math::Vector centre(1.0f, 2.0f, 3.0f, 1.0f), up(0.0f, 0.0f, 1.0f, 0.0f);
    // The order matters. If a call scaled the shared unit circle in place, radius 0.5 after 2
    // would come out as 1.
    for (float radius : {1.0f, 2.0f, 0.5f}) {
        probe::clearJournal();
        utility_->DrawCircle(centre, up, radius, kRed, false);
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].type, 3u);  // line strip
        EXPECT_EQ(draws[0].value, 24u);
        for (const Flat& v : FlatVertices(draws[0])) {
            if (v.x == centre.x && v.y == centre.y && v.z == centre.z) continue;  // the fan's centre
            EXPECT_NEAR(std::hypot(v.x - centre.x, v.y - centre.y), radius, 1e-4f);
            EXPECT_NEAR(v.z, centre.z, 1e-5f);  // in the plane across the normal
        }
    }
    probe::clearJournal();
    utility_->DrawCircle(centre, up, 1.0f, kRed, true);
    EXPECT_EQ(Draws().at(0).type, 6u);
    // The 26 vertices are the centre, 24 points on the rim and the first rim point again to close
    // the circle; a fan draws two triangles fewer than it has vertices.
    EXPECT_EQ(Draws().at(0).value, 24u);  // a fan of 26 vertices
}

TEST_F(UtilityTest, WireBoxDrawsTwelveEdgesWithoutStripBreaks) {
    Math::Matrix44 world;
    world.setIdentity();
    // Moves the box by 10 along x, a value that can be found again in the shader constants
    // recorded below.
    world.row[3] = {10.0f, 0.0f, 0.0f, 1.0f};
    const Math::Matrix44 before = RI::GetTransform(0);
    std::vector<float> uploadedWorld;
    utility_->DrawBox(Math::Vector(-1, -1, -1, 1), Math::Vector(1, 1, 1, 1), &world, kRed, false);
    std::uint32_t edges = 0;
    for (const probe::Entry& d : Draws()) {
        EXPECT_EQ(d.type, 3u);
        // Edges are summed over all the strips, so the test does not depend on how the box is
        // divided among them.
        edges += d.value;
        for (std::size_t i = 0; i + 1 < d.indices.size(); i += 2) {
            // The journal keeps indices as bytes, so each 16-bit index is put together from its
            // low and high byte. 0xFFFF would be a strip break, and valid indices name one of the
            // eight corners.
            const std::uint16_t index = std::uint16_t(d.indices[i] | d.indices[i + 1] << 8);
            EXPECT_NE(index, 0xFFFF);
            EXPECT_LT(index, 8u);
        }
    }
    EXPECT_EQ(edges, 12u);
    // The box's matrix went to the world constant while it drew, and the world came back.
    const std::int32_t worldRegister =
        RI::ConstantRegister(RI::GetBuiltinVertexShader(RI::BuiltinShader::Default), "s_worldMatrix");
    // Among sixteen floats, element 12 is the x of the fourth row, where the translation of 10 was
    // placed. The uploads are searched because other world matrices may be sent before or after
    // this one.
    bool sawWorld = false;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetVertexShaderConstant && std::int32_t(e.index) == worldRegister)
            sawWorld = sawWorld || (e.floats.size() == 16 && e.floats[12] == 10.0f);
    EXPECT_TRUE(sawWorld);
    EXPECT_EQ(RI::GetTransform(0).row[3].x, before.row[3].x);

    probe::clearJournal();
    // A null matrix is accepted here, and the solid box comes out as one triangle list instead of
    // strips.
    utility_->DrawBox(Math::Vector(-1, -1, -1, 1), Math::Vector(1, 1, 1, 1), nullptr, kRed, true);
    const auto solid = Draws();
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(solid[0].type, 4u);
    EXPECT_EQ(solid[0].value, 12u);  // six faces of two triangles
    EXPECT_EQ(solid[0].stride, 28u);
    // Drawing a solid shape switches the debug light on, so this checks that it is off again
    // afterwards.
    EXPECT_FALSE(Util::CurrentDebugLight().lighting);
}

TEST_F(UtilityTest, RoundShapesDrawTheirMeshesMoved) {
    const Math::Vector centre(0.0f, 0.0f, 5.0f, 1.0f);
    utility_->DrawSphere(centre, 2.0f, kRed, false);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // The recorded size is in bytes, two for each of the 224 indices of the unit sphere.
    EXPECT_EQ(draws[0].indices.size(), 224u * 2);
    for (const Flat& v : FlatVertices(draws[0]))
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + (v.z - 5.0f) * (v.z - 5.0f)), 2.0f, 1e-4f);

    // A cylinder from (0, 0, 0) to (0, 0, 4): rings of radius 0.5 at z 0 and 4.
    probe::clearJournal();
    utility_->DrawCylinder(Math::Vector(0, 0, 0, 1), Math::Vector(0, 0, 4, 1), 0.5f, kRed, false);
    draws = Draws();
    ASSERT_EQ(draws.size(), 3u);  // side and two caps
    for (const Flat& v : FlatVertices(draws[0])) {
        if (std::hypot(v.x, v.y) < 1e-4f) continue;  // cap centres
        EXPECT_NEAR(std::hypot(v.x, v.y), 0.5f, 1e-4f);
        EXPECT_TRUE(std::fabs(v.z) < 1e-4f || std::fabs(v.z - 4.0f) < 1e-4f) << v.z;
    }

    // A solid capsule is lit from the camera while it draws; its ends stay round.
    probe::clearJournal();
    utility_->DrawCapsule(Math::Vector(0, -1, 0, 1), Math::Vector(0, 1, 0, 1), 0.25f, kRed, true);
    draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].stride, 28u);
    float top = -1e9f;
    // Walks the lit vertices in steps of 28 bytes. Each starts with its position, so y is the
    // float at offset 4.
    for (std::size_t i = 0; i + 28 <= draws[2].vertices.size(); i += 28) {
        float y;
        std::memcpy(&y, &draws[2].vertices[i + 4], 4);
        top = std::max(top, y);
    }
    // The upper end sits at y 1 and its cap adds the radius, 1 + 0.25. A cap stretched along with
    // the capsule's length would reach another height.
    EXPECT_NEAR(top, 1.25f, 1e-4f);
    EXPECT_NEAR(Util::CurrentDebugLight().ambient[0], 0.4f, 1e-6f);
    EXPECT_NEAR(Util::CurrentDebugLight().diffuse[0], 0.6f, 1e-6f);

    probe::clearJournal();
    utility_->DrawCone(Math::Vector(0, 0, 0, 1), Math::Vector(0, 3, 0, 0), 1.0f, kRed, true);
    utility_->DrawHemisphere(Math::Vector(0, 0, 0, 1), Math::Vector(1, 0, 0, 0), 1.0f, kRed, false);
    // The total covers the cone and the hemisphere together, since the journal is not cleared
    // between them.
    EXPECT_EQ(Draws().size(), 4u);
}

TEST_F(UtilityTest, ModesNestButNeverInEachOther) {
    // Opening the same mode twice only raises its depth, so each begin needs its own end before
    // the other mode may open.
    utility_->BeginText();
    utility_->BeginText();
    EXPECT_EQ(utility_->TextDepth(), 2u);
    utility_->EndText();
    utility_->EndText();
    utility_->BeginPrimitives();
    EXPECT_EQ(RI::GetCurrentVertexShader(), nullptr);
    EXPECT_EQ(RI::GetDevice()->GetTexture(0), RI::GetDefaultTexture()->texture);
    // The death test runs the statement in a child process. The mode opened here is still open in
    // this process and has to be closed by the next line.
    EXPECT_DEATH(utility_->BeginText(), "text mode opened inside the primitive mode");
    utility_->EndPrimitives();
    utility_->BeginText();
    EXPECT_DEATH(utility_->BeginPrimitives(), "primitive mode opened inside the text mode");
    utility_->EndText();
    // Text goes through the text manager with the colour as bytes.
    probe::clearJournal();
    // Called with both modes closed, so DrawText has to open and close the text mode by itself.
    utility_->DrawText(4.0f, 8.0f, "Hi", kRed, 0x0A);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].stride, 12u);
    DT::TextVertex v;
    std::memcpy(&v, draws[0].vertices.data(), sizeof v);
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.color[0], 0xFF);
    EXPECT_EQ(v.color[1], 0x00);
    Util::Utility::SetDepthTestLessEqual();
    EXPECT_EQ(RI::RenderStateCache().zFunc, 3u);
    Util::Utility::SetDepthTestAlways();
    EXPECT_EQ(RI::RenderStateCache().zFunc, 7u);
}

TEST_F(UtilityTest, MarkerSpinsAndArrowHasAHead) {
    Math::Matrix44 projection;
    projection.setIdentity();
    // With these two rows the projected w equals the view depth: a point at z 10 gets w 10. The
    // marker's size grows with w, which is why the expected size below starts with 10.
    projection.row[2] = {0.0f, 0.0f, 1.0f, 1.0f};
    projection.row[3] = {0.0f, 0.0f, 0.0f, 0.0f};
    RI::renderSetTransform(2, projection);
    Math::Matrix44 identity;
    identity.setIdentity();
    RI::renderSetTransform(1, identity);
    const Math::Vector at(0.0f, 0.0f, 10.0f, 1.0f);
    utility_->DrawMarker(at, kRed);
    // The second call is the same as the first. Any difference between the two draws comes from
    // the angle the utility keeps from one call to the next.
    utility_->DrawMarker(at, kRed);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, 5u);
    EXPECT_EQ(draws[0].value, 6u);
    const auto first = FlatVertices(draws[0]), second = FlatVertices(draws[1]);
    // 10 * 0.02 * 3.1715946 is about 0.634, the half height; the half width is 0.577 of that,
    // about 0.366.
    const float f = 10.0f * 0.02f * 3.1715946f;
    EXPECT_NEAR(first[1].y, f, 1e-4f);
    EXPECT_NEAR(first[1].x, 0.577f * f, 1e-4f);
    // Takes the angle of the same vertex around the vertical axis through the marker in each draw.
    // One call turns it by 3 degrees, here in radians.
    EXPECT_NEAR(std::atan2(-(second[1].z - 10.0f), second[1].x) - std::atan2(-(first[1].z - 10.0f), first[1].x),
                3.0f * 3.14159265f / 180.0f, 1e-3f);
    probe::clearJournal();
    utility_->DrawArrow(Math::Vector(0, 0, 10, 1), Math::Vector(1, 0, 10, 1), kRed, 1.0f);
    EXPECT_EQ(Draws().size(), 3u);  // shaft and two head lines
}

TEST_F(UtilityTest, TexturePreviews) {
    RI::Texture* t = RI::CreateTexture2D(100, 50, 1, 0, RI::kFormatA8R8G8B8);
    // The mask 0x5 has bits 0 and 2 set, which selects the first and third channels and gives 1,
    // 0, 1, 0 in the shader constant. The last two arguments arrive unchanged as the first two
    // values of the other constant.
    utility_->DrawTextureChannels(10.0f, 20.0f, 64.0f, 32.0f, t, 0x5, 2.0f, 0.5f);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 5u);
    std::vector<float> component, context;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetPixelShaderConstant) (component.empty() ? component : context) = e.floats;
    EXPECT_EQ(component, (std::vector<float>{1, 0, 1, 0}));
    EXPECT_EQ(context, (std::vector<float>{2.0f, 0.5f, 0, 0}));
    EXPECT_EQ(RI::GetDevice()->GetSamplerState(0, 5), 1u);  // point
    EXPECT_EQ(RI::GetCurrentVertexShader(), nullptr);       // defaults again afterwards

    probe::clearJournal();
    utility_->DrawTextureFit(t, 100.0f);  // target 400 x 200: scale 2, 200 x 100 centred
    const auto fit = Draws();
    ASSERT_EQ(fit.size(), 1u);
    // Four vertices of five floats, with x and y first. They are in target pixels: left is (400 -
    // 200) / 2 = 100 and top is (200 - 100) / 2 = 50, and vertex 3 is the opposite corner.
    float v[4][5];
    std::memcpy(v, fit[0].vertices.data(), sizeof v);
    EXPECT_EQ(v[0][0], 100.0f);
    EXPECT_EQ(v[0][1], 50.0f);
    EXPECT_EQ(v[3][0], 300.0f);
    EXPECT_EQ(v[3][1], 150.0f);
    EXPECT_EQ(RI::GetDevice()->GetSamplerState(0, 5), 2u);  // linear
    EXPECT_EQ(RI::RenderStateCache().alphaBlend, 0);
    // This texture is not known to the fixture, so the test frees it before TearDown finalizes the
    // render interface.
    RI::DestroyTexture(t);
}

TEST_F(UtilityTest, TrianglesInBatches) {
    std::vector<Math::Vector> positions;
    std::vector<std::uint16_t> indices;
    for (std::uint16_t t = 0; t < 3000; ++t) {
        for (int k = 0; k < 3; ++k) {
            // 3000 triangles with vertices of their own make 9000, well within what a 16-bit index
            // can name.
            indices.push_back(std::uint16_t(positions.size()));
            positions.push_back(Math::Vector(float(t), float(k == 1), float(k == 2), 1.0f));
        }
    }
    utility_->DrawTriangles(positions.data(), indices.data(), std::uint32_t(indices.size()), kRed, false, false);
    std::uint32_t lines = 0, draws = 0;
    for (const probe::Entry& d : Draws()) {
        ++draws;
        lines += d.value;
        EXPECT_LE(d.vertices.size() / 16, 8192u);
    }
    // Each triangle gives three lines, and shared edges are not merged. As separate lines they
    // have 18000 end points, more than two draws of 8192 vertices can hold, so three are needed.
    EXPECT_EQ(lines, 9000u);
    EXPECT_EQ(draws, 3u);
    probe::clearJournal();
    utility_->DrawTriangles(positions.data(), indices.data(), std::uint32_t(indices.size()), kRed, true, true);
    std::uint32_t triangles = 0;
    for (const probe::Entry& d : Draws()) triangles += d.value;
    // The batches must add up exactly: a triangle lost or drawn twice where one batch ends would
    // change this sum.
    EXPECT_EQ(triangles, 3000u);
    EXPECT_EQ(RI::RenderStateCache().alphaBlend, 1);
}

// The marker factor is tan(72.5 degrees) taken in double precision and rounded to float.
TEST(UtilityConstants, TheMarkerScaleIsTheTangentOfSeventyTwoAndAHalfDegrees) {
    // The angle is in radians. Equality can be exact because the tangent is rounded to float once,
    // after the double calculation; a tangent taken in float could differ in the last bit.
    EXPECT_EQ(static_cast<float>(std::tan(1.2653636932373047)), Varn::Kiva::Engine::Dw::RenderInterface::Util::kMarkerScale);
    EXPECT_EQ(3.1715946f, Varn::Kiva::Engine::Dw::RenderInterface::Util::kMarkerScale);
}
