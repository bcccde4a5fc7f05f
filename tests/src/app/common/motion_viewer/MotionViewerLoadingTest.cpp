// The viewer's state machine over the real character loader and the panel's windows: sheets
// made by vireo-pack's sheet writer, the loader threads running, selections driven through
// the prototype menu windows as a developer's keys would.
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/debug/MemorySnapper.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/io/Hid.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/motion_viewer/MotionViewerChara.h>
#include <app/common/scene/api/SceneApi.h>

#include "../scene/SceneFixture.h"
#include "PanelDriver.h"
#include "KvqWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vireo::motionviewer {
namespace {

namespace lv = debug::LoadViewer;
namespace mem = ::Varn::Kiva::Engine::Memory;
namespace Kit = panel_driver;
using Panel = MotionViewerControlPanel;
using Fields = std::map<std::string, std::string>;
using Rows = std::vector<std::pair<std::string, Fields>>;

FixedName N(const char* text) { return FixedName::fromText(text); }

std::string sheetText(const char* name, std::uint32_t version, const char* const* fields, std::uint32_t count,
                      const Rows& rows) {
    std::string text = std::string("sheet ") + name + "\nversion " + std::to_string(version) + "\n";
    for (std::uint32_t i = 0; i < count; ++i) text += std::string("field ") + fields[i] + "\n";
    for (const auto& row : rows) {
        text += "row " + row.first;
        Fields left = row.second;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string d = fields[i];
            auto it = left.find(d);
            if (it != left.end()) {
                text += " " + it->second;
                left.erase(it);
            } else {
                text += d[0] == 's' ? " \"\"" : " 0";
            }
        }
        for (const auto& unknown : left) ADD_FAILURE() << "no field " << unknown.first;
        text += "\n";
    }
    return text;
}

void addSheet(const char* name, const ds::DatasheetSchema& schema, const Rows& rows) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(sheetText(name, schema.version, schema.descriptors, schema.descriptorCount, rows),
                                   &sheet, &error))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(N(name), FixedName{}, package,
                                                            std::uint32_t(bytes.size()), schema, false));
}

void addResident(const char* name, const Rows& rows) { addSheet(name, ds::findResidentSchema(name)->schema(), rows); }

class MotionViewerLoadingTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        loader::createLoaderRecordPools();
        main::initScriptTaskIds(0);
        ds::DatasheetManager::createInstance();
        addResident("r_charaspec", {{"c001", {{"s12ModelResourceName", "ch_c001"}}},
                                    {"e001", {{"s12ModelResourceName", "ch_e001"}, {"s10WeaponSpec0", "w001"}}},
                                    {"w001", {{"s12ModelResourceName", "wp_w001"}}},
                                    {"k001", {{"s12ModelResourceName", "ch_k001"}}},
                                    {"s001", {{"s12ModelResourceName", "ch_s001"}}},
                                    {"e_01", {{"s12ModelResourceName", "ex_e_01"}}}});
        addResident("r_mapset", {{"mapsetholl01", {}}, {"mapsetwood01", {}}, {"mapsetholl02", {}}, {"mapsetzzzz01", {}}});
        addSheet("r_debug", MotionViewer::kDebugSheetSchema,
                 {{"dbg_pc_pos_0000", {{"iBlockIndex", "7"}, {"sLabel", "\"gate\""}, {"fPosX", "9"}}},
                  {"dbg_pc_pos_0001",
                   {{"iBlockIndex", "-1"}, {"sLabel", "\"well\""}, {"fPosX", "1.5"}, {"fPosY", "2"}, {"fPosZ", "-3"}}},
                  {"dbg_pc_pos_0003", {{"iBlockIndex", "-1"}, {"sLabel", "\"after the gap\""}}}});
        loaders_ = new loader::AsyncLoaderManager;
        chr_ = new loader::ChrLoader(loaders_);
        loader::AsyncLoadServices services;
        services.chrLoader = chr_;
        loaders_->setServices(services);
        loader::ChrLoader::install(chr_);
        hid_.pads[0] = &pad_;
        io::setHid(&hid_);
    }
    void TearDown() override {
        io::setHid(nullptr);
        hid_.pads[0] = nullptr;
        loader::ChrLoader::install(nullptr);
        delete loaders_;
        delete chr_;
        ds::DatasheetManager::destroyInstance();
        main::testing::resetScriptTaskIds();
        SceneTest::TearDown();
    }
    // Frames of 33 ms until the condition holds (10 s at most).
    static bool frames(MotionViewer& viewer, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            viewer.update(33);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static std::vector<std::string> items(std::int32_t window) {
        return Kit::rows(Panel::windowName(window));
    }
    static std::int32_t itemOf(std::int32_t window, const char* label) {
        const std::vector<std::string> all = items(window);
        const auto at = std::find(all.begin(), all.end(), label);
        return at == all.end() ? -1 : std::int32_t(at - all.begin());
    }
    static bool resident(const char* spec) { return loader::ChrLoader::hasLoadedResource(N(spec)); }
    // The viewer opened, a character of spec loaded through the spec list of its kind.
    void loadThroughPanel(MotionViewer& viewer, std::int32_t kind, const char* spec) {
        if (viewer.state != MotionViewer::kStateMainMenu) viewer.changeState(MotionViewer::kStateMainMenu, 0);
        ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kMain), itemOf(Panel::kMain, "Load Chara")));
        ASSERT_EQ(viewer.state, MotionViewer::kStateSpecKind);
        ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kCharaSpecKind), kind));
        ASSERT_EQ(viewer.state, MotionViewer::kStateSpecList);
        ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kCharaSpecList), itemOf(Panel::kCharaSpecList, spec)));
        ASSERT_TRUE(frames(viewer, [&] { return viewer.state == MotionViewer::kStateMainControl; }));
    }

    loader::AsyncLoaderManager* loaders_ = nullptr;
    loader::ChrLoader* chr_ = nullptr;
    io::Hid hid_;
    io::PadState pad_;
    panel_driver::ManagerScope menus_;
};

// The main menu's load goes kind, list, load, add: the list holds the kind's specs in row
// order (the writer sorts the rows), the choice is loaded by the character loader, the viewer waits for it and adds the
// character; a second request of a loaded spec is resident and never released by the viewer,
// the last non-resident one is released when removed.
TEST_F(MotionViewerLoadingTest, TheSpecListLoadsItsChoiceThroughTheCharacterLoader) {
    MotionViewer viewer;
    EXPECT_EQ(viewer.state, MotionViewer::kStateIdle) << "state 0 made the panel and moved on";
    ASSERT_NE(viewer.envMap, nullptr) << "made with the viewer";
    EXPECT_EQ(viewer.envMap->count, 0) << "no file layer: no locations";
    viewer.changeState(MotionViewer::kStateOpen, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainMenu);
    EXPECT_TRUE(Kit::isOpen(Panel::windowName(Panel::kMain)));

    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kMain), itemOf(Panel::kMain, "Load Chara")));
    EXPECT_FALSE(Kit::isOpen(Panel::windowName(Panel::kMain)));
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kCharaSpecKind), Panel::kKindEtc));
    EXPECT_EQ(items(Panel::kCharaSpecList), (std::vector<std::string>{"c001", "e_01", "k001"}));
    EXPECT_EQ(Kit::title(Panel::windowName(Panel::kCharaSpecList)), "Select CharaSpec");

    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kCharaSpecList), 0));
    EXPECT_EQ(viewer.state, MotionViewer::kStateWaitLoad) << "not resident: a load was requested";
    EXPECT_EQ(viewer.pendingResident, 0);
    ASSERT_TRUE(frames(viewer, [&] { return viewer.state == MotionViewer::kStateMainControl; }));
    EXPECT_TRUE(resident("c001"));
    ASSERT_NE(viewer.currentChara(), nullptr);
    EXPECT_STREQ(viewer.currentChara()->specId.chars, "c001");
    EXPECT_EQ(viewer.currentChara()->flags & MotionViewerChara::kFlagResident, 0u);
    EXPECT_TRUE(scene::api::TestObjectFlag(viewer.currentChara()->object, 23)) << "selected";
    EXPECT_TRUE(Kit::isOpen(Panel::windowName(Panel::kMainControl)));

    // Back to the list: the same kind keeps its place; the loaded spec is added at once.
    viewer.changeState(MotionViewer::kStateSpecList, Panel::kKindEtc);
    EXPECT_EQ(Kit::cursor(Panel::windowName(Panel::kCharaSpecList)), 0);
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kCharaSpecList), 0));
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainControl) << "resident: no wait";
    ASSERT_NE(viewer.charas[1], nullptr);
    EXPECT_NE(viewer.charas[1]->flags & MotionViewerChara::kFlagResident, 0u);
    EXPECT_FALSE(scene::api::TestObjectFlag(viewer.charas[0]->object, 23)) << "the old one deselected";

    // The resident one goes without a release; the loaded one's removal releases the spec.
    viewer.removeChara(1);
    viewer.removeChara(0);
    ASSERT_TRUE(frames(viewer, [&] { return !resident("c001"); }));
    EXPECT_EQ(viewer.currentChara(), nullptr);
}

