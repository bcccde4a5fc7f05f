// The overlap results of one owner: pushes out of other actors by weight (mode 1) and the
// farthest contact per object and shape group (mode 2), with the full-table and data reports.
#include <app/common/scene/action/SceneActorOverlapResult.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include <string>

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

class OverlapResultTest : public ::testing::Test {
protected:
    // Each test starts with an empty table in mode 1, the debug log switch on and no captured
    // text.
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        // The switch lives in a shared option word, so its earlier state is kept here and put back
        // in TearDown.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        result_.init();
        result_.setMode(1);
        capture_.Clear();
    }
    void TearDown() override { setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_); }
    // A at the origin, B at x 1; the contact normal from A to B.
    static OverlapContact push(std::int32_t other, float wA, float wB, float depth, float nx = 1.0f) {
        OverlapContact c;
        c.point = Vector(0.5f, 0, 0, 1);
        c.normal = Vector(nx, 0, 0, 0);
        c.depth = depth;
        c.a.handle = 1;
        c.a.hasController = true;
        c.a.secondEntryFlags = 1;
        c.a.weight = wA;
        c.a.ownerPosition = Vector(0, 0, 0, 1);
        c.b.handle = other;
        c.b.hasController = true;
        c.b.secondEntryFlags = 2;
        c.b.weight = wB;
        c.b.ownerPosition = Vector(1, 0, 0, 1);
        c.b.bodyPosition = Vector(1, 1, 0, 1);
        return c;
    }
    // Reads and empties the capture, so each check sees only the text written since the previous
    // call.
    std::string printed() {
        std::string t = capture_.Text();
        capture_.Clear();
        return t;
    }
    SceneActorOverlapResult result_;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

TEST_F(OverlapResultTest, PushesFollowTheWeights) {
    struct Case {
        const char* name;
        float wA, wB, depth, nx;
        float pushX;  // along x; 0 for none
    } cases[] = {
        {"A three times as heavy", 3, 1, 0.4f, 1, -0.1f},
        {"A without weight", 0, 1, 0.4f, 1, 0.0f},
        {"B without weight", 1, 0, 0.4f, 1, -0.4f},
        {"a negated normal pointing from A to B", 1, 1, 0.4f, -1, 0.0f},
    };
    for (const Case& c : cases) {
        // Every case uses key 2 and the stronger push stays, so the table has to be emptied
        // between cases.
        result_.init();
        result_.setMode(1);
        result_.addContact(push(2, c.wA, c.wB, c.depth, c.nx));
        ASSERT_EQ(result_.recordCount(), 1) << c.name;
        // With both weights set, A moves by depth times wB / (wA + wB): 0.4 * 1 / (3 + 1) = 0.1,
        // away from B. A zero weight on A means no push, and a zero weight on B gives A the whole
        // depth of 0.4. The record exists even when the push is zero.
        EXPECT_NEAR(result_.record(0).vector.x, c.pushX, 1e-6) << c.name;
        EXPECT_FLOAT_EQ(result_.record(0).vector.w, 1.0f) << c.name;
    }
}

