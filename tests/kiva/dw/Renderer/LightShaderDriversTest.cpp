// The lit-material drivers read back from the stand-in device's journal: both light layouts
// of the pixel driver, the vertex driver's slots, booleans and capture records, the
// environment constants, the night-light schedule binding and the catch light of characters
// drawn one after another with one shared shader.
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/shaderDriver/LightShaderDrivers.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../memory/MovableTestSupport.h"
#include <writers/SkeletonWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Engine = ::Varn::Kiva::Engine;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = plat::gpu::testing;
namespace D = R::shaderDriver;
using Compiler = RI::D3d9::D3D9ShaderCompiler;
using V4 = std::vector<float>;

// Compiles small shaders that declare chosen constants, attaches a light driver to them, and reads
// from the device's journal what its Apply sends. Source and MakePixel or MakeVertex build the
// shader, Reg finds the register of a constant, and Read folds the journal into the last value per
// register. The fixture holds the draw context, whose light set and tag the tests change between
// draws through Use and Draw. A test clears the journal after Attach and before Apply, so that
// Read sees that one draw. ComputeLightSlot is checked by hand-worked numbers first and then
// supplies expected values for the driver tests.
constexpr float kLargest = 3.4028234663852886e38f;

// A program that reads every named vector (and arrays of four) so that all stay in its table.
std::string Source(const std::vector<std::string>& vectors, const std::vector<std::string>& arrays, bool pixel,
                   bool schedule = false) {
    std::string s;
    for (const std::string& v : vectors) s += "float4 " + v + ";\n";
    for (const std::string& a : arrays) s += "float4 " + a + "[4];\n";
    if (schedule) s += "sampler2D nightLightScheduleTexture;\n";
    s += pixel ? "float4 main(float2 uv : TEXCOORD0) : COLOR {\n float4 r = 0;\n"
               : "float4 main(float4 p : POSITION) : POSITION {\n float4 r = p;\n";
    // Adding every constant into the returned value keeps the compiler from dropping it; a dropped
    // constant would have no register for Reg to find.
    for (const std::string& v : vectors) s += " r += " + v + ";\n";
    for (const std::string& a : arrays)
        for (int i = 0; i < 4; ++i) s += " r += " + a + "[" + std::to_string(i) + "];\n";
    if (schedule) s += " r += tex2D(nightLightScheduleTexture, uv);\n";
    return s + " return r;\n}\n";
}

// Owns the compiled shaders. MakePixel and MakeVertex return plain pointers into it, which hold
// only while this object lives and its member is not filled again.
struct Programs {
    RI::OwnedPtr<RI::PixelShader> pixel;
    RI::OwnedPtr<RI::VertexShader> vertex;
};

RI::PixelShader* MakePixel(Programs& p, const std::string& source) {
    const std::vector<std::uint8_t> code = Compiler::Compile(source.c_str(), "main", nullptr, 6);
    RI::CreatePixelShader(p.pixel, code.data(), std::uint32_t(code.size()));
    return p.pixel.get();
}
RI::VertexShader* MakeVertex(Programs& p, const std::string& source) {
    const std::vector<std::uint8_t> code = Compiler::Compile(source.c_str(), "main", nullptr, 2);
    RI::CreateVertexShader(p.vertex, code.data(), std::uint32_t(code.size()));
    return p.vertex.get();
}

template <class Shader>
int Reg(const Shader* shader, const char* name) {
    // The lookup gives the entry's index plus one, with 0 for an unknown name, hence h - 1. The -1
    // returned for a missing constant is no real register, so a value looked up under it is empty
    // and ExpectNear fails on its size.
    const std::uint32_t h = RI::FnvNameIndex::find(shader->constants, name);
    return h ? int(shader->constants.entries[h - 1].registerIndex) : -1;
}

// The last value sent to each register, and the boolean blocks, from the journal.
struct Sent {
    // The float maps are keyed by single register with four floats each. The boolean maps are
    // keyed by the first register of a block and keep the whole block as one value.
    std::map<int, V4> pixel, vertex, pixelBools, vertexBools;
    // Counts bind calls of any kind, so a test can tell a skipped bind from a repeated one.
    int textureBinds = 0;
};
Sent Read() {
    Sent s;
    for (const probe::Entry& e : probe::journal()) {
        switch (e.op) {
        case probe::Op::SetPixelShaderConstant:
            // One call may cover several registers, so it is split into groups of four: eight
            // floats sent at index 10 fill registers 10 and 11. Later entries overwrite earlier
            // ones, which leaves the last value sent.
            for (std::size_t i = 0; i + 4 <= e.floats.size(); i += 4)
                s.pixel[int(e.index + i / 4)] = V4(e.floats.begin() + long(i), e.floats.begin() + long(i) + 4);
            break;
        case probe::Op::SetVertexShaderConstant:
            for (std::size_t i = 0; i + 4 <= e.floats.size(); i += 4)
                s.vertex[int(e.index + i / 4)] = V4(e.floats.begin() + long(i), e.floats.begin() + long(i) + 4);
            break;
        case probe::Op::SetPixelShaderConstantBool: s.pixelBools[int(e.index)] = e.floats; break;
        case probe::Op::SetVertexShaderConstantBool: s.vertexBools[int(e.index)] = e.floats; break;
        case probe::Op::SetTexture: ++s.textureBinds; break;
        default: break;
        }
    }
    return s;
}

void ExpectNear(const V4& want, const V4& got, const std::string& what, float tolerance = 1e-5f) {
    // A register that was not written yields an empty vector, and this check stops before it is
    // indexed. ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_EQ(4u, got.size()) << what;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(want[std::size_t(i)], got[std::size_t(i)], tolerance) << what << " [" << i << "]";
}

// The least a draw tag needs: a fixed centre at the origin. Which character is drawn is set
// through its group member.
class TestTag final : public R::DrawTag {
public:
    Math::Vector GetCenter() const override { return Math::Vector(0, 0, 0, 1); }
};