// Two characters of one loaded spec share it: removing one keeps the spec loaded, removing
// the other releases it.
// The spec row's ground offset reaches the actor: the signed 24 bits above bit 5 of the
// row's thirteenth word, bits past them left out; a spec without a row gives 0.
TEST_F(MotionViewerLoadingTest, TheSpecRowsGroundOffsetReachesTheActor) {
    ds::DatasheetManager::destroyInstance();
    ds::DatasheetManager::createInstance();
    addResident("r_charaspec", {{"g001", {{"u26Work12", "100"}}},
                                {"g002", {{"u26Work12", "16777215"}}},     // 24 bits set: -1
                                {"g003", {{"u26Work12", "16777316"}}},     // bit 24 and 100
                                {"g004", {{"sLabel", "\"x\""}}}});
    const struct {
        const char* spec;
        float offset;
    } cases[] = {{"g001", 100.0f}, {"g002", -1.0f}, {"g003", 100.0f}, {"g004", 0.0f}, {"none", 0.0f}};
    for (const auto& c : cases) {
        MotionViewerChara chara(N(c.spec), 0, true);
        ASSERT_NE(chara.object, -1) << c.spec;
        EXPECT_EQ(scene::api::GetObjectGroundOffset(chara.object), c.offset) << c.spec;
    }
}

TEST_F(MotionViewerLoadingTest, RemovingOneOfTwoCharactersOfASpecKeepsItLoaded) {
    MotionViewer viewer;
    ASSERT_EQ(viewer.requestChara(N("k001"), false), 1);
    ASSERT_TRUE(frames(viewer, [&] { return MotionViewer::loaderIdle(MotionViewer::kCharaLoader) && resident("k001"); }));
    const std::int32_t first = viewer.addChara(N("k001"), false);
    const std::int32_t second = viewer.addChara(N("k001"), false);
    viewer.removeChara(first);
    for (int i = 0; i < 20; ++i) viewer.update(33);
    ASSERT_TRUE(MotionViewer::loaderIdle(MotionViewer::kCharaLoader));
    EXPECT_TRUE(resident("k001")) << "the other slot still shows it";
    viewer.removeChara(second);
    ASSERT_TRUE(frames(viewer, [&] { return !resident("k001"); }));
}

// The character's motions are asked of the character loader's action loader; without one it
// says so and the list stays empty.
TEST_F(MotionViewerLoadingTest, MotionNamesComeFromTheCharacterLoadersActionLoader) {
    MotionViewer viewer;
    printed();
    viewer.addChara(N("c001"), false);
    EXPECT_NE(printed().find("no action loader to list the motions of <c001>"), std::string::npos);
    loader::ActionLoader actions;
    chr_->setActionLoader(&actions);
    const std::int32_t slot = viewer.addChara(N("c001"), false);
    EXPECT_EQ(printed().find("no action loader"), std::string::npos);
    EXPECT_EQ(viewer.charas[slot]->motionCount, 0) << "no packs loaded";
    viewer.removeAll();
    chr_->setActionLoader(nullptr);
}

