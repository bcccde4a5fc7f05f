// Area map information boxes over instance doubles: the name hash and its number, the box
// tree and its point queries, the records of the id entries and the box matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <app/common/loader/BgAreaMapInfo.h>
#include <app/common/loader/BgInterface.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

using namespace vireo::bg;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }

// An upright box standing on its position, scaled by its scale.
class BoxDouble : public IAreaMapInstance {
public:
    // The entry carries the box's own name and number beside fixed values, so a test that reads a
    // record back can tell which field each value came from. Entry version 3 is the default here;
    // the record test lowers it to show what older versions hand on.
    BoxDouble(const char* name, Vector position, Vector scale, std::int32_t number = 0)
        : name_(N(name)), position_(position), scale_(scale) {
        entry_ = AreaMapIdEntry{N(name), N("second"), 3, number, 77, 1u};
    }
    std::int32_t baseObjectType() const override { return type; }
    std::int32_t baseObjectParamKind() const override { return kind; }
    const AreaMapIdEntry* idEntry() const override { return hasEntry ? &entry_ : nullptr; }
    FixedName instanceName() const override { return name_; }
    // The position is the middle of the bottom face, while the matrix is centred, so the centre is
    // raised by half the height: position y 0 and scale 10 give a centre at y 5 and a box from y 0
    // to 10. The angles are left out, so turning a double changes only what rotation() answers.
    Matrix44 boxWorldMatrix() const override {
        Matrix44 m;
        m.makeScaling(Vector{scale_.x, scale_.y, scale_.z, 1.0f});
        m.setTranslation(Vector{position_.x, position_.y + scale_.y * 0.5f, position_.z, 1.0f});
        return m;
    }
    Vector position() const override { return position_; }
    Vector scale() const override { return scale_; }
    Vector rotation() const override { return angles; }
    // The inverse matrix turns the world point into unit box coordinates, where each face lies 0.5
    // from the centre and counts as inside. For a 10 wide box at the origin, (3, 1, 0) becomes
    // (0.3, -0.4, 0) and is held. The call is counted before a refusal, so refused tests are seen
    // too.
    bool containsPoint(const Vector& point, const float*, const Matrix44& inverse) const override {
        ++tests;
        if (refuse) return false;
        Vector local;
        inverse.transformPoint(local, point);
        return std::fabs(local.x) <= 0.5f && std::fabs(local.y) <= 0.5f && std::fabs(local.z) <= 0.5f;
    }
    const void* layoutData() const override { return &entry_; }

    // Type 8 with kind 24 is the pair the manager counts as an area map box; changing either one
    // leaves the instance out of a rebuild.
    std::int32_t type = 8, kind = 24;
    bool hasEntry = true;
    // Lets the shape deny a point that lies within the box's bounds, which separates the tree's
    // search from the instance's own test.
    bool refuse = false;
    Vector angles{};
    mutable int tests = 0;
    AreaMapIdEntry entry_;

private:
    FixedName name_;
    Vector position_, scale_;
};

// The boxes are held by pointer so that the addresses given out by add() stay good while the
// vector grows. Where every box counts, a box's place here is also its index in the manager.
std::vector<std::unique_ptr<BoxDouble>> gScene;
std::int32_t gMainState = 0;

// The walk is handed over as a plain function pointer, which can't capture anything, so the scene
// and the main state have to be globals.
void walkScene(void (*visit)(IAreaMapInstance*, void*), void* context) {
    for (auto& box : gScene) visit(box.get(), context);
}

class AreaMapInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        logWasOn_ = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::initDebugLog();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        gScene.clear();
        gMainState = 0;
        setAreaMapSources(AreaMapSources{&walkScene, [] { return gMainState; }});
        bg_.onInitialize();
        // The manager exists only between onInitialize and onTerminate, so it is fetched after the
        // one and must not be used after the other.
        manager_ = getBgManager();
    }
    // The manager ends while the boxes are still alive, since its answers are raw pointers into
    // the scene. The sources and the log switch outlive the fixture and are put back for the next
    // test.
    void TearDown() override {
        bg_.onTerminate();
        setAreaMapSources(AreaMapSources{});
        gScene.clear();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn_);
    }
    // Adding a box doesn't tell the manager; it is found only after the next rebuildAreaMapInfo.
    // The size holds for all three axes: size 10 at x 0 covers x -5 to 5 and y 0 to 10.
    BoxDouble* add(const char* name, float x, float z, float size = 10.0f, std::int32_t number = 0) {
        gScene.push_back(std::make_unique<BoxDouble>(name, Vector{x, 0, z, 1}, Vector{size, size, size, 0}, number));
        return gScene.back().get();
    }
    static Vector at(float x, float y, float z) { return Vector{x, y, z, 1.0f}; }

    BgInterface bg_;
    BgManager* manager_ = nullptr;
    bool logWasOn_ = false;
};

}  // namespace

TEST(AreaMapInfoNames, TheNumberComesFromCharacters8Or11) {
    // In these names an underscore at index 6 goes with digits read from index 8, as in
    // aminfo_b123xyz. The others are read from index 11, so aminfob_456789 gives 789 and not 456.
    const struct {
        const char* name;
        std::int32_t number;
    } cases[] = {{"aminfo_b123xyz", 123}, {"aminfob_456789", 789}, {"areainfoxyz456", 456},
                 {"areainfo_yz999", 999}, {"abcdef_x007", 7}};
    for (const auto& c : cases) EXPECT_EQ(c.number, AreaMapInfo::nameNumber(N(c.name))) << c.name;
    // Characters that are not digits still give a bucket: the low nine bits.
    const std::int32_t odd = AreaMapInfo::nameNumber(N("abcdefghijkXYZ"));
    // X, Y and Z lie 40, 41 and 42 above the character 0, so the sum is 4000 + 410 + 42 = 4452,
    // and its low nine bits are 356. Mask and remainder agree because the number is not negative.
    EXPECT_EQ(('X' - '0') * 100 + ('Y' - '0') * 10 + ('Z' - '0'), odd);
    EXPECT_EQ(odd & 511, odd % 512);
}

TEST_F(AreaMapInfoTest, NamesFindTheirBoxesDuplicatesAnswerTheFirstAndMissingNamesReport) {
    add("amap_0_001", 0, 0);
    add("amap_0_002", 100, 0);
    add("amap_0_001", 200, 0);  // the same name again
    add("aminfo_b123", 300, 0);
    manager_->rebuildAreaMapInfo();
    ASSERT_EQ(4, manager_->areaMapInfoCount());
    // The capture starts after the rebuild, so only what the lookups print is searched. The check
    // for silence has to come before the first lookup of the doubled name, whose report contains
    // the same word.
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(1, manager_->findAreaMapInfoBox(N("amap_0_002")));
    EXPECT_EQ(3, manager_->findAreaMapInfoBox(N("aminfo_b123")));
    EXPECT_EQ(std::string::npos, capture.Text().find("AreaMapInfoBox"));
    EXPECT_EQ(0, manager_->findAreaMapInfoBox(N("amap_0_001")));
    EXPECT_NE(std::string::npos, capture.Text().find("AreaMapInfoBoxの名前が重複しています<amap_0_001>"));
    EXPECT_EQ(-1, manager_->findAreaMapInfoBox(N("amap_0_003")));
    EXPECT_NE(std::string::npos, capture.Text().find("Hashテーブルに登録されていないAreaMapInfoBox<amap_0_003>"));
}

