// The block manager over the scene's background models: a layout with the models of two
// blocks (written by "vireo-pack layout"), made by the game's layout system and classified by
// the scene data sheet's map load; the installed instance source and operations let a
// block's registration make, show, hide and release exactly that block's models.
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultDisplayManager.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutHelper.h>
#include <app/common/GameMain/scene/GameAreaMapBoxes.h>
#include <app/common/GameMain/scene/GameBgInstances.h>
#include <app/common/GameMain/field/GameField.h>
#include <app/common/GameMain/gui/GameGuiFieldInterface.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/GameLayoutSetupCallback.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutObjectFactory.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <string>

#include "DemoSheets.h"
#include "DrawableDoubles.h"
#include "SceneFixture.h"

namespace vireo::test {
namespace {
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
using scene::Layout::VireoLayoutInstanceObject;

SG::ReferencePtr<SG::Resource::ResourceNode>* gNode = nullptr;

// The display's drawables, counted while they live (the world's model object stands behind
// them in the game).
std::int32_t gLiveDrawables = 0;
class CountedDrawable : public laytest::RecordingDrawable {
public:
    CountedDrawable() { ++gLiveDrawables; }
    ~CountedDrawable() override { --gLiveDrawables; }
    bool Create(ResourceNode*, const char*, std::int32_t, bool, const char*, std::uint32_t) override { return true; }
    // A model 2 units wide, 3 high, standing where the drawable is placed.
    void SetWorldMatrix(const ::Varn::Kiva::Engine::Math::Matrix44& m) override {
        const auto& at = m.row[3];
        minimum = {at.x - 1, at.y, at.z - 1, 1};
        maximum = {at.x + 1, at.y + 3, at.z + 1, 1};
    }
};
class CountedFactory : public Lay::Display::ILayoutDrawableFactory {
public:
    std::int32_t GetKind() override { return 0; }
    Lay::Display::ILayoutDrawable* CreateDrawable() override { return new CountedDrawable; }
};

// Two models of block 3 (one at (10, 0, 20), one turned at (-4, 2, 0)), one of block 5, a
// trigger box and two map-area boxes, which are no models.
constexpr const char* kLayoutText =
    "bgchip rock_a 3 rock_model 10 0 20 0\n"
    "bgchip rock_b 3 rock_model -4 2 0 90\n"
    "bgchip wall_c 5 wall_model 0 0 -30 0\n"
    "trigger gate 0 1 -10 4 2 1\n"
    "param gate 0\n"
    // Two map-area boxes, 20 wide, north and south of the models: the north one has two
    // entries (sub index 2) and records visits.
    "areainfo area_north area_north map_north 4 2 1\n"
    "trigger area_north 0 -1 30 20 4 20\n"
    "param area_north 24\n"
    "areainfo area_south area_south map_south 5 0 0\n"
    "trigger area_south 0 -1 -30 20 4 20\n"
    "param area_south 24\n";

class GameBgInstancesTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        const std::string dir = ::testing::TempDir();
        const std::string text = dir + "/bg_instances.layout.txt", lyb = dir + "/bg_instances.lyb";
        std::ofstream(text) << kLayoutText;
        const std::string command = std::string(VIREO_PACK) + " layout " + text + " " + lyb;
        ASSERT_EQ(0, std::system(command.c_str())) << command;
        std::ifstream in(lyb, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes_.empty());
        ASSERT_EQ(0, Lay::InitializeLayoutSystem(scene::layout::GameLayoutSetupCallback, nullptr));
        auto* display = new (Lay::LayTag("Kiva.Lay")) ::Varn::Kiva::Engine::Lay::Default::External::Dw::LayDefaultDisplayManager();
        display->RegisterDrawableFactory(new CountedFactory);
        Lay::SetLayoutDisplayManager(display);
        gLiveDrawables = 0;
        const std::uint32_t type = Lay::Resource::GetLayoutResourceTypeCode();
        factory_.CreateNodeFromMemory(node_, &type, "bg_instances", bytes_.data(), std::uint32_t(bytes_.size()), 0);
        ASSERT_NE(nullptr, node_.Get());
        gNode = &node_;
        ds::DatasheetManager::createInstance();
        scene::test::addDemoTables();
        scene::MapLoadHooks hooks;
        hooks.currentMapSet = [](FixedName* name) {
            *name = FixedName::fromText("mapset_wg");
            return true;
        };
        hooks.layoutData = []() -> SG::Resource::ResourceNode* { return gNode->Get(); };
        hooks.makeLayoutInstance = [](Lay::Layout::ILayoutInstanceObject* instance) {
            using Factory = scene::Layout::VireoLayoutObjectFactory;
            return Factory::createInstanceObject(instance, Factory::findInstanceInfo(instance)).release();
        };
        scene::setMapLoadHooks(hooks);
        sheet_ = std::make_unique<scene::SceneDataSheet>();
        ASSERT_EQ(1, sheet_->runMapLoad(100));
        scene::setCurrentDataSheet(sheet_.get());
        // Each model's package, as the layout's binder would have bound it.
        for (const auto& instance : sheet_->layoutInstances) {
            auto* engine = instance->getLayoutInstance();
            auto* chip = engine ? dynamic_cast<Lay::Layout::IBGModelBaseObject*>(engine->GetBaseObject()) : nullptr;
            if (!chip) continue;
            SG::Resource::ResourceNode& node = models_.emplace_back();
            node.SetResourceType(SG::Resource::MakeTypeCode("brt"));
            node.SetName(instance->getInstanceName());
            node.SetAutoDelete(false);
            chip->SetModelNode(&node);
        }
        background_.onInitialize();
    }
    void TearDown() override {
        releaseBgInstanceServices();
        background_.onTerminate();
        scene::setCurrentDataSheet(nullptr);
        if (sheet_ && sheet_->layoutManager) {
            for (const auto& instance : sheet_->layoutInstances) instance->terminate();
            Lay::GetLayoutSystem()->DestroyLayout(sheet_->layoutManager);
        }
        sheet_.reset();
        scene::setMapLoadHooks({});
        ds::DatasheetManager::destroyInstance();
        node_ = {};
        gNode = nullptr;
        if (Lay::GetLayoutSystem() != nullptr)
            Lay::TerminateLayoutSystem(::Varn::Kiva::Engine::Lay::Default::External::TerminateDefaultExternalManagers);
        SceneTest::TearDown();
    }
    VireoLayoutInstanceObject* model(const char* name) {
        for (const auto& instance : sheet_->layoutInstances)
            if (std::string(instance->getInstanceName()) == name) return instance.get();
        return nullptr;
    }
    // The installed services, with the background loader's answer that it holds every
    // block's node (no loader runs here).
    static void install() {
        installBgInstanceServices();
        bg::BgInstanceOps ops = sceneBlockInstanceOps();
        ops.hasNode = [](std::int32_t, std::int32_t) { return true; };
        bg::setBgInstanceOps(ops);
    }
    static void registerBlock(std::int32_t block) {
        while (!bg::getBgManager()->registerBlock(1, block)) {
        }
    }