// A character's skeleton: filler joints first (so the joint numbers differ between
// skeletons), "C_wrin" at the face, the eyes turned about y by the given angles.
skltest::Skeleton Face(int fillers, float rightYaw, float leftYaw, bool eyes = true, bool wrinkle = true) {
    skltest::Skeleton s;
    skltest::Node root;
    root.name = "root";
    root.type = "JointRootNode";
    s.nodes.push_back(root);
    // Appends a joint under the root. Its id is its place in the list: the root takes 0, so the
    // first joint added gets 1 and each filler pushes the face joints up by one.
    auto add = [&s](const std::string& name, float x, float y, float z, float yaw) {
        skltest::Node n;
        n.name = name;
        n.parent = 0;
        n.translation[0] = x, n.translation[1] = y, n.translation[2] = z;
        n.rotation[1] = yaw;
        n.jointId = std::uint32_t(s.nodes.size());
        s.nodes.push_back(n);
    };
    for (int i = 0; i < fillers; ++i) add("filler" + std::to_string(i), 0, float(i), 0, 0);
    if (wrinkle) add("C_wrin", 0, 1.6f, 0.1f, 0);
    if (eyes) {
        add("R_eye", -0.03f, 1.65f, 0.1f, rightYaw);
        add("L_eye", 0.03f, 1.65f, 0.1f, leftYaw);
    }
    return s;
}

class LightDrivers : public ::testing::Test {
protected:
    // The order matters: the device and memory contexts come first, then the heap, and only then
    // the factory and draw context that are built on them.
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        R::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
        factory_ = new (Engine::Memory::MakeTag("Test")) R::ShaderFactory();
        context_ = std::make_unique<R::DrawContext>();
        // The context holds plain pointers to the fixture's set and tag, so later calls to Use and
        // Draw take effect without touching the context again.
        context_->currentLights = &set_;
        context_->currentTag = &tag_;
        Math::Matrix44 view;
        view.setIdentity();
        // With no rotation in the view, the camera sits at the negated translation.
        view[3] = Math::Vector(0, -1.6f, -3.0f, 1);  // camera at (0, 1.6, 3)
        context_->SetView(view);
    }
    // Undoes SetUp from the top down. Drawables go before the skeletons they were made from, and
    // everything allocated goes before the heap is detached and the memory context destroyed.
    void TearDown() override {
        drawables_.clear();
        skeletons_.clear();
        lights_.clear();
        context_.reset();
        delete factory_;
        Alt::SetResourceSeparateHeap(nullptr);
        R::DestroyFixedMemoryContext();
        RI::Finalize();
        probe::reset();
    }
    // The fixture keeps the reference and returns a plain pointer, good until TearDown. Growing
    // lights_ moves the references and not the nodes, so pointers handed out earlier stay valid.
    R::LightNode* Light(std::int32_t kind, float r, float g, float b) {
        lights_.emplace_back(new (Engine::Memory::MakeTag("Test")) R::LightNode());
        R::LightNode* l = lights_.back().Get();
        l->kind = kind;
        l->colour[0] = r, l->colour[1] = g, l->colour[2] = b, l->colour[3] = 1;
        return l;
    }
    // Fills one of the two light lists: group 0 is read by the vertex driver, group 1 by the pixel
    // driver.
    void Use(int group, std::vector<R::LightNode*> list) {
        // The count is what ends the list. Slots past it keep the pointers of an earlier call, so
        // a shorter list must not be read beyond its count.
        set_.counts[group] = std::int32_t(list.size());
        for (std::size_t i = 0; i < list.size() && i < 4; ++i) set_.lights[group][i] = list[i];
    }
    R::DrawableObject* Character(const skltest::Skeleton& s) {
        const std::vector<unsigned char> bin = skltest::Write(s);
        skeletons_.emplace_back(Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "face.skl"));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(nullptr, skeletons_.back().Get());
        drawables_.emplace_back(new (Engine::Memory::MakeTag("Test")) R::DrawableObject());
        R::DrawableObject* d = drawables_.back().get();
        d->SetSkeleton(SG::CharacterSkeletonNode::Create(skeletons_.back().Get(), nullptr, false));
        // Done once here, before any driver asks the skeleton for a joint's world matrix.
        d->UpdateSkeleton();
        return d;
    }
    // Draws nothing itself: it makes d the current drawable, which the next Apply of a driver
    // looks up through the tag.
    void Draw(R::DrawableObject* d) { tag_.group = d; }

    memtest::SeparateHeap heap_{256 * 1024, 0, 64, 64};
    R::ShaderFactory* factory_ = nullptr;
    std::unique_ptr<R::DrawContext> context_;
    R::ModulatedLightSet set_;
    TestTag tag_;
    std::vector<SG::ReferencePtr<R::LightNode>> lights_;
    std::vector<SG::ReferencePtr<Res::SkeletonResourceNode>> skeletons_;
    std::vector<std::unique_ptr<R::DrawableObject>> drawables_;
};

const std::vector<std::string> kCombinedArrays = {"lightColors", "lightDirections", "lightPositions", "lightParams"};

