// The dead character's map icon: replacement with its debug line, updates with and without
// an icon, the other-map mark, release with the owner's field effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <app/common/zone/DeadCharaManager.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace {

namespace z = vireo::zone;

// Stands in for the map services and logs each call that changes an icon or effect as text, in
// order, so a test can compare the whole sequence with one vector.
class NaviMap : public z::DeadCharaServices {
public:
    std::int32_t createNaviIcon(std::int32_t type, const float* transform, std::int32_t kind) override {
        calls.push_back("create");
        lastType = type;
        lastKind = kind;
        for (int i = 0; i < 16; ++i) lastTransform[i] = transform[i];
        // A failed creation answers -1 and uses up no id; otherwise ids run 5, 6 and so on, which
        // lets a test tell a replacement icon from the first.
        return failCreate ? -1 : nextId++;
    }
    void activateNaviIcon(std::int32_t id) override { calls.push_back("activate " + std::to_string(id)); }
    void destroyNaviIcon(std::int32_t id) override { calls.push_back("destroy " + std::to_string(id)); }
    void setNaviIconHidden(std::int32_t id, bool hidden) override {
        calls.push_back("hidden " + std::to_string(id) + " " + std::to_string(hidden));
    }
    void setNaviIconOnOtherMap(std::int32_t id, bool other) override {
        // The bool prints as 0 or 1, so marking icon 5 as on another map logs "other 5 1".
        calls.push_back("other " + std::to_string(id) + " " + std::to_string(other));
    }
    // Not logged, so the expected sequences hold no entry for the map number being asked.
    std::int32_t currentMapNumber() override { return map; }
    void releaseFieldEffect(std::int32_t handle) override { calls.push_back("effect " + std::to_string(handle)); }

    std::vector<std::string> calls;
    std::int32_t nextId = 5;
    std::int32_t map = 3;
    bool failCreate = false;
    std::int32_t lastType = 0, lastKind = 0;
    float lastTransform[16] = {};
};

class DeadCharaTest : public ::testing::Test {
protected:
    // The release line is checked in the captured debug output, so the log switch must be on; its
    // earlier state is kept for TearDown to put back, as the option word outlives the test.
    void SetUp() override {
        vireo::initDebugLog();
        logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    }
    void TearDown() override { vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn); }
    bool logWasOn = false;
    const float at[4] = {1.5f, 2.0f, -3.0f, 1.0f};
};

TEST_F(DeadCharaTest, PlacingTwiceReplacesTheFirstIcon) {
    NaviMap map;
    z::DeadCharaManager manager(&map);
    plat::os::testing::DebugOutputCapture capture;
    manager.placeIcon(at);
    EXPECT_EQ(manager.iconId(), 5);
    EXPECT_EQ(manager.mapNumber(), 3);
    EXPECT_EQ(manager.hiddenFlag(), 0);
    EXPECT_EQ(map.lastType, 4);
    EXPECT_EQ(map.lastKind, 2);
    // The manager turns the bare position into a 16-float transform: x lands in element 12 and z
    // in element 14, while element 0 stays 1.
    EXPECT_EQ(map.lastTransform[0], 1.0f);
    EXPECT_EQ(map.lastTransform[12], 1.5f);
    EXPECT_EQ(map.lastTransform[14], -3.0f);
    manager.placeIcon(at);
    EXPECT_EQ(manager.iconId(), 6);
    // The old icon is destroyed before the new one is created, so the two never exist together.
    EXPECT_EQ(map.calls, (std::vector<std::string>{"create", "activate 5", "destroy 5", "create", "activate 6"}));
    EXPECT_NE(capture.Text().find("[GuiNaviMapIcon] DeadCharaManager::releaseNaviIconNoLock() icon 5\n"),
              std::string::npos);
}

TEST_F(DeadCharaTest, UpdateWithoutIconCallsNothing) {
    NaviMap map;
    z::DeadCharaManager manager(&map);
    EXPECT_EQ(manager.updateIcon(), -1);
    map.failCreate = true;
    manager.placeIcon(at);  // a failed creation leaves no icon and nothing to activate
    // Drops the "create" that the failed attempt logged, so the empty check below covers only the
    // update and the release.
    map.calls.clear();
    EXPECT_EQ(manager.updateIcon(), -1);
    manager.releaseIcon();
    EXPECT_TRUE(map.calls.empty());
    // Absent services: no icon at all.
    z::DeadCharaManager absent;
    absent.placeIcon(at);
    EXPECT_EQ(absent.updateIcon(), -1);
}

TEST_F(DeadCharaTest, MapChangeMarksTheIconOnAnotherMap) {
    NaviMap map;
    z::DeadCharaManager manager(&map);
    manager.placeIcon(at);
    map.calls.clear();
    EXPECT_EQ(manager.updateIcon(), 5);
    map.map = 4;
    EXPECT_EQ(manager.updateIcon(), 5);
    // Both updates send the hidden state and the map mark, even when nothing changed; the mark
    // turns 1 once the current map, 4, differs from the 3 stored at placing.
    EXPECT_EQ(map.calls, (std::vector<std::string>{"hidden 5 0", "other 5 0", "hidden 5 0", "other 5 1"}));
}

TEST_F(DeadCharaTest, ReleaseAllFreesTheEffectThenTheIcon) {
    NaviMap map;
    z::DeadCharaManager manager(&map);
    manager.placeIcon(at);
    map.calls.clear();
    std::int32_t effect = 9;
    manager.releaseAll(&effect);
    // The handle is reset through the pointer, which is why the second releaseAll below does not
    // free effect 9 again.
    EXPECT_EQ(effect, -1);
    EXPECT_EQ(map.calls, (std::vector<std::string>{"effect 9", "destroy 5"}));
    EXPECT_EQ(manager.iconId(), -1);
    EXPECT_EQ(manager.mapNumber(), -1);
    EXPECT_EQ(manager.hiddenFlag(), -1);
    map.calls.clear();
    manager.releaseAll(&effect);  // nothing held
    EXPECT_TRUE(map.calls.empty());
}

}  // namespace