// A spec's load with create asks for its attached models too; the weapon list lists weapons
// and summons, and its choice is loaded before it is attached (command 160).
TEST_F(MotionViewerLoadingTest, AttachedModelsAndTheWeaponListLoadBeforeTheyAreUsed) {
    MotionViewer viewer;
    viewer.changeState(MotionViewer::kStateOpen, 0);
    loadThroughPanel(viewer, Panel::kKindExte, "e001");
    EXPECT_TRUE(resident("e001"));
    EXPECT_TRUE(resident("w001")) << "its first attached model";
    EXPECT_FALSE(resident("s001"));

    viewer.changeState(MotionViewer::kStateWeaponSlot, 0);
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kWeaponSlot), 2));
    EXPECT_EQ(viewer.state, MotionViewer::kStateWeaponList);
    EXPECT_EQ(viewer.weaponSlot, 2);
    EXPECT_EQ(items(Panel::kWeaponModel), (std::vector<std::string>{"s001", "w001"}));
    takePosted();
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kWeaponModel), itemOf(Panel::kWeaponModel, "s001")));
    EXPECT_EQ(viewer.state, MotionViewer::kStateWeaponLoad);
    ASSERT_TRUE(frames(viewer, [&] { return viewer.state == MotionViewer::kStateMainControl; }));
    EXPECT_TRUE(resident("s001"));
    bool attached = false;
    for (const scene::SceneApiCall& c : takePosted()) attached = attached || c.number == 160;
    EXPECT_TRUE(attached);
    // The attached model loaded with e001 is resident: attached at once.
    viewer.changeState(MotionViewer::kStateWeaponList, 0);
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kWeaponModel), itemOf(Panel::kWeaponModel, "w001")));
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainControl);
    EXPECT_EQ(viewer.pendingResident, 1);

    // A kind without specs shows one item that counts as a cancel.
    viewer.changeState(MotionViewer::kStateSpecList, Panel::kKindMonster);
    EXPECT_EQ(items(Panel::kCharaSpecList), (std::vector<std::string>{"<no data>"}));
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kCharaSpecList), 0));
    EXPECT_EQ(viewer.state, MotionViewer::kStateSpecKind);
    ASSERT_TRUE(Kit::cancel(Panel::windowName(Panel::kCharaSpecKind)));
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainMenu);
}

// Map sets list by their area code; the chosen one is asked of the background loader once no
// zone jump is pending, and the viewer moves on when that loader is idle.
TEST_F(MotionViewerLoadingTest, MapSetsListByAreaAndLoadOnceNoJumpIsPending) {
    EXPECT_EQ(Panel::mapSetGroupOf(N("mapsetholl01")), 0);
    EXPECT_EQ(Panel::mapSetGroupOf(N("mapsetwood99")), 2);
    EXPECT_EQ(Panel::mapSetGroupOf(N("mapsetzzzz01")), 16);
    EXPECT_EQ(Panel::mapSetGroupOf(N("mapsetho")), 16) << "too short for a code";
    MotionViewer viewer;
    viewer.changeState(MotionViewer::kStateOpen, 0);
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kMain), itemOf(Panel::kMain, "Map Set")));
    EXPECT_EQ(viewer.state, MotionViewer::kStateMapSetKind);
    EXPECT_EQ(std::int32_t(items(Panel::kMapSetKind).size()), Panel::kMapSetGroupCount);
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kMapSetKind), 0));
    EXPECT_EQ(items(Panel::kMapSetList), (std::vector<std::string>{"mapsetholl01", "mapsetholl02"}));
    viewer.changeState(MotionViewer::kStateMapSetList, 5);
    EXPECT_EQ(items(Panel::kMapSetList), (std::vector<std::string>{"<no_item>"}));
    viewer.changeState(MotionViewer::kStateMapSetList, 16);
    EXPECT_EQ(items(Panel::kMapSetList), (std::vector<std::string>{"mapsetzzzz01"}));

    viewer.zoneJumpPending = 1;
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kMapSetList), 0));
    EXPECT_EQ(viewer.state, MotionViewer::kStateMapSetRequest);
    EXPECT_STREQ(viewer.mapSetName.chars, "mapsetzzzz01");
    for (int i = 0; i < 3; ++i) viewer.update(33);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMapSetRequest) << "waits for the jump";
    viewer.onZoneJumpFinished();
    viewer.update(33);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMapSetLoad);
    // Without a current character the placed state goes back to the menu.
    ASSERT_TRUE(frames(viewer, [&] { return viewer.state == MotionViewer::kStateMainMenu; }));
}

