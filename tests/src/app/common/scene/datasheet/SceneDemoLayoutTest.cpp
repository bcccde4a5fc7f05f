// The demo zone's block layout (tools/vireo-pack/demo/map/b000.layout.txt, written by
// "vireo-pack layout"), created through the game's layout system by the staged map load and
// classified into the data sheet's instance table.
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LightInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/effect/EffectObjectPool.h>
#include <app/common/effect/ScreenFilterParamMixer.h>
#include <plat/gpu/Testing.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <app/common/scene/datasheet/SceneDataSheetMapDelete.h>
#include <app/common/scene/datasheet/ScreenEnvSchedule.h>
#include <app/common/scene/layout/CollisionBoxInstanceObject.h>
#include <app/common/scene/layout/GameLayoutSetupCallback.h>
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutObjectFactory.h>

#include <cmath>
#include <fstream>
#include <map>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "../DemoSheets.h"
#include "../SceneFixture.h"
#include "../../../../../kiva/dw/Fixtures/ProgramRunner.h"
#include "../../../../../kiva/layout/NullWorld.h"

namespace Varn::Kiva::Engine::Dw::Renderer::CelestialFogCode {
::Varn::Kiva::Engine::Memory::Alternative::IHandle& CelestialFogVS();
::Varn::Kiva::Engine::Memory::Alternative::IHandle& CelestialFogPS();
}  // namespace Varn::Kiva::Engine::Dw::Renderer::CelestialFogCode

namespace vireo::scene::test {
namespace {
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

SG::ReferencePtr<SG::Resource::ResourceNode>* gNode = nullptr;

class SceneDemoLayoutTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        std::ifstream in(DEMO_LAYOUT, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes_.empty()) << DEMO_LAYOUT;
        ASSERT_EQ(0, Lay::InitializeLayoutSystem(layout::GameLayoutSetupCallback, nullptr));
        const std::uint32_t type = Lay::Resource::GetLayoutResourceTypeCode();
        factory_.CreateNodeFromMemory(node_, &type, "b000", bytes_.data(), std::uint32_t(bytes_.size()), 0);
        ASSERT_NE(nullptr, node_.Get());
        gNode = &node_;
        ds::DatasheetManager::createInstance();
        addDemoTables();
        MapLoadHooks hooks;
        hooks.currentMapSet = [](FixedName* name) {
            *name = FixedName::fromText("mapset_wg");
            return true;
        };
        hooks.layoutData = []() -> SG::Resource::ResourceNode* { return gNode->Get(); };
        setMapLoadHooks(hooks);
        sheet_ = std::make_unique<SceneDataSheet>();
    }
    void TearDown() override {
        if (sheet_ && sheet_->layoutManager) {
            // The game's instances let go of the engine's before it goes, as the map deletion does.
            for (const auto& instance : sheet_->layoutInstances) instance->terminate();
            Lay::GetLayoutSystem()->DestroyLayout(sheet_->layoutManager);
        }
        sheet_.reset();
        setMapLoadHooks({});
        ds::DatasheetManager::destroyInstance();
        node_ = {};
        gNode = nullptr;
        // A test that gave the layout a physics world: the layout's bodies went with it above,
        // and the world takes the scene's resident ones, which the scene then forgets.
        if (physics_) {
            Scene::setPhysicsWorld(nullptr);
            physics_.reset();
        }
        if (Lay::GetLayoutSystem() != nullptr)
            Lay::TerminateLayoutSystem(::Varn::Kiva::Engine::Lay::Default::External::TerminateDefaultExternalManagers);
        SceneTest::TearDown();
    }
    // The layout's scene and the scene's own world: one physics world, as in the game.
    void givePhysicsWorld() {
        physics_ = std::make_unique<::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost>();
        ASSERT_TRUE(physics_->Initialize());
        layoutWorld_.host = physics_.get();
        Lay::GetLayoutSystem()->Initialize(&layoutWorld_, nullptr);
        Scene::setPhysicsWorld(physics_->GetWorld());
        ASSERT_TRUE(scene_->setupPhysicsWorld(0));
    }
    std::vector<std::uint8_t> bytes_;
    Lay::Resource::LayoutResourceNodeFactory factory_;
    SG::ReferencePtr<SG::Resource::ResourceNode> node_;
    std::unique_ptr<SceneDataSheet> sheet_;
    std::unique_ptr<::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost> physics_;
    laytest::NullWorld layoutWorld_;
};

// Keeps the codes of the trigger events its object's boxes raise.
class GateEventJournal : public SceneCallback {
public:
    std::int32_t invoke(std::int32_t, std::int32_t code, std::int32_t, const SceneValue16&,
                        const SceneValue16&) override {
        codes.push_back(code);
        return 0;
    }
    std::vector<std::int32_t> codes;
};

