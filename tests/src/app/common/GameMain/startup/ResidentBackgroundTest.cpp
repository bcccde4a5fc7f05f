// The background loader's hooks as the resident initialiser fills them: map-set rows and their
// links from "r_mapset" and its "MapSet%03d" sub-sheets, and locations from the background
// interface's table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/GameMain/startup/ResidentBackground.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/FieldItemDropManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/BgMapSet.h>
#include <app/common/scene/datasheet/SceneEnvironmentManager.h>
#include <app/common/scene/layout/VireoLayoutManager.h>

#include <writers/MapSetRowWriter.h>
#include "KvqWriter.h"

namespace {

using vireo::ds::DatasheetManager;

FixedName N(const char* text) { return FixedName::fromText(text); }

using vireo::loader::testing::mapSetKvqFields;
using vireo::loader::testing::mapSetKvqRow;

class ResidentBackground : public ::testing::Test {
protected:
    void SetUp() override { DatasheetManager::createInstance(); }
    void TearDown() override { DatasheetManager::destroyInstance(); }

    void addSheet(const char* name, const char* parent, const std::string& rows) {
        vireo::pack::KvqSheet sheet;
        std::string error;
        const std::string text = std::string("sheet ") + name + "\nversion 0x75DE5B6E\n" + mapSetKvqFields() + rows;
        ASSERT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
        auto* copy = new std::uint8_t[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema("r_mapset");
        ASSERT_NE(nullptr, schema);
        ASSERT_EQ(0, DatasheetManager::instance()->addSheet(N(name), parent ? N(parent) : FixedName{}, copy,
                                                             std::uint32_t(bytes.size()), schema->schema(), false));
    }
};

// The drop table a block looks up, recorded; no row, so nothing drops.
struct DropRowLog : vireo::field::IFieldItemDropServices {
    const std::uint8_t* dropRow(const FixedName& block, std::uint32_t* size) override {
        blocks.emplace_back(block.c_str());
        *size = 0;
        return nullptr;
    }
    std::vector<std::string> blocks;
};

// A layout instance made for a requested block rolls that block's drops once the resident hooks
// are installed, and only while the field's objects exist.
TEST_F(ResidentBackground, ANewBlockLayoutInstanceRollsItsBlocksDrops) {
    (void)vireo::residentBgLoaderHooks(nullptr, nullptr);
    vireo::loader::notifyLayoutInstance("b_loc001_m004");  // no field objects: nothing
    vireo::field::FieldObjectManager* objects = vireo::field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    DropRowLog log;
    objects->itemDrops().setServices(&log);
    vireo::loader::notifyLayoutInstance("b_loc001_m004");
    vireo::loader::notifyLayoutInstance("b_loc002_m001");
    EXPECT_EQ(log.blocks, (std::vector<std::string>{"b_loc001_m004", "b_loc002_m001"}));
    objects->itemDrops().setServices(nullptr);
    vireo::field::FieldObjectManager::destroy();
    vireo::loader::setBlockSceneItemDropNotice(nullptr);
}

// After a map set loads, the loader's hook runs the one layout manager's environment set-up,
// which takes the sky textures from the loader's sky block (none without a loader).
TEST_F(ResidentBackground, ALoadedMapSetSetsTheLayoutEnvironmentUp) {
    const vireo::loader::BgLoaderHooks hooks = vireo::residentBgLoaderHooks(nullptr, nullptr);
    ASSERT_NE(hooks.setUpLayoutEnvironment, nullptr);
    hooks.setUpLayoutEnvironment();  // no manager: nothing
    using vireo::scene::Layout::VireoLayoutManager;
    ASSERT_NE(VireoLayoutManager::skyResource, nullptr);
    EXPECT_EQ(VireoLayoutManager::skyResource(), nullptr);
    vireo::scene::SceneEnvironmentManager environment;
    vireo::scene::SceneEnvironmentManager::TextureNode* stale =
        reinterpret_cast<vireo::scene::SceneEnvironmentManager::TextureNode*>(&environment);
    for (auto*& slot : environment.skyTextures) slot = stale;
    {
        VireoLayoutManager manager;
        manager.environment = &environment;
        hooks.setUpLayoutEnvironment();
    }
    for (auto* slot : environment.skyTextures) EXPECT_EQ(slot, nullptr);
    VireoLayoutManager::skyResource = nullptr;
}

TEST_F(ResidentBackground, RowsAndLinksComeFromTheMapSetSheetAndItsSubSheets) {
    const vireo::loader::BgLoaderHooks hooks = vireo::residentBgLoaderHooks(nullptr, nullptr);
    ASSERT_NE(nullptr, hooks.findMapSetRow);
    ASSERT_NE(nullptr, hooks.mapSetLink);
    EXPECT_EQ(nullptr, hooks.findMapSetRow(N("mset_a")));  // no sheet yet
    EXPECT_FALSE(hooks.mapSetSheetsLoaded());

    addSheet("r_mapset", nullptr, mapSetKvqRow("mset_a", 12, "mset_b", "") + mapSetKvqRow("mset_b", 12, "", ""));
    EXPECT_FALSE(hooks.mapSetSheetsLoaded());
    addSheet("MapSet012", "r_mapset", mapSetKvqRow("mset_c", 12, "mset_far_link", "mset_a"));
    EXPECT_TRUE(hooks.mapSetSheetsLoaded());

    const std::uint8_t* a = hooks.findMapSetRow(N("mset_a"));
    const std::uint8_t* c = hooks.findMapSetRow(N("mset_c"));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, c);
    const vireo::loader::MapSetRow row = vireo::loader::mapSetRowFromBytes(c, vireo::loader::kMapSetRowSize);
    EXPECT_EQ(12, vireo::loader::mapSetLocation(row));
    EXPECT_EQ(nullptr, hooks.findMapSetRow(N("mset_none")));

