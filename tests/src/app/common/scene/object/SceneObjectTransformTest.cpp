// The scene object's two transform blocks: direct and deferred writes, the one sync command
// per object, reset and soft global writes, change bits, and a writer on a game thread.
#include <util/lib_sys/AppThread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Only the w of 1 and the three offsets matter to the tests: they come back as row[3] of whichever
// block is read, so translation(3, 4, 0) is seen as row[3].x 3 and row[3].y 4.
Matrix44 translation(float x, float y, float z) {
    Matrix44 m;
    Matrix44::makeTranslation(m, {x, y, z, 1.0f});
    return m;
}

class SceneObjectTransformTest : public SceneTest {
protected:
    // The base SetUp has to come first, since scene_ is used straight after it. The object is then
    // looked up by its handle, so o_ is a borrowed pointer that this fixture does not delete.
    void SetUp() override {
        SceneTest::SetUp();
        handle_ = scene_->createObject(kSceneObjectNull);
        o_ = scene_->findObject(handle_);
    }
    void TearDown() override {
        // sceneCalculating is not a member of the fixture and would stay set after a test that
        // ends with calculating(true), as the two-write test below does. It is cleared before the
        // base takes the scene down.
        sceneCalculating.store(0);
        SceneTest::TearDown();
    }
    // Deferred from the main thread: a frame is calculating.
    void calculating(bool on) { sceneCalculating.store(on ? 1 : 0); }
    std::size_t syncsListed() {
        std::size_t n = 0;
        // Other commands may share list 0, so only those with id 39 whose first argument is this
        // object's handle are counted.
        for (const SceneCommand& r : scene_->listedCommands(0))
            if (r.id == 39 && r.arg(0) == handle_) ++n;
        return n;
    }
    // Reads the current block only, so a deferred write does not show here until a sync has run.
    float currentX() const { return o_->currentBlock().matrix.row[3].x; }
    std::int32_t handle_ = -1;
    SceneObject* o_ = nullptr;
};

TEST_F(SceneObjectTransformTest, ADirectWriteLeavesAWaitingDeferredWriteToWinAtTheSync) {
    calculating(true);
    // Written while a frame is calculating, so the 5 waits in the pending block and the current
    // block still reads 0.
    o_->setMatrix(translation(5, 0, 0), 0, 1);
    EXPECT_EQ(currentX(), 0.0f);
    EXPECT_TRUE(o_->hasPendingTransform());
    calculating(false);
    // The frame is over, so this write is direct. As a 5 is still waiting, only the current block
    // takes the 7 and the pending block is left alone.
    o_->setMatrix(translation(7, 0, 0), 0, 1);
    EXPECT_EQ(currentX(), 7.0f);  // current only
    EXPECT_EQ(o_->pendingBlock().matrix.row[3].x, 5.0f);
    scene_->runMainCommandLists();
    EXPECT_EQ(currentX(), 5.0f);
    // The sync moves the pending 5 into the current block, and the 7 it replaces becomes the
    // previous matrix. Both matrices are checked because the value overwritten here was never a
    // deferred one.
    EXPECT_EQ(o_->currentBlock().previousMatrix.row[3].x, 7.0f);
    EXPECT_FALSE(o_->hasPendingTransform());
    // With nothing waiting, a direct write reaches both blocks and posts nothing.
    o_->setMatrix(translation(9, 0, 0), 0, 1);
    EXPECT_EQ(o_->pendingBlock().matrix.row[3].x, 9.0f);
    EXPECT_EQ(syncsListed(), 0u);
}

TEST_F(SceneObjectTransformTest, TwoDeferredWritesPostOneSyncAndTheSecondWins) {
    calculating(true);
    o_->setMatrix(translation(1, 0, 0), 0, 1);
    // A position write between two matrix writes shows that the different setters share one sync
    // command. Its w of 0 leaves no trace, as the whole matrix is replaced by the next write.
    o_->setPosition({2, 0, 0, 0}, false);
    o_->setMatrix(translation(3, 4, 0), 0, 1);
    EXPECT_EQ(syncsListed(), 1u);
    // The posted flag is what goes with the single command: it is up while the command waits and
    // down once the command has run, which is why a later deferred write can post again.
    EXPECT_TRUE(o_->testFlagBit(SceneObject::kFlagBitSyncPosted));
    calculating(false);
    scene_->runMainCommandLists();
    EXPECT_EQ(currentX(), 3.0f);
    EXPECT_EQ(o_->currentBlock().matrix.row[3].y, 4.0f);
    EXPECT_EQ(o_->currentBlock().matrix.row[3].w, 1.0f);
    EXPECT_FALSE(o_->testFlagBit(SceneObject::kFlagBitSyncPosted));
    // The next deferred write posts again.
    calculating(true);
    o_->setMatrix(translation(6, 0, 0), 0, 1);
    EXPECT_EQ(syncsListed(), 1u);
}