// The demo's trigger boxes are set up with the layout: each has its body in the world, the
// gate's switched on with every source bit, the map blocks' switched off. The scene's first
// probe capsule, carrying the heroine's part record as her wait hook gives it, walked to the
// wall through the gate's box on the world's steps and back, enters it once and leaves it once.
TEST_F(SceneDemoLayoutTest, TheProbeCapsuleWalkedThroughTheGatesTriggerBoxEntersItOnceAndLeavesItOnce) {
    namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
    using ::Varn::Kiva::Engine::Math::Vector;
    ASSERT_NO_FATAL_FAILURE(givePhysicsWorld());
    MapLoadHooks hooks = mapLoadHooks();
    hooks.makeLayoutInstance = [](Lay::Layout::ILayoutInstanceObject* instance) {
        using Factory = Layout::VireoLayoutObjectFactory;
        return Factory::createInstanceObject(instance, Factory::findInstanceInfo(instance)).release();
    };
    setMapLoadHooks(hooks);
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    for (const char* name : {"gate_trigger", "area_village", "mb_square", "mb_well", "mb_gate"}) {
        Lay::Layout::ILayoutInstanceObject* engine = sheet_->layoutManager->FindInstanceObjectByName(name);
        ASSERT_NE(nullptr, engine) << name;
        auto* part = engine->GetProperty() ? engine->GetProperty()->GetRigidBodyManipulator() : nullptr;
        RD::RigidBody* body = part ? part->GetBody() : nullptr;
        ASSERT_NE(nullptr, body) << name << " has no body";
        const bool gate = std::string(name) == "gate_trigger";
        EXPECT_EQ(gate, body->IsActive()) << name;
        ASSERT_NE(nullptr, body->GetFirstShape()) << name;
        EXPECT_EQ(gate ? 30 : 0, body->GetFirstShape()->GetShapeData()->userValue) << name;
    }

    scene_->setupResident();
    RD::RigidBody* capsule = scene_->playerFollowerBodies[0];
    ASSERT_NE(nullptr, capsule);
    const std::int32_t heroine = scene_->createObject(kSceneObjectActor);
    scene_->findObject(heroine)->setRole(SceneObject::kRolePlayer);
    scene_->findObject(heroine)->rename(FixedName::fromText("pc"));
    GateEventJournal journal;
    for (std::int32_t e : {17, 18}) scene_->findObject(heroine)->addTrigger(journal.id(), e, 0, 1);
    SceneActorActionController owner;
    owner.ownerHandle = heroine;
    SceneActorActionPlayer mainPart(&owner, 0);
    printed();
    auto walk = [&](float from, float to) {
        const float step = from < to ? 0.25f : -0.25f;
        for (float z = from; step > 0 ? z <= to : z >= to; z += step) {
            capsule->SetUserData(&mainPart.userData());
            capsule->SetActive(true);
            capsule->SetPosition(Vector(0.0f, 0.0f, z, 1.0f));
            physics_->OnFrame(10000);
        }
    };
    walk(6.0f, -11.25f);
    scene_->processCallbackRequests();
    const std::string there = printed();
    EXPECT_EQ(1u, count(there, "[OVERLAP_ENTER] <pc / gate_trigger>\n")) << there;
    EXPECT_EQ(1u, count(there, "[OVERLAP_LEAVE] <pc / gate_trigger>\n")) << there;
    EXPECT_EQ((std::vector<std::int32_t>{17, 18}), journal.codes);
    journal.codes.clear();
    walk(-11.25f, 6.0f);
    scene_->processCallbackRequests();
    const std::string back = printed();
    EXPECT_EQ(1u, count(back, "[OVERLAP_ENTER] <pc / gate_trigger>\n")) << back;
    EXPECT_EQ(1u, count(back, "[OVERLAP_LEAVE] <pc / gate_trigger>\n")) << back;
    EXPECT_EQ((std::vector<std::int32_t>{17, 18}), journal.codes);
    for (std::int32_t e : {17, 18}) scene_->findObject(heroine)->removeTrigger(journal.id(), e, 1, 0);
}

TEST_F(SceneDemoLayoutTest, TheBlockLayoutLoadsAndItsObjectsAreClassifiedWithTheirBoxes) {
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    ASSERT_NE(nullptr, sheet_->layoutManager);
    EXPECT_TRUE(sheet_->isMapLoaded());
    // Twenty-five instances (five of them the camera's blocks, one the path search's ground,
    // two the mission-NPC folder's slots, one the settlement's event box) and the village's
    // three map blocks.
    ASSERT_EQ(28u, sheet_->layoutInstances.size());
    struct Expect {
        const char* name;
        std::int32_t type, category, subtype;
    };
    for (const Expect& e : {Expect{"gate_trigger", 8, 0, 0}, Expect{"crates_hum", 6, 7, 0},
                            Expect{"gate_lamp", 4, 6, 0}, Expect{"start_point", 5, 3, 0}}) {
        Layout::VireoLayoutInstanceObject* found = sheet_->findInstanceInCell(e.category, e.subtype, e.name);
        ASSERT_NE(nullptr, found) << e.name;
        EXPECT_EQ(e.type, found->getBaseObjectType()) << e.name;
        ASSERT_NE(nullptr, found->getLayoutInstance()) << e.name;
        EXPECT_STREQ(e.name, found->getLayoutInstance()->GetId());
    }
    EXPECT_EQ(nullptr, sheet_->enemyPathBase);
    // The demo's enemies come from its territories: no marker stands for a battle-scene table.
    float symbol[4] = {};
    EXPECT_FALSE(sheet_->getPositionMarkerPosition("bt_demo", symbol));
    EXPECT_EQ(FixedName{}, sheet_->findEncounterTable());
    // The tables' battle scenes in slot order.
    std::int32_t ids[BattleSceneTableRow::kSlots];
    ASSERT_EQ(BattleSceneTableRow::kSlots, sheet_->getBattleSceneIds(FixedName::fromText("bt_demo"), ids));
    EXPECT_EQ(1, ids[0]);
    EXPECT_EQ(2, ids[1]);
    EXPECT_EQ(0, ids[11]);
    EXPECT_EQ(0, sheet_->getBattleSceneIds(FixedName::fromText("bt_none"), ids));
    // The ground's area face reads its packed columns by the ground's triangles, and names
    // its collision model.
    Lay::Layout::IAttributeBaseObject* area = nullptr;
    for (const auto& instance : sheet_->layoutInstances)
        if (std::string(instance->getInstanceName()) == "area_ground" && instance->getLayoutInstance())
            area = Lay::Layout::AsAttributeBaseObject(instance->getLayoutInstance()->GetBaseObject());
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(6u, area->GetColumnCount());
    EXPECT_EQ(6u, area->GetRowCount(0));
    // Rows 0 and 1 the ground (no encounter: monster-pop entry 0), 2 and 3 the west
    // territory's (entry 1), 4 and 5 the east's (entry 2).
    const std::uint32_t monsterPop[] = {0, 0, 1, 1, 2, 2};
    for (std::uint32_t row = 0; row < 6; ++row) {
        EXPECT_EQ(monsterPop[row], area->GetValueByName("MonsterPop", row)) << row;
        EXPECT_EQ(1u, area->GetValueByName("MainArea", row)) << row;
        EXPECT_EQ(0u, area->GetValueByName("MobNpc", row)) << row;
        EXPECT_EQ(2u, area->GetValueByName("BattleArea", row)) << row;  // the demo encounter area
        // Soil, the material the demo characters' attribute-effect set gives step sounds.
        EXPECT_EQ(1u, area->GetValueByName("Material", row)) << row;
        EXPECT_EQ(2u, area->GetValueByName("BGM", row)) << row;  // the demo music area
    }
    EXPECT_EQ(0u, area->GetValueByName("MainArea", 6)) << "no seventh triangle";
    ASSERT_NE(nullptr, area->GetCollisionResourceName());
    EXPECT_STREQ("b000_area", area->GetCollisionResourceName()->chars);
    // The path search's ground: a face over the walking ground's twelve triangles.
    Lay::Layout::IAttributeBaseObject* walk = nullptr;
    for (const auto& instance : sheet_->layoutInstances)
        if (std::string(instance->getInstanceName()) == "path_ground" && instance->getLayoutInstance())
            walk = Lay::Layout::AsAttributeBaseObject(instance->getLayoutInstance()->GetBaseObject());
    ASSERT_NE(nullptr, walk);
    EXPECT_EQ(12u, walk->GetRowCount(0));
    ASSERT_NE(nullptr, walk->GetCollisionResourceName());
    EXPECT_STREQ("b000_walk", walk->GetCollisionResourceName()->chars);
    // The base environment is the one so named with its settings flag; both boxes are
    // registered and the gate's nests in the base's.
    ASSERT_NE(nullptr, sheet_->baseScreenEnv);
    EXPECT_STREQ("bscr_env_0000", sheet_->baseScreenEnv->getInstanceName());
    EXPECT_EQ(0x10u, sheet_->baseScreenEnv->envSettings);
    EXPECT_EQ(2, sheet_->screenEnvController->usedCount());
    const std::int32_t gateBox = sheet_->screenEnvController->findBox(0, ::Varn::Kiva::Engine::Math::Vector(1, 2, -10, 1));
    const std::int32_t open = sheet_->screenEnvController->findBox(0, ::Varn::Kiva::Engine::Math::Vector(20, 2, 20, 1));
    ASSERT_NE(0, gateBox);
    ASSERT_NE(0, open);
    EXPECT_NE(gateBox, open);
    EXPECT_STREQ("scr_env_gate", sheet_->screenEnvController->getSchedule(gateBox)->ownerName);
    EXPECT_STREQ("bscr_env_0000", sheet_->screenEnvController->getSchedule(open)->ownerName);
    EXPECT_EQ(sheet_->screenEnvController->info(open), sheet_->screenEnvController->info(gateBox)->parent);
    // The trigger box's box matrix holds its placement: centre (0, 1, -10), size (4, 2, 1).
    Layout::VireoLayoutInstanceObject* gate = sheet_->findInstanceInCell(0, 0, "gate_trigger");
    ::Varn::Kiva::Engine::Math::Vector unit;
    gate->getBoxMatrix().transformPoint(unit, ::Varn::Kiva::Engine::Math::Vector(2, 2, -9.5f, 1));
    EXPECT_NEAR(0.5f, unit.x, 1e-5f);
    EXPECT_NEAR(0.5f, unit.y, 1e-5f);
    EXPECT_NEAR(0.5f, unit.z, 1e-5f);
}