    // A sub-sheet's row takes its texts from its own sheet.
    const struct {
        const char* name;
        int which;
        const char* link;
    } links[] = {{"mset_a", 0, "mset_b"}, {"mset_a", 1, ""},       {"mset_c", 0, "mset_far_link"},
                 {"mset_c", 1, "mset_a"}, {"mset_c", 2, ""},       {"mset_none", 0, ""}};
    for (const auto& l : links) {
        SCOPED_TRACE(std::string(l.name) + " " + std::to_string(l.which));
        EXPECT_STREQ(l.link, hooks.mapSetLink(N(l.name), l.which).c_str());
    }
}

TEST_F(ResidentBackground, LocationsComeFromTheBackgroundTableWhenThereIsOne) {
    EXPECT_EQ(nullptr, vireo::residentBgLoaderHooks(nullptr, nullptr).locationOfMapSet);
    EXPECT_EQ(nullptr, vireo::residentBgLoaderHooks(nullptr, nullptr).loadMapSetSheet);

    vireo::bg::BgInterface background;
    background.setMapSetTable({{N("mset_a"), 12}, {N("mset_b"), 7}});
    const vireo::loader::BgLoaderHooks hooks = vireo::residentBgLoaderHooks(nullptr, &background);
    ASSERT_NE(nullptr, hooks.locationOfMapSet);
    EXPECT_EQ(12, hooks.locationOfMapSet(N("mset_a")));
    EXPECT_EQ(7, hooks.locationOfMapSet(N("mset_b")));
    EXPECT_EQ(-1, hooks.locationOfMapSet(N("mset_z")));
    // Without a game the main state reads as none.
    EXPECT_EQ(0, hooks.mainState());
    // A block's layout objects go through the game's layout manager, whichever is current.
    EXPECT_EQ(&vireo::scene::Layout::VireoLayoutManager::releaseBlockLayoutObjects, hooks.releaseBlockLayoutObjects);
}

}  // namespace