// The map's unmasking looks boxes up by the names of map blocks, which may belong to another
// map's layout: a missing name is no fault there. Each box found under a point is then tested
// by its own shape.
TEST_F(AreaMapInfoTest, MapBlockNamesLookUpQuietlyAndEachBoxTestsItsOwnShape) {
    add("mb_square", 0, 0, 10);
    // The well covers x 2 to 4, y 0 to 2 and z -1 to 1, wholly within the square's x -5 to 5, so a
    // point can be in both or in the square alone.
    add("mb_well", 3, 0, 2);
    manager_->rebuildAreaMapInfo();
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(1, manager_->lookupAreaMapInfoBox(N("mb_well")));
    EXPECT_EQ(-1, manager_->lookupAreaMapInfoBox(N("mb_elsewhere")));
    EXPECT_EQ(std::string::npos, capture.Text().find("AreaMapInfoBox"));
    EXPECT_EQ(N("mb_square"), manager_->areaMapInfoBoxName(0));
    EXPECT_TRUE(manager_->areaMapInfoBoxName(2).isEmpty());
    EXPECT_TRUE(manager_->areaMapInfoBoxName(-1).isEmpty());
    // (3, 1, 0) lies in both; (-4, 1, 0) only in the square.
    EXPECT_TRUE(manager_->isInsideAreaMapInfo(0, at(3, 1, 0)));
    EXPECT_TRUE(manager_->isInsideAreaMapInfo(1, at(3, 1, 0)));
    EXPECT_TRUE(manager_->isInsideAreaMapInfo(0, at(-4, 1, 0)));
    EXPECT_FALSE(manager_->isInsideAreaMapInfo(1, at(-4, 1, 0)));
    // With two boxes, index 2 is one past the end and answers false like a miss.
    EXPECT_FALSE(manager_->isInsideAreaMapInfo(2, at(3, 1, 0)));
    gScene[1]->refuse = true;  // bounds hold the point, the shape does not
    EXPECT_FALSE(manager_->isInsideAreaMapInfo(1, at(3, 1, 0)));
    manager_->resetAreaMapInfo();
    EXPECT_EQ(-1, manager_->lookupAreaMapInfoBox(N("mb_well")));
}

TEST_F(AreaMapInfoTest, OnlyBoxTypedInstancesWithEntriesCountAndStateElevenBuildsNothing) {
    add("amap_0_001", 0, 0);
    // Each of the next three boxes breaks just one condition, so a rebuild that skipped any one
    // check would count more than one box.
    add("amap_0_002", 50, 0)->type = 7;
    add("amap_0_003", 100, 0)->kind = 23;
    add("amap_0_004", 150, 0)->hasEntry = false;
    gMainState = 11;
    manager_->rebuildAreaMapInfo();
    EXPECT_EQ(0, manager_->areaMapInfoCount());
    EXPECT_LT(manager_->getMapRadius(), 2000.0f);  // the block radius is in use from the rebuild on
    gMainState = 0;
    manager_->rebuildAreaMapInfo();
    EXPECT_EQ(1, manager_->areaMapInfoCount());
    // Starting at -2 tells an index that was never written from both a miss (-1) and the first box
    // (0).
    std::int32_t index = -2;
    EXPECT_EQ(gScene[0].get(), manager_->findAreaMapInfoAt(at(0, 5, 0), &index));
    EXPECT_EQ(0, index);
}

// Boxes far apart on every level need a group per box per level: six 2,000 apart and forty
// 300 apart outgrew a pool sized 2.5 per box and stopped the program.
TEST_F(AreaMapInfoTest, BoxesFarApartBuildAndEveryOneAnswersItsPoint) {
    for (const auto& [count, spacing] : {std::pair<int, float>{6, 2000.0f}, {40, 300.0f}}) {
        SCOPED_TRACE(count);
        // The manager still holds the previous round's tables here, so the rebuild has to come
        // before any query.
        gScene.clear();
        for (int i = 0; i < count; ++i) add(("amap_0_" + std::to_string(100 + i)).c_str(), float(i) * spacing, 0, 5);
        manager_->rebuildAreaMapInfo();
        ASSERT_EQ(count, manager_->areaMapInfoCount());
        // Six nodes per box means at least 36 for six boxes and 240 for forty, where 2.5 per box
        // gave 15 and 100.
        EXPECT_GE(manager_->areaMapInfoNodePool(), count * 6);
        for (int i = 0; i < count; ++i) {
            std::int32_t index = -1;
            EXPECT_EQ(gScene[std::size_t(i)].get(), manager_->findAreaMapInfoAt(at(float(i) * spacing, 2, 0), &index));
            EXPECT_EQ(i, index);
        }
        std::int32_t index = 7;
        // The point is halfway between the first two boxes and 50 off their line, while a box
        // reaches only 2.5 from its position. The miss must overwrite the 7.
        EXPECT_EQ(nullptr, manager_->findAreaMapInfoAt(at(spacing * 0.5f, 2, 50), &index));
        EXPECT_EQ(-1, index);
    }
}

