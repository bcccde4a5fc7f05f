// Line effects over a real manager with recording engine effects: ids and placeholders, the
// buffer handed to the effect by the update, lines by index, destroys, the debug lines.
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/KaxControl/Controls/Graphics.h>
#include <app/common/effect/LineEffectData.h>
#include <app/common/effect/object/SimpleEffect.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include "EffectDoubles.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fx = vireo::effect;
namespace Res = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
using fx::EffectManager;
using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;

// Gives the manager recording effects in place of engine ones and keeps them all, so a test can
// look at what each received.
class Factory final : public fx::IEngineEffectFactory {
public:
    IEffect* createFromResource(void*, std::uint32_t) override { return &made.emplace_back(); }
    std::int32_t createFromLeaf(void*, std::int32_t, IEffect** out) override {
        *out = &made.emplace_back();
        // Success is 0, with the effect handed back through out.
        return 0;
    }
    // A deque, because emplace_back leaves earlier elements where they are. The manager holds
    // pointers to them, which a growing vector would invalidate.
    std::deque<effect_test::RecordingEffect> made;
};

// Global because the finder is a plain function pointer and carries no fixture with it. SetUp
// points it at the fixture's node and TearDown clears it.
Res::ResourceNode* gNode = nullptr;
void* findNode(const FixedName&, std::int32_t, std::int32_t) { return gNode; }
// 64 << 20 is 64 MiB, a fixed answer, so that creation does not depend on the memory really free.
std::uint32_t plentyFree() { return 64u << 20; }

// The fourth component is 7, neither 0 nor 1, so a test can tell a value stored as given from one
// that was replaced.
const float kA[4] = {1, 2, 3, 7};
const float kB[4] = {4, 5, 6, 7};

class LineEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        node_.SetResourceType(Res::MakeTypeCode("veff"));
        gNode = &node_;
        fx::setEffectResourceNodeFinder(&findNode);
        manager_ = std::make_unique<EffectManager>();
        manager_->setupFromConfiguration();
        manager_->setEngineEffectFactory(&factory_);
        manager_->setFreeBytesQuery(&plentyFree);
        // Debug primitives are shared by all tests in the process. Clearing them here and in
        // TearDown lets each test count from zero.
        RI::ClearDebugPrimitives();
    }
    void TearDown() override {
        manager_->terminate();
        // The manager goes before the finder and node are cleared, so it never runs with a finder
        // that returns null.
        manager_.reset();
        fx::setEffectResourceNodeFinder(nullptr);
        gNode = nullptr;
        RI::ClearDebugPrimitives();
        vireo::testing::clearScreenMessages();
    }
    // Takes every queued command and returns its id and handle in queue order. Taken commands
    // belong to the caller, so each must be freed here after its values are copied.
    std::vector<std::pair<std::uint32_t, std::int32_t>> drain() {
        std::vector<std::pair<std::uint32_t, std::int32_t>> out;
        for (fx::EffectCommand* c : manager_->takeCommands([](std::uint32_t) { return true; })) {
            out.emplace_back(c->id, c->handle);
            EffectManager::freeCommand(c);
        }
        return out;
    }
    // Uses up the ordinary ids by adding simple effects until one is refused with -1. It then
    // discards the queued commands, so a later drain shows just what the test itself caused.
    void fillIds() {
        while (manager_->addSimpleEffect(FixedName::fromText("fx_fill"), 1, 6, nullptr, 0) != -1) {
        }
        drain();
    }
    // Walks the manager's line effect list to the given position and returns null past its end.
    // The cast relies on this list holding nothing but line effect records.
    fx::LineEffectData* record(std::int32_t index) {
        Gf::GfListNode* n = manager_->lineEffectList().head;
        while (n && index-- > 0) n = n->next;
        return static_cast<fx::LineEffectData*>(n);
    }

    Res::ResourceNode node_;
    Factory factory_;
    std::unique_ptr<EffectManager> manager_;
};

TEST_F(LineEffectTest, TheUpdateCreatesTheEffectThenHandsItTheLineBuffer) {
    const std::int32_t id = fx::playDefaultLineEffect();
    ASSERT_GE(id, 0);
    fx::SimpleEffect* effect = manager_->findEffect(id);
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->getResourceName().c_str(), "f321line_01");
    ASSERT_NE(record(0), nullptr);
    EXPECT_EQ(record(0)->id, id);
    // The buffer exists as soon as the effect is played, before any engine effect has been made.
    ASSERT_NE(record(0)->lines, nullptr);
    EXPECT_EQ(record(0)->lines->Config().maxLines, 128);

    // The engine effect is created and given the buffer within this one update, under the unit
    // name checked below.
    manager_->update();
    ASSERT_EQ(factory_.made.size(), 1u);
    const effect_test::RecordingEffect& engine = factory_.made.front();
    ASSERT_EQ(engine.units.size(), 1u);
    EXPECT_EQ(engine.units[0], "DrawLine");
    EXPECT_EQ(engine.unitKinds[0], 4);
}

