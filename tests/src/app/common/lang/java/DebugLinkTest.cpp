/*
 * Checks the life cycle of the one shared protocol manager and its task heap: both exist after
 * createProtocolManager and are gone after destroyProtocolManager, so both tests end by destroying
 * the manager.
 */
#include <app/common/lang/java/JavaDebugProtocol.h>
#include <gtest/gtest.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ThreadUtil.h>

#include <vector>

namespace vireo::JavaVm::debugprotocol {
namespace {

TEST(DebugLink, TheThreadStartsAndStopsAndNothingIsOpened) {
    ThreadUtil::initialize();
    ProtocolManager* manager = createProtocolManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(createProtocolManager(), manager);
    startProtocolThread(manager);
    ASSERT_NE(manager->thread, nullptr);
    EXPECT_STREQ(manager->thread->name, "JDWP protocol");
    EXPECT_EQ(manager->socket, -1);
    stopProtocolThread(manager);
    EXPECT_EQ(manager->thread, nullptr);
    destroyProtocolManager();
    EXPECT_EQ(protocolManager(), nullptr);
    EXPECT_EQ(testing::sharedTaskHeap(), nullptr);
}

TEST(DebugLink, OnlyTheVersionCommandMakesATaskUntilTheHeapIsFull) {
    ProtocolManager* manager = createProtocolManager();
    ASSERT_NE(testing::sharedTaskHeap(), nullptr);
    const std::uint32_t freeAtStart = testing::sharedTaskHeap()->freeBytes();
    EXPECT_EQ(manager->createTask(2, 0, 0), nullptr);
    std::vector<JavaDebugWireProtocolTaskBase*> tasks;
    // createTask gives null once the heap is full, which ends the loop; the 4096 bound fails the
    // test if that never happens.
    while (JavaDebugWireProtocolTaskBase* t = manager->createTask(kCommandVersion, 0, 0)) {
        t->execute();
        tasks.push_back(t);
        ASSERT_LT(tasks.size(), 4096u);
    }
    EXPECT_GT(tasks.size(), 10u);
    // The tasks live in the shared heap, so they are deleted before the manager goes, and the free
    // bytes must return to the starting count.
    for (auto* t : tasks) delete t;
    EXPECT_EQ(testing::sharedTaskHeap()->freeBytes(), freeAtStart);
    destroyProtocolManager();
}

}  // namespace
}  // namespace vireo::JavaVm::debugprotocol
