// The module's singleton and its log sink.
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphManager.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <string>

#include "SceneGraphTestSupport.h"

namespace {

using namespace sgtest;

TEST(SceneGraphManagerTest, CreationPublishesTheInstance) {
    SG::SceneGraphManager* manager = SG::CreateSceneGraphManager();
    // Creation returns null when its allocation fails, so the pointer is checked before it is
    // used.
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, SG::GetSceneGraphManager());
    delete manager;
    // Only pointer values are compared; nothing is read through the pointer after the delete.
    EXPECT_EQ(manager, SG::GetSceneGraphManager());  // kept after deletion
}

TEST(SceneGraphManagerTest, FailedAllocationLeavesTheInstanceUnchanged) {
    SG::SceneGraphManager* before = SG::CreateSceneGraphManager();
    // A space too small for anything: the allocation fails.
    alignas(16) static unsigned char memory[Mem::kSystemHeapSpaceHeaderSize + 16];
    // The block holds the space's own header plus 16 bytes, so the space can be set up but has no
    // room for a manager.
    Mem::Space* tiny = Mem::CreateSpace(Mem::kSystemHeap, sizeof memory, memory, "Tiny");
    ASSERT_NE(nullptr, tiny);
    // CreateSceneGraphManager takes no space argument, so the test steers its allocation through
    // the current space.
    Mem::PushCurrentSpace(tiny);
    SG::SceneGraphManager* failed = SG::CreateSceneGraphManager();
    // Pop before destroying, so that the current space is never one that is gone, and before the
    // checks, so that they run with the usual space.
    Mem::PopCurrentSpace();
    Mem::DestroySpace(tiny);
    EXPECT_EQ(nullptr, failed);
    EXPECT_EQ(before, SG::GetSceneGraphManager());
    delete before;
}

TEST(SceneGraphLogTest, MessagesEndWithALineFeedAndAreCut) {
    LogCapture log;
    SG::Log(2, "plain %d", 7);
    SG::Log(3, "already\n");
    // The limit is 1023 characters with the line feed included: 1022 of the 3000 x's stay and the
    // line feed comes last.
    SG::Log(3, "%s", std::string(3000, 'x').c_str());
    ASSERT_EQ(3u, log.Lines().size());
    EXPECT_EQ("plain 7\n", log.Lines()[0].second);
    EXPECT_EQ(2, log.Lines()[0].first);
    EXPECT_EQ("already\n", log.Lines()[1].second);
    EXPECT_EQ(1023u, log.Lines()[2].second.size());
    EXPECT_EQ('\n', log.Lines()[2].second.back());
}

TEST(SceneGraphLogTest, DefaultSinkWritesToStandardErrorExceptLevelOne) {
    // Holds only when no capture is installed, so an earlier LogCapture must have put the previous
    // callback back.
    ASSERT_EQ(&SG::DefaultLogCallback, SG::logCallback);
    ::testing::internal::CaptureStderr();
    SG::Log(1, "hidden");
    SG::Log(2, "shown");
    EXPECT_EQ("shown\n", ::testing::internal::GetCapturedStderr());
    const SG::LogCallback saved = SG::logCallback;
    // A null callback is allowed: Log must return without calling it. The saved callback is put
    // back for later tests.
    SG::logCallback = nullptr;
    SG::Log(3, "dropped");
    SG::logCallback = saved;
}

}  // namespace