    std::list<SG::Resource::ResourceNode> models_;
    std::vector<std::uint8_t> bytes_;
    Lay::Resource::LayoutResourceNodeFactory factory_;
    SG::ReferencePtr<SG::Resource::ResourceNode> node_;
    std::unique_ptr<scene::SceneDataSheet> sheet_;
    bg::BgInterface background_;
};

TEST_F(GameBgInstancesTest, ABlocksInstancesAreItsModelsWithTheirPlacedBoxes) {
    const std::vector<bg::BgInstanceBox> three = sceneBlockInstances(1, 3);
    ASSERT_EQ(2u, three.size());
    for (const bg::BgInstanceBox& box : three) {
        EXPECT_EQ(1, box.kind) << "a background model";
        EXPECT_EQ(0x10u, box.dataFlags) << "its game data registers it with its block";
    }
    // The unit box around each placement, in cell order (the layout's).
    const float a[6] = {9.5f, -0.5f, 19.5f, 10.5f, 0.5f, 20.5f};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(a[k], three[0].box[k], 1e-4f) << k;
    EXPECT_NEAR(-4.5f, three[1].box[0], 1e-4f);
    EXPECT_NEAR(2.5f, three[1].box[4], 1e-4f);
    EXPECT_EQ(1u, sceneBlockInstances(1, 5).size());
    EXPECT_TRUE(sceneBlockInstances(1, 4).empty()) << "a block without models";
    EXPECT_TRUE(sceneBlockInstances(1, 0).empty()) << "the trigger box is no model of block 0";
}