// Covers one light of each kind and works out its slot by hand. The other tests lean on these
// results when they use ComputeLightSlot for their expected values.
TEST_F(LightDrivers, TableValuesOfEachKind) {
    R::LightNode* sun = Light(R::LightNode::kDirectional, 1, 0.5f, 0.25f);
    sun->intensity = 2;
    sun->direction = Math::Vector(0, -1, 0, 0);
    R::LightNode* lamp = Light(R::LightNode::kPoint, 1, 1, 1);
    lamp->position = Math::Vector(1, 2, 3, 1);
    lamp->drValue = 0.5f;
    lamp->range = 0;
    R::LightNode* spot = Light(R::LightNode::kSpot, 1, 1, 1);
    spot->coneAngle = 1.0f;
    spot->penumbraAngle = 0.25f;
    spot->range = 4;
    R::LightNode* ambient = Light(R::LightNode::kAmbient, 1, 1, 1);
    // ComputeLightSlot takes the light alone, yet its colour depends on this scale, so it has to
    // be set before the calls below.
    context_->lightScale = 0.5f;
    const D::LightSlotValues s = D::ComputeLightSlot(*sun), p = D::ComputeLightSlot(*lamp), t = D::ComputeLightSlot(*spot),
                             a = D::ComputeLightSlot(*ambient);
    // Intensity 2 times scale 0.5 is 1, so the colour comes out as it was set.
    ExpectNear({1, 0.5f, 0.25f, 1}, V4(s.colour, s.colour + 4), "sun colour x intensity x light scale");
    ExpectNear({0, -1, 0, 0}, V4(s.direction, s.direction + 4), "sun direction");
    ExpectNear({0, 1, 1, 0}, V4(s.params, s.params + 4), "sun params");
    // The two bits code the kind: directional 1, 0; point 0, 1; spot 1, 1; and 0, 0 for a kind
    // that is not lit this way.
    EXPECT_EQ(1, s.bits[0]); EXPECT_EQ(0, s.bits[1]);
    ExpectNear({0, 1, 0, 1}, V4(p.direction, p.direction + 4), "point direction");
    ExpectNear({1, 2, 3, 1}, V4(p.position, p.position + 4), "point position");
    EXPECT_EQ(0.5f, p.params[2]);
    // The last parameter is one over the range. For a range of 0 it is the largest finite float
    // instead of a division by zero.
    EXPECT_EQ(kLargest, p.params[3]) << "range 0";
    EXPECT_EQ(0, p.bits[0]); EXPECT_EQ(1, p.bits[1]);
    // The cone angle is a full angle and is halved: the outer edge lies at 1.0 / 2 + 0.25 = 0.75
    // and the inner one at 0.5. The inverse range below is 1 / 4.
    EXPECT_FLOAT_EQ(std::cos(0.75f), t.params[0]);
    EXPECT_FLOAT_EQ(std::cos(0.5f), t.params[1]);
    EXPECT_FLOAT_EQ(0.25f, t.params[3]);
    EXPECT_EQ(1.0f, t.direction[3]);
    EXPECT_EQ(1, t.bits[0]); EXPECT_EQ(1, t.bits[1]);
    ExpectNear({0, 0, 0, 0}, V4(a.params, a.params + 4), "unlit kind params");
    EXPECT_EQ(0, a.bits[0]); EXPECT_EQ(0, a.bits[1]);
}

TEST_F(LightDrivers, FactoryAttachesBothDriversByKeyOnceInstalled) {
    Programs p;
    MakePixel(p, Source({"latitudeParameter"}, {}, true));
    MakeVertex(p, Source({"light0bit0"}, {}, false));
    // The factory attaches drivers to programs loaded from here on, so this has to come before the
    // two loads.
    D::InstallLightShaderDrivers();
    // A program block: key, code size and flags big-endian, the code 32 bytes in.
    auto block = [](const std::vector<std::uint8_t>& code, std::uint32_t flags) {
        std::vector<std::uint8_t> b(32, 0);
        b[0] = 7;
        const std::uint32_t size = std::uint32_t(code.size());
        // Big-endian: the first of the four bytes is the size shifted down by 24 bits, the last is
        // shifted by 0.
        for (int i = 0; i < 4; ++i) b[std::size_t(16 + i)] = std::uint8_t(size >> (24 - 8 * i));
        for (int i = 0; i < 4; ++i) b[std::size_t(20 + i)] = std::uint8_t(flags >> (24 - 8 * i));
        b.insert(b.end(), code.begin(), code.end());
        return b;
    };
    const auto pixelBlock = block(Compiler::Compile(Source({"latitudeParameter"}, {}, true).c_str(), "main", nullptr, 6), 1 | 1u << 4);
    const auto vertexBlock = block(Compiler::Compile(Source({"light0bit0"}, {}, false).c_str(), "main", nullptr, 2), 1 | 4);
    R::PixelShader* ps = factory_->LoadPixelProgram(pixelBlock.data(), nullptr, 0);
    R::VertexShader* vs = factory_->LoadVertexProgram(vertexBlock.data(), nullptr, 0);
    ASSERT_NE(nullptr, ps);
    ASSERT_NE(nullptr, vs);
    // These stop the test before drivers[0] is read from an empty list.
    ASSERT_EQ(1u, ps->driverCount);
    ASSERT_EQ(1u, vs->driverCount);
    EXPECT_NE(nullptr, dynamic_cast<D::PixelLightShaderDriver*>(ps->drivers[0]));
    EXPECT_NE(nullptr, dynamic_cast<D::VertexLightShaderDriver*>(vs->drivers[0]));
    // The program declares latitudeParameter, which is what makes the pixel driver count a shader
    // as its own.
    EXPECT_TRUE(static_cast<D::PixelLightShaderDriver*>(ps->drivers[0])->present);
    R::DestroyShader(ps);
    R::DestroyShader(vs);
    D::RemoveLightShaderDrivers();
    // The same block is loaded a second time, so the missing driver can come only from the removal
    // and not from the program or its flags.
    R::PixelShader* bare = factory_->LoadPixelProgram(pixelBlock.data(), nullptr, 0);
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(0u, bare->driverCount);
    R::DestroyShader(bare);
}