TEST_F(SceneObjectTransformTest, AResetWriteMarksExactlyOneSyncAndRefusesASoftGlobalWrite) {
    calculating(true);
    // The second argument is 1 here, where the other tests pass 0, and it raises the placement
    // reset flag along with the write.
    o_->setMatrix(translation(1, 0, 0), 1, 1);
    EXPECT_TRUE(o_->testFlagBit(SceneObject::kFlagBitPlacementReset));
    // This result is dropped, so that the message is searched for only in what the next call
    // returns, after the refused write.
    printed();
    o_->setGlobalMatrix(translation(8, 0, 0), false, true);
    EXPECT_NE(printed().find("setGlobalMatrixされたけどResetされているので無効"), std::string::npos);
    // The refusal leaves no half-done state: the pending matrix still holds the 1 of the reset
    // write, not the 8, and the soft flag stays down.
    EXPECT_EQ(o_->pendingBlock().matrix.row[3].x, 1.0f);
    EXPECT_FALSE(o_->testFlagBit(SceneObject::kFlagBitSoftGlobal));
    calculating(false);
    struct Step {
        bool resetDone;
    } steps[] = {{true}, {false}, {false}};
    // The first sync turns the reset request into ResetDone, the second takes ResetDone down
    // again, and the third shows that it stays down. ResetDone is therefore visible for exactly
    // one sync.
    for (const Step& s : steps) {
        o_->syncTransform(0);
        EXPECT_EQ(o_->testFlagBit(SceneObject::kFlagBitResetDone), s.resetDone);
        EXPECT_FALSE(o_->testFlagBit(SceneObject::kFlagBitPlacementReset));
    }
    // Once the reset is through, a soft write is taken and marked.
    o_->setGlobalMatrix(translation(8, 0, 0), false, true);
    // The same call that was refused above now goes through, with nothing changed but the syncs
    // between them.
    EXPECT_EQ(o_->pendingBlock().matrix.row[3].x, 8.0f);
    EXPECT_TRUE(o_->testFlagBit(SceneObject::kFlagBitSoftGlobal));
}

TEST_F(SceneObjectTransformTest, ChangeBitsGoWithTheWritersAndMoveToCurrentAtTheSync) {
    // Each row names a writer and the exact mask it must leave. setMatrix leaves 0 although it
    // changes the matrix, while setGlobalMatrix with the same matrix raises kChangeMatrix.
    struct Case {
        const char* what;
        std::function<void()> write;
        std::uint16_t bits;
    } cases[] = {
        {"setMatrix", [&] { o_->setMatrix(translation(1, 0, 0), 0, 1); }, 0},
        {"setPosition",
         [&] {
             o_->setPosition({1, 2, 3, 0}, false);
         },
         SceneObject::kChangeMatrix},
        {"setYaw", [&] { o_->setYaw(0.5f, false); }, SceneObject::kChangeMatrix},
        {"setGlobalMatrix", [&] { o_->setGlobalMatrix(translation(1, 0, 0), false, false); },
         SceneObject::kChangeMatrix},
        {"setSize",
         [&] {
             o_->setSize({2, 2, 2, 1});
         },
         SceneObject::kChangeSize},
        {"setSize2",
         [&] {
             o_->setSize2({2, 2, 2, 1});
         },
         SceneObject::kChangeSize2},
        {"requestMove",
         [&] {
             o_->requestMove({1, 0, 0, 1}, {2, 0, 0, 0});
         },
         SceneObject::kChangeRequestMove},
        {"requestMatrix", [&] { o_->requestMatrix(translation(4, 0, 0)); },
         SceneObject::kChangeRequestMatrix},
    };
    // Both rounds expect the same masks: a direct write also leaves its bit in the pending block,
    // and only the sync carries it over to the current block.
    for (bool deferred : {true, false})
        for (const Case& c : cases) {
            calculating(deferred);
            c.write();
            EXPECT_EQ(o_->pendingBlock().changeMask, c.bits) << c.what;
            calculating(false);
            // The sync is called by hand after every writer. It empties the pending mask, without
            // which the bits of one case would add to those of the next.
            o_->syncTransform(0);
            EXPECT_EQ(o_->currentBlock().changeMask, c.bits) << c.what;
            EXPECT_EQ(o_->pendingBlock().changeMask, 0) << c.what;
        }
    // requestMove was given {2, 0, 0, 0}, yet the stored w is 1, so the w of the second argument
    // is not taken as passed.
    EXPECT_EQ(o_->currentBlock().requestedPhysicalPosition.w, 1.0f);
    EXPECT_EQ(o_->currentBlock().requestedPhysicalPosition.x, 2.0f);
    EXPECT_EQ(o_->currentBlock().size.x, 2.0f);
    // initSize writes both blocks and posts nothing.
    scene_->runMainCommandLists();
    o_->initSize({0.5f, 0.9f, 0.5f, 1});
    EXPECT_EQ(o_->currentBlock().size.y, 0.9f);
    EXPECT_EQ(o_->pendingBlock().size.y, 0.9f);
    // The list was run just before initSize because the deferred round had left a sync command on
    // it. A command counted here could only come from initSize.
    EXPECT_EQ(syncsListed(), 0u);
}