TEST_F(OverlapResultTest, TheStrongerPushPerActorStaysAndTheFrameAverages) {
    result_.addContact(push(2, 1, 1, 0.2f));
    result_.addContact(push(2, 1, 1, 0.6f));
    result_.addContact(push(2, 1, 1, 0.4f));
    ASSERT_EQ(result_.recordCount(), 1);
    // Equal weights halve the depths to 0.1, 0.3 and 0.2, so the second contact replaces the first
    // and the third changes nothing.
    EXPECT_NEAR(result_.record(0).vector.x, -0.3f, 1e-6);
    // The height of 1 can only come from B's body position, since its owner position and the
    // contact point are at y 0.
    EXPECT_FLOAT_EQ(result_.record(0).position.y, 1.0f);
    // Three pushes (1, 0, 0, 1), (0, 0, 0, 1), (0, 0, 1, 1): the mean of all four components.
    result_.clearRecords();
    result_.findOrAddRecord(5, 0)->vector = Vector(1, 0, 0, 1);
    // This record keeps its initial vector (0, 0, 0, 1). The mean w of 1 below depends on that w.
    result_.findOrAddRecord(6, 0);
    result_.findOrAddRecord(7, 0)->vector = Vector(0, 0, 1, 1);
    // Ending the frame stores the average and empties the table, so a second call without new
    // records gives count 0 and a zero x.
    result_.endFrame();
    Vector average;
    EXPECT_EQ(result_.getAveragePush(&average), 3);
    EXPECT_NEAR(average.x, 1.0f / 3.0f, 1e-6);
    EXPECT_NEAR(average.z, 1.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(average.w, 1.0f);
    EXPECT_EQ(result_.recordCount(), 0);
    result_.endFrame();
    EXPECT_EQ(result_.getAveragePush(&average), 0);
    EXPECT_FLOAT_EQ(average.x, 0.0f);
}

TEST_F(OverlapResultTest, MissingEntriesOrFlagsIgnoreTheContact) {
    OverlapContact c = push(2, 1, 1, 0.4f);
    c.a.secondEntryFlags = 2;  // A is not pushed
    result_.addContact(c);
    c = push(2, 1, 1, 0.4f);
    // -1 has every bit set, yet it must count as a missing entry and not as flag 2.
    c.b.secondEntryFlags = -1;
    result_.addContact(c);
    c = push(2, 1, 1, 0.4f);
    c.b.hasController = false;
    result_.addContact(c);
    EXPECT_EQ(result_.recordCount(), 0);
    EXPECT_TRUE(printed().empty());
}

TEST_F(OverlapResultTest, TheSeventeenthActorIsReportedAndDropped) {
    // Keys 100 to 116 are 17 different actors, one more than the table holds.
    for (int k = 0; k < 17; ++k) result_.addContact(push(100 + k, 1, 1, 0.4f));
    EXPECT_EQ(result_.recordCount(), SceneActorOverlapResult::kRecords);
    EXPECT_NE(printed().find("オーバーラップレコードがMAXを超えました"), std::string::npos);
    result_.addContact(push(100, 1, 1, 0.8f));  // known keys still update
    EXPECT_NEAR(result_.record(0).vector.x, -0.4f, 1e-6);
}

TEST_F(OverlapResultTest, ShapeGroupHitsKeepTheFarthestContactPerGroup) {
    result_.setMode(2);
    OverlapContact c = push(9, 1, 1, 0.4f);
    c.b.secondEntryFlags = 4;
    c.b.hasUserData = true;
    c.b.shapeGroup = 3;
    c.b.attribute = 7;
    c.b.ownerName = "golem";
    // Without a body on A, the record takes its position from the contact, here (4, 4, 4).
    c.a.hasBody = false;
    c.position = Vector(4, 4, 4, 1);
    c.point = Vector(1, 2, 0, 1);
    result_.addContact(c);
    // From A's owner this point is about 1.12 away against 2.24 before, and from B's owner 0.5
    // against 2.
    c.point = Vector(1, 0.5f, 0, 1);  // nearer: kept out
    result_.addContact(c);
    ASSERT_EQ(result_.recordCount(), 1);
    EXPECT_FLOAT_EQ(result_.record(0).vector.y, 2.0f);
    EXPECT_EQ(result_.record(0).key2, 3);
    EXPECT_EQ(result_.record(0).attribute, 7);
    EXPECT_FLOAT_EQ(result_.record(0).position.x, 4.0f);
    // A group of 9 is reported and filed under group 0, which makes a second record beside group 3
    // of the same object.
    c.b.shapeGroup = 9;
    result_.addContact(c);
    EXPECT_NE(printed().find("シェイプグループ番号が範囲を超えています(9/8)"), std::string::npos);
    ASSERT_EQ(result_.recordCount(), 2);
    EXPECT_EQ(result_.record(1).key2, 0);
    // Without user data there is no group to file under: the contact is reported by owner name and
    // leaves no record.
    c.b.hasUserData = false;
    result_.addContact(c);
    EXPECT_NE(printed().find("<golem>の形状コリジョンの付加データが不正です。確認してください"), std::string::npos);
    EXPECT_EQ(result_.recordCount(), 2);
}

}  // namespace
}  // namespace vireo::scene::test