// The point sound at the crates names what it plays: the bank resource packed with the block,
// as a point sound of the sound layout, made once the bank is bound while it is shown.
TEST_F(SceneDemoLayoutTest, ThePlacedSoundNamesItsBankAndPlaysAsAPointSoundOnceBound) {
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    Layout::VireoLayoutInstanceObject* found = sheet_->findInstanceInCell(7, 0, "crates_hum");
    ASSERT_NE(nullptr, found);
    ASSERT_NE(nullptr, found->getLayoutInstance());
    auto* sound = dynamic_cast<Lay::Layout::SEBaseObject*>(found->getLayoutInstance()->GetBaseObject());
    ASSERT_NE(nullptr, sound);
    ASSERT_EQ(1, sound->GetResourceCount());
    EXPECT_EQ(SG::Resource::MakeTypeCode("hxqf"), sound->GetResourceTypeCode(0));
    ASSERT_NE(nullptr, sound->GetSoundResourceName());
    EXPECT_EQ(std::string("crates_hum"), std::string(sound->GetSoundResourceName()->chars,
                                                     strnlen(sound->GetSoundResourceName()->chars, 16)));
    EXPECT_EQ(sound->GetSoundResourceName(), sound->GetResourceName(0));
    EXPECT_EQ(3, sound->GetPlayMode()) << "a point sound";
    EXPECT_EQ(1, sound->GetRecordByte(41) & 1) << "played at binding";
}

// The demo layout is one block of its grid holding every instance; built, the block passes
// itself to them, and the crates' point sound takes the block's id as its sound page (the
// block keeps it under key 0) before its bank is bound.
TEST_F(SceneDemoLayoutTest, TheLayoutsOneBlockHoldsEveryInstanceAndOpensItsSoundPageWhenBuilt) {
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    Lay::Layout::ILayoutManager* layout = sheet_->layoutManager;
    ASSERT_NE(nullptr, layout);
    ::Varn::Kiva::Engine::Lay::Calyra::Common::TDynamicArray<Lay::Layout::LayoutBlockCoordinate> cells;
    layout->GetBlockCoordinates(&cells);
    ASSERT_EQ(1u, cells.GetCount());
    EXPECT_EQ(0, cells[0].x);
    EXPECT_EQ(0, cells[0].z);
    EXPECT_EQ(1, layout->GetBlockCount(0));
    EXPECT_EQ(1, layout->GetBlockCount(2));
    Layout::VireoLayoutInstanceObject* hum = sheet_->findInstanceInCell(7, 0, "crates_hum");
    ASSERT_NE(nullptr, hum);
    auto* property =
        dynamic_cast<Lay::Layout::ISEInstanceObjectProperty*>(hum->getLayoutInstance()->GetProperty());
    ASSERT_NE(nullptr, property);
    if (layout->FindBlock(cells[0]) == nullptr) {
        EXPECT_EQ(-1, property->GetSoundPageId()) << "no block built yet: no page";
        ASSERT_TRUE(layout->RebuildBlock(cells[0]));
    }
    Lay::Layout::ILayoutBlock* block = layout->FindBlock(cells[0]);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(26u, block->GetInstanceObjectCount());
    EXPECT_NE(nullptr, block->FindInstanceObjectById("path_ground"));
    EXPECT_NE(nullptr, block->FindInstanceObjectById("mb_well"));
    EXPECT_NE(nullptr, block->FindInstanceObjectById("crates_hum"));
    EXPECT_NE(nullptr, block->FindInstanceObjectById("area_ground"));
    EXPECT_EQ(std::int32_t(block->GetId()), property->GetSoundPageId());
    const std::uint32_t key = 0;
    ASSERT_NE(nullptr, block->FindPropertyValue(key));
    EXPECT_EQ(block->GetId(), *block->FindPropertyValue(key));
    cells.Reset();
}

