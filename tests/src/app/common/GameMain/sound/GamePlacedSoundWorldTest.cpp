// The placed-sound world over the scene pack's placed-sound rows as vireo-pack writes them
// and the scene loader maps them, and its answers while no map or sound layout exists.
#include <app/common/GameMain/sound/GamePlacedSoundWorld.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/SceneDataLoader.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/sound/layout/LayoutProxy.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo {
namespace {

const FixedName kSheet = FixedName::fromText("sc_soundobjlist");

std::string demoText() {
    std::ifstream in(std::string(DEMO_MAP) + "/sc_soundobjlist.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo rows and the test's own, written by the sheet writer and added the way the scene
// loader adds the scene pack's copy.
class PlacedSoundRows : public ::testing::Test {
protected:
    void SetUp() override {
        ds::DatasheetManager::createInstance();
        std::string rows = demoText();
        ASSERT_NE(std::string::npos, rows.find("sheet sc_soundobjlist"));
        // Every column used, the last name at column 175; and a list with a gap at column 2.
        std::string full = "keyed sebl_003_017";
        for (int i = 0; i < 176; ++i) {
            char field[64];
            std::snprintf(field, sizeof field, " s10SeName%03d=se_full_%03d", i, i);
            full += field;
        }
        rows += full + "\n";
        rows += "keyed sebl_003_018 s10SeName000=se_gap_a s10SeName001=se_gap_b s10SeName003=se_gap_d\n";
        pack::KvqSheet sheet;
        std::string error;
        ASSERT_TRUE(pack::parseKvqText(rows, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
        const loader::SceneSheetKind& kind = loader::kSceneSheetKinds[loader::kSheetSoundObjList];
        ASSERT_STREQ("sc_soundobjlist", kind.name);
        const ds::DatasheetSchema schema{kind.schema, kind.recordSize, kind.fields, nullptr, kind.fieldCount};
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(kSheet, FixedName{}, package,
                                                                std::uint32_t(bytes.size()), schema, false));
    }
    void TearDown() override {
        if (ds::DatasheetManager::instance()) ds::DatasheetManager::instance()->removeSheet(kSheet);
        ds::DatasheetManager::destroyInstance();
    }

    static std::vector<std::string> names(std::int32_t map, std::int32_t block, std::int32_t capacity = 176,
                                          std::int32_t* count = nullptr) {
        std::vector<FixedName> out(std::size_t(capacity > 0 ? capacity : 1));
        const std::int32_t n = gamePlacedSoundWorld()->blockSoundNames(map, block, out.data(), capacity);
        if (count) *count = n;
        std::vector<std::string> text;
        for (std::int32_t i = 0; i < n; ++i) text.emplace_back(out[std::size_t(i)].c_str());
        return text;
    }
};

TEST_F(PlacedSoundRows, TheWorldListsABlocksPlacedSoundsUpToTheFirstEmptyName) {
    std::int32_t count = 0;
    // The demo block: block 0 of location 1, as the block loads hand it to the sound layout.
    EXPECT_EQ(std::vector<std::string>{"crates_hum"}, names(1, 0, 176, &count));
    EXPECT_EQ(1, count);

    const std::vector<std::string> full = names(3, 17, 176, &count);
    ASSERT_EQ(176, count);  // 59 words, three names to a word: the last column is read too
    EXPECT_EQ("se_full_000", full.front());
    EXPECT_EQ("se_full_100", full[100]);
    EXPECT_EQ("se_full_175", full.back());
    EXPECT_EQ(10u, names(3, 17, 10).size());  // never past the caller's room

    EXPECT_EQ((std::vector<std::string>{"se_gap_a", "se_gap_b"}), names(3, 18));
    names(0, 1, 176, &count);
    EXPECT_EQ(-1, count);  // no row for the block
}

TEST_F(PlacedSoundRows, WithoutTheSheetABlockHasNoRow) {
    ds::DatasheetManager::instance()->removeSheet(kSheet);
    std::int32_t count = 0;
    names(1, 0, 176, &count);
    EXPECT_EQ(-1, count);
}

// A loaded block's listed names become the proxy's waiting placed sounds only for instances
// the map holds: with no map loaded the block adds none, and the absent answers are honest.
TEST_F(PlacedSoundRows, WithoutAMapTheProxyKeepsNoWaitingSoundAndTheWorldAnswersAbsent) {
    GamePlacedSoundWorld* world = gamePlacedSoundWorld();
    sound::layout::LayoutProxy proxy(world);
    proxy.onBlockLoaded(1, 0);
    EXPECT_EQ(0, proxy.pendingCount());
    EXPECT_EQ(nullptr, world->findInstance(FixedName::fromText("crates_hum")));
    EXPECT_FALSE(world->hasLayoutManager());
    EXPECT_FALSE(world->isReady(nullptr));
    EXPECT_EQ(-1, world->soundIndex(nullptr));
    EXPECT_FALSE(world->stop(nullptr, 0));
    EXPECT_FALSE(world->play(nullptr, 0, 1.0f, 0, 0));
    bool loops = true;
    float length = -1.0f;
    EXPECT_FALSE(world->soundObject(nullptr, &loops, &length));
    EXPECT_GT(world->distanceMeasure(nullptr, {}), sound::layout::LayoutProxy::kAudibleDistance);
    EXPECT_TRUE(world->resourceName(nullptr).isEmpty());
    EXPECT_FALSE(proxy.playPlaced(FixedName::fromText("crates_hum"), 0, 0, -1));
}

}  // namespace
}  // namespace vireo
