// The unconformable effect's debug drawing on the stand-in device: the engine's shader and
// texture defaults, then its data's bounds as a red unlit box under its result matrix.
#include "EffectScope.h"
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/Vfx/Common/Debug/DebugShapes.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Effect/UnconformableEffect.h>

#include <writers/VeffWriter.h>

#include <algorithm>
#include <memory>

namespace {

using namespace vfxtest;
using namespace vfxtest::scope;
namespace Debug = ::Varn::Kiva::Engine::Vfx::Common::Debug;
namespace Math = ::Varn::Kiva::Engine::Math;

class UnconformableBox : public RenderDevice {
protected:
    void SetUp() override {
        // The base goes first, since the scene started at the end of this method needs its device.
        RenderDevice::SetUp();
        scope = std::make_unique<Scope>();
        fixtures::VeffDescription d = Plain();
        // Each axis gets its own extent (1, 2 and 3), so swapped axes would show up in the drawn
        // box.
        d.min[0] = -1, d.min[1] = -2, d.min[2] = -3;
        d.max[0] = 1, d.max[1] = 2, d.max[2] = 3;
        loaded = std::make_unique<Loaded>(fixtures::VeffWriter(d).Build(1), scope->context);
        ASSERT_NE(loaded->resource->GetLeaf(), nullptr);
        ASSERT_TRUE(Core()->BeginScene());
    }
    void TearDown() override {
        // Takes things down in reverse: the scene, the effects, the resource whose leaf they were
        // made from, the context's scope, and the device last.
        Core()->EndScene();
        scope->context->DestroyAllEffects();
        loaded.reset();
        scope.reset();
        RenderDevice::TearDown();
    }
    std::unique_ptr<Scope> scope;
    std::unique_ptr<Loaded> loaded;
};

TEST_F(UnconformableBox, DrawsTheDataBoundsInRedAfterTheEngineDefaults) {
    auto* effect = Kax::UnconformableEffect::CreateEffect_Static_(nullptr, 0, loaded->resource->GetLeaf());
    ASSERT_NE(effect, nullptr);
    // Some texture other than the default has to sit on stage 0, otherwise the return to the
    // default could not be seen.
    RI::Texture* texture = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, RI::kPoolDefault);
    Core()->SetTexture(0, texture);
    // Drops the entry of the SetTexture call above, so the journal holds only what the debug draw
    // does.
    probe::clearJournal();
    scope->context->DebugDrawRoot();
    RI::DestroyTexture(texture);

    const std::vector<probe::Entry> draws = Entries(probe::Op::DrawIndexedUser);
    ASSERT_FALSE(draws.empty());
    std::size_t segments = 0;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const probe::Entry& e : draws) {
        EXPECT_EQ(e.type, 3u) << "line strips";
        // The index bytes hold 16-bit indices, and a strip of n indices draws n - 1 lines. Ten
        // bytes are five indices and four lines.
        segments += e.indices.size() / 2 - 1;
        for (std::size_t i = 0; i < e.vertices.size() / sizeof(Debug::ShapeVertex); ++i) {
            Debug::ShapeVertex v;
            // The journal keeps vertices as raw bytes, so each one is copied out instead of being
            // read through a cast pointer.
            std::memcpy(&v, e.vertices.data() + i * sizeof v, sizeof v);
            const float p[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
            EXPECT_EQ(v.color[0], 255);
            EXPECT_EQ(v.color[1], 0);
            EXPECT_EQ(v.color[2], 0);
            EXPECT_EQ(v.color[3], 255);
        }
    }
    EXPECT_EQ(segments, 12u) << "the box's edges";
    for (int a = 0; a < 3; ++a) {
        // The bounds are small whole numbers that come through unchanged, so exact comparison
        // works: axis 2 runs from -3 to 3.
        EXPECT_EQ(lo[a], -float(a + 1)) << a;
        EXPECT_EQ(hi[a], float(a + 1)) << a;
    }
    // Stage 0 was back on the engine's default texture before the first draw.
    bool textureReset = false;
    for (const probe::Entry& e : probe::journal()) {
        // Stops at the first draw, because a reset after it would not have helped that draw.
        if (e.op == probe::Op::DrawIndexedUser) break;
        if (e.op == probe::Op::SetTexture && e.index == 0 && e.object == RI::GetDefaultTexture()->texture) textureReset = true;
    }
    EXPECT_TRUE(textureReset);
    delete effect;
}

TEST_F(UnconformableBox, WithoutACoreNothingIsDrawnAndTheChildrenStillRun) {
    auto* effect = Kax::UnconformableEffect::CreateEffect_Static_(nullptr, 0, loaded->resource->GetLeaf());
    ASSERT_NE(effect, nullptr);
    // Kept by value so the same set can be published again. That must happen before the test ends,
    // since TearDown calls EndScene through the core.
    const VRI::Interfaces saved = I();
    VRI::PublishInterfaces(nullptr);
    probe::clearJournal();
    scope->context->DebugDrawRoot();
    EXPECT_TRUE(Entries(probe::Op::DrawIndexedUser).empty());
    VRI::PublishInterfaces(&saved);
    delete effect;
}

}  // namespace