TEST_F(SceneDemoLayoutTest, WithTheGameFactoryInstalledPlacedInstancesGetTheClassOfTheirKind) {
    MapLoadHooks hooks = mapLoadHooks();
    hooks.makeLayoutInstance = [](Lay::Layout::ILayoutInstanceObject* instance) {
        using Factory = Layout::VireoLayoutObjectFactory;
        return Factory::createInstanceObject(instance, Factory::findInstanceInfo(instance)).release();
    };
    setMapLoadHooks(hooks);
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    ASSERT_EQ(28u, sheet_->layoutInstances.size());
    // The crates are map collision in the obstacles' group; the camera's blocks over them are
    // camera blocks in the group the field camera's sweeps meet.
    for (const auto& [name, camera] : {std::pair{"crate_2", false}, std::pair{"cam_crate_2", true}}) {
        Layout::VireoLayoutInstanceObject* box = nullptr;
        for (const auto& instance : sheet_->layoutInstances)
            if (std::string(instance->getInstanceName()) == name) box = instance.get();
        ASSERT_NE(nullptr, box) << name;
        if (camera)
            EXPECT_EQ(typeid(Layout::CameraBlockCollisionBoxInstanceObject), typeid(*box)) << name;
        else
            EXPECT_EQ(typeid(Layout::MapCollisionBoxInstanceObject), typeid(*box)) << name;
        EXPECT_EQ(camera, box->queryTriggerFlagA()) << name;
    }
    // The scenery is block 0's background model: category 5, found by its block.
    std::int32_t first = -1, last = -1;
    ASSERT_EQ(1, sheet_->findTypedRange(0, &first, &last));
    ASSERT_EQ(first, last);
    Layout::VireoLayoutInstanceObject* scenery = sheet_->getCategoryFirstInstanceAt(5, first);
    ASSERT_NE(nullptr, scenery);
    EXPECT_STREQ("scenery", scenery->getInstanceName());
    EXPECT_EQ(1, scenery->getBaseObjectType());
    EXPECT_EQ(0, sheet_->findTypedRange(1, &first, &last)) << "no model of block 1";
    Layout::VireoLayoutInstanceObject* gate = sheet_->findInstanceInCell(0, 0, "gate_trigger");
    ASSERT_NE(nullptr, gate);
    EXPECT_EQ(typeid(Layout::TriggerBoxInstanceObject), typeid(*gate));
    EXPECT_EQ(0, gate->getBaseObjectParamKind());
    // The map load set the box up: with its flags clear every source bit is in its collision
    // part, so the player's body meets it.
    EXPECT_EQ(30u, static_cast<Layout::TriggerBoxInstanceObject*>(gate)->sourceMask());
    // The start marker carries its player-entry record (kind 0).
    Layout::VireoLayoutInstanceObject* start = sheet_->findInstanceInCell(3, 0, "start_point");
    ASSERT_NE(nullptr, start);
    EXPECT_EQ(typeid(Layout::PcEntryMarkerInstanceObject), typeid(*start));
    // The villager is an NPC entry whose entry record the game data leads to.
    Layout::VireoLayoutInstanceObject* villager = nullptr;
    for (const auto& instance : sheet_->layoutInstances)
        if (std::string(instance->getInstanceName()) == "well_villager") villager = instance.get();
    ASSERT_NE(nullptr, villager);
    auto* npc = dynamic_cast<Layout::NpcEntryMarkerInstanceObject*>(villager);
    ASSERT_NE(nullptr, npc);
    // Converted by the map load already; asking again converts nothing.
    EXPECT_EQ(Layout::RecordState::Converted, Layout::recordState(npc->instanceInfo().data));
    ASSERT_TRUE(npc->prepareInfo());
    EXPECT_STREQ("talk_rain", npc->getNpcName(1).chars);
    EXPECT_EQ(3, npc->getNpcValue(2));
    EXPECT_TRUE(npc->npcFlag0());
    // The village's map-area box over the start: area 1, its information converted.
    Layout::VireoLayoutInstanceObject* village = nullptr;
    for (const auto& instance : sheet_->layoutInstances)
        if (std::string(instance->getInstanceName()) == "area_village") village = instance.get();
    auto* area = dynamic_cast<Layout::MapAreaInformationBoxInstanceObject*>(village);
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(24, area->getBaseObjectParamKind());
    EXPECT_EQ(1, area->getAreaNumber());
    ASSERT_GE(area->instanceInfo().size, 100u);
    EXPECT_STREQ("$fl_village", reinterpret_cast<const char*>(area->instanceInfo().data + 36));
    EXPECT_STREQ("map_village", reinterpret_cast<const char*>(area->instanceInfo().data + 84));
    EXPECT_TRUE(area->testAreaPoint(::Varn::Kiva::Engine::Math::Vector(0, 0, 6, 1))) << "the start point";
    // The settlement's entrance is an event box (kind 22) whose information names the welcome's
    // script id at 40 and its event flag at 56, where the field reads them.
    const Layout::TriggerBoxInstanceObjectBase* entrance = nullptr;
    for (const auto& instance : sheet_->layoutInstances)
        if (std::string(instance->getInstanceName()) == "ev_settle")
            entrance = dynamic_cast<const Layout::TriggerBoxInstanceObjectBase*>(instance.get());
    ASSERT_NE(nullptr, entrance);
    EXPECT_EQ(22, entrance->kind());
    EXPECT_EQ(0x80000002u, entrance->sourceMask());
    EXPECT_EQ(FixedName::fromText("ev_settle_in"), Layout::readRecordName(entrance->instanceInfo(), 40));
    EXPECT_EQ(FixedName::fromText("flg_ev_settle"), Layout::readRecordName(entrance->instanceInfo(), 56));
}

// The sheet's load ran before the map set was there (no layout); the layout made afterwards
// over the built blocks has its objects classified as the load would have.
TEST_F(SceneDemoLayoutTest, ALayoutMadeAfterTheLoadIsClassifiedIntoTheInstanceTable) {
    MapLoadHooks hooks = mapLoadHooks();
    hooks.currentMapSet = [](FixedName*) { return false; };
    hooks.applicationFlags = []() -> std::uint32_t { return 1u << 2; };  // no map set is expected
    setMapLoadHooks(hooks);
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    ASSERT_EQ(nullptr, sheet_->layoutManager);
    ASSERT_TRUE(sheet_->buildMapLayout());
    ASSERT_NE(nullptr, sheet_->layoutManager);
    EXPECT_NE(nullptr, sheet_->findInstanceInCell(0, 0, "gate_trigger"));
    EXPECT_NE(nullptr, sheet_->findInstanceInCell(3, 0, "start_point"));
    std::int32_t first = -1, last = -1;
    ASSERT_EQ(1, sheet_->findTypedRange(0, &first, &last)) << "the scenery, block 0's model";
    EXPECT_STREQ("scenery", sheet_->getCategoryFirstInstanceAt(5, first)->getInstanceName());
    // Made once: a second call keeps the layout.
    Lay::Layout::ILayoutManager* made = sheet_->layoutManager;
    EXPECT_TRUE(sheet_->buildMapLayout());
    EXPECT_EQ(made, sheet_->layoutManager);
}

