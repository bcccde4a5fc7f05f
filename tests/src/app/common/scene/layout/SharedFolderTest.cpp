// The game's shared folders: their answers from the folder info (both link-record forms, the
// id rules, the defaults without a record), the index report and the set-up.
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/GameLayoutRecordWriter.h>

#include <list>
#include <string>
#include <vector>

namespace vireo::scene::Layout::test {
namespace {

// Each test hands a folder record bytes through place(), calls setUp() and reads the answers back.
// The fixture owns those bytes for the whole test, because a GameRecord holds only a pointer and a
// size.
class SharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        ::vireo::testing::clearScreenMessages();
    }
    void TearDown() override {
        // The buffers must still exist here, since each range is given by its addresses; records_
        // itself is destroyed only after TearDown.
        for (auto& r : records_) forgetRecordRange(r.data(), r.data() + r.size());
        ::vireo::testing::clearScreenMessages();
    }
    GameRecord place(const std::vector<std::uint8_t>& bytes) {
        // The bytes are copied first and the record points into the copy, so a caller may pass a
        // temporary such as LinkFolderInfo(f).bytes.
        records_.push_back(bytes);
        return GameRecord{records_.back().data(), records_.back().size()};
    }
    static std::string reports() {
        std::string text;
        ScreenMessage m{};
        // Joins the rows that can be read, one per line, so a test can search for a message
        // without knowing its row; unreadable rows are skipped.
        for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
            if (getScreenMessage(row, &m)) text += std::string(m.text) + "\n";
        return text;
    }
    // A list, because adding an element never moves the earlier ones, so records handed out by
    // place() stay valid.
    std::list<std::vector<std::uint8_t>> records_;
};

TEST_F(SharedFolderTest, ALinkFolderAnswersItsNamesByLevel) {
    struct Case {
        std::uint8_t level;
        bool abc, d;
    };
    // Level 1 gives no link names, level 2 gives A and C, and level 3 adds D; names above the
    // level read as empty although the record holds them.
    for (const Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}}) {
        laytest::LinkFolderFields f;
        f.name = "f_link";
        f.route = "r_route";
        f.level = c.level;
        f.scale = 2.5f;
        f.links[0] = "la", f.links[1] = "lb", f.links[2] = "lc", f.links[3] = "ld";
        VireoLayoutInstanceSharedFolder folder;
        folder.info = place(laytest::LinkFolderInfo(f).bytes);
        ASSERT_TRUE(folder.setUp());
        EXPECT_STREQ(folder.getFolderName().chars, "f_link");
        EXPECT_STREQ(folder.getRouteName().chars, "r_route");
        EXPECT_STREQ(folder.getLinkNameA().chars, c.abc ? "la" : "") << int(c.level);
        EXPECT_STREQ(folder.getLinkNameC().chars, c.abc ? "lc" : "") << int(c.level);
        EXPECT_STREQ(folder.getLinkNameD().chars, c.d ? "ld" : "") << int(c.level);
        EXPECT_FLOAT_EQ(folder.getFolderScale(), 2.5f);
        EXPECT_EQ(folder.getKindCode(), makeFolderKindCode(4, 11));
        // A named link folder takes its id from the hash of its name.
        EXPECT_EQ(folder.getFolderId(), static_cast<std::int32_t>(FixedName::hash(FixedName::fromText("f_link"))));
    }
}

TEST_F(SharedFolderTest, FolderIdsFollowTheKind) {
    laytest::LinkFolderFields unnamed;
    // With no name to hash, the id stored in the record is the answer.
    unnamed.id = 77;
    laytest::GameRecordWriter one = laytest::FolderInfo("f_one", 4, 1, 72);
    one.be32(24, 1234);
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::int32_t id;
        float scale;
    };
    // The 4/1 and 4/2 records are named too, yet their ids are 1234 and -1: the name hash is not
    // used for these kinds.
    const Case cases[] = {
        {"4/1", one.bytes, 1234, 1.0f},
        {"4/11 without a name", laytest::LinkFolderInfo(unnamed).bytes, 77, 1.0f},
        {"4/2", laytest::FolderInfo("f_two", 4, 2, 24).bytes, -1, 1.0f},
    };
    for (const Case& c : cases) {
        VireoLayoutInstanceSharedFolder folder;
        folder.info = place(c.bytes);
        ASSERT_TRUE(folder.setUp()) << c.label;
        EXPECT_EQ(folder.getFolderId(), c.id) << c.label;
        EXPECT_FLOAT_EQ(folder.getFolderScale(), c.scale) << c.label;
        EXPECT_STREQ(folder.getRouteName().chars, "") << c.label;
    }
}

TEST_F(SharedFolderTest, WithoutARecordTheAnswersAreTheDefaults) {
    VireoLayoutInstanceSharedFolder folder;
    EXPECT_TRUE(folder.setUp());
    EXPECT_STREQ(folder.getFolderName().chars, "");
    EXPECT_EQ(folder.getFolderId(), -1);
    EXPECT_EQ(folder.getKindCode(), -1);
    EXPECT_FLOAT_EQ(folder.getFolderScale(), 1.0f);
    EXPECT_EQ(folder.getFolderFlag(), 0);
}

TEST_F(SharedFolderTest, ASecondSetUpConvertsNothing) {
    laytest::LinkFolderFields f;
    f.name = "f";
    f.level = 3;
    f.scale = 4.0f;
    VireoLayoutInstanceSharedFolder folder;
    folder.info = place(laytest::LinkFolderInfo(f).bytes);
    ASSERT_TRUE(folder.setUp());
    // Converting the same bytes twice would spoil the scale, so reading 4.0 after two calls shows
    // that the second left them alone.
    ASSERT_TRUE(folder.setUp());
    EXPECT_FLOAT_EQ(folder.getFolderScale(), 4.0f);
}

TEST_F(SharedFolderTest, AnIndexPastTheCountIsReportedAndGivesNull) {
    VireoLayoutInstanceSharedFolder folder;
    // A folder without info has no instances, so even index 0 is past the count; the report ends
    // with the rejected index.
    EXPECT_EQ(folder.getInstance(0), nullptr);
    EXPECT_NE(reports().find("指定されたSharedFolderのインデックスは無効な値です。0"), std::string::npos);
    EXPECT_EQ(folder.getInstances(nullptr, 0), 0);
}

}  // namespace
}  // namespace vireo::scene::Layout::test