TEST_F(LightDrivers, CombinedLayoutThreeLights) {
    Programs p;
    std::vector<std::string> names = {"latitudeParameter", "lightCount", "light0bit0", "light0bit1", "light1bit0",
                                      "light1bit1", "light2bit0", "light2bit1", "light3bit0", "light3bit1"};
    RI::PixelShader* shader = MakePixel(p, Source(names, kCombinedArrays, true));
    R::LightNode* sun = Light(R::LightNode::kDirectional, 1, 1, 1);
    R::LightNode* lamp = Light(R::LightNode::kPoint, 0.5f, 0.5f, 0.5f);
    R::LightNode* spot = Light(R::LightNode::kSpot, 0.25f, 0.25f, 0.25f);
    // One light of each lit kind, so that each gets a different pair of bits.
    Use(1, {sun, lamp, spot});
    Use(0, {lamp});  // the vertex list is not the pixel driver's
    context_->lightCapture = 1;
    D::PixelLightShaderDriver driver;
    driver.Attach(shader);
    // This shader has the combined arrays and lightCount, where the kind of a light is told by its
    // bits and not by the array it sits in.
    ASSERT_TRUE(driver.combined);
    // Clears what Attach and the shader's creation left behind, so that the journal holds this one
    // Apply.
    probe::clearJournal();
    driver.Apply();
    Sent s = Read();
    const R::LightNode* list[3] = {sun, lamp, spot};
    for (int i = 0; i < 3; ++i) {
        const D::LightSlotValues v = D::ComputeLightSlot(*list[i]);
        const std::string n = "[" + std::to_string(i) + "]";
        ExpectNear(V4(v.colour, v.colour + 4), s.pixel[Reg(shader, ("lightColors" + n).c_str())], "colour" + n);
        ExpectNear(V4(v.direction, v.direction + 4), s.pixel[Reg(shader, ("lightDirections" + n).c_str())], "dir" + n);
        ExpectNear(V4(v.position, v.position + 4), s.pixel[Reg(shader, ("lightPositions" + n).c_str())], "pos" + n);
        ExpectNear(V4(v.params, v.params + 4), s.pixel[Reg(shader, ("lightParams" + n).c_str())], "params" + n);
    }
    // An unused slot is not sent at all in this layout: the count and the bits tell the shader to
    // pass over whatever the registers hold.
    for (const std::string& a : kCombinedArrays)
        EXPECT_EQ(0u, s.pixel.count(Reg(shader, (a + "[3]").c_str()))) << a << "[3] untouched";
    ASSERT_EQ(1u, s.pixelBools.count(8));
    // Eight booleans go out in one block from register 8, two for each slot: sun 1, 0; lamp 0, 1;
    // spot 1, 1; and the empty slot 0, 0.
    EXPECT_EQ(V4({1, 0, 0, 1, 1, 1, 0, 0}), s.pixelBools[8]);
    // A scalar is repeated in all four components.
    ExpectNear({3, 3, 3, 3}, s.pixel[Reg(shader, "lightCount")], "lightCount");
    EXPECT_EQ(3, context_->lightCaptureCount);
    EXPECT_EQ(1, context_->lightCaptureRecords[1].present);
    EXPECT_EQ(0, context_->lightCaptureRecords[3].present);

    // No light set: nothing in the slots, all bits 0, count 0.
    context_->currentLights = nullptr;
    probe::clearJournal();
    driver.Apply();
    s = Read();
    EXPECT_EQ(V4(8, 0.0f), s.pixelBools[8]);
    ExpectNear({0, 0, 0, 0}, s.pixel[Reg(shader, "lightCount")], "no lights");
    EXPECT_EQ(0u, s.pixel.count(Reg(shader, "lightColors[0]")));
}

TEST_F(LightDrivers, ByKindLayoutTwoPointLightsAndNeutralSlots) {
    Programs p;
    const std::vector<std::string> arrays = {"DirLightColors", "DirLightDirections", "PointLightPositions",
                                             "PointLightColors", "PointLightParams", "SpotLightColors",
                                             "SpotLightDirections", "SpotLightPositions", "SpotLightParams"};
    // There is no lightCount and no lightColors here, and the driver takes the layout with
    // separate arrays for each kind.
    RI::PixelShader* shader = MakePixel(p, Source({"latitudeParameter"}, arrays, true));
    R::LightNode* a = Light(R::LightNode::kPoint, 1, 0, 0);
    a->position = Math::Vector(1, 0, 0, 1);
    a->range = 2;
    a->drValue = 0.3f;
    R::LightNode* b = Light(R::LightNode::kPoint, 0, 1, 0);
    b->position = Math::Vector(0, 5, 0, 1);
    // Two lights of one kind show that the slots are numbered within the kind: they take point
    // slots 0 and 1.
    Use(1, {a, b});
    D::PixelLightShaderDriver driver;
    driver.Attach(shader);
    ASSERT_FALSE(driver.combined);
    probe::clearJournal();
    driver.Apply();
    Sent s = Read();
    auto at = [&](const std::string& name, int i) { return s.pixel[Reg(shader, (name + "[" + std::to_string(i) + "]").c_str())]; };
    ExpectNear({1, 0, 0, 1}, at("PointLightColors", 0), "point 0 colour");
    ExpectNear({1, 0, 0, 1}, at("PointLightPositions", 0), "point 0 position");
    // The third component is drValue, the fourth one over the range: 1 / 2 = 0.5.
    ExpectNear({0, 1, 0.3f, 0.5f}, at("PointLightParams", 0), "point 0 params");
    ExpectNear({0, 1, 0, 1}, at("PointLightColors", 1), "point 1 colour");
    ExpectNear({0, 5, 0, 1}, at("PointLightPositions", 1), "point 1 position");
    // With neither count nor bits in this layout, the shader cannot tell an empty slot, so each
    // one is sent with neutral values. The zero colour makes it add no light, and the parameters
    // are those of a light without a cone.
    for (int i = 2; i < 4; ++i) {
        ExpectNear({0, 0, 0, 0}, at("PointLightColors", i), "point neutral colour");
        ExpectNear({0, 0, 0, 0}, at("PointLightPositions", i), "point neutral position");
        ExpectNear({0, 1, 1, 0}, at("PointLightParams", i), "point neutral params");
    }
    // No directional or spot light is in the list, so all four slots of both kinds are neutral.
    for (int i = 0; i < 4; ++i) {
        ExpectNear({0, 0, 0, 0}, at("DirLightColors", i), "dir neutral colour");
        ExpectNear({0, 1, 0, 0}, at("DirLightDirections", i), "dir neutral direction");
        ExpectNear({0, 0, 0, 0}, at("SpotLightColors", i), "spot neutral colour");
        ExpectNear({0, 1, 0, 0}, at("SpotLightDirections", i), "spot neutral direction");
        ExpectNear({0, 0, 0, 0}, at("SpotLightPositions", i), "spot neutral position");
        ExpectNear({0, 1, 1, 0}, at("SpotLightParams", i), "spot neutral params");
    }
    EXPECT_TRUE(s.pixelBools.empty()) << "no light bits in this layout";
}