// Records which objects the ring's remove commands reach.
class RemoveRecorder : public ISheetCommandTarget {
public:
    void createFromSpec(const FixedName&, const FixedName&) override {}
    void remove(const FixedName& name) override { removed.push_back(name.c_str()); }
    void activateChara(const FixedName&, const std::uint8_t*, const FixedName&, std::int32_t, std::int32_t) override {}
    void deactivateChara(const FixedName&, bool, std::int32_t) override {}
    void activateAlpha(const FixedName&, std::int32_t) override {}
    void refreshMessages(std::int32_t) override {}
    bool canRefreshMessages() override { return false; }
    std::int32_t clearMessageFlag() override { return 0; }
    std::int32_t missionNpcCount() override { return 0; }
    std::int32_t mobNpcCount() override { return 0; }
    std::int32_t objectNpcCount() override { return 0; }
    bool getNpcSpawnRecord(std::uint32_t, std::uint8_t*) override { return false; }
    std::vector<std::string> removed;
};

// As the game runs it, the load ends before the map set is there; the map counts as loaded
// only once its layout is made over the built blocks: from then on the frame runs the
// sheet's queued commands and the camera's screen-environment box is looked up.
TEST_F(SceneDemoLayoutTest, TheMapCountsAsLoadedOnceItsLayoutIsMadeAfterTheLoad) {
    MapLoadHooks hooks = mapLoadHooks();
    hooks.currentMapSet = [](FixedName*) { return false; };
    hooks.applicationFlags = []() -> std::uint32_t { return 1u << 2; };  // no map set is expected
    setMapLoadHooks(hooks);
    RemoveRecorder target;
    setSheetCommandTarget(&target);
    ::Varn::Kiva::Engine::Math::Matrix44 camera;
    camera.setIdentity();
    camera.row[3] = {0.0f, 3.0f, 6.0f, 1.0f};  // behind the start marker, inside the base box

    ASSERT_EQ(1, sheet_->runMapLoad(100));
    EXPECT_FALSE(sheet_->isMapLoaded());
    EXPECT_EQ(-1, sheet_->getMapId());
    ASSERT_TRUE(sheet_->commands().pushRemove(FixedName::fromText("crate_a")));
    sheet_->onFrameUpdate(33);
    EXPECT_EQ(1, sheet_->commands().pendingCount()) << "no map: the commands wait";
    EXPECT_TRUE(target.removed.empty());
    sheet_->updateScreenEnvironment(camera);
    EXPECT_EQ(0, sheet_->lastBoxHint) << "no map: no box is looked up";

    ASSERT_TRUE(sheet_->buildMapLayout());
    EXPECT_TRUE(sheet_->isMapLoaded());
    EXPECT_EQ(100, sheet_->getMapId());
    sheet_->onFrameUpdate(33);
    EXPECT_EQ(0, sheet_->commands().pendingCount());
    EXPECT_EQ(std::vector<std::string>{"crate_a"}, target.removed);
    sheet_->updateScreenEnvironment(camera);
    EXPECT_GT(sheet_->lastBoxHint, 0) << "the base box holds the camera";
    EXPECT_EQ(sheet_->lastBoxHint, sheet_->currentBox);
    setSheetCommandTarget(nullptr);
}

TEST_F(SceneDemoLayoutTest, FreeingTheLayoutDataDropsTheConvertedMarksOfItsRecords) {
    // A mark outliving its bytes would make the next layout placed at the same address skip
    // its conversion and read every word byte-reversed.
    const std::size_t before = Layout::markedRecordCount();
    MapLoadHooks hooks = mapLoadHooks();
    hooks.makeLayoutInstance = [](Lay::Layout::ILayoutInstanceObject* instance) {
        using Factory = Layout::VireoLayoutObjectFactory;
        return Factory::createInstanceObject(instance, Factory::findInstanceInfo(instance)).release();
    };
    setMapLoadHooks(hooks);
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    const void* record = nullptr;
    for (const auto& instance : sheet_->layoutInstances)
        if (auto* npc = dynamic_cast<Layout::NpcEntryMarkerInstanceObject*>(instance.get()))
            record = npc->instanceInfo().data;
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(Layout::RecordState::Converted, Layout::recordState(record));
    EXPECT_GT(Layout::markedRecordCount(), before);
    // The map deletion lets the layout go; its data still lives in the resource, converted.
    sheet_->deleteMap();
    EXPECT_EQ(Layout::RecordState::Converted, Layout::recordState(record));
    node_ = {};
    EXPECT_EQ(Layout::RecordState::Stored, Layout::recordState(record));
    EXPECT_EQ(before, Layout::markedRecordCount());
}

Layout::TriggerBoxInstanceObject* gDeletedGate = nullptr;
std::int32_t gGateListenersAtDeletion = -1;

TEST_F(SceneDemoLayoutTest, TheMapDeletionStopsTheBoxesListeningBeforeTheLayoutGoes) {
    MapLoadHooks hooks = mapLoadHooks();
    hooks.makeLayoutInstance = [](Lay::Layout::ILayoutInstanceObject* instance) {
        using Factory = Layout::VireoLayoutObjectFactory;
        return Factory::createInstanceObject(instance, Factory::findInstanceInfo(instance)).release();
    };
    setMapLoadHooks(hooks);
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    gDeletedGate = dynamic_cast<Layout::TriggerBoxInstanceObject*>(sheet_->findInstanceInCell(0, 0, "gate_trigger"));
    ASSERT_NE(nullptr, gDeletedGate);
    EXPECT_EQ(1, gDeletedGate->getTriggerParamByte());  // the box listens to its engine property
    gGateListenersAtDeletion = -1;
    MapDeleteHooks deletion;
    deletion.deleteLayoutManager = [](Lay::Layout::ILayoutManager* manager) {
        gGateListenersAtDeletion = gDeletedGate->getTriggerParamByte();
        return Lay::GetLayoutSystem()->DestroyLayout(manager);
    };
    setMapDeleteHooks(deletion);
    sheet_->deleteMap();
    setMapDeleteHooks({});
    EXPECT_EQ(0, gGateListenersAtDeletion);
    EXPECT_EQ(nullptr, sheet_->layoutManager);
    EXPECT_TRUE(sheet_->layoutInstances.empty());
}