TEST_F(LineEffectTest, FailedEffectsGetPlaceholderIdsWhoseDestroyQueuesNothing) {
    fillIds();
    // Placeholders count down from -2. -1 is left out because it reports failure, and
    // destroyLineEffect takes it as the first record.
    EXPECT_EQ(manager_->nextLineId(), -2);
    EXPECT_EQ(fx::playDefaultLineEffect(), -2);
    EXPECT_EQ(fx::playDefaultLineEffect(), -3);
    EXPECT_EQ(manager_->nextLineId(), -4);
    // Attaching is queued for placeholders as well, one command for each record.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> attaches = {
        {EffectManager::kCmdAttachLine, -2}, {EffectManager::kCmdAttachLine, -3}};
    EXPECT_EQ(drain(), attaches);

    // A placeholder still has its lines.
    EXPECT_EQ(fx::addLine(-3, kA, kB), 0);
    // The record is removed and the call succeeds, but no effect stands behind it, so no destroy
    // command may follow. A repeated destroy finds nothing and returns false.
    EXPECT_TRUE(fx::destroyLineEffect(-2));
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(fx::destroyLineEffect(-2));
    EXPECT_EQ(fx::countLineEffects(), 1);
    EXPECT_EQ(record(0)->id, -3);
}

TEST_F(LineEffectTest, MinusOneDestroysTheFirstRecordAndItsEffect) {
    const std::int32_t first = fx::playDefaultLineEffect();
    const std::int32_t second = fx::playDefaultLineEffect();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Drops the commands queued by the two plays, leaving the destroy as the sole entry below.
    drain();
    EXPECT_TRUE(fx::destroyLineEffect(-1));
    const std::vector<std::pair<std::uint32_t, std::int32_t>> destroy = {{EffectManager::kCmdDestroy, first}};
    EXPECT_EQ(drain(), destroy);
    // The first id no longer has a record, while the second still accepts lines. -1 therefore
    // removed exactly one.
    EXPECT_EQ(fx::addLine(first, kA, kB), -1);
    EXPECT_EQ(fx::addLine(second, kA, kB), 0);

    fx::playDefaultLineEffect();
    fx::destroyAllLineEffects();
    EXPECT_EQ(fx::countLineEffects(), 0);
    // With no records left, -1 has no first one to stand for.
    EXPECT_FALSE(fx::destroyLineEffect(-1));

    fx::playDefaultLineEffect();
    fx::playDefaultLineEffect();
    // Clears line effects as well, here two at once.
    fx::destroyLineAndFieldEffects();
    EXPECT_EQ(fx::countLineEffects(), 0);
}

TEST_F(LineEffectTest, LinesAreAddedUntilTheBufferIsFullMovedColouredAndRemoved) {
    const std::int32_t id = fx::playDefaultLineEffect();
    ASSERT_GE(id, 0);
    // 128 is the buffer's maxLines, so each of these adds must succeed and the next must fail.
    for (std::int32_t i = 0; i < 128; ++i) ASSERT_NE(fx::addLine(id, kA, kB), -1) << i;
    EXPECT_EQ(fx::addLine(id, kA, kB), -1);
    fx::removeLine(id, 5);
    // Handle 5 is the only free one in a full buffer, so the new line has to reuse it.
    EXPECT_EQ(fx::addLine(id, kA, kB), 5);

    fx::KaxControl::Controls::Graphics* lines = record(0)->lines;
    // A reference into the live buffer, so the checks after each change see the new values without
    // looking the line up again.
    const fx::KaxControl::Controls::GraphicsLine& line = *lines->Line(5);
    EXPECT_EQ(line.pointCount, 2);
    EXPECT_EQ(line.point0[3], 7.0f);  // added as given

    // The fourth component is 0 here, yet setLinePoints must store 1, whereas adding a line keeps
    // what it was given.
    const float to0[4] = {10, 11, 12, 0}, to1[4] = {13, 14, 15, 0};
    fx::setLinePoints(id, 5, to0, to1);
    EXPECT_EQ(line.point0[0], 10.0f);
    EXPECT_EQ(line.point1[2], 15.0f);
    EXPECT_EQ(line.point0[3], 1.0f);
    EXPECT_EQ(line.point1[3], 1.0f);

    const float red[4] = {1, 0, 0, 0.5f};
    fx::setLineColor(id, red);
    // Visits every line by handle until a negative one ends the walk, because the colour applies
    // to the whole effect.
    for (std::int32_t h = lines->FirstLine(); h >= 0; h = lines->NextLine(h)) {
        EXPECT_EQ(lines->Line(h)->colour[1], 0.0f);
        EXPECT_EQ(lines->Line(h)->colour[3], 0.5f);
    }
    // Unknown ids do nothing.
    fx::setLinePoints(id + 100, 5, kA, kB);
    fx::removeLine(id + 100, 5);
    // All 128 lines remain, so the removal under an unknown id reached no other effect's buffer.
    EXPECT_EQ(lines->LineCount(), 128);
}