TEST_F(LightDrivers, SingleVectorLightColorsTakesSlotZeroOnly) {
    Programs p;
    RI::PixelShader* shader = MakePixel(p, Source({"latitudeParameter", "lightCount", "lightColors"}, {}, true));
    // The second light has no colour register to go to, but it still counts: the count below is 2.
    Use(1, {Light(R::LightNode::kDirectional, 0.5f, 0.25f, 1), Light(R::LightNode::kDirectional, 1, 1, 1)});
    D::PixelLightShaderDriver driver;
    driver.Attach(shader);
    // The plain name stands for element 0 when the shader declares a single vector; the handles of
    // the other three elements stay 0 and nothing is sent for them.
    EXPECT_NE(0u, driver.arrays[D::PixelLightShaderDriver::kLightColors][0]);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(0u, driver.arrays[D::PixelLightShaderDriver::kLightColors][i]);
    probe::clearJournal();
    driver.Apply();
    Sent s = Read();
    ExpectNear({0.5f, 0.25f, 1, 1}, s.pixel[Reg(shader, "lightColors")], "slot 0 in the single vector");
    ExpectNear({2, 2, 2, 2}, s.pixel[Reg(shader, "lightCount")], "count");
}

TEST_F(LightDrivers, EnvironmentConstants) {
    Programs p;
    std::vector<std::string> names;
    // Takes the names from the driver's own table, so a constant added there is covered by the
    // handle check below. The schedule is a sampler and not a vector, so Source declares it on its
    // own.
    for (int e = 0; e < D::PixelLightShaderDriver::kEnvCount; ++e)
        if (e != D::PixelLightShaderDriver::kNightLightScheduleTexture) names.push_back(D::PixelLightShaderDriver::EnvName(e));
    RI::PixelShader* shader = MakePixel(p, Source(names, {}, true, true));
    D::PixelLightShaderDriver driver;
    driver.Attach(shader);
    for (int e = 0; e < D::PixelLightShaderDriver::kEnvCount; ++e)
        EXPECT_NE(0u, driver.env[e]) << D::PixelLightShaderDriver::EnvName(e);
    // A sampler is found by its stage, and the later texture checks use this number.
    ASSERT_GE(driver.scheduleStage, 0);
    R::SHState sh;
    // Each of the seven vectors carries its own index in x, so a swapped order shows up in grace0r
    // and grace2a.
    for (int g = 0; g < 7; ++g) sh.coefficients.v[g] = Math::Vector(float(g), 1, 2, 3);
    sh.dominantColour[0] = 2, sh.dominantColour[1] = 4, sh.dominantColour[2] = 6, sh.dominantColour[3] = 1;
    sh.dominantDirection[1] = 1;
    context_->currentSH = &sh;
    context_->shScale = 0.5f;
    context_->lightScale = 2.0f;
    context_->bakedLightScale = 3.0f;
    context_->nightLightValue = 0.25f;
    context_->nightLightDayRatio = 0.75f;
    context_->modulateColours[0] = {{0.5f, 1, 2, 1}};
    context_->modulateColours[1] = {{2, 3, 0.5f, 0.5f}};
    context_->ambientColour = {{0.1f, 0.2f, 0.3f, 0.4f}};
    context_->alphaToDither = 1;
    context_->depthFadeDistance = 10;
    context_->depthFadeRatio = 0.8f;
    context_->lightDebug[1] = 1;
    context_->lightDebugValue = 7;
    context_->environmentFoundationColor = {{0.3f, 0.2f, 0.1f, 1}};
    probe::clearJournal();
    driver.Apply();
    Sent s = Read();
    auto at = [&](const char* name) { return s.pixel[Reg(shader, name)]; };
    ExpectNear({0, 1, 0.983f, 0.1700002f}, at("latitudeParameter"), "filter vector A");
    // No ScreenFilterManager exists in this test. The values sent then leave a pixel as it is:
    // colour 1 and factor 0 for the haze, colour 0 and alpha 1 for the fog.
    ExpectNear({1, 1, 1, 1}, at("exponentialHazeColor"), "haze off: colour");
    ExpectNear({0, 0, 0, 0}, at("exponentialHazeFactor"), "haze off: factor");
    ExpectNear({0, 0, 0, 0}, at("atmosphericFogColor"), "no manager: fog colour");
    ExpectNear({1, 1, 1, 1}, at("atmosphericFogAlpha"), "no manager: fog alpha");
    // The two colours are multiplied by component: 0.5 * 2, 1 * 3, 2 * 0.5 and 1 * 0.5.
    ExpectNear({1, 3, 1, 0.5f}, at("modulateColor"), "modulate product");
    ExpectNear({0.1f, 0.2f, 0.3f, 0.4f}, at("ambientLightColor"), "ambient");
    // The tag has no drawable yet, so there is no face to light; the direction is still a unit
    // vector pointing up.
    ExpectNear({0, 0, 0, 0}, at("catchLightColorShieldable"), "no face: shieldable");
    ExpectNear({0, 1, 0, 0}, at("catchLightDirection"), "no face: direction");
    ExpectNear({0.5f, 0.5f, 0.5f, 0.5f}, at("nightLightIntensity"), "night x light scale");
    ExpectNear({0.75f, 0.75f, 0.75f, 0.75f}, at("nightLightDayRatio"), "day ratio");
    ExpectNear({1, 1, 1, 1}, at("alphaToDitherEnabled"), "dither");
    // Distance 10 and ratio 0.8 give s = 10 * (1 - 0.8) = 2. The scale is -1 / 2, and the offset
    // fits 8 / 2 + 1 = 5, with 8 = 10 * 0.8.
    ExpectNear({-0.5f, 5, 0, 0}, at("depthFadeFactor"), "fade: s = 2");
    // The scales 0.5 and 2 cancel out, so the colour arrives unchanged.
    ExpectNear({2, 4, 6, 1}, at("shDominantLightColor"), "dominant x sh x light scale");
    ExpectNear({0, 1, 0, 1}, at("shDominantLightDirection"), "dominant direction");
    ExpectNear({0.3f, 0.2f, 0.1f, 1}, at("environmentTextureFoundationColor"), "foundation");
    ExpectNear({0, 0, 0, 0}, at("lightDebug0"), "debug 0");
    ExpectNear({1, 1, 1, 1}, at("lightDebug1"), "debug 1");
    ExpectNear({7, 7, 7, 7}, at("lightDebugV"), "debug value");
    ExpectNear({0, 1, 2, 3}, at("grace0r"), "grace0r");
    ExpectNear({6, 1, 2, 3}, at("grace2a"), "grace2a");
    ExpectNear({6, 6, 6, 6}, at("bakedLightScale"), "baked x light scale");
    ExpectNear({0.0423f, 0.0423f, 0.0423f, 0.0423f}, at("glossConversionCoefficient"), "gloss");
    EXPECT_EQ(1, s.textureBinds) << "schedule bound on the first draw";

    // A fade ratio of 1 (s = 0) uses 0.001; the schedule stays bound while it is unchanged.
    context_->depthFadeRatio = 1.0f;
    probe::clearJournal();
    driver.Apply();
    s = Read();
    // With s held at 0.001 the scale is -1 / 0.001 = -1000 and the offset 10 / 0.001 + 1 = 10001.
    // The tolerance is wide because float rounding of so small a divisor shows at this size.
    ExpectNear({-1000, 10001, 0, 0}, at("depthFadeFactor"), "fade floor", 0.5f);
    EXPECT_EQ(0, s.textureBinds);
    // Another binding on the stage is undone on the next draw.
    RI::renderSetTexture(std::uint32_t(driver.scheduleStage), nullptr);
    // Cleared after the null bind above, so that bind is not counted as one of the driver's.
    probe::clearJournal();
    driver.Apply();
    EXPECT_EQ(1, Read().textureBinds);
    // No schedule texture was set on the context, so the default texture takes its place on the
    // stage.
    EXPECT_EQ(RI::GetDefaultTexture(), RI::GetCachedTexture(std::uint32_t(driver.scheduleStage)));
}