TEST_F(GameBgInstancesTest, RegisteringABlockMakesItsModelsAndReleasingItTakesThemDown) {
    install();
    registerBlock(3);
    registerBlock(5);
    bg::BgManager* manager = bg::getBgManager();
    EXPECT_EQ(2, manager->createdInstanceCount(1, 3));
    EXPECT_EQ(1, manager->createdInstanceCount(1, 5));
    EXPECT_EQ(3, gLiveDrawables) << "each model made its drawable";
    bg::BgManager::Record record{};
    ASSERT_TRUE(manager->findRecord(1, 3, &record));
    EXPECT_EQ(0u, record.recordFlags & bg::BgManager::kLateObjects) << "the models register on time";
    // The block's box spans both models' bounds once they are made (whole units).
    const std::int16_t spanned[6] = {-5, 0, -1, 11, 5, 21};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(spanned[k], record.bounds[k]) << k;
    EXPECT_EQ(0x10u, sceneBlockInstances(1, 3)[0].dataFlags);
    EXPECT_NEAR(9.0f, sceneBlockInstances(1, 3)[0].box[0], 1e-4f) << "a made model's box is its bounds";

    // Hiding a block hides its models only.
    manager->setBlockShown(1, 3, false);
    EXPECT_FALSE(model("rock_a")->isVisible());
    EXPECT_FALSE(model("rock_b")->isVisible());
    EXPECT_TRUE(model("wall_c")->isVisible());
    EXPECT_FALSE(model("rock_a")->getLayoutInstance()->IsVisible()) << "the engine's instance follows";
    manager->setBlockShown(1, 3, true);
    EXPECT_TRUE(model("rock_a")->isVisible());

    manager->unregisterBlock(1, 3);
    EXPECT_EQ(0, manager->createdInstanceCount(1, 3));
    EXPECT_EQ(1, manager->createdInstanceCount(1, 5));
    EXPECT_EQ(1, gLiveDrawables) << "the released block's models let their drawables go";
}

TEST_F(GameBgInstancesTest, WithoutTheServicesABlockRegistersEmpty) {
    registerBlock(3);
    EXPECT_EQ(0, bg::getBgManager()->createdInstanceCount(1, 3));
    EXPECT_EQ(0, gLiveDrawables);
}

// The map's layout made after its blocks were registered: rebuilding the records from it
// gives each loaded block its models.
TEST_F(GameBgInstancesTest, BlocksRegisteredBeforeTheLayoutGetTheirModelsOnceItIsThere) {
    install();
    // No models yet: the sheet's instance table is cleared, as before a map's layout.
    sheet_->clearMapInstances();
    registerBlock(3);
    registerBlock(5);
    EXPECT_EQ(0, bg::getBgManager()->createdInstanceCount(1, 3));
    sheet_->allocateInstanceCells();
    scene::MapLoadProgress progress{};
    while (progress.word != 5) sheet_->classifyStep(&progress);
    EXPECT_EQ(0, gLiveDrawables);
    rebuildBgBlocksFromLayout();
    EXPECT_EQ(3, gLiveDrawables);
    EXPECT_EQ(2, bg::getBgManager()->createdInstanceCount(1, 3));
    EXPECT_EQ(1, bg::getBgManager()->createdInstanceCount(1, 5));
    EXPECT_EQ(2, bg::getBgManager()->recordCount());
}