TEST_F(AreaMapInfoTest, OverlappingBoxesAnswerTheFirstInTreeOrderAndTheHintFirst) {
    add("amap_0_001", 0, 0, 20);
    // The boxes cover x -10 to 10 and x -5 to 15. So x 3 is in both, x -8 only in the first, and x
    // 500 in neither.
    add("amap_0_002", 5, 0, 20);
    manager_->rebuildAreaMapInfo();
    std::int32_t index = -1;
    EXPECT_EQ(gScene[0].get(), manager_->findAreaMapInfoAt(at(3, 5, 0), &index));
    EXPECT_EQ(0, index);
    const void* data = nullptr;
    // The hint is tried before the tree, so box 1 answers although the search alone gives box 0
    // for this very point.
    EXPECT_EQ(1, manager_->findAreaMapInfo(at(3, 5, 0), 1, &data));
    EXPECT_EQ(&gScene[1]->entry_, data);
    // A hint that does not hold the point falls back to the search.
    EXPECT_EQ(0, manager_->findAreaMapInfo(at(-8, 5, 0), 1, &data));
    EXPECT_EQ(&gScene[0]->entry_, data);
    EXPECT_EQ(-1, manager_->findAreaMapInfo(at(500, 5, 0), 0, &data));
    EXPECT_EQ(nullptr, data);
}

TEST_F(AreaMapInfoTest, APointUnderThirtyThreeBoxesTestsOnlyThirtyTwo) {
    // All boxes share one place and refuse the point, so no hit ends the search early and every
    // box that is tried adds one to its count.
    for (int i = 0; i < 33; ++i) add(("amap_0_" + std::to_string(200 + i)).c_str(), 0, 0, 10)->refuse = true;
    manager_->rebuildAreaMapInfo();
    plat::os::testing::DebugOutputCapture capture;
    std::int32_t index = 0;
    EXPECT_EQ(nullptr, manager_->findAreaMapInfoAt(at(0, 5, 0), &index));
    EXPECT_EQ(-1, index);
    int tests = 0;
    for (auto& box : gScene) tests += box->tests;
    EXPECT_EQ(32, tests);
    EXPECT_NE(std::string::npos, capture.Text().find("マップ情報のが重なりすぎ<最大32>"));
}

TEST_F(AreaMapInfoTest, RecordsFollowTheEntryVersionAndBadIndexesAnswerEmpty) {
    const struct {
        std::uint8_t version;
        const char* second;
        std::int32_t value;
    } cases[] = {{1, "", 0}, {2, "", 77}, {3, "second", 77}};
    // Version 1 leaves the value at 0, version 2 hands on 77, and version 3 hands on 77 together
    // with the second name. Number and flag come through for all three. The version has to be set
    // before the rebuild.
    for (const auto& c : cases) {
        gScene.clear();
        add("amap_0_001", 0, 0, 10, 42)->entry_.version = c.version;
        manager_->rebuildAreaMapInfo();
        AreaMapInfoRecord record{};
        ASSERT_EQ(0, manager_->getAreaMapInfo(0, &record));
        EXPECT_STREQ("amap_0_001", record.name.c_str());
        EXPECT_STREQ(c.second, record.secondName.c_str());
        EXPECT_EQ(42, record.number);
        EXPECT_EQ(c.value, record.value);
        EXPECT_TRUE(record.flag);
        EXPECT_EQ(gScene[0].get(), record.instance);
    }
    for (std::int32_t bad : {-1, 1, 5000}) {
        // The record starts with every field filled, which proves that a bad index clears it
        // rather than leaving it alone. Index 1 is one past the only box.
        AreaMapInfoRecord record{N("x"), N("y"), 3, 4, true, gScene[0].get()};
        EXPECT_EQ(-1, manager_->getAreaMapInfo(bad, &record));
        EXPECT_TRUE(record.name.isEmpty());
        EXPECT_TRUE(record.secondName.isEmpty());
        EXPECT_EQ(-1, record.number);
        EXPECT_EQ(0, record.value);
        EXPECT_FALSE(record.flag);
        EXPECT_EQ(nullptr, record.instance);
        EXPECT_EQ(-1, manager_->hasAreaMapInfo(bad));
        EXPECT_EQ(-1, manager_->getAreaMapInfoNumber(bad));
    }
    // The answer is 0 for a box and -1 for none, so it must be compared and not used as a
    // condition: -1 would count as true.
    EXPECT_EQ(0, manager_->hasAreaMapInfo(0));
    EXPECT_EQ(42, manager_->getAreaMapInfoNumber(0));
}