// A jump position moves the current character from the "MotionViewer" thread: the row's x, y
// and z become the placement, and the thread hands the viewer on to the re-centre once it
// waits in the jump state. The list shows the rows of the block, up to the first gap.
TEST_F(MotionViewerLoadingTest, TheJumpPositionThreadPlacesTheCharacter) {
    MotionViewer viewer;
    viewer.changeState(MotionViewer::kStateOpen, 0);
    loadThroughPanel(viewer, Panel::kKindEtc, "c001");
    viewer.changeState(MotionViewer::kStateJumpList, 0);
    EXPECT_EQ(items(Panel::kMapPos), (std::vector<std::string>{"well"})) << "block -1; row 3 is after the gap";
    takePosted();
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kMapPos), 0));
    ASSERT_TRUE(frames(viewer, [&] {
        ThreadUtil::MutexExLock held(&viewer.lock);
        return viewer.state == MotionViewer::kStateJumpList;
    }));
    EXPECT_FLOAT_EQ(viewer.placement[3].x, 1.5f);
    EXPECT_FLOAT_EQ(viewer.placement[3].y, 2.0f);
    EXPECT_FLOAT_EQ(viewer.placement[3].z, -3.0f);
    bool recentred = false;
    for (const scene::SceneApiCall& c : takePosted())
        recentred = recentred || (c.number == 24 && c.values[0] == MotionViewer::kCameraRecentre);
    EXPECT_TRUE(recentred);

    // A position the sheet lacks leaves the placement and still hands on.
    viewer.changeState(MotionViewer::kStateJumpStart, 2);
    ASSERT_TRUE(frames(viewer, [&] {
        ThreadUtil::MutexExLock held(&viewer.lock);
        return viewer.state == MotionViewer::kStateJumpList;
    }));
    EXPECT_FLOAT_EQ(viewer.placement[3].x, 1.5f);
}

// The jump list asks the zone for the chosen map set's block: the zone's answer picks the rows
// of that block; without a zone the block is -1.
std::string gAskedMapSet;
TEST_F(MotionViewerLoadingTest, TheJumpListShowsTheZonesBlockOfTheChosenMapSet) {
    MotionViewerZoneHooks hooks;
    hooks.findBlockIndex = [](const char* name16) -> std::int32_t {
        gAskedMapSet = name16;
        return gAskedMapSet == "mapsetholl01" ? 7 : 0;
    };
    setMotionViewerZoneHooks(hooks);
    MotionViewer viewer;
    viewer.changeState(MotionViewer::kStateOpen, 0);
    viewer.mapSetName = N("mapsetholl01");
    viewer.changeState(MotionViewer::kStateJumpList, 0);
    EXPECT_EQ("mapsetholl01", gAskedMapSet);
    EXPECT_EQ(items(Panel::kMapPos), (std::vector<std::string>{"gate"}));
    viewer.mapSetName = N("mapsetzzzz01");
    viewer.changeState(MotionViewer::kStateJumpList, 0);
    EXPECT_EQ(items(Panel::kMapPos), (std::vector<std::string>{"<no_item>"})) << "block 0 holds no row";
    setMotionViewerZoneHooks(MotionViewerZoneHooks{});
    viewer.changeState(MotionViewer::kStateJumpList, 0);
    EXPECT_EQ(items(Panel::kMapPos), (std::vector<std::string>{"well"}));
}