TEST_F(LightDrivers, VertexDriverSlotsBitsAndCapture) {
    // Slot 2 has no colour constant: it is not sent at all.
    Programs q;
    // lightColors has two elements while the other arrays have four, so slots 2 and 3 lack a
    // colour but do have the other constants.
    std::string src = "float4 light0bit0;\nfloat4 lightColors[2];\nfloat4 lightDirections[4];\nfloat4 lightPositions[4];\n"
                      "float4 lightParams[4];\nfloat4 main(float4 p : POSITION) : POSITION {\n float4 r = p + light0bit0 + lightColors[0] + lightColors[1];\n";
    for (int i = 0; i < 4; ++i)
        src += " r += lightDirections[" + std::to_string(i) + "] + lightPositions[" + std::to_string(i) + "] + lightParams[" +
               std::to_string(i) + "];\n";
    src += " return r;\n}\n";
    RI::VertexShader* shader = MakeVertex(q, src);
    R::LightNode* spot = Light(R::LightNode::kSpot, 1, 0.5f, 0.5f);
    spot->coneAngle = 1, spot->penumbraAngle = 0.25f;
    R::LightNode* lamp = Light(R::LightNode::kPoint, 1, 1, 1);
    R::LightNode* sun = Light(R::LightNode::kDirectional, 1, 1, 1);
    Use(0, {spot, lamp, sun});
    // An empty pixel list shows that this driver reads group 0.
    Use(1, {});
    context_->lightCapture = 1;
    D::VertexLightShaderDriver driver;
    driver.Attach(shader);
    ASSERT_TRUE(driver.present);
    EXPECT_NE(0u, driver.handles[0][0]);
    EXPECT_NE(0u, driver.handles[1][0]);
    // The first index is the slot, the second the constant, 0 being the colour. A missing constant
    // has handle 0 and register -1.
    EXPECT_EQ(0u, driver.handles[2][0]);
    EXPECT_EQ(-1, driver.registers[2][0]);
    probe::clearJournal();
    driver.Apply();
    Sent s = Read();
    const D::LightSlotValues v = D::ComputeLightSlot(*spot);
    ExpectNear(V4(v.colour, v.colour + 4), s.vertex[Reg(shader, "lightColors[0]")], "colour 0");
    ExpectNear(V4(v.params, v.params + 4), s.vertex[Reg(shader, "lightParams[0]")], "params 0");
    ExpectNear(V4(v.direction, v.direction + 4), s.vertex[Reg(shader, "lightDirections[0]")], "direction 0");
    const D::LightSlotValues w = D::ComputeLightSlot(*lamp);
    ExpectNear(V4(w.position, w.position + 4), s.vertex[Reg(shader, "lightPositions[1]")], "position 1");
    // The colour handle decides for the whole slot: without it the direction and parameters are
    // held back too, although their registers exist.
    EXPECT_EQ(0u, s.vertex.count(Reg(shader, "lightParams[2]"))) << "slot 2 has no colour handle";
    EXPECT_EQ(0u, s.vertex.count(Reg(shader, "lightDirections[2]")));
    // The sun in slot 2 still has its bits 1, 0 in the block, even though none of its vectors were
    // sent.
    EXPECT_EQ(V4({1, 1, 0, 1, 1, 0, 0, 0}), s.vertexBools[8]) << "bits of every light";
    // Capture records what is in the light set and not what was sent, so the sun counts here as
    // well.
    EXPECT_EQ(3, context_->lightCaptureCount);
    EXPECT_EQ(R::LightNode::kPoint, context_->lightCaptureRecords[1].kind);
    EXPECT_EQ(1, context_->lightCaptureRecords[1].present);
    EXPECT_FLOAT_EQ(std::cos(0.75f), context_->lightCaptureRecords[0].params[0]);
    EXPECT_EQ(0, context_->lightCaptureRecords[3].present);

    // Without capture the records stay; without lights the bits are still sent, all 0.
    context_->lightCapture = 0;
    // An impossible count, put here so that any write to it by the next Apply would show.
    context_->lightCaptureCount = -5;
    Use(0, {});
    probe::clearJournal();
    driver.Apply();
    s = Read();
    EXPECT_EQ(V4(8, 0.0f), s.vertexBools[8]);
    // The boolean block goes out even with no lights, which clears the bits of the previous draw;
    // the float registers are left alone.
    EXPECT_TRUE(s.vertex.empty());
    EXPECT_EQ(-5, context_->lightCaptureCount);
}