TEST_F(LineEffectTest, ALineWithOnePointIsNeitherMovedNorDrawn) {
    // With no ordinary ids left, the effect becomes a placeholder, and debug lines are not drawn
    // before one has been issued.
    fillIds();
    const std::int32_t id = fx::playDefaultLineEffect();
    ASSERT_EQ(id, -2);
    fx::KaxControl::Controls::Graphics* lines = record(0)->lines;
    std::int32_t shortLine = -1;
    // Built directly on the buffer because addLine supplies both points at once.
    ASSERT_TRUE(lines->CreateLine(&shortLine));
    ASSERT_TRUE(lines->AddLinePoint(shortLine, kA));
    // A move would change x from 1 to 4, so the unchanged 1 below shows that the call was ignored.
    fx::setLinePoints(id, shortLine, kB, kB);
    EXPECT_EQ(lines->Line(shortLine)->pointCount, 1);
    EXPECT_EQ(lines->Line(shortLine)->point0[0], 1.0f);

    const std::int32_t full = fx::addLine(id, kA, kB);
    ASSERT_NE(full, -1);
    fx::drawLineEffects();
    // The buffer holds two lines, but only the one with both points is drawn, from kA to kB.
    ASSERT_EQ(RI::DebugPrimitiveCount(), 1u);
    const RI::DebugPrimitive* drawn = RI::GetDebugPrimitive(0);
    EXPECT_EQ(drawn->shape, RI::DebugShape::Line);
    EXPECT_EQ(drawn->a[0], 1.0f);
    EXPECT_EQ(drawn->b[2], 6.0f);
}

TEST_F(LineEffectTest, DebugLinesWaitForTheFirstPlaceholder) {
    const std::int32_t id = fx::playDefaultLineEffect();
    ASSERT_GE(id, 0);
    ASSERT_NE(fx::addLine(id, kA, kB), -1);
    fx::drawLineEffects();
    EXPECT_EQ(RI::DebugPrimitiveCount(), 0u);
    // Taking a line id by hand is enough to turn drawing on, even though the only effect has an
    // ordinary id.
    manager_->takeNextLineId();
    fx::drawLineEffects();
    EXPECT_EQ(RI::DebugPrimitiveCount(), 1u);
}

TEST_F(LineEffectTest, TheManagerFreesLineEffectsItStillHoldsWithTheirCommands) {
    fx::playDefaultLineEffect();
    // Leaves the first effect without queued commands, while the second, a placeholder, still has
    // its attach queued when the manager is destroyed.
    fillIds();
    fx::playDefaultLineEffect();
    EXPECT_EQ(fx::countLineEffects(), 2);
    manager_.reset();
    EXPECT_EQ(fx::countLineEffects(), 0);
    // Without a manager the functions return failure values instead of touching one.
    EXPECT_EQ(fx::playDefaultLineEffect(), -1);
    EXPECT_FALSE(fx::destroyLineEffect(-1));
    EXPECT_EQ(fx::addLine(-1, kA, kB), -1);
    // TearDown calls terminate on the manager, so there must be one again.
    manager_ = std::make_unique<EffectManager>();
}

// Four threads make, fill and destroy line effects while the main thread runs the frame:
// every record is destroyed once and no command outlives the last update.
TEST_F(LineEffectTest, LineEffectsFromFourThreadsDuringTheFrameAreEachDestroyedOnce) {
    constexpr int kThreads = 4, kPerThread = 40;
    // Atomic because the workers add to them while the main thread reads done.
    std::atomic<int> done{0}, destroyed{0}, lines{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int n = 0; n < kPerThread; ++n) {
                // Each id stays within the thread that got it, so the calls that follow compete
                // with the frame and the other threads only for shared structures.
                const std::int32_t id = fx::playDefaultLineEffect();
                for (int i = 0; i < 3; ++i)
                    if (fx::addLine(id, kA, kB) != -1) ++lines;
                fx::setLinePoints(id, 0, kB, kA);
                fx::removeLine(id, 1);
                // Counts only the destroys that returned true, so the total shows whether each
                // record was found exactly once.
                if (fx::destroyLineEffect(id)) ++destroyed;
                ++done;
            }
        });
    // Bounds the frame loop to 20 seconds in case the workers do not finish; normally it ends when
    // done reaches 4 * 40 = 160.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done.load() < kThreads * kPerThread && std::chrono::steady_clock::now() < deadline) {
        manager_->update();
        manager_->postUpdate(10000);
        fx::drawLineEffects();
    }
    for (std::thread& t : threads) t.join();
    // The workers may have queued commands after the loop's last pass, so one more update is
    // needed once they have joined and before the counts are checked.
    manager_->update();
    EXPECT_EQ(destroyed.load(), kThreads * kPerThread);
    // Three lines for each of 160 effects is 480, so no add was refused while the frame was
    // running.
    EXPECT_EQ(lines.load(), 3 * kThreads * kPerThread);
    EXPECT_EQ(fx::countLineEffects(), 0);
    EXPECT_EQ(manager_->countQueued(), 0);
    EXPECT_EQ(manager_->countSimpleEffects(), 0);
}

}  // namespace