TEST_F(SceneDemoLayoutTest, TheDataSheetsDebugJumpOverrideReplacesAJumpBoxsAngles) {
    constexpr float kDeg = 3.14159265f / 180.0f;
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    auto* engine = sheet_->layoutManager->FindInstanceObjectByName("gate_trigger");
    ASSERT_NE(nullptr, engine);
    // Flags: minimum 10 degrees, maximum 45 (big-endian as stored, converted on reading).
    std::uint8_t info[52] = {};
    info[32 + 1] = 0x2D;
    info[32 + 2] = 0x0A;
    Layout::JumpBoxInstanceObject box(engine, Layout::GameRecord{info, sizeof info});
    const std::uint32_t offsets[] = {32, 36, 40};
    ASSERT_TRUE(Layout::convertInfoWords(Layout::GameRecord{info, sizeof info}, offsets, 3));
    setCurrentDataSheet(sheet_.get());
    float lo = 0, hi = 0;
    sheet_->debugJumpOverride.on = true;
    sheet_->debugJumpOverride.minAngle = 0.2f;  // 11.46 degrees: whole degrees kept
    sheet_->debugJumpOverride.maxAngle = 1.0f;
    EXPECT_TRUE(box.getMinAngle(&lo));
    EXPECT_TRUE(box.getMaxAngle(&hi));
    EXPECT_NEAR(lo, 11 * kDeg, 1e-5f);
    EXPECT_NEAR(hi, 1.0f, 1e-6f);
    // Out of their ranges the box's own stay.
    sheet_->debugJumpOverride.minAngle = 4.0f;
    sheet_->debugJumpOverride.maxAngle = 0.0f;
    box.getMinAngle(&lo);
    box.getMaxAngle(&hi);
    EXPECT_NEAR(lo, 10 * kDeg, 1e-5f);
    EXPECT_NEAR(hi, 45 * kDeg, 1e-5f);
    sheet_->debugJumpOverride.on = false;
    sheet_->debugJumpOverride.minAngle = 0.2f;
    box.getMinAngle(&lo);
    EXPECT_NEAR(lo, 10 * kDeg, 1e-5f);
    setCurrentDataSheet(nullptr);
    Layout::forgetRecordRange(info, info + sizeof info);
}