TEST_F(LightDrivers, HazeAndTranslucentFogFromTheFilterManager) {
    Programs p;
    RI::PixelShader* shader = MakePixel(p, Source({"latitudeParameter", "exponentialHazeColor", "exponentialHazeFactor",
                                                   "atmosphericFogColor", "atmosphericFogAlpha"},
                                                  {}, true));
    // One filler and no face: node 0 is the root and node 1 the filler, which is renamed and moved
    // far out to become the joint the fog is measured at.
    skltest::Skeleton bones = Face(1, 0, 0, false, false);
    bones.nodes[1].name = "translucent";
    bones.nodes[1].translation[0] = 40, bones.nodes[1].translation[1] = 2, bones.nodes[1].translation[2] = -300;
    R::DrawableObject* glass = Character(bones);
    Draw(glass);
    // The driver is not handed the manager. That it exists is enough for its haze and fog to reach
    // the constants, unlike in the environment test.
    R::ScreenFilterManager m;
    m.SetCelestialSphereEnabled(true);
    m.SetFogIntensity(1.0f);
    m.SetHazeColor({0.5f, 0.6f, 0.7f, 1});
    m.SetHazeScale(2.0f);
    m.SetHazeDensity(0.001f);
    m.SetHazeMaxDistance(500.0f);
    m.SetHazeHeight(3.0f);
    D::PixelLightShaderDriver driver;
    driver.Attach(shader);
    probe::clearJournal();
    driver.Apply();
    Sent s = Read();
    ExpectNear({0.5f, 0.6f, 0.7f, 1}, s.pixel[Reg(shader, "exponentialHazeColor")], "haze colour");
    // The first component is density times scale, 0.001 * 2 = 0.002; the maximum distance and the
    // height follow.
    ExpectNear({0.002f, 500, 3, 0}, s.pixel[Reg(shader, "exponentialHazeFactor")], "haze factor");
    R::FilterVector add, mul;
    // The joint number is read from the driver after Apply, because the driver looks it up for the
    // skeleton being drawn. Row 3 of the world matrix is the joint's position.
    const Math::Vector at = glass->GetSkeleton()->GetSkeleton()->GetJointWorldMatrix(driver.joints[D::PixelLightShaderDriver::kTranslucent])[3];
    EXPECT_NEAR(40.0f, at.x, 1e-4f);
    m.ComputeFogForPoint({at.x, at.y, at.z, 1}, add, mul);
    // Without this the comparison below could pass on a point with no fog at all, where any
    // mistake about the position would go unnoticed.
    EXPECT_LT(mul.x, 1.0f) << "the joint lies in fog";
    ExpectNear({add.x, add.y, add.z, add.w}, s.pixel[Reg(shader, "atmosphericFogColor")], "fog at the joint");
    ExpectNear({mul.x, mul.y, mul.z, mul.w}, s.pixel[Reg(shader, "atmosphericFogAlpha")], "fog alpha at the joint");

    // A haze scale of 0 is haze off.
    m.SetHazeScale(0.0f);
    probe::clearJournal();
    driver.Apply();
    s = Read();
    // Off by scale gives the same neutral pair as having no manager.
    ExpectNear({1, 1, 1, 1}, s.pixel[Reg(shader, "exponentialHazeColor")], "haze off");
    ExpectNear({0, 0, 0, 0}, s.pixel[Reg(shader, "exponentialHazeFactor")], "haze off");
}

// Adds a shader with the catch light constants and two directional lights to the base fixture. The
// drivers are left to the tests, since the point is what a driver remembers from one character to
// the next.
class CatchLight : public LightDrivers {
protected:
    void SetUp() override {
        // The base comes first: the shader needs the device and the lights need the memory
        // context.
        LightDrivers::SetUp();
        shader_ = MakePixel(programs_, Source({"latitudeParameter", "catchLightColorShieldable",
                                               "catchLightColorUnshieldable", "catchLightDirection"},
                                              {}, true));
        R::LightNode* key = Light(R::LightNode::kDirectional, 1, 0.9f, 0.8f);
        key->direction = Math::Vector(0.3f, -0.5f, -0.8f, 0);
        R::LightNode* fill = Light(R::LightNode::kDirectional, 0.2f, 0.2f, 0.4f);
        fill->direction = Math::Vector(-0.5f, -0.2f, -0.6f, 0);
        Use(1, {key, fill});
    }
    // What one driver sends for a drawable: shieldable, unshieldable, direction.
    std::vector<V4> Send(D::PixelLightShaderDriver& driver, R::DrawableObject* d) {
        // The drawable has to be current before Apply, which takes the joints from it.
        Draw(d);
        probe::clearJournal();
        driver.Apply();
        Sent s = Read();
        return {s.pixel[Reg(shader_, "catchLightColorShieldable")], s.pixel[Reg(shader_, "catchLightColorUnshieldable")],
                s.pixel[Reg(shader_, "catchLightDirection")]};
    }
    std::vector<V4> Alone(R::DrawableObject* d) {
        // A new driver has seen no other skeleton, so its result serves as the reference for the
        // shared one.
        D::PixelLightShaderDriver fresh;
        fresh.Attach(shader_);
        return Send(fresh, d);
    }
    Programs programs_;
    RI::PixelShader* shader_ = nullptr;
};