// The block manager collects the layout's map-area boxes through the installed sources; the
// layout helper answers a box's information from its tables, and the field's player services
// the box the heroine's scene object stands in. The map's deletion empties the tables.
TEST_F(GameBgInstancesTest, TheMapAreaBoxesAnswerByNameAndPointUntilTheMapGoes) {
    using ::Varn::Kiva::Engine::Lay::Calyra::LayoutHelper;
    using ::Varn::Kiva::Engine::Math::Vector;
    bg::BgManager* manager = bg::getBgManager();
    manager->rebuildAreaMapInfo();
    EXPECT_EQ(0, manager->areaMapInfoCount()) << "without the sources no box is collected";
    LayoutHelper::MapAreaBoxInfo info;
    EXPECT_EQ(-1, LayoutHelper::getInstanceInfo(0, &info));

    install();
    manager->rebuildAreaMapInfo();
    ASSERT_EQ(2, manager->areaMapInfoCount());
    const std::int32_t north = manager->findAreaMapInfoBox(FixedName::fromText("area_north"));
    const std::int32_t south = manager->findAreaMapInfoBox(FixedName::fromText("area_south"));
    ASSERT_GE(north, 0);
    ASSERT_GE(south, 0);
    EXPECT_NE(north, south);
    ASSERT_EQ(0, LayoutHelper::getInstanceInfo(north, &info));
    EXPECT_STREQ("area_north", info.areaName);
    EXPECT_STREQ("map_north", info.mapName);
    EXPECT_EQ(4, info.mapId);
    EXPECT_EQ(2, info.subIndex);
    EXPECT_TRUE(info.recordsVisit);
    EXPECT_STREQ("area_north", info.instanceName);
    ASSERT_EQ(0, LayoutHelper::getInstanceInfo(south, &info));
    EXPECT_STREQ("map_south", info.mapName);
    EXPECT_EQ(5, info.mapId);
    EXPECT_FALSE(info.recordsVisit);
    EXPECT_EQ(-1, LayoutHelper::getInstanceInfo(2, &info));
    EXPECT_EQ(-1, info.mapId);
    EXPECT_EQ(north, findAreaMapBoxAt(Vector(3, 0, 33, 1), -1));
    EXPECT_EQ(south, findAreaMapBoxAt(Vector(-5, 0.5f, -25, 1), north)) << "a hint that no longer holds";
    EXPECT_EQ(-1, findAreaMapBoxAt(Vector(0, 0, 0, 1), -1)) << "between the boxes";
    EXPECT_EQ(-1, findAreaMapBoxAt(Vector(0, 10, 30, 1), -1)) << "above the north box";

    // The heroine's scene object, walked from the north box to the space between them.
    startGameField(nullptr);
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    ASSERT_NE(nullptr, objects);
    const std::int32_t heroine = objects->createObject(FixedName::fromText("p_idrel"), FixedName{}, 0);
    const std::int32_t object = scene::api::CreateObject(scene::kSceneObjectNull);
    objects->getObject(heroine)->sceneHandle = object;
    scene::api::SetObjectPosition(object, Vector(2, 0, 28, 1), 0);
    field::MapAreaInfo area;
    field::PlayerFieldServices& s = field::playerFieldServices();
    EXPECT_EQ(north, s.mapAreaInfo(heroine, &area));
    EXPECT_STREQ("area_north", area.areaName.c_str());
    EXPECT_STREQ("map_north", area.mapName.c_str());
    EXPECT_EQ(4, area.mapId);
    EXPECT_EQ(2, area.subIndex);
    EXPECT_TRUE(area.recordsVisit);
    EXPECT_STREQ("area_north", area.instanceName.c_str());
    scene::api::SetObjectPosition(object, Vector(0, 0, 0, 1), 0);
    EXPECT_EQ(-1, s.mapAreaInfo(heroine, &area));
    EXPECT_EQ(-1, area.mapId);
    EXPECT_TRUE(area.mapName.isEmpty());
    objects->getObject(heroine)->sceneHandle = -1;
    EXPECT_EQ(-1, s.mapAreaInfo(heroine, &area)) << "no scene object, no position";
    objects->deleteObject(heroine);
    stopGameField(nullptr);

    // The map's deletion empties the tables.
    resetAreaMapBoxes();
    EXPECT_EQ(0, manager->areaMapInfoCount());
    EXPECT_EQ(-1, LayoutHelper::getInstanceInfo(north, &info));
    EXPECT_EQ(-1, findAreaMapBoxAt(Vector(3, 0, 33, 1), -1));
}