TEST_F(SceneDemoLayoutTest, LightsSwitchByNameToAColourAndBackToTheirAuthoredValues) {
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    setCurrentDataSheet(sheet_.get());
    auto* instance = sheet_->layoutManager->FindInstanceObjectByName("gate_lamp");
    ASSERT_NE(nullptr, instance);
    auto* property = static_cast<Lay::Layout::ILightInstanceObjectProperty*>(instance->GetProperty());
    ASSERT_NE(nullptr, property);
    ::Varn::Kiva::Engine::Dw::Renderer::LightNode* lamp = property->GetLightNode();
    ASSERT_NE(nullptr, lamp);
    switchLightToColour("gate_lamp", 0.0f, 0.0f, 1.0f, 4.0f, 2);
    for (int frame = 0; frame < 3; ++frame) sheet_->stepLightSwitches();
    EXPECT_FLOAT_EQ(0.0f, lamp->colour[0]);
    EXPECT_FLOAT_EQ(1.0f, lamp->colour[2]);
    EXPECT_FLOAT_EQ(4.0f, lamp->intensity);
    switchLightByName("gate_lamp", 1);
    for (int frame = 0; frame < 2; ++frame) sheet_->stepLightSwitches();
    // The authored colour (1, 0.8, 0.6) as the light's bytes give it back, intensity 2.
    EXPECT_NEAR(1.0f, lamp->colour[0], 1.0f / 255.0f);
    EXPECT_NEAR(0.8f, lamp->colour[1], 1.0f / 255.0f);
    EXPECT_NEAR(0.6f, lamp->colour[2], 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(2.0f, lamp->intensity);
    printed();
    switchLightByName("no_lamp", 5);
    switchLightToColour("gate_trigger", 1, 1, 1, 1, 5);
    const std::string log = printed();
    EXPECT_EQ(1u, countOf(log, "ライト<no_lamp>は存在しません"));
    EXPECT_EQ(1u, countOf(log, "ライト<gate_trigger>は存在しません"));
    setCurrentDataSheet(nullptr);
}

TEST_F(SceneDemoLayoutTest, EditedScreenEnvironmentsAskForANewBlendWhileTheMapIsLoaded) {
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    setCurrentDataSheet(sheet_.get());
    sheet_->sheetFlags &= ~SceneDataSheet::kFlagScreenEnvEdited;
    Lay::GetLayoutWorld()->NotifyScreenEnvAuthoringListeners(0);
    EXPECT_EQ(SceneDataSheet::kFlagScreenEnvEdited, sheet_->sheetFlags & SceneDataSheet::kFlagScreenEnvEdited);
    sheet_->releaseMapLayout();
    sheet_->sheetFlags &= ~SceneDataSheet::kFlagScreenEnvEdited;
    Lay::GetLayoutWorld()->NotifyScreenEnvAuthoringListeners(0);
    EXPECT_EQ(0u, sheet_->sheetFlags & SceneDataSheet::kFlagScreenEnvEdited);
    setCurrentDataSheet(nullptr);
}

// The party's start: the map's player-entry marker 0 is the demo's start_point, at (0, 0, 6)
// and turned half round, its matrix given for all three members; other indices have none.
TEST_F(SceneDemoLayoutTest, ThePlayerEntryMarkerGivesTheStartMatricesByIndex) {
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    Matrix44 out[3];
    for (Matrix44& m : out) m.setIdentity();
    EXPECT_EQ(0, sheet_->getMarkerMatrices(0, out)) << "no map loaded";
    for (const bool gameClasses : {false, true}) {
        SCOPED_TRACE(gameClasses ? "the game's classes" : "plain instances");
        if (gameClasses) {
            for (const auto& instance : sheet_->layoutInstances) instance->terminate();
            Lay::GetLayoutSystem()->DestroyLayout(sheet_->layoutManager);
            sheet_ = std::make_unique<SceneDataSheet>();
            MapLoadHooks hooks = mapLoadHooks();
            hooks.makeLayoutInstance = [](Lay::Layout::ILayoutInstanceObject* instance) {
                using Factory = Layout::VireoLayoutObjectFactory;
                return Factory::createInstanceObject(instance, Factory::findInstanceInfo(instance)).release();
            };
            setMapLoadHooks(hooks);
        }
        ASSERT_EQ(1, sheet_->runMapLoad(100));
        // Without its game class a marker is no player entry.
        if (!gameClasses) {
            EXPECT_EQ(0, sheet_->getMarkerMatrices(0, out));
        }
    }
    ASSERT_EQ(1, sheet_->getInstanceCount(3, 0));
    ASSERT_EQ(3, sheet_->getMarkerMatrices(0, out));
    const Layout::VireoLayoutInstanceObject* start = sheet_->findInstanceInCell(3, 0, "start_point");
    ASSERT_NE(nullptr, start);
    for (std::int32_t i = 0; i < 3; ++i)
        for (std::int32_t r = 0; r < 4; ++r) {
            EXPECT_EQ(start->worldMatrix.row[r].x, out[i].row[r].x) << i << " " << r;
            EXPECT_EQ(start->worldMatrix.row[r].z, out[i].row[r].z) << i << " " << r;
        }
    EXPECT_NEAR(0.0f, out[0].row[3].x, 1e-5f);
    EXPECT_NEAR(0.0f, out[0].row[3].y, 1e-5f);
    EXPECT_NEAR(6.0f, out[0].row[3].z, 1e-5f);
    // Half round about y: the x and z axes are reversed.
    EXPECT_NEAR(-1.0f, out[0].row[0].x, 1e-5f);
    EXPECT_NEAR(-1.0f, out[0].row[2].z, 1e-5f);
    Matrix44 untouched[3];
    for (Matrix44& m : untouched) m.setIdentity();
    for (const std::int32_t index : {-1, 1, 1000}) {
        EXPECT_EQ(0, sheet_->getMarkerMatrices(index, untouched)) << index;
        EXPECT_EQ(1.0f, untouched[0].row[0].x) << index;
        EXPECT_EQ(0.0f, untouched[0].row[3].z) << index;
    }
}

TEST_F(SceneDemoLayoutTest, TheLoadedLayoutGivesItsHomePositionAndALayoutViewThatTheUnloadDrops) {
    EXPECT_EQ(nullptr, sheet_->vireoLayout);
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    ASSERT_NE(nullptr, sheet_->vireoLayout);
    // "start_point" is the demo's home-position marker at (0, 0, 6).
    ::Varn::Kiva::Engine::Math::Matrix44 m;
    ASSERT_NE(nullptr, sheet_->getHomePositionInstance("start_point", &m));
    EXPECT_NEAR(0.0f, m.row[3].x, 1e-5f);
    EXPECT_NEAR(6.0f, m.row[3].z, 1e-5f);
    // With the layout a timed scene-attribute switch keeps its duration.
    sheet_->requestSceneAttribute(2, 1, 3.0f);
    EXPECT_EQ(3.0f, sheet_->attributeBlendDuration);
    Lay::GetLayoutSystem()->DestroyLayout(sheet_->layoutManager);
    sheet_->releaseMapLayout();
    EXPECT_EQ(nullptr, sheet_->vireoLayout);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {
namespace G = ::Varn::Kiva::Engine::Fw::Framework::Graphics;
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;

// The screen filters of the running game over the stand-in device: the framework's front end
// with the renderer's filter manager, and the effect module's mixer, which hands them the
// screen environment's records.
class SceneScreenEnvFogTest : public SceneDemoLayoutTest {
protected:
    void SetUp() override {
        SceneDemoLayoutTest::SetUp();
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        filters_ = frontEnd_.CreateFilterManager(nullptr);
        ASSERT_NE(nullptr, filters_);
        mixer_ = effect::ScreenFilterMixer::create();
    }
    void TearDown() override {
        effect::ScreenFilterMixer::destroy();
        frontEnd_.DestroyFilterManager();
        RI::Finalize();
        probe::reset();
        SceneDemoLayoutTest::TearDown();
    }
    static std::vector<std::uint8_t> Code(::Varn::Kiva::Engine::Memory::Alternative::IHandle& handle) {
        const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
        return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
    }
    // The filters' fog pass over a grey scene whose column x lies kDepth[x] metres ahead of a
    // camera at the origin looking along -z, run on the graphics device with the constants
    // the pass sent.
    static constexpr std::uint32_t kW = 4, kH = 1;
    static constexpr float kDepth[kW] = {1.0f, 5.0f, 40.0f, 120.0f};
    static constexpr float kGrey = 0.5f;
    kiva_test::ProgramResult RunFogPass() {
        RI::Texture* colour = RI::CreateTexture2D(kW, kH, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        RI::Texture* depth = RI::CreateTexture2D(kW, kH, 1, RI::kUsageRenderTarget, RI::kFormatR32F);
        ::Varn::Kiva::Engine::Math::Matrix44 view, projection;
        view.setIdentity();
        projection = {};
        projection.row[0] = {1.0f, 0, 0, 0};
        projection.row[1] = {0, 1.0f, 0, 0};
        projection.row[2] = {0, 0, -1.002f, -1.0f};
        projection.row[3] = {0, 0, -0.2002f, 0};
        RI::SetColorTarget(0, colour->levelSurface);
        RI::BeginScene();
        probe::clearJournal();
        filters_->DrawFog(a_, b_, colour, depth, view, projection);
        RI::EndScene();
        std::map<std::uint32_t, std::vector<float>> pixel, vertex;
        for (const probe::Entry& e : probe::journal()) {
            if (e.op == probe::Op::SetPixelShaderConstant) pixel[e.index] = e.floats;
            if (e.op == probe::Op::SetVertexShaderConstant) vertex[e.index] = e.floats;
        }
        const R::CelestialSphereFilter& sky = filters_->Celestial();
        kiva_test::ProgramRun run;
        run.vertexBlob = Code(R::CelestialFogCode::CelestialFogVS());
        run.pixelBlob = Code(R::CelestialFogCode::CelestialFogPS());
        run.target = kiva_test::RunnerFormat::kRGBA32F;
        run.width = kW;
        run.height = kH;
        for (int h = 0; h < R::CelestialSphereFilter::kHandleCount; ++h) {
            const bool v = h == R::CelestialSphereFilter::kProjectionReciprocal;
            const RI::ShaderConstantTable& table = v ? sky.vertexShader->constants : sky.pixelShader->constants;
            const auto& sent = v ? vertex : pixel;
            const auto at = sent.find(table.entries[sky.handles[h] - 1].registerIndex);
            EXPECT_NE(at, sent.end()) << R::CelestialSphereFilter::kHandleNames[h];
            if (at != sent.end()) run.uniforms[R::CelestialSphereFilter::kHandleNames[h]] = at->second;
        }
        float v[15];
        R::FilterPass::FullScreenTriangle(kW, kH, v);
        for (int i = 0; i < 3; ++i) {
            run.attributes["position"].push_back(kiva_test::Float4{v[i * 5], v[i * 5 + 1], 1.0f, 1});
            run.attributes["uv"].push_back(kiva_test::Float4{v[i * 5 + 3], v[i * 5 + 4], 0, 0});
        }
        kiva_test::RunnerTexture d, c;
        d.width = c.width = kW;
        d.height = c.height = kH;
        d.format = kiva_test::RunnerFormat::kR32F;
        c.format = kiva_test::RunnerFormat::kRGBA32F;
        d.clamp = c.clamp = true;
        for (std::uint32_t x = 0; x < kW; ++x) {
            d.texels.insert(d.texels.end(), {kDepth[x], 0, 0, 1});
            c.texels.insert(c.texels.end(), {kGrey, kGrey, kGrey, 1});
        }
        run.textures["s_depthSampler"] = d;
        run.textures["s_colorSampler"] = c;
        RI::DestroyTexture(colour);
        RI::DestroyTexture(depth);
        // The runner draws on a device of its own: the render interface's goes meanwhile.
        RI::Finalize();
        const kiva_test::ProgramResult r = kiva_test::RunProgram(run);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        return r;
    }
    G::ScreenFilterFrontEnd frontEnd_;
    R::ScreenFilterManager* filters_ = nullptr;
    effect::ScreenFilterMixer* mixer_ = nullptr;
    R::Float4 a_ = R::FilmicCorrectionFilter().GetLatitudeParameter();
    R::Float4 b_ = R::FilmicCorrectionFilter().GetLatitudeParameterInverse();
};

// The game makes the map's layout after the load, over the built blocks: the layout's base
// screen environment then goes through the effect pool to the mixer, whose update switches
// the celestial filter on with the demo's fog, and the fog pass mixes the fog's colour into
// far pixels and leaves near ones nearly as they were.
TEST_F(SceneScreenEnvFogTest, TheDemosBaseScreenEnvironmentFogsFarPixelsAndNotNearOnes) {
    MapLoadHooks hooks = mapLoadHooks();
    hooks.currentMapSet = [](FixedName*) { return false; };
    hooks.applicationFlags = []() -> std::uint32_t { return 1u << 2; };  // no map set is expected
    setMapLoadHooks(hooks);
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    mixer_->update();
    EXPECT_FALSE(filters_->GetCelestialSphereEnabled()) << "no layout: the defaults, the filter off";
    ASSERT_TRUE(sheet_->buildMapLayout());
    ASSERT_NE(nullptr, sheet_->baseScreenEnv);
    EXPECT_STREQ("bscr_env_0000", sheet_->baseScreenEnv->getInstanceName());
    mixer_->update();
    ASSERT_TRUE(filters_->GetCelestialSphereEnabled());
    const R::CelestialSphereFilter& sky = filters_->Celestial();
    EXPECT_FLOAT_EQ(1.0f, sky.fogIntensity);
    EXPECT_FLOAT_EQ(0.02f, sky.fogDepthFactor);
    EXPECT_FLOAT_EQ(0.0f, sky.fogHeightFactor);
    EXPECT_FLOAT_EQ(0.7f, sky.fogRayColor.z);
    EXPECT_FLOAT_EQ(0.0f, sky.hazeScale) << "the layout fills no haze";
    // The sky keeps the renderer's own settings.
    EXPECT_FLOAT_EQ(R::CelestialSphereFilter::kDefaultSunPathBlend, filters_->GetSkySunPathBlend());
    EXPECT_FLOAT_EQ(1.3f, filters_->GetSunLightIntensity());

    const kiva_test::ProgramResult r = RunFogPass();
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(std::uint64_t(kW * kH), r.covered);
    // The scene's grey, compressed as the scene targets hold it.
    const float fogged[kW] = {std::fabs(r.Colour(0, 0)[2] - kGrey), std::fabs(r.Colour(1, 0)[2] - kGrey),
                              std::fabs(r.Colour(2, 0)[2] - kGrey), std::fabs(r.Colour(3, 0)[2] - kGrey)};
    EXPECT_LT(fogged[0], 0.02f) << "a metre away: next to no fog";
    EXPECT_LT(fogged[0], fogged[1]);
    EXPECT_LT(fogged[1], fogged[2]);
    EXPECT_LT(fogged[2], fogged[3]);
    EXPECT_GT(fogged[3], 0.1f) << "120 m away the fog's colour shows";
    // The fog is bluish: far away blue stands above red, near by the grey stays grey.
    EXPECT_GT(r.Colour(3, 0)[2] - r.Colour(3, 0)[0], 0.02f);
    EXPECT_LT(std::fabs(r.Colour(0, 0)[2] - r.Colour(0, 0)[0]), 0.01f);
}

// Every frame the camera's box feeds the blend: after a time jump has emptied it (the
// filters back at their defaults), the frame inside the base box switches the fog on again.
TEST_F(SceneScreenEnvFogTest, TheFramesBoxBlendFeedsTheFogAgainAfterATimeJump) {
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    ASSERT_TRUE(sheet_->isMapLoaded());
    mixer_->update();
    EXPECT_TRUE(filters_->GetCelestialSphereEnabled()) << "the load's base environment";
    effect::getEffectObjectPool()->resetScreenEnvBlend();
    mixer_->update();
    EXPECT_FALSE(filters_->GetCelestialSphereEnabled());
    ::Varn::Kiva::Engine::Math::Matrix44 camera;
    camera.setIdentity();
    camera.row[3] = {0.0f, 3.0f, 6.0f, 1.0f};  // behind the start marker, inside the base box
    sheet_->updateScreenEnvironment(camera);
    mixer_->update();
    EXPECT_TRUE(filters_->GetCelestialSphereEnabled());
    EXPECT_FLOAT_EQ(1.0f, filters_->Celestial().fogIntensity);
}

}  // namespace
}  // namespace vireo::scene::test
