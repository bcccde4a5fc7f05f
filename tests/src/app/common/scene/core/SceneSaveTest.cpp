// The "scene" section written and read back through a save image kept in memory: the
// scene-end record from the player, its bytes, the reserve check and short sections. Stored
// sections are made by vireo-pack's section writer.
#include <util/lib_gf/SaveData.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "../../db/MemorySaveCreator.h"
#include "../SceneFixture.h"
#include "SceneSectionWriter.h"

namespace vireo::scene::test {
namespace {

// The memory image of the database's tests, with the one section's stored area at hand.
class MemoryCreator : public vireo::db::test::MemoryCreator {
public:
    // The section's stored area (one section: after its 32-byte header).
    std::vector<std::uint8_t> area() const {
        // The size is the last of the header's four words, stored high byte first: 00 00 01 00
        // reads as 256. The casts come before the shifts so that a high byte of 0x80 or more does
        // not overflow a signed int. An image must have been saved or held first.
        const std::uint32_t size = std::uint32_t(disk[28]) << 24 | std::uint32_t(disk[29]) << 16 |
                                   std::uint32_t(disk[30]) << 8 | disk[31];
        return std::vector<std::uint8_t>(disk.begin() + 32, disk.begin() + 32 + size);
    }
    // An image holding the given stored area under the scene's header.
    void holdArea(const std::vector<std::uint8_t>& area) {
        // Header and area are rounded up to 16 bytes, and 32 zero bytes follow. An area of 10
        // bytes gives 48 + 32 = 80, one of 256 gives 288 + 32 = 320.
        const std::size_t total = ((32 + area.size() + 15) & ~std::size_t(15)) + 32;
        disk.assign(total, 0);
        FixedName name{};
        Scene::getSaveName(&name);
        std::memcpy(disk.data(), name.chars, FixedName::kSize);
        // The first two words are the scene's version 2 and revision 1, the last is the area's
        // exact length without the padding, so a short section is seen as short.
        const std::uint32_t words[4] = {2, 1, 0, std::uint32_t(area.size())};
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b) disk[16 + 4 * w + b] = std::uint8_t(words[w] >> (24 - 8 * b));
        std::copy(area.begin(), area.end(), disk.begin() + 32);
    }
};

// The scene asks for the player through a plain function, which cannot capture the fixture, so the
// handle lives outside it; -1 means no player.
std::int32_t gPlayer = -1;
std::int32_t playerHandle() { return gPlayer; }

std::vector<std::uint8_t> section(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(pack::buildSceneSection(text, &bytes, &error)) << error;
    return bytes;
}

class SceneSaveTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        gPlayer = scene_->createObject(kSceneObjectActor);
        setPlayerHandleSource(&playerHandle);
        player()->actionController->setStateCode(3);
        place(1.0f, 2.0f, 3.0f);
        creator_.registerSerializer(scene_);
    }
    // The scene is unregistered while it still exists; after the base teardown creator_ would be
    // left holding a pointer to a destroyed scene.
    void TearDown() override {
        creator_.unregisterSerializer(scene_);
        setPlayerHandleSource(nullptr);
        gPlayer = -1;
        SceneTest::TearDown();
    }
    SceneActor* player() { return scene_->findActor(gPlayer); }
    void place(float x, float y, float z) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        m.row[3] = {x, y, z, 1.0f};
        player()->setMatrix(m, 1, 1);
    }
    std::vector<std::uint8_t> saved() {
        EXPECT_EQ(creator_.save(), 1);
        return creator_.area();
    }
    // A failed ASSERT leaves only this helper, so the calling test goes on to its own checks.
    void load(const std::vector<std::uint8_t>& area) {
        creator_.holdArea(area);
        ASSERT_EQ(creator_.load(), 1);
    }
    std::size_t damagedReports() { return count(screenText(), "QSAVEのリザーブ領域が壊れている"); }
    MemoryCreator creator_;
};

MemoryCreator* gSaveData = nullptr;