TEST_F(AreaMapInfoTest, ASceneWithoutBoxesAnswersMinusOneEverywhere) {
    manager_->rebuildAreaMapInfo();
    EXPECT_EQ(0, manager_->areaMapInfoCount());
    std::int32_t index = 5;
    EXPECT_EQ(nullptr, manager_->findAreaMapInfoAt(at(0, 0, 0), &index));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(-1, manager_->findAreaMapInfo(at(0, 0, 0), 0, nullptr));
    EXPECT_EQ(-1, manager_->findAreaMapInfoBox(N("amap_0_001")));
    // A rebuild frees the previous tables.
    add("amap_0_001", 0, 0);
    manager_->rebuildAreaMapInfo();
    EXPECT_EQ(1, manager_->areaMapInfoCount());
    // The tables still point at the destroyed boxes until the rebuild below replaces them, so
    // nothing may be asked in between.
    gScene.clear();
    manager_->rebuildAreaMapInfo();
    EXPECT_EQ(0, manager_->areaMapInfoCount());
}

TEST_F(AreaMapInfoTest, MoreThanATableOfBoxesReportsAndKeepsTheFirst1024) {
    // This makes 1025 boxes in rows of 32, 30 apart, so the last stands at x 0, z 960. Names
    // repeat from the thousandth on, which a rebuild accepts; only a lookup by name reports it.
    for (int i = 0; i < AreaMapInfo::kMaxBoxes + 1; ++i)
        add(("amap_0_" + std::to_string(i % 1000)).c_str(), float(i % 32) * 30.0f, float(i / 32) * 30.0f, 5);
    plat::os::testing::DebugOutputCapture capture;
    manager_->rebuildAreaMapInfo();
    EXPECT_EQ(AreaMapInfo::kMaxBoxes, manager_->areaMapInfoCount());
    EXPECT_NE(std::string::npos, capture.Text().find("マップ情報のインスタンスが多すぎます<最大1024>"));
}

TEST_F(AreaMapInfoTest, TheBoxMatrixSitsHalfItsHeightAboveItsPositionAlongItsTurn) {
    // The height is 4, so the centre lies 2 above the position, at y 4. That offset is there with
    // or without scaling; the last argument only decides whether the axes carry 2, 4 and 6 or stay
    // at length 1.
    BoxDouble box("amap_0_001", Vector{1, 2, 3, 1}, Vector{2, 4, 6, 0});
    Matrix44 m;
    BgManager::getAreaMapInfoTransform(&box, &m, false);
    EXPECT_FLOAT_EQ(1.0f, m.row[3].x);
    EXPECT_FLOAT_EQ(4.0f, m.row[3].y);
    EXPECT_FLOAT_EQ(3.0f, m.row[3].z);
    EXPECT_FLOAT_EQ(1.0f, m.row[1].y);
    BgManager::getAreaMapInfoTransform(&box, &m, true);
    EXPECT_FLOAT_EQ(2.0f, m.row[0].x);
    EXPECT_FLOAT_EQ(4.0f, m.row[1].y);
    EXPECT_FLOAT_EQ(6.0f, m.row[2].z);
    // A quarter turn about X stands the box's up axis along +Z.
    box.angles = Vector{float(M_PI / 2), 0, 0, 0};
    // The offset of 2 now runs along Z: z goes from 3 to 5 and y stays at 2. The tolerance takes
    // up the rounding in the float quarter turn.
    BgManager::getAreaMapInfoTransform(&box, &m, false);
    EXPECT_NEAR(1.0f, m.row[3].x, 1e-5f);
    EXPECT_NEAR(2.0f, m.row[3].y, 1e-5f);
    EXPECT_NEAR(5.0f, m.row[3].z, 1e-5f);
}