TEST_F(SceneObjectTransformTest, FreshBlocksHoldTheirInitialValues) {
    // Both blocks are checked, since a first sync would otherwise bring different values into the
    // current block.
    for (const SceneObject::TransformBlock* b : {&o_->currentBlock(), &o_->pendingBlock()}) {
        EXPECT_EQ(b->size.x, 1.0f);
        EXPECT_EQ(b->size2.w, 1.0f);
        EXPECT_EQ(b->requestedPosition.w, 1.0f);
        EXPECT_FLOAT_EQ(b->actorValue, 1.8f);
        EXPECT_EQ(b->changeMask, 0);
        EXPECT_EQ(b->contactFlags, 1);
        EXPECT_EQ(b->matrix.row[3].w, 1.0f);
    }
}

// A game thread writes deferred positions while the main thread syncs; every write reaches
// the current block through a sync and the last one wins.
struct Writer {
    SceneObject* object = nullptr;
    std::atomic<int> written{0};
    static constexpr int kWrites = 2000;
    static void run(std::uint32_t low, std::uint32_t high) {
        // The thread entry gets its argument as two 32-bit halves, so the pointer is put together
        // again. The high half is widened before the shift, as moving a 32-bit value by 32 bits is
        // undefined.
        auto* self = reinterpret_cast<Writer*>(static_cast<std::uintptr_t>(high) << 32 | low);
        for (int i = 1; i <= kWrites; ++i) {
            self->object->setPosition({static_cast<float>(i), 0, 0, 1}, false);
            // Stored after the write it counts, so a reader that sees kWrites knows that the last
            // position has already been handed over.
            self->written.store(i);
        }
    }
};

TEST_F(SceneObjectTransformTest, AnActorStandsWhereItsPlacementPutsIt) {
    auto* actor = scene_->findActor(scene_->createObject(kSceneObjectActor));
    ASSERT_NE(actor, nullptr);
    struct Case {
        bool deferred;
        bool byMatrix;
        float x;
    } cases[] = {{false, true, 3.0f}, {false, false, -2.0f}, {true, true, 6.0f}, {true, false, 8.0f}};
    float before = 0.0f;
    for (const Case& c : cases) {
        calculating(c.deferred);
        if (c.byMatrix)
            actor->setMatrix(translation(c.x, 1.5f, 4.0f), 0, 1);
        else
            actor->setPosition({c.x, 1.5f, 4.0f, 1.0f}, false);
        calculating(false);
        // A deferred write shows at the sync, not before.
        EXPECT_FLOAT_EQ(actor->getWorldPosition().x, c.deferred ? before : c.x) << c.x;
        scene_->runMainCommandLists();
        const Vector at = actor->getWorldPosition();
        EXPECT_FLOAT_EQ(at.x, c.x);
        EXPECT_FLOAT_EQ(at.y, 1.5f) << c.x;
        EXPECT_FLOAT_EQ(at.z, 4.0f) << c.x;
        EXPECT_FLOAT_EQ(at.w, 1.0f) << c.x;
        before = c.x;
    }
}

TEST_F(SceneObjectTransformTest, AGameThreadWritesDeferredWhileTheMainThreadSyncs) {
    // The thread works on this local through a raw pointer, so the writer has to outlive it. The
    // thread is released and deleted further down, while the writer is still in scope.
    Writer writer;
    writer.object = o_;
    auto* thread = new AppThread;
    thread->start(&Writer::run, 0x8000, reinterpret_cast<std::uintptr_t>(&writer), nullptr, "TransformWriter",
                  false, 0);
    // The deadline keeps a stuck writer from hanging the run. The loop then ends early and the
    // check on the written count fails instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writer.written.load() < Writer::kWrites && std::chrono::steady_clock::now() < deadline) {
        scene_->runMainCommandLists();
        // The writer may post between the pass and this count, so 0 and 1 are both right. Two
        // would mean that a second command was posted while one was waiting.
        EXPECT_LE(syncsListed(), 1u);
    }
    thread->release();
    delete thread;
    ASSERT_EQ(writer.written.load(), Writer::kWrites);
    // The last write may have come after the loop's final pass, so one more pass is needed before
    // the end value is read. Whole numbers up to 2000 are exact as floats, which allows the plain
    // comparison.
    scene_->runMainCommandLists();
    EXPECT_EQ(currentX(), static_cast<float>(Writer::kWrites));
    EXPECT_FALSE(o_->hasPendingTransform());
}

}  // namespace
}  // namespace vireo::scene::test
