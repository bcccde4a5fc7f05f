/*
 * Checks what the material pass code sends to the device and writes into the draw context, using a
 * test device whose journal records the calls it receives. The fixtures start the render
 * interface, build a shader and clear the journal, so that set-up traffic is not counted. Their
 * tests then call a renderer function and compare the journal and the context fields with exact
 * values. The tests without a fixture need no device and check direct results: light keys, shader
 * choice, texture matrices, light lookup and the lifetime of the one draw helper.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawUtil.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPassState.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/gpu/Testing.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = Varn::Kiva::Engine::Math;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace probe = plat::gpu::testing;

namespace {

// Direct3D 9 render state numbers, which the journal keeps in an entry's index. The last three are
// the separate alpha-channel blend states; in the mode tested here they get the same values as the
// colour ones.
constexpr std::uint32_t kCullMode = 22, kAlphaBlend = 27, kSrcBlend = 19, kDestBlend = 20, kBlendOp = 171,
                        kSrcBlendAlpha = 207, kDestBlendAlpha = 208, kBlendOpAlpha = 209;

// Render states the device received since the journal was last cleared, by state number.
std::map<std::uint32_t, std::vector<std::uint32_t>> StatesSent() {
    std::map<std::uint32_t, std::vector<std::uint32_t>> states;
    // Values are appended in journal order, so a comparison with a one-element vector checks both
    // the value and that it was sent exactly once. A state that was not sent has no key, and
    // looking it up with [] gives an empty vector.
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetRenderState) states[e.index].push_back(e.value);
    return states;
}

// Counts how often the pass code runs the shader's drivers. The counter belongs to the fixture, so
// a test can read it without reaching into the shader.
struct CountingDriver : R::shaderDriver::IShaderDriver<RI::PixelShader> {
    explicit CountingDriver(int* applied) : applied_(applied) {}
    void Attach(RI::PixelShader*) override {}
    void Apply() override { ++*applied_; }
    int* applied_;
};

// Gives each test a device in a known state and a pixel shader with one counting driver.
// googletest builds a new fixture object per test, so context_ and applied_ start afresh.
class PassStates : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        pixel_ = new (R::MemorySpace(), Mem::MakeTag("Test")) R::PixelShader(nullptr, nullptr, 1, false);
        pixel_->AddDriver(new CountingDriver(&applied_));
        context_.tagState.pixelShader = pixel_;
        // Has to come last: creating and resetting the device may already have sent states, which
        // would break the exact comparisons in the tests.
        probe::clearJournal();
    }
    void TearDown() override {
        // The shader goes first, while the render interface is still up.
        R::DestroyShader(pixel_);
        RI::Finalize();
        probe::reset();
    }
    R::DrawContext context_;
    R::PixelShader* pixel_ = nullptr;
    int applied_ = 0;
};

TEST_F(PassStates, BlendedMaterialAtFullFadeTurnsItsBlendModeOn) {
    int material = 0;
    R::MaterialPassInput input{&material, 0x0201};  // blended, mode 2, no back-face culling
    // Starts at 1 so that the 0 expected below proves that the call wrote the field.
    context_.fadeTest = 1;
    R::ApplyBlendAndCull(context_, input, 1.0f, false);
    auto states = StatesSent();
    EXPECT_EQ(std::vector<std::uint32_t>{1}, states[kAlphaBlend]);
    EXPECT_EQ(std::vector<std::uint32_t>{3}, states[kBlendOp]);  // reverse subtract
    EXPECT_EQ(std::vector<std::uint32_t>{3}, states[kBlendOpAlpha]);
    EXPECT_EQ(std::vector<std::uint32_t>{5}, states[kSrcBlend]);  // source alpha
    EXPECT_EQ(std::vector<std::uint32_t>{2}, states[kDestBlend]);  // one
    EXPECT_EQ(std::vector<std::uint32_t>{5}, states[kSrcBlendAlpha]);
    EXPECT_EQ(std::vector<std::uint32_t>{2}, states[kDestBlendAlpha]);
    EXPECT_EQ(std::vector<std::uint32_t>{1}, states[kCullMode]);  // none
    EXPECT_EQ(0, context_.fadeTest);
    EXPECT_EQ(1, RI::RenderStateCache().alphaBlend);
    EXPECT_EQ(1, applied_);

    // The same material again at full fade: no state at all, the drivers still run.
    probe::clearJournal();
    // The first call left the same values in the render state cache, so repeats are held back from
    // the device. The drivers are not filtered this way, and the counter goes from 1 to 2.
    R::ApplyBlendAndCull(context_, input, 1.0f, false);
    EXPECT_TRUE(StatesSent().empty());
    EXPECT_EQ(2, applied_);
}

TEST_F(PassStates, FadedOrCutOutMaterialDrawsUnblendedWithTheFadeTest) {
    // The first three fields are the input, the last two the expected context field and cull
    // state.
    struct Case {
        std::uint16_t flags;
        float fade;
        bool batch;
        std::uint8_t fadeTest;
        std::uint32_t cull;
    };
    const Case cases[] = {
        {0x0201, 0.5f, false, 1, 1},  // blended but faded
        {0x0000, 1.0f, false, 0, 1},
        {0x0004, 1.0f, false, 1, 1},  // cut-out
        {0x0008, 1.0f, true, 1, 2},   // cell-grid batch, back faces culled (clockwise)
    };
    for (const Case& c : cases) {
        int material = 0;
        // The first three cases all expect cull value 1 to be sent once. Without this clear the
        // cache would hold back the repeated value and the second case would see no cull state.
        // The shader is set again afterwards, so each case runs with the counting one whatever the
        // clear resets.
        context_.ClearTagStateCache();
        context_.tagState.pixelShader = pixel_;
        probe::clearJournal();
        R::ApplyBlendAndCull(context_, R::MaterialPassInput{&material, c.flags}, c.fade, c.batch);
        auto states = StatesSent();
        EXPECT_EQ(std::vector<std::uint32_t>{0}, states[kAlphaBlend]) << c.flags;
        EXPECT_EQ(std::vector<std::uint32_t>{c.cull}, states[kCullMode]) << c.flags;
        // With blending off, the blend operation is left alone instead of being set to some
        // default.
        EXPECT_TRUE(states[kBlendOp].empty());
        EXPECT_EQ(c.fadeTest, context_.fadeTest) << c.flags;
    }
}

TEST_F(PassStates, SingleTexturePassRecordsTheMarkedSampler) {
    RI::Texture* texture = RI::CreateTexture2D(4, 4, 1, 0, RI::kFormatA8R8G8B8);
    ASSERT_NE(nullptr, texture);
    std::uint8_t record[16] = {};
    // Bytes 14 and 15 of the record are the ones copied to the context. They are read as signed,
    // so 0xFF arrives as -1.
    record[14] = 2;
    record[15] = 0xFF;
    R::MaterialPassInput input{nullptr, 0x0008, 0.75f, record, texture, 0.5f};
    R::ApplySingleTexturePass(context_, input);
    EXPECT_EQ(texture, RI::GetCachedTexture(0));
    EXPECT_EQ(1, context_.alphaTexture);
    EXPECT_EQ(2, context_.alphaTextureBytes[0]);
    EXPECT_EQ(-1, context_.alphaTextureBytes[1]);
    // The context keeps the input's last float as raw bits in an integer field. Copying the four
    // bytes back compares it as a float without a conversion of the value.
    float word;
    std::memcpy(&word, &context_.alphaTextureWord, 4);
    EXPECT_EQ(0.5f, word);
    EXPECT_EQ(0.75f, context_.materialAlpha);
    EXPECT_EQ(std::vector<std::uint32_t>{2}, StatesSent()[kCullMode]);
    EXPECT_EQ(1, applied_);

    // A negative index byte or an unbound holder records zeros.
    for (bool unbound : {false, true}) {
        // 0x80 is -128 as a signed byte, so the first round fails on the index although a texture
        // is bound. The second round has a valid index 1 but no texture. Byte 15 still holds 0xFF,
        // so the zeros below show that both bytes are dropped together.
        record[14] = unbound ? 1 : 0x80;
        input.markedTexture = unbound ? nullptr : texture;
        R::ApplySingleTexturePass(context_, input);
        EXPECT_EQ(0, context_.alphaTexture);
        EXPECT_EQ(0, context_.alphaTextureBytes[0]);
        EXPECT_EQ(0, context_.alphaTextureBytes[1]);
        EXPECT_EQ(0u, context_.alphaTextureWord);
    }
    RI::DestroyTexture(texture);
}

// The lowest nibble counts directional and ambient lights together, the next one point lights and
// the third spot lights. Two directional lights and one ambient give 3, no point light gives 0,
// and one spot light gives 1.
TEST(LightCountKey, CountsKindsIntoTheirNibbles) {
    R::LightNode directionalA, directionalB, spot, ambient;
    spot.kind = R::LightNode::kSpot;
    ambient.kind = R::LightNode::kAmbient;
    R::LightNode* lights[4] = {&directionalA, &spot, &ambient, &directionalB};
    R::LightCountKey key;
    // All twelve count bits start set, so a nibble that was added to instead of cleared first
    // would give a wrong count. The high bits are a pattern that must survive.
    key.word = 0xABC0'0000u | 0xFFFu;
    R::MakeLightCountKey(key, lights, 4, 7);
    EXPECT_EQ(3u, key.word & 0xF);
    EXPECT_EQ(0u, (key.word >> 4) & 0xF);
    EXPECT_EQ(1u, (key.word >> 8) & 0xF);
    EXPECT_EQ(0xABC0'0000u, key.word & ~0xFFFu) << "other bits kept";
    // The last argument is stored beside the word, not inside it: bits 8 to 11 of the word still
    // hold the spot count 1.
    EXPECT_EQ(7, key.bytes[1]);
}

// Stands in for a shader permutation set and records the key of each lookup. The returned pointers
// are made-up addresses to compare only and must not be dereferenced. A key still at 0xDEAD means
// that the lookup was not made.
struct Permutations : R::IShaderPermutationSet {
    R::VertexShader* FindVertexPermutation(const R::LightCountKey& key) override {
        vertexKey = key.word;
        return reinterpret_cast<R::VertexShader*>(std::uintptr_t(0x100));
    }
    R::PixelShader* FindPixelPermutation(const R::LightCountKey& key) override {
        pixelKey = key.word;
        return reinterpret_cast<R::PixelShader*>(std::uintptr_t(0x200));
    }
    std::uint32_t vertexKey = 0xDEAD, pixelKey = 0xDEAD;
};

TEST(ShaderChoice, OverridesWinAndMissingShadersComeByGroupKeys) {
    R::DrawContext context;
    Permutations set;
    R::ModulatedLightSet lights;
    R::LightNode point;
    point.kind = R::LightNode::kPoint;
    // The light is put in group 1 only. The vertex lookup uses group 0, which is empty, and gets
    // key 0; the pixel lookup uses group 1, where one point light gives 0x10.
    lights.lights[1][0] = &point;
    lights.counts[1] = 1;
    context.currentLights = &lights;
    R::ShaderChoice choice = R::ChooseShadersByLights(context, &set, 0);
    EXPECT_EQ(0u, set.vertexKey);
    EXPECT_EQ(0x10u, set.pixelKey);
    EXPECT_EQ(reinterpret_cast<R::PixelShader*>(std::uintptr_t(0x200)), choice.pixelShader);

    auto* vs = reinterpret_cast<R::VertexShader*>(std::uintptr_t(0x300));
    auto* ps = reinterpret_cast<R::PixelShader*>(std::uintptr_t(0x400));
    context.overrideVertexShader = vs;
    context.overridePixelShader = ps;
    // A fresh set, so that a key from the first choice cannot be taken for a new lookup.
    Permutations untouched;
    choice = R::ChooseShadersByLights(context, &untouched, 0);
    EXPECT_EQ(vs, choice.vertexShader);
    EXPECT_EQ(ps, choice.pixelShader);
    EXPECT_EQ(0xDEADu, untouched.vertexKey);
    // Each override works alone: the vertex one still wins while the pixel shader is looked up
    // again.
    context.overridePixelShader = nullptr;
    context.currentLights = nullptr;
    choice = R::ChooseShadersByLights(context, &untouched, 0);
    EXPECT_EQ(vs, choice.vertexShader);
    EXPECT_EQ(0u, untouched.pixelKey) << "no light selection: zero key";
}

// Both matrices map x from -1..1 to u from 0..1 and flip y. The upper one gives v = 0.25 - 0.25y,
// the lower one v = 0.75 - 0.25y, so y = -1 lands on 0.5 and 1, and y = 1 on 0 and 0.5.
TEST(ShadowTexture, MatricesMapClipSpaceOntoTheAtlasHalves) {
    struct Case {
        bool upper;
        float x, y, u, v;
    };
    const Case cases[] = {{true, 1, 1, 1, 0}, {true, -1, -1, 0, 0.5f}, {false, -1, -1, 0, 1}, {false, 1, 1, 1, 0.5f}};
    for (const Case& c : cases) {
        Math::Vector out;
        (c.upper ? R::ShadowTextureMatrixA() : R::ShadowTextureMatrixB()).transformPoint(out, Math::Vector(c.x, c.y, 0, 1));
        EXPECT_NEAR(c.u, out.x, 1e-6f);
        EXPECT_NEAR(c.v, out.y, 1e-6f);
    }
}

// Builds a shader by hand whose constant table has 15 entries, with entry i at register 40 + i.
// Values equal their own index, so an expected number shows which input it came from.
class ShadowConstants : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        shader_ = new (Mem::MakeTag("Test")) RI::PixelShader();
        shader_->constants.count = 15;
        shader_->constants.entries = static_cast<RI::ShaderConstantEntry*>(
            Mem::GetGlobalSpace()->Allocate(sizeof(RI::ShaderConstantEntry) * 15, Mem::MakeTag("Test")));
        for (std::uint32_t i = 0; i < 15; ++i) shader_->constants.entries[i] = {i, 40 + i};
        for (int i = 0; i < 100; ++i) values_[i] = float(i);
        // In a 4 by 4 matrix the diagonal lies at offsets 0, 5, 10 and 15. The two matrices fill
        // values 7 to 22 and 23 to 38.
        for (int k = 0; k < 16; ++k) values_[7 + k] = values_[23 + k] = k % 5 == 0 ? 1.0f : 0.0f;  // identity lights
        probe::clearJournal();
    }
    void TearDown() override {
        delete shader_;
        RI::Finalize();
        probe::reset();
    }
    // Keeps the last value sent to each register, so the map's size counts registers and not
    // calls.
    std::map<std::uint32_t, std::vector<float>> Sent() {
        std::map<std::uint32_t, std::vector<float>> sent;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::SetPixelShaderConstant) sent[e.index] = e.floats;
        return sent;
    }
    RI::PixelShader* shader_ = nullptr;
    float values_[100];
};

TEST_F(ShadowConstants, HandlesTakeTheirValuesInOrder) {
    std::uint32_t handles[15];
    // Handles are one-based positions in the constant table, with zero for a missing constant.
    // Handle i + 1 therefore leads to register 40 + i.
    for (std::uint32_t i = 0; i < 15; ++i) handles[i] = i + 1;
    values_[40] = 3.0f;
    values_[42] = 0.5f;
    R::UploadShadowConstants(shader_, handles, values_);
    auto sent = Sent();
    ASSERT_EQ(15u, sent.size());
    // 39 is the value at index 39, and 1.5 is the product of the 3.0 and 0.5 placed at 40 and 42.
    EXPECT_EQ((std::vector<float>{39, 1.5f, 0, 0}), sent[40]);
    EXPECT_EQ((std::vector<float>{39, 39, 39, 39}), sent[41]);
    // Identity light matrix: the columns of A, then of B.
    EXPECT_EQ((std::vector<float>{0.5f, 0, 0, 0.5f}), sent[42]);
    // The second column holds the v row seen in the matrix test: -0.25 and 0.25 for A, then -0.25
    // and 0.75 for B four registers later.
    EXPECT_EQ((std::vector<float>{0, -0.25f, 0, 0.25f}), sent[43]);
    EXPECT_EQ((std::vector<float>{0, -0.25f, 0, 0.75f}), sent[47]);
    // Registers 50 to 54 take four values each in sequence, starting at 78, so the last begins at
    // 78 + 4 * 4 = 94.
    EXPECT_EQ((std::vector<float>{78, 79, 80, 81}), sent[50]);
    EXPECT_EQ((std::vector<float>{94, 95, 96, 97}), sent[54]);
}

TEST_F(ShadowConstants, WithoutHandleTenNothingAfterNineIsSent) {
    // The zeros at positions 1 to 5 are skipped one by one, and the handles after them still go
    // out. The zero at position 10 ends the upload, so handles 12 to 15 send nothing although they
    // are valid. That leaves registers 40 and 46 to 49.
    std::uint32_t handles[15] = {1, 0, 0, 0, 0, 0, 7, 8, 9, 10, 0, 12, 13, 14, 15};
    R::UploadShadowConstants(shader_, handles, values_);
    auto sent = Sent();
    EXPECT_EQ(5u, sent.size());
    for (std::uint32_t r : {40u, 46u, 47u, 48u, 49u}) EXPECT_EQ(1u, sent.count(r)) << r;
    std::uint32_t none[15] = {};
    probe::clearJournal();
    R::UploadShadowConstants(shader_, none, values_);
    EXPECT_TRUE(Sent().empty());
}

TEST(LightContainer, AnswersCountAndLightsInRange) {
    R::LightNode a;
    R::LightContainer container;
    container.lights = {&a};
    // Goes through the const interface, as a reader of the lights would. An index past the end or
    // below zero answers null.
    const R::ILightContainer& view = container;
    EXPECT_EQ(1, view.Count());
    EXPECT_EQ(&a, view.LightAt(0));
    EXPECT_EQ(nullptr, view.LightAt(1));
    EXPECT_EQ(nullptr, view.LightAt(-1));
}

TEST(DrawUtilLife, RendererManagerMakesTheOnlyOne) {
    EXPECT_EQ(nullptr, R::Util::GetDrawUtil());
    R::RendererManager* manager = R::CreateRendererManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_NE(nullptr, R::Util::GetDrawUtil());
    // EXPECT_DEATH runs its statement in a child process, so the helper in this process survives
    // and the manager can still delete it normally.
    EXPECT_DEATH(R::Util::CreateDrawUtil(), "second time");
    delete manager;
    EXPECT_EQ(nullptr, R::Util::GetDrawUtil());
    EXPECT_DEATH(R::Util::DestroyDrawUtil(), "none exists");
}

}  // namespace