TEST_F(CatchLight, FaceWithoutWrinkleJointGetsDefaults) {
    // The eyes are present and only "C_wrin" is left out, so this one joint is enough to switch
    // the catch light off.
    R::DrawableObject* noWrinkle = Character(Face(0, 0.2f, -0.2f, true, false));
    const std::vector<V4> got = Alone(noWrinkle);
    ExpectNear({0, 0, 0, 0}, got[0], "shieldable");
    ExpectNear({0, 0, 0, 0}, got[1], "unshieldable");
    ExpectNear({0, 1, 0, 0}, got[2], "direction");
}

TEST_F(CatchLight, EachCharacterUsesItsOwnJointsWithASharedShader) {
    R::DrawableObject* first = Character(Face(0, 0.3f, 0.1f));
    // Three fillers move the joints: "C_wrin" is joint 1 and the eyes 2 and 3 in the first
    // skeleton, but 4, 5 and 6 here. Numbers kept from the first character would name fillers in
    // the second.
    R::DrawableObject* second = Character(Face(3, -0.6f, -0.4f));
    R::DrawableObject* prop = Character(Face(2, 0, 0, false, false));
    const std::vector<V4> firstAlone = Alone(first), secondAlone = Alone(second);
    // The lit result: first light shieldable, the second unshieldable, a unit direction.
    EXPECT_GT(firstAlone[0][0], 0.0f);
    // The blue component is checked because it is the strongest one of the second light, 0.4.
    EXPECT_GT(firstAlone[1][2], 0.0f);
    const V4& d = firstAlone[2];
    EXPECT_NEAR(1.0f, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-5f);
    EXPECT_EQ(0.0f, d[3]);
    // The eyes are turned about y, which changes x and z; so these two are compared. Without a
    // clear difference the shared driver could mix up the characters and still pass.
    EXPECT_GT(std::fabs(firstAlone[2][0] - secondAlone[2][0]) + std::fabs(firstAlone[2][2] - secondAlone[2][2]), 0.01f)
        << "the two faces look different ways";

    D::PixelLightShaderDriver shared;
    shared.Attach(shader_);
    // The prop goes first, so the driver starts on a skeleton with no face joints and must not
    // keep that answer for the characters.
    const std::vector<V4> propFirst = Send(shared, prop);
    ExpectNear({0, 1, 0, 0}, propFirst[2], "prop: no catch light");
    // The initialisers run from left to right, so the draws go first, second, first. The last one
    // shows that returning to an earlier skeleton works as well.
    const std::vector<V4> a = Send(shared, first), b = Send(shared, second), again = Send(shared, first);
    for (int k = 0; k < 3; ++k) {
        ExpectNear(firstAlone[std::size_t(k)], a[std::size_t(k)], "first after the prop");
        ExpectNear(secondAlone[std::size_t(k)], b[std::size_t(k)], "second with its own joints");
        ExpectNear(firstAlone[std::size_t(k)], again[std::size_t(k)], "first again");
    }
}

TEST_F(CatchLight, ZeroLightSumFallsBackToUp) {
    // Replaces the two lights from SetUp with an empty list, so the sum of the light directions is
    // the zero vector.
    Use(1, {});
    R::DrawableObject* face = Character(Face(0, 0.2f, 0.2f));
    const std::vector<V4> got = Alone(face);
    ExpectNear({0, 0, 0, 0}, got[0], "no lights: shieldable");
    const V4& d = got[2];
    // Normalising a zero vector would give NaN, and a NaN fails this comparison; so the check also
    // proves the result finite.
    EXPECT_NEAR(1.0f, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-5f) << "finite unit vector";
}

}  // namespace

namespace {

// Without its gate a driver serves nothing: no slot is kept, so nothing is ever sent, even for
// constants the shader does declare.
TEST_F(LightDrivers, AShaderWithoutTheGateIsNotServed) {
    Programs p;
    // The vertex driver's gate is light0bit0. This source has light0bit1 and full light arrays but
    // not the gate itself.
    RI::VertexShader* vs = MakeVertex(p, Source({"light0bit1"}, {"lightColors", "lightParams"}, false));
    RI::PixelShader* ps =
        MakePixel(p, Source({"latitudeParameterInverse", "lightCount", "light0bit0", "lightDebug5"}, {"lightColors"}, true));
    // Proves that the constants did reach the shader's table. The zero handles below then come
    // from the closed gate and not from names the compiler dropped.
    ASSERT_GE(Reg(vs, "lightColors[0]"), 0);
    ASSERT_GE(Reg(ps, "lightCount"), 0);
    D::VertexLightShaderDriver vertex;
    vertex.Attach(vs);
    EXPECT_FALSE(vertex.present);
    for (const auto& slot : vertex.handles)
        for (std::uint32_t h : slot) EXPECT_EQ(0u, h);
    D::PixelLightShaderDriver pixel;
    pixel.Attach(ps);
    EXPECT_FALSE(pixel.present);
    EXPECT_EQ(0u, pixel.countHandle);
    for (std::uint32_t h : pixel.env) EXPECT_EQ(0u, h);
    for (const auto& a : pixel.arrays)
        for (std::uint32_t h : a) EXPECT_EQ(0u, h);
    // A light in the vertex list gives the driver something to send, so an empty journal really
    // shows that it held back.
    Use(0, {Light(R::LightNode::kPoint, 1, 1, 1)});
    probe::clearJournal();
    vertex.Apply();
    EXPECT_TRUE(Read().vertex.empty());
}

}  // namespace