TEST(SceneSaveRegistration, ASceneIsASectionOfTheSaveDataWhileItLives) {
    ASSERT_EQ(Scene::getInstance(), nullptr);
    MemoryCreator saveData;
    // The registrars are lambdas without captures, so they can reach the local save data only
    // through this global.
    gSaveData = &saveData;
    setSceneSaveRegistrars([](Gf::SaveDataSerializer* s) { gSaveData->registerSerializer(s); },
                           [](Gf::SaveDataSerializer* s) { gSaveData->unregisterSerializer(s); });
    auto* scene = new Scene;
    EXPECT_EQ(saveData.getSectionCount(), 1);
    ASSERT_EQ(saveData.save(), 1);
    EXPECT_EQ(saveData.area().size(), 256u);
    delete scene;  // a destroyed scene leaves no section behind to be written
    EXPECT_EQ(saveData.getSectionCount(), 0);
    // The registrars go before the pointer they use is cleared, or the next Scene would register
    // through null.
    setSceneSaveRegistrars(nullptr, nullptr);
    gSaveData = nullptr;
    Scene unregistered;
    EXPECT_EQ(saveData.getSectionCount(), 0);
}

TEST_F(SceneSaveTest, TheSectionNamesItself) {
    FixedName name{};
    scene_->getName(&name);
    EXPECT_STREQ(name.chars, "scene");
    EXPECT_EQ(scene_->getVersion(), 2u);
    EXPECT_EQ(scene_->getRevision(), 1u);
    EXPECT_EQ(scene_->getSizeEstimate(), 256);
    EXPECT_EQ(scene_->isWorldState(), 1);
    EXPECT_EQ(scene_->sceneEndRecord().kind, 0);  // empty at construction
}

TEST_F(SceneSaveTest, APlayerOfKindThreeAtOneTwoThreeWritesItsBigEndianRecordAndZeros) {
    // Four big-endian words: kind 3, then 1.0f as 3F800000, 2.0f as 40000000 and 3.0f as 40400000.
    // The other 240 bytes are the reserve, 60 words that must be zero.
    std::vector<std::uint8_t> expected = {0x00, 0x00, 0x00, 0x03, 0x3F, 0x80, 0x00, 0x00,
                                          0x40, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00};
    expected.resize(256, 0);
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(section("kind 3\nposition 1 2 3\n"), expected);  // the writer agrees
    // The demo's section is this one.
    std::ifstream demo(std::string(DEMO_SAVE) + "/scene.txt");
    std::stringstream text;
    text << demo.rdbuf();
    EXPECT_EQ(section(text.str()), expected);
}

TEST_F(SceneSaveTest, ASecondSaveKeepsTheFirstRecordAndTheExitHookFillsOnlyAnEmptyOne) {
    const std::vector<std::uint8_t> first = saved();
    place(7.0f, 8.0f, 9.0f);
    player()->actionController->setStateCode(5);
    EXPECT_EQ(saved(), first);

    // A save or an exit fills the record only while it is empty, so it is cleared before the hook
    // is tried.
    scene_->setSceneEndRecord({});
    player()->setRole(1);
    scene_->removeObject(gPlayer);  // the player leaves: its exit hook fills the record
    EXPECT_EQ(scene_->sceneEndRecord().kind, 5);
    EXPECT_FLOAT_EQ(scene_->sceneEndRecord().z, 9.0f);
    // With the player gone, this save can only repeat what the hook recorded: state code 5 and the
    // position set before the removal.
    EXPECT_EQ(saved(), section("kind 5\nposition 7 8 9\n"));
}

TEST_F(SceneSaveTest, KindFortyNineIsSavedAsFiftyOnlyAboveTen) {
    struct Case {
        float value;
        std::int32_t kind;
    };
    for (const Case& c : {Case{12.0f, 50}, Case{10.0f, 49}, Case{10.5f, 50}, Case{-1.0f, 49}}) {
        scene_->setSceneEndRecord({});
        player()->actionController->setStateCode(49);
        // The 99 under the other name comes first, so taking the wrong value would turn the 10 and
        // -1 cases into 50 as well. Exactly 10 stays 49.
        player()->namedValues = {{FixedName::fromText("z_auto8_1"), 99.0f}, {FixedName::fromText("z_auto8_0"), c.value}};
        saved();
        EXPECT_EQ(scene_->sceneEndRecord().kind, c.kind) << c.value;
    }
}