// The data sheet's unmasking reads the same boxes: those whose bounds hold a point, each with
// its name and its own shape's answer; map blocks look their box up by name, a name of no box
// answering -1.
TEST_F(GameBgInstancesTest, TheUnmaskingSeesTheMapAreaBoxesByPointAndName) {
    bg::BgManager* manager = bg::getBgManager();
    install();
    manager->rebuildAreaMapInfo();
    const std::int32_t north = findMapInfoBoxOfName(FixedName::fromText("area_north"));
    ASSERT_GE(north, 0);
    EXPECT_EQ(north, manager->findAreaMapInfoBox(FixedName::fromText("area_north")));
    EXPECT_EQ(-1, findMapInfoBoxOfName(FixedName::fromText("mb_nowhere")));
    EXPECT_EQ(-1, findMapInfoBoxOfName(FixedName{}));
    scene::MapInfoBoxHit hits[4];
    const float inNorth[4] = {3, 0, 33, 1};
    ASSERT_EQ(1, collectMapInfoBoxesAt(inNorth, hits, 4));
    EXPECT_EQ(north, hits[0].index);
    EXPECT_STREQ("area_north", hits[0].instanceName.c_str());
    EXPECT_TRUE(hits[0].inside);
    const float between[4] = {0, 0, 0, 1};
    EXPECT_EQ(0, collectMapInfoBoxesAt(between, hits, 4));
    const float above[4] = {0, 10, 30, 1};
    const std::int32_t n = collectMapInfoBoxesAt(above, hits, 4);
    for (std::int32_t i = 0; i < n; ++i) EXPECT_FALSE(hits[i].inside) << "above the north box";
    EXPECT_EQ(0, collectMapInfoBoxesAt(inNorth, hits, 0));
    resetAreaMapBoxes();
    EXPECT_EQ(0, collectMapInfoBoxesAt(inNorth, hits, 4));
    EXPECT_EQ(-1, findMapInfoBoxOfName(FixedName::fromText("area_north")));
}

// The GUI asks whether a map block is explored by its name on (zone, layer): the name is a
// map-area box of the loaded layout, explored once the party's record of the current zone and
// that layer holds its bit.
TEST_F(GameBgInstancesTest, TheGuiFindsAnExploredMapBlockByItsBoxName) {
    gui::GuiInterface frame;
    installGuiFieldInterface(&frame);
    gui::IGuiFieldInterface* field = frame.fieldInterfaceB;
    ASSERT_NE(nullptr, field);
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::setCurrentZoneId(100);  // kept by the party manager
    install();
    bg::getBgManager()->rebuildAreaMapInfo();
    const std::int32_t north = findMapInfoBoxOfName(FixedName::fromText("area_north"));
    ASSERT_GE(north, 0);
    char name[16] = "area_north";
    EXPECT_FALSE(field->isMapBlockExplored(name, 100, 1));
    std::uint8_t bits[128] = {};
    bits[north / 8] = std::uint8_t(1u << (north % 8));
    ASSERT_TRUE(party->setNaviMapPending(party->getOrAddNaviMapEntry(100, 1), bits));
    EXPECT_TRUE(field->isMapBlockExplored(name, 100, 1));
    EXPECT_FALSE(field->isMapBlockExplored(name, 100, 2)) << "another layer";
    EXPECT_FALSE(field->isMapBlockExplored(name, 101, 1)) << "a zone not loaded";
    char south[16] = "area_south", nowhere[16] = "mb_nowhere";
    EXPECT_FALSE(field->isMapBlockExplored(south, 100, 1));
    EXPECT_FALSE(field->isMapBlockExplored(nowhere, 100, 1));
    scene::setCurrentDataSheet(nullptr);
    EXPECT_FALSE(field->isMapBlockExplored(name, 100, 1)) << "no map";
    scene::setCurrentDataSheet(sheet_.get());
    db::DatabasePartyManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::test