// A viewer deleted while its position thread still waits for the jump state stops the thread
// first instead of leaving it polling a deleted viewer.
TEST_F(MotionViewerLoadingTest, DeletingTheViewerStopsAWaitingPositionThread) {
    auto* viewer = new MotionViewer;
    viewer->changeState(MotionViewer::kStateOpen, 0);
    {
        ThreadUtil::MutexExLock held(&viewer->lock);
        viewer->changeState(MotionViewer::kStateJumpStart, 1);
        viewer->state = MotionViewer::kStateMainMenu;  // the thread never sees its wait state
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto start = std::chrono::steady_clock::now();
    delete viewer;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The survey walks "r_charaspec": each 'e' or 'k' spec is loaded, added and removed again,
// moving on only after five frames in which memory use did not move.
TEST_F(MotionViewerLoadingTest, TheMemorySurveyWaitsForMemoryToSettleAroundEachCharacter) {
    constexpr std::size_t kSize = 64 * 1024;
    void* memory = std::aligned_alloc(64, kSize);
    mem::Space* space = mem::CreateSpace(mem::kComplexLink, kSize, memory, "Test.SurveySpace");
    for (int i = 0; i < lv::kViewerSpaceCount; ++i) lv::testing::setViewerSpace(i, space);

    MotionViewer viewer;
    viewer.changeState(MotionViewer::kStateOpen, 0);
    ASSERT_TRUE(Kit::choose(Panel::windowName(Panel::kMain), itemOf(Panel::kMain, "Memory Survey")));
    EXPECT_EQ(viewer.state, MotionViewer::kStateSurveyNext);
    EXPECT_STREQ(viewer.survey.spec.chars, "e001") << "c001 is neither";
    ASSERT_TRUE(frames(viewer, [&] { return viewer.state == MotionViewer::kStateSurveyAdded; }));
    ASSERT_NE(viewer.currentChara(), nullptr);
    EXPECT_STREQ(viewer.currentChara()->specId.chars, "e001");

    // Memory moving every frame keeps the survey on the character.
    std::vector<void*> blocks;
    for (int i = 0; i < 12; ++i) {
        blocks.push_back(space->Allocate(64, "Test.Survey"));
        viewer.update(33);
    }
    EXPECT_EQ(viewer.state, MotionViewer::kStateSurveyAdded);
    // Still from here: the next five-frame reading, or the one after it, matches its last.
    int still = 0;
    while (viewer.state == MotionViewer::kStateSurveyAdded && still < 20) {
        viewer.update(33);
        ++still;
    }
    EXPECT_EQ(viewer.state, MotionViewer::kStateSurveyRemoved);
    EXPECT_GE(still, 5);
    EXPECT_LE(still, 10);
    EXPECT_EQ(viewer.currentChara(), nullptr);
    for (int i = 0; i < 8; ++i) viewer.update(33);
    EXPECT_EQ(viewer.state, MotionViewer::kStateSurveyRemoved) << "the jump is pending";
    viewer.onZoneJumpFinished();
    ASSERT_TRUE(frames(viewer, [&] { return viewer.state == MotionViewer::kStateSurveyAdded; }));
    EXPECT_STREQ(viewer.currentChara()->specId.chars, "e_01");
    ASSERT_TRUE(frames(viewer, [&] { return viewer.state == MotionViewer::kStateSurveyRemoved; }));
    viewer.onZoneJumpFinished();
    ASSERT_TRUE(frames(viewer, [&] { return viewer.state == MotionViewer::kStateSurveyAdded; }));
    EXPECT_STREQ(viewer.currentChara()->specId.chars, "k001");
    // Then s001 and w001 are neither, the sheet ends and the survey returns to the menu.
    ASSERT_TRUE(frames(viewer, [&] {
        if (viewer.state == MotionViewer::kStateSurveyRemoved) viewer.onZoneJumpFinished();
        return viewer.state == MotionViewer::kStateMainMenu;
    }));
    EXPECT_EQ(viewer.survey.next, 0) << "reset";

    for (void* block : blocks) space->Free(block);
    for (int i = 0; i < lv::kViewerSpaceCount; ++i) lv::testing::setViewerSpace(i, nullptr);
    mem::DestroySpace(space);
    std::free(memory);
}

}  // namespace
}  // namespace vireo::motionviewer