TEST_F(SceneSaveTest, LoadingReadsTheRecordAndReportsADamagedReserveOnce) {
    load(section("kind 7\nposition -1.5 0 2.25\n"));
    EXPECT_EQ(scene_->sceneEndRecord().kind, 7);
    EXPECT_FLOAT_EQ(scene_->sceneEndRecord().x, -1.5f);
    EXPECT_FLOAT_EQ(scene_->sceneEndRecord().z, 2.25f);
    EXPECT_EQ(damagedReports(), 0u);

    // Reserve words 3 and 59 are both nonzero, yet one report is expected and the record still
    // loads. Word 59 is the last, at bytes 252 to 255, and has only its first stored byte set, so
    // a check must cover the reserve to its end and whole words.
    load(section("kind 9\nposition 4 5 6\nreserve 3 1\nreserve 59 0x01000000\n"));
    EXPECT_EQ(scene_->sceneEndRecord().kind, 9);
    EXPECT_FLOAT_EQ(scene_->sceneEndRecord().y, 5.0f);
    EXPECT_EQ(damagedReports(), 1u);
}

TEST_F(SceneSaveTest, ShortSectionsNeverReadPastWhatWasStored) {
    struct Case {
        std::size_t length;
        std::int32_t kind;  // what loads
        std::size_t damaged;
        const char* report;
    };
    // The record needs 16 bytes. Below that nothing of it is taken and the length is reported;
    // from 16 up to 255 the record loads and the missing part of the reserve counts as damage.
    const Case cases[] = {
        {0, 0, 0, "holds 0 bytes"},
        {10, 0, 0, "holds 10 bytes"},  // the record is not whole: it stays empty
        {16, 4, 1, nullptr},           // the reserve is cut short
        {255, 4, 1, nullptr},
    };
    for (const Case& c : cases) {
        ::vireo::testing::clearScreenMessages();
        // Starting from a filled record shows that a load too short for a new one empties the old
        // one instead of leaving kind 3 in place.
        scene_->setSceneEndRecord({3, 1.0f, 1.0f, 1.0f});
        load(section("kind 4\nposition 1 2 3\nlength " + std::to_string(c.length) + "\n"));
        EXPECT_EQ(scene_->sceneEndRecord().kind, c.kind) << c.length;
        EXPECT_EQ(damagedReports(), c.damaged) << c.length;
        if (c.report) {
            EXPECT_EQ(count(screenText(), c.report), 1u) << c.length << screenText();
        }
    }
}

TEST_F(SceneSaveTest, TheCheckUsesTheReaderAndTheWriterRefusesBadLines) {
    // Null means accepted, anything else is a complaint. The temporary vector lives until the end
    // of the full expression, so its data outlasts the call.
    EXPECT_EQ(Scene::checkSaveSection(section("kind 1\n").data(), 256), nullptr);
    EXPECT_NE(Scene::checkSaveSection(section("kind 1\nreserve 0 2\n").data(), 256), nullptr);
    EXPECT_NE(Scene::checkSaveSection(section("kind 1\n").data(), 12), nullptr);
    EXPECT_NE(Scene::checkSaveSection(section("kind 1\n").data(), 200), nullptr);
    // A flipped record: a negative kind, or a position that is no number.
    EXPECT_NE(Scene::checkSaveSection(section("kind -4\n").data(), 256), nullptr);
    std::vector<std::uint8_t> nowhere = section("kind 1\nposition 1 2 3\n");
    // The y value occupies bytes 8 to 11. Its 2.0f, 40 00 00 00, becomes FF C0 00 00, a quiet NaN.
    nowhere[8] = 0xFF, nowhere[9] = 0xC0;  // y: a NaN
    EXPECT_NE(Scene::checkSaveSection(nowhere.data(), 256), nullptr);
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Some inputs sit just past a limit: reserve words end at 59, a length at 256, and 0x100000000
    // is the first value that does not fit in 32 bits. The others lack a value, repeat a line or
    // use an unknown word, and the error has to name a line each time.
    for (const char* bad : {"kind\n", "kind 1\nkind 2\n", "position 1 2\n", "reserve 60 1\n", "reserve 0 1\nreserve 0 2\n",
                            "length 257\n", "colour 3\n", "position 1 nan 2\n", "kind 0x100000000\n"}) {
        EXPECT_FALSE(pack::buildSceneSection(bad, &bytes, &error)) << bad;
        EXPECT_NE(error.find("line "), std::string::npos) << bad;
    }
}

}  // namespace
}  // namespace vireo::scene::test
