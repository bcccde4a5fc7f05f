/*
 * Checks the draw manager, its draw context and the constant helpers by calling them and reading
 * their public state back. The fixture builds a device and then a manager for each test that uses
 * it, and device calls are read from the probe's journal. Camera matrices run from the manager
 * into the context and on into the device transforms. Helpers that work on plain values, such as
 * the half-float packing and the NaN check, are tested without the fixture. The last tests cover
 * draw layers, which hold references to objects in a list and keep those with finite bounds in a
 * tree as well.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../../memory/LogCapture.h"

namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = Varn::Kiva::Engine::Math;
namespace probe = plat::gpu::testing;

namespace {

// A live device and a draw manager; both are gone again afterwards.
class DrawFrame : public ::testing::Test {
protected:
    // The order counts: the probe is reset before the device exists, and the manager is made once
    // the device is up. The journal is cleared last, so a test finds just the calls it caused
    // itself and none from the setup.
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        RI::ClearDebugPrimitives();
        manager_ = new (Varn::Kiva::Engine::Memory::MakeTag("Test")) R::DrawManager();
        probe::clearJournal();
    }
    // Undoes the setup in reverse, with the manager gone before the device layer is finalized.
    // Deleting a null manager_ does nothing, so a test may delete the manager early as long as it
    // also nulls the pointer.
    void TearDown() override {
        delete manager_;
        RI::ClearDebugPrimitives();
        RI::Finalize();
        probe::reset();
    }
    // Needs a live manager: after a test has deleted it, this would go through a null pointer.
    R::DrawContext& ctx() { return manager_->context; }
    R::DrawManager* manager_ = nullptr;
};

// The tolerance is absolute and holds for each component on its own. At the default of 1e-6 large
// values such as 6000 have to match exactly, because neighbouring floats of that size lie further
// apart than that.
void expectVector(const R::Float4& v, float a, float b, float c, float d, float eps = 1e-6f) {
    EXPECT_NEAR(v[0], a, eps);
    EXPECT_NEAR(v[1], b, eps);
    EXPECT_NEAR(v[2], c, eps);
    EXPECT_NEAR(v[3], d, eps);
}

Math::Matrix44 Identity() {
    Math::Matrix44 m;
    m.setIdentity();
    return m;
}

TEST_F(DrawFrame, ManagerAndContextArePublishedWhileTheyLive) {
    EXPECT_EQ(manager_, R::GetDrawManager());
    EXPECT_EQ(&manager_->context, R::GetDrawContext());
    delete manager_;
    // Without this the teardown would delete the same manager a second time.
    manager_ = nullptr;
    EXPECT_EQ(nullptr, R::GetDrawManager());
    EXPECT_EQ(nullptr, R::GetDrawContext());
}

TEST_F(DrawFrame, ContextStartsWithItsDefaults) {
    const R::DrawContext& c = ctx();
    // All seven matrices start as identity, so drawing before the first camera hand-over works
    // with neutral transforms.
    for (const Math::Matrix44* m : {&c.view, &c.viewInverse, &c.viewInverseTranspose, &c.projection, &c.linkMatrix,
                                    &c.viewProjection, &c.pixelOffset})
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ((*m)[r][k], r == k ? 1.0f : 0.0f);
    EXPECT_EQ(1, c.linkIsIdentity);
    EXPECT_EQ(128u, c.passMask);
    EXPECT_EQ(128u, c.passValue);
    // These are not free constants: the tone curve test further down gets the same vectors from
    // the inputs 0.983 and 10. Changing the default curve means changing both tests.
    expectVector(c.filterVectorA, 0, 1, 0.983f, 0.1700002f);
    expectVector(c.filterVectorB, -5.782346f, 5.882346f, 0, 1);
    expectVector(c.filterVectorC, 0, 1, 0.983f, 0.1700002f);
    expectVector(c.ambientColour, 0, 0, 0, 0);
    EXPECT_EQ(1, c.cascadeCount);
    expectVector(c.screenShadowParams, 10, 25, 0, 0.99f);
    expectVector(c.shadowDepthBias, 4500, 6000, 800, 800);
    EXPECT_EQ(40000.0f, c.shadowDepthSlope);
    EXPECT_EQ(1000.0f, c.shadowDepthRange[0]);
    EXPECT_EQ(1000.0f, c.shadowDepthRange[1]);
    EXPECT_EQ(0.5f, c.filterParam);
    EXPECT_EQ(1, c.cullingEnabled);
    EXPECT_EQ(1, c.debugDrawEnabled);
    expectVector(c.groupColour, 1, 1, 1, 1);
    expectVector(c.groupValue, 1, 1, 1, 1);
    EXPECT_EQ(1.0f, c.timeScale);
    EXPECT_EQ(1, c.propagationEnabled);
    EXPECT_EQ(80.0f, c.propagationDistance);
    EXPECT_EQ(0.8f, c.propagationFactor);
    EXPECT_EQ(8, c.modelFlag);
    expectVector(c.directionVector, 90, 1, 120, 0);
    EXPECT_EQ(0.0f, c.timePhase);
    EXPECT_EQ(1.0f, c.timePhaseSpeed);
    for (float v : c.conditionValues) EXPECT_EQ(1.0f, v);
    for (auto* t : c.weatherTextures) EXPECT_EQ(nullptr, t);
    for (auto* t : c.environmentTextures) EXPECT_EQ(nullptr, t);
    EXPECT_EQ(0, c.shadowTargetHeight);
    EXPECT_EQ(0, c.drawCount);
    EXPECT_EQ(0, c.frameTimestamp);
    // The stored vectors start as points at the origin, with w at 1, and not as all zeros.
    for (const auto& block : manager_->vectorBlocks)
        for (const Math::Vector& v : block) EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && v.w == 1);
    EXPECT_EQ(0, manager_->drawDebugBoxes);
    EXPECT_GE(manager_->debugBoxes.capacity(), 32u);
}

// The expected pairs are state index and value. Order is part of the check, since both sides are
// compared as sequences.
TEST_F(DrawFrame, ResetPassSetsItsStatesInOrder) {
    ctx().ResetPass();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetRenderState) states.emplace_back(e.index, e.value);
    // stencil off, cull clockwise, solid fill, less-or-equal, depth on
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{52, 0}, {22, 2}, {8, 3}, {23, 4}, {7, 1}};
    // ResetPass may set more states after these five. The list is cut to the expected length, so
    // additions at the end pass while a change among the first five fails. The size check comes
    // first because resize would otherwise pad a short list with zero pairs.
    ASSERT_GE(states.size(), expected.size());
    states.resize(expected.size());
    EXPECT_EQ(expected, states);
    EXPECT_EQ(nullptr, RI::GetCurrentVertexShader());
    EXPECT_EQ(nullptr, RI::GetCurrentPixelShader());
}

TEST_F(DrawFrame, PassStartTakesTheTargetSizeAndClearsTheSuppression) {
    RI::Texture* target = RI::CreateTexture2D(1280, 720, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    ASSERT_NE(nullptr, target);
    // The pass start reads its size from the colour target that is bound, so this has to come
    // before StartPass.
    RI::SetColorTarget(0, target->levelSurface);
    // The suppression count, its target and the last material are all given non-null values first,
    // otherwise the checks for zero and null below would pass without StartPass doing anything.
    // The address of marker serves merely as some non-null pointer.
    ctx().SetOverrideSuppress(3);
    int marker = 0;
    ctx().SetOverrideSuppressTarget(&marker);
    ctx().tagState.lastMaterial = &marker;
    ctx().StartPass(true);
    const Math::Vector& row = ctx().pixelOffset[3];
    // The offset is one over the target size, with x negated: a 1280 by 720 target gives -1/1280
    // and +1/720. It sits in row 3, the translation row, while inverseTargetSize holds the same
    // two numbers with both signs positive.
    EXPECT_FLOAT_EQ(-1.0f / 1280.0f, row.x);
    EXPECT_FLOAT_EQ(1.0f / 720.0f, row.y);
    EXPECT_EQ(0.0f, row.z);
    EXPECT_EQ(1.0f, row.w);
    expectVector(ctx().inverseTargetSize, 1.0f / 1280.0f, 1.0f / 720.0f, 0, 0);
    EXPECT_EQ(0, ctx().overrideSuppress);
    EXPECT_EQ(nullptr, ctx().overrideSuppressTarget);
    EXPECT_EQ(nullptr, ctx().tagState.lastMaterial);
    // The back buffer is bound again before the texture is deleted, so the surface is no longer
    // the current target when it goes away.
    RI::SetBackBufferAsTarget();
    delete target;
}

// Uses a rotated and moved view, so that a swapped inverse, a missing transpose or a reversed
// product gives different numbers and cannot slip through as it could with identity.
TEST_F(DrawFrame, CameraHandOverFillsTheContextAndTheTransforms) {
    Math::Matrix44 view;
    view.makeRotationY(0.5f);
    view.setTranslation(Math::Vector(1, 2, 3, 1));
    Math::Matrix44 projection = Identity();
    projection[0][0] = 2.0f;
    projection[1][1] = 3.0f;
    projection[2][3] = -1.0f;
    // Spoils the vector so that the last check proves a refresh. Left alone it would already hold
    // the expected default.
    manager_->context.filterVectorA = R::Float4{{9, 9, 9, 9}};
    manager_->HandOverCamera(view, projection);
    const R::DrawContext& c = ctx();
    Math::Matrix44 product;
    c.view.multiply(product, c.viewInverse);  // viewInverse x view
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(product[r][k], r == k ? 1.0f : 0.0f, 1e-5f);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(c.viewInverse[k][r], c.viewInverseTranspose[r][k]);
            float sum = 0;
            // Spells out view times projection in that order, which is the row vector convention:
            // a point is multiplied by the view first. The context's own product must agree within
            // 1e-5.
            for (int j = 0; j < 4; ++j) sum += view[r][j] * projection[j][k];
            EXPECT_NEAR(sum, c.viewProjection[r][k], 1e-5f);
            EXPECT_EQ(projection[r][k], c.projection[r][k]);
            // Transform slot 1 receives the view and slot 2 the projection, both copied unchanged,
            // hence the exact comparison.
            EXPECT_EQ(view[r][k], RI::GetTransform(1)[r][k]);
            EXPECT_EQ(projection[r][k], RI::GetTransform(2)[r][k]);
        }
    // The frustum has to come from the combined matrix. It is rebuilt here from the context's own
    // viewProjection, so both sides have identical input and are compared without a tolerance.
    Math::Frustum expected;
    Math::BuildFrustum(expected, c.viewProjection);
    for (int g = 0; g < 2; ++g)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(expected.planes[g][r][k], c.frustum.planes[g][r][k]);
    expectVector(c.filterVectorA, 0, 1, 0.983f, 0.1700002f);  // refreshed last
}

TEST_F(DrawFrame, UpdateTimeWrapsThePhaseAndResetsTheCounters) {
    // The phase grows by speed times ticks / 600000 and keeps its fraction. For the first case 0.9
    // + 300000 / 600000 is 1.4, which wraps to 0.4; for the last 0.25 + 0.5 * 1 is 0.75. Zero
    // ticks leave the phase as it was.
    const struct {
        float phase, speed;
        std::int32_t ticks;
        float expected;
    } cases[] = {{0.9f, 1.0f, 300000, 0.4f}, {0.0f, 1.0f, 150000, 0.25f}, {0.5f, 2.0f, 0, 0.5f}, {0.25f, 0.5f, 600000, 0.75f}};
    for (const auto& k : cases) {
        ctx().timePhase = k.phase;
        ctx().timePhaseSpeed = k.speed;
        // Set to non-zero values in each round, so the zeros below come from this call and not
        // from the round before.
        ctx().frameCounters[0] = 5;
        ctx().frameCounters[1] = 6;
        EXPECT_EQ(0, manager_->UpdateTime(&k.ticks));
        EXPECT_NEAR(k.expected, ctx().timePhase, 1e-6f) << k.phase << " " << k.ticks;
        EXPECT_EQ(0, ctx().frameCounters[0]);
        EXPECT_EQ(0, ctx().frameCounters[1]);
    }
}

TEST_F(DrawFrame, TextureTablesRefuseIndexesOutsideThemWithAReport) {
    // Made-up addresses that are never dereferenced here. The tables are used just to store and
    // return pointers, and a and b need only differ from each other and from null.
    RI::Texture* a = reinterpret_cast<RI::Texture*>(std::uintptr_t{0x100});
    RI::Texture* b = reinterpret_cast<RI::Texture*>(std::uintptr_t{0x200});
    memtest::LogCapture log;
    // Weather has 16 entries and environment 8. Filling both completely must not log anything,
    // which fixes the upper limits at 15 and 7.
    for (std::int32_t n = 0; n < 16; ++n) ctx().SetWeatherTexture(n, a);
    for (std::int32_t n = 0; n < 8; ++n) ctx().SetEnvironmentTexture(n, a);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(a, ctx().GetWeatherTexture(15));
    EXPECT_EQ(a, ctx().GetEnvironmentTexture(7));
    for (std::int32_t n : {-1, 16, -128, 127}) EXPECT_EQ(nullptr, ctx().GetWeatherTexture(n)) << n;
    for (std::int32_t n : {-1, 8}) EXPECT_EQ(nullptr, ctx().GetEnvironmentTexture(n)) << n;
    ctx().SetEnvironmentTexture(8, b);
    ctx().SetEnvironmentTexture(-1, b);
    ctx().SetWeatherTexture(16, b);
    // One report for each refused call: four weather reads, two environment reads and three writes
    // make nine. Refused writes must leave the tables as they were, so each entry still has to be
    // a.
    ASSERT_EQ(9u, log.Lines().size());
    for (const auto& line : log.Lines()) EXPECT_EQ(2, line.first);
    for (const auto* t : ctx().environmentTextures) EXPECT_EQ(a, t);
    for (const auto* t : ctx().weatherTextures) EXPECT_EQ(a, t);

    // A non-null override answers environment reads in place of the table. Clearing the table does
    // not touch it, so the emptied entries show up only once the override itself is null.
    ctx().environmentOverride = b;
    EXPECT_EQ(b, ctx().GetEnvironmentTexture(3));
    ctx().ClearEnvironmentTextures();
    EXPECT_EQ(b, ctx().GetEnvironmentTexture(3)) << "the override is kept";
    ctx().environmentOverride = nullptr;
    EXPECT_EQ(nullptr, ctx().GetEnvironmentTexture(3));

    // A null argument is allowed and leaves the weather table empty, although it was full of a
    // before.
    manager_->FindWeatherTextures(nullptr);
    for (const auto* t : ctx().weatherTextures) EXPECT_EQ(nullptr, t);
}

// Two switches must both be on: the manager's drawDebugBoxes, which starts at 0, and the context's
// debugDrawEnabled, which starts at 1. Each is tried alone in the off position. Of the 40 boxes
// added, 32 are drawn.
TEST_F(DrawFrame, AtMostThirtyTwoDebugBoxesDrawAndNoneWithDebugDrawingOff) {
    for (int i = 0; i < 40; ++i)
        manager_->AddDebugBox(Math::Vector(float(i), 0, 0, 1), Math::Vector(1, 2, 3, 0), 0.5f, 1.0f);
    EXPECT_EQ(0u, manager_->DrawDebugBoxes()) << "switch off";
    manager_->drawDebugBoxes = 1;
    ctx().debugDrawEnabled = 0;
    EXPECT_EQ(0u, manager_->DrawDebugBoxes());
    EXPECT_EQ(0u, RI::DebugPrimitiveCount());
    ctx().debugDrawEnabled = 1;
    EXPECT_EQ(32u, manager_->DrawDebugBoxes());
    ASSERT_EQ(32u, RI::DebugPrimitiveCount());
    const RI::DebugPrimitive* box = RI::GetDebugPrimitive(31);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(RI::DebugShape::Box, box->shape);
    // The second vector is the full size, so half of it goes to each side of the centre. Box 31
    // sits at x = 31 with size (1, 2, 3), which gives x from 30.5 to 31.5, y from -1 to 1 and z
    // from -1.5 to 1.5.
    const float lo[3] = {30.5f, -1.0f, -1.5f}, hi[3] = {31.5f, 1.0f, 1.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(lo[i], box->a[i]);
        EXPECT_FLOAT_EQ(hi[i], box->b[i]);
    }
    for (float v : box->color) EXPECT_EQ(1.0f, v);
    manager_->ClearDebugBoxes();
    EXPECT_TRUE(manager_->debugBoxes.empty());
}

TEST(DrawConstants, HalfFloatsAreTruncatedWithSignAndRange) {
    const float v[4] = {1.0f, -2.0f, 0.5f, 65536.0f};
    // The first float lands in the top 16 bits and the last in the lowest: 1 is 3C00, -2 is C000,
    // 0.5 is 3800. 65536 is beyond the largest half, 65504, and turns into infinity, 7C00.
    EXPECT_EQ(0x3C00C00038007C00ull, R::ToHalf4(v));
    // The edges of the half range. Near 1 a half has steps of 1/1024, so 1 + 1/2048 lies midway
    // and falls back to 1. Values below the smallest normal half, 1/16384, become zero instead of
    // a subnormal and keep their sign.
    const struct {
        float in;
        std::uint16_t out;
    } cases[] = {
        {65504.0f, 0x7BFF},
        {1.0f + 1.0f / 2048.0f, 0x3C00},  // truncated, not rounded
        {-1.0f / 32768.0f, 0x8000},       // too small: signed zero
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-0.0f, 0x8000},
        {1.0f / 16384.0f, 0x0400},  // smallest normal half
        {0.0f, 0x0000},
    };
    for (const auto& k : cases) {
        // The value goes into the last lane because that one ends up in the low 16 bits, which the
        // cast then picks out.
        const float four[4] = {0, 0, 0, k.in};
        EXPECT_EQ(k.out, static_cast<std::uint16_t>(R::ToHalf4(four))) << k.in;
    }
}

// With inputs p and s, the fade vector ends in (1 - p) * s, so 0.5 and 4 give 2. The range vector
// starts with -p and 1 divided by that same product: 0.5 and 2 give a product of 1 and so -0.5 and
// 1. For 0.983 and 10 the product is about 0.17, and dividing by it enlarges rounding errors,
// hence the wider tolerance there.
TEST(DrawConstants, ToneCurveVectorsOfTheDefaultCurveAreTheContextDefaults) {
    expectVector(R::MakeFadeConstants(0.983f, 10.0f), 0, 1, 0.983f, 0.1700002f, 1e-6f);
    expectVector(R::MakeRangeConstants(0.983f, 10.0f), -5.782346f, 5.882346f, 0, 1, 1e-4f);
    expectVector(R::MakeFadeConstants(0.5f, 4.0f), 0, 1, 0.5f, 2.0f);
    expectVector(R::MakeRangeConstants(0.5f, 2.0f), -0.5f, 1.0f, 0, 1);
}

TEST(DrawConstants, BoxIsInvalidWhenAnyBoundIsNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Math::Aabb box;
    box.set(Math::Vector(0, 0, 0, nan), Math::Vector(1, 1, 1, nan));
    EXPECT_FALSE(R::IsBoxInvalid(box)) << "w lanes are not bounds";
    // Puts a NaN into one bound at a time: 0 to 2 are x, y and z of min, 3 to 5 those of max. Each
    // round starts from a fresh copy, so a single NaN has to be enough.
    for (int i = 0; i < 6; ++i) {
        Math::Aabb b = box;
        (i < 3 ? b.min : b.max)[i % 3] = nan;
        EXPECT_TRUE(R::IsBoxInvalid(b)) << i;
    }
    // Infinite bounds count as valid; the check is for NaN alone.
    box.min.x = -std::numeric_limits<float>::infinity();
    EXPECT_FALSE(R::IsBoxInvalid(box));
}

// The helper picks one of two pointers by the current frame parity, so callers need not index the
// pair themselves.
TEST_F(DrawFrame, BufferedEntryFollowsTheFrameParity) {
    int entries[2] = {10, 20};
    int* pointers[2] = {&entries[0], &entries[1]};
    EXPECT_EQ(&entries[RI::GetFrameParity()], R::GetBufferedEntry(pointers));
}

}  // namespace

namespace {

namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;

// Makes a cube reaching from -1 to 1 and moves it to x. The layer index is taken as given, even
// out of range, because the layer test relies on such values.
SG::ReferencePtr<R::DrawableNode> Drawable(std::int32_t layer, float x) {
    SG::ReferencePtr<R::DrawableNode> d(new (Varn::Kiva::Engine::Memory::MakeTag("Test")) R::DrawableNode());
    d->layerIndex = layer;
    d->localBox.set(Math::Vector(-1, -1, -1, 1), Math::Vector(1, 1, 1, 1));
    d->matrix.setTranslation(Math::Vector(x, 0, 0, 1));
    return d;
}

// Counts its clip and notify hooks.
class HookedDrawable : public R::DrawableNode {
public:
    void ClipHook() override { ++clips; }
    void NotifyHook() override { ++notes; }
    int clips = 0, notes = 0;
};

TEST_F(DrawFrame, LayersListObjectsAndTreeOnlyThoseWithFiniteBounds) {
    EXPECT_EQ(-1, manager_->FindDrawLayer("Main"));
    // Bucket sets are numbered in the order they are added, starting at 0.
    EXPECT_EQ(0, manager_->AddBucketSet(2, 3, 1));
    EXPECT_EQ(1, manager_->AddBucketSet(0, 0, 0));
    EXPECT_EQ(&manager_->queue, R::GetDrawTagQueue());
    manager_->SetBucketSetMask(2);
    EXPECT_EQ(2u, manager_->queue.setMask);
    manager_->AddDrawLayer("Main", 0);
    manager_->AddDrawLayer("Menu", 2);
    // Layers are found by exact name, case included, and -1 means there is no such layer.
    EXPECT_EQ(1, manager_->FindDrawLayer("Menu"));
    EXPECT_EQ(-1, manager_->FindDrawLayer("menu"));
    EXPECT_EQ(2, manager_->Layer(1)->bucketSetIndex);
    EXPECT_EQ(1, manager_->Layer(1)->enabled);
    EXPECT_EQ(1, manager_->Layer(1)->cullByFrustum);
    EXPECT_GE(manager_->Layer(0)->objects.capacity(), 1000u);

    // Wild and negative ask for layers 7 and -1, which do not exist, and go to layer 0. The other
    // two go to layer 1, so each list ends up with two objects.
    auto finite = Drawable(1, 0), wild = Drawable(7, 2), negative = Drawable(-1, 4), nan = Drawable(1, 6);
    nan->localBox.max.y = std::numeric_limits<float>::quiet_NaN();
    for (auto* d : {finite.Get(), wild.Get(), negative.Get(), nan.Get()}) manager_->AddCullingObject(d);
    EXPECT_EQ(2u, manager_->Layer(0)->objects.size()) << "indexes out of range select layer 0";
    EXPECT_EQ(2u, manager_->Layer(1)->objects.size());
    // Flag 0x40 marks an object that is in the tree. The NaN box is listed without it, so layer 1
    // has two objects but one live tree entry.
    EXPECT_EQ(0x40u, finite->flags & 0x40u);
    EXPECT_EQ(0u, nan->flags & 0x40u);
    EXPECT_EQ(1, manager_->Layer(1)->tree->LiveCount());
    EXPECT_EQ(2u, finite->GetRefCount()) << "the layer keeps its own reference";
    EXPECT_EQ(4, manager_->CountLayerObjects());
    // Disabled layers are left out of the count, so the two objects of layer 0 drop out of the
    // four.
    manager_->Layer(0)->enabled = 0;
    EXPECT_EQ(2, manager_->CountLayerObjects());

    // Removal has to respect the flag: this object was never in the tree, so taking it out must
    // leave the entry of finite alone.
    manager_->RemoveCullingObject(nan.Get());
    EXPECT_EQ(1u, manager_->Layer(1)->objects.size());
    EXPECT_EQ(1, manager_->Layer(1)->tree->LiveCount()) << "the tree was not touched";
    // Removing an object that was never added changes nothing, even though it names an existing
    // layer.
    auto stranger = Drawable(1, 0);
    manager_->RemoveCullingObject(stranger.Get());
    EXPECT_EQ(1u, manager_->Layer(1)->objects.size());
    // A full removal takes the object off the list and out of the tree, clears its flag and gives
    // the layer's reference back, which leaves the count at the test's own 1.
    manager_->RemoveCullingObject(finite.Get());
    EXPECT_TRUE(manager_->Layer(1)->objects.empty());
    EXPECT_EQ(0, manager_->Layer(1)->tree->LiveCount());
    EXPECT_EQ(0u, finite->flags & 0x40u);
    EXPECT_EQ(1u, finite->GetRefCount());
}

TEST_F(DrawFrame, ClipUpdateRunsTheHooksAndRefitsTheTrees) {
    manager_->AddDrawLayer("Main", 0);
    SG::ReferencePtr<HookedDrawable> d(new (Varn::Kiva::Engine::Memory::MakeTag("Test")) HookedDrawable());
    d->localBox.set(Math::Vector(-1, -1, -1, 1), Math::Vector(1, 1, 1, 1));
    manager_->AddCullingObject(d.Get());
    EXPECT_EQ(1, manager_->UpdateClip());
    manager_->NotifyLayerObjects();
    // Each hook has run exactly once after one clip update and one notification, so neither call
    // may trigger the other's hook as well.
    EXPECT_EQ(1, d->clips);
    EXPECT_EQ(1, d->notes);
    // Scaling by a thousandth brings the corners of the cube from 1 down to 0.001, close to the
    // middle of the clip volume. The query therefore has to return the one object.
    Math::Matrix44 everything;
    everything.setIdentity();
    everything[0][0] = everything[1][1] = everything[2][2] = 1e-3f;
    EXPECT_EQ(1u, manager_->Layer(0)->tree->Query(1, everything).size());
    // Drops the references held by the layers, so the test's own is the last one left.
    manager_->ReleaseAllObjects();
    EXPECT_EQ(1u, d->GetRefCount());
}

}  // namespace
