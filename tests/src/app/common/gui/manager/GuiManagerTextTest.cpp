// The GUI manager's text services: its table under its lock, and the text API over the
// published manager.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <util/lib_sys/DebugLog.h>

#include "../TextTableWriter.h"

namespace {

using vireo::gui::GuiManager;
using vireo::gui::GuiTxtResManager;
namespace api = vireo::gui::api;
namespace tt = vireo::gui::test;

FixedName N(const char* text) { return FixedName::fromText(text); }

// The manager is a plain member that is never initialized, as the text services work without a
// started GUI. It is published so that the api functions reach the same table as direct calls.
class ManagerTexts : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        vireo::gui::setGuiManager(&manager);
    }
    // Unpublished before the member is destroyed, so the global pointer does not outlive it.
    void TearDown() override { vireo::gui::setGuiManager(nullptr); }
    GuiManager manager;
};

TEST_F(ManagerTexts, DataUnderTwentyBytesRegistersNothing) {
    // A plain table of one short entry is 19 bytes; padded to 20 it registers.
    auto table = tt::plainTable({{"$a", "bc"}});
    table.resize(19, 0);
    table[0] = 1;
    // The size is refused both directly and through the API, and nothing may stay behind in the
    // table after either.
    EXPECT_EQ(-1, manager.addTextData(N("short"), table.data(), 19));
    EXPECT_EQ(nullptr, manager.findTextEntry("$a"));
    EXPECT_EQ(-1, api::loadTextResource(N("short"), table.data(), 19));
    EXPECT_EQ(nullptr, manager.findTextEntry("$a"));
    table.resize(20, 0);
    EXPECT_EQ(0, api::loadTextResource(N("short"), table.data(), 20));
    ASSERT_NE(nullptr, manager.findTextEntry("$a"));
    EXPECT_STREQ("bc", manager.findTextEntry("$a")->text);
    api::unloadTextResource(N("short"));
    EXPECT_EQ(nullptr, manager.findTextEntry("$a"));
}

// The id "$both" stands in the plain and in the packed table with different texts, so the answer
// tells which table was asked first.
TEST_F(ManagerTexts, BothFormsAnswerThroughTheManagerAndTheApi) {
    const auto plain = tt::plainTable({{"$hello", "plain hello"}, {"$both", "from the plain table"}});
    const auto packed = tt::packedResource({{"$packed", "one packed line"}, {"$both", "from the packed one"}}, 1);
    ASSERT_EQ(0, api::loadTextResource(N("system"), plain.data(), plain.size()));
    ASSERT_EQ(0, api::loadTextResource(N("packed"), packed.data(), packed.size()));
    char* decoded = manager.getDecodedText("$packed");
    ASSERT_NE(nullptr, decoded);
    EXPECT_STREQ("one packed line", decoded);
    // The decoded text belongs to the caller, who gives it back with freeText.
    GuiTxtResManager::freeText(decoded);
    // Decoding covers packed entries only: an id from the plain table gives null here, though
    // copyText finds it.
    EXPECT_EQ(nullptr, manager.getDecodedText("$hello"));
    char buffer[64];
    EXPECT_EQ(17, manager.decodeTextInto("$packed", buffer, sizeof buffer));  // 15 characters and two zeros
    // The API copies plain tables first.
    EXPECT_EQ(20, api::copyText("$both", buffer, sizeof buffer));
    EXPECT_STREQ("from the plain table", buffer);
    // Room for 6 holds five characters and the closing zero, so the text is cut to "plain". The
    // result counts characters without the zero, unlike the 17 from decodeTextInto.
    EXPECT_EQ(5, api::copyText("$hello", buffer, 6));
    EXPECT_STREQ("plain", buffer);
    EXPECT_GT(api::copyText("$packed", buffer, sizeof buffer), 0);
    EXPECT_STREQ("one packed line", buffer);
    EXPECT_EQ(0, api::copyText("$nothing", buffer, sizeof buffer));
    // A damaged table is refused through both doors.
    auto damaged = plain;
    tt::putLe(damaged, 4, 0xFFFF);  // the first id offset past the data
    EXPECT_EQ(-1, api::loadTextResource(N("bad"), damaged.data(), damaged.size()));
    api::resetTextTable();
    EXPECT_EQ(nullptr, manager.findTextEntry("$hello"));
    EXPECT_EQ(0, api::copyText("$packed", buffer, sizeof buffer));
}

TEST_F(ManagerTexts, TheMissionRuleHoldsThroughTheManager) {
    auto mission = tt::plainTable({{"$m1", "go north"}});
    ASSERT_EQ(0, manager.addTextData(N("mission"), mission.data(), mission.size()));
    // Overwriting the source proves that this table was copied when it was added. Removing it by
    // name then leaves it in place, and only clearing the whole table drops it.
    std::fill(mission.begin(), mission.end(), 0xEE);
    manager.removeTextData(N("mission"));
    ASSERT_NE(nullptr, manager.findTextEntry("$m1"));
    EXPECT_STREQ("go north", manager.findTextEntry("$m1")->text);
    manager.clearTextTable();
    EXPECT_EQ(nullptr, manager.findTextEntry("$m1"));
}

// The lock is taken twice, so one unlock must still keep the other thread out.
TEST_F(ManagerTexts, TextServicesWaitForTheLockHolder) {
    const auto plain = tt::plainTable({{"$hello", "plain hello"}});
    manager.lock();
    manager.lock();  // recursive for its holder
    std::atomic<bool> added{false};
    std::thread other([&] {
        manager.addTextData(N("system"), plain.data(), plain.size());
        added = true;
    });
    // Gives the other thread time to reach the lock. A slow start cannot fail the test, as added
    // is false in that case too.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(added.load());
    manager.unlock();
    EXPECT_FALSE(added.load());
    EXPECT_EQ(nullptr, manager.findTextEntry("$hello"));  // the holder reads under its own lock
    manager.unlock();
    // Joining first makes sure that the table was added before the last two checks.
    other.join();
    EXPECT_TRUE(added.load());
    EXPECT_NE(nullptr, manager.findTextEntry("$hello"));
}

// Without a published manager the API still keeps texts, in a place that outlives this test; the
// reset therefore also cleans up for the tests after it.
TEST(ManagerTextsAbsent, WithNoManagerPublishedTheAbsentOneKeepsTheTable) {
    vireo::initDebugLog();
    vireo::gui::setGuiManager(nullptr);
    const auto plain = tt::plainTable({{"$early", "before the GUI"}});
    ASSERT_EQ(0, api::loadTextResource(N("early"), plain.data(), plain.size()));
    char buffer[32];
    EXPECT_EQ(14, api::copyText("$early", buffer, sizeof buffer));
    api::resetTextTable();
    EXPECT_EQ(0, api::copyText("$early", buffer, sizeof buffer));
}

TEST_F(ManagerTexts, TheMapScreenRefreshIsCountedUnderTheLock) {
    EXPECT_EQ(0, manager.mapScreenRefreshCount());
    manager.refreshMapScreen();
    manager.refreshMapScreen();
    EXPECT_EQ(2, manager.mapScreenRefreshCount());
    manager.lock();
    std::atomic<bool> done{false};
    std::thread other([&] {
        manager.refreshMapScreen();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    // The lock holder can still read the count, which stays at 2 until the waiting refresh gets
    // the lock and makes it 3.
    EXPECT_EQ(2, manager.mapScreenRefreshCount());
    manager.unlock();
    other.join();
    EXPECT_EQ(3, manager.mapScreenRefreshCount());
}

}  // namespace
