// The actor window and the element-id and visible lists it opens, over the model actor "hero"
// whose model also carries two element ids, "head" on "sk" and "hand" on "muki".
#include "ModelActorFixture.h"

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ElementIdResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <app/common/debug_draw/ShiftJisText.h>
#include <app/common/debug/window/ActorWindow.h>
#include <app/common/debug/window/BgAnimeWindow.h>
#include <app/common/debug/window/ElementIDListWindow.h>
#include <app/common/debug/window/FatAdjusterWindow.h>
#include <app/common/debug/window/VisibleListWindow.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/ThreadUtil.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SoundController.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/os/Clock.h>
#include <app/common/loader/ActionLoader.h>
#include <writers/ElementIdWriter.h>
#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

#include "../../../../../kiva/layout/DrawableDoubles.h"

#include <cmath>
#include <optional>
#include <string>

namespace actor_window_test {

using namespace debug_window_test;
using vireo::debug::dw::ActorWindow;
using vireo::debug::dw::ElementIDListWindow;
using vireo::debug::dw::VisibleListWindow;
namespace Math = ::Varn::Kiva::Engine::Math;
constexpr float kPi = 3.1415927f;

class ActorWindowTest : public ModelActorTest {
protected:
    void AddResources(Res::ResourceNode& root) override {
        elbtest::ElementIds ids;
        ids.elements.resize(2);
        ids.elements[0].joint = "sk";
        ids.elements[0].name = "head";
        ids.elements[1].joint = "muki";
        ids.elements[1].name = "hand";
        const std::vector<unsigned char> bin = elbtest::Write(ids);
        auto* node = SG::Resource::ElementIdResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "hero.elb");
        ASSERT_NE(nullptr, node);
        root.AddChild(SG::ReferencePtr<SG::DagNode>(node));
    }
    DwR::DrawableObject* Drawing(SO::Actor* actor) const { return actor->GetModelObject()->GetDrawable(); }
    template <class W>
    W* Newest() const {
        return dynamic_cast<W*>(ch::desktop->GetChild(ch::desktop->GetChildCount() - 1));
    }
    static std::string Text(const ch::Text* t) { return t && t->GetText() ? t->GetText() : ""; }
    void TearDown() override {
        DwR::DrawableObject::SetElementFilter(false);
        ModelActorTest::TearDown();
    }
};

TEST_F(ActorWindowTest, TheControlsShowTheActorWithinTheirRangesAndTheDisplayMovesNothing) {
    hero_->SetPosition(Math::Vector(1500.0f, 2.0f, -3.25f, 1.0f));
    hero_->SetRotation(Math::Vector(0.0f, 190.0f * kPi / 180.0f, -0.5f, 0.0f));
    auto* window = Open(new ActorWindow(hero_));
    EXPECT_STREQ("hero", window->title.GetText());
    EXPECT_STREQ("  +1000.00", window->transform[0].valueText.GetText());
    EXPECT_STREQ("     +2.00", window->transform[1].valueText.GetText());
    EXPECT_STREQ("     -3.25", window->transform[2].valueText.GetText());
    EXPECT_STREQ("   -170.00", window->transform[4].valueText.GetText());
    EXPECT_STREQ("    -28.65", window->transform[5].valueText.GetText());
    EXPECT_STREQ("     +1.00", window->transparency.valueText.GetText());
    Math::Vector at;
    hero_->GetPosition(at);
    EXPECT_EQ(1500.0f, at.x);  // shown at the limit, not moved there
    // The actor moves on: the controls follow in the next update.
    hero_->SetPosition(Math::Vector(10.5f, 2.0f, -3.25f, 1.0f));
    Step();
    EXPECT_STREQ("    +10.50", window->transform[0].valueText.GetText());
    // The text lines: not drawn yet, then drawn in a frame stamped 7.5 s into the counter;
    // a character model (it has a skeleton) and its drawing node.
    EXPECT_EQ("LastDrawTick:0", Text(window->lines[0]));
    const std::uint64_t stamp = plat::os::performanceFrequency() * 15 / 2;
    Drawing(hero_)->words[6] = std::uint32_t(stamp);
    Drawing(hero_)->words[7] = std::uint32_t(stamp >> 32);
    Step();
    EXPECT_EQ("LastDrawTick:7500", Text(window->lines[0]));
    EXPECT_EQ("ModelType:Ch DrawEnv:0x00000000", Text(window->lines[1]));
    EXPECT_EQ(0u, Text(window->lines[2]).find("node:0x"));
    EXPECT_NE(std::string::npos, Text(window->lines[2]).find(" layer:-1 vector:-1 state:0x"));
    EXPECT_EQ(0u, Text(window->lines[3]).find("LocalTrans "));
    // A character is not a background: no "BgAnime"; a model with drawing data has both boxes.
    EXPECT_EQ(nullptr, window->bgAnime.parent);
    EXPECT_NE(nullptr, window->rootMove.parent);
    EXPECT_NE(nullptr, window->vertexCompress.parent);
}

TEST_F(ActorWindowTest, ABackgroundActorWithoutModelHasBgAnimeButNoModelBoxes) {
    SO::Actor* bg = AddActor("bg_door", 2);
    auto* window = Open(new ActorWindow(bg));
    EXPECT_NE(nullptr, window->bgAnime.parent);
    EXPECT_EQ(nullptr, window->rootMove.parent);
    EXPECT_EQ(nullptr, window->vertexCompress.parent);
    EXPECT_EQ("ModelType:?? DrawEnv:0x00000000", Text(window->lines[1]));
    EXPECT_EQ("LastDrawTick:0", Text(window->lines[0]));
    // Its background animation window: no placed instance of that name, an empty list.
    Click(window->bgAnime);
    auto* anime = Newest<vireo::debug::BgAnimeWindow>();
    ASSERT_NE(nullptr, anime);
    EXPECT_STREQ("bg_door", anime->title.GetText());
    EXPECT_EQ(0, anime->animations.list.GetItemCount());
    Click(anime->play);  // nothing to play
    EXPECT_EQ(nullptr, anime->playing);
    EXPECT_STREQ(vireo::debug::shiftJis("＞"), anime->play.label.GetText());
}

TEST_F(ActorWindowTest, TheUpDownsMoveTurnAndFadeTheActor) {
    hero_->SetPosition(Math::Vector(1.0f, 2.0f, 3.0f, 1.0f));
    auto* window = Open(new ActorWindow(hero_));
    Click(window->transform[0].upButton);
    Click(window->transform[5].fastUpButton);
    Click(window->transparency.fastDownButton);
    Click(window->shadowTransparency.fastDownButton);
    Click(window->shadowTransparency.fastDownButton);
    Math::Vector at, turn;
    hero_->GetPosition(at);
    hero_->GetRotation(turn);
    EXPECT_NEAR(1.1f, at.x, 1e-5f);
    EXPECT_EQ(2.0f, at.y);
    EXPECT_NEAR(10.0f * kPi / 180.0f, turn.z, 1e-5f);
    EXPECT_EQ(0.0f, turn.x);
    EXPECT_NEAR(0.9f, hero_->GetModelObject()->GetAlpha(), 1e-5f);
    EXPECT_NEAR(0.8f, hero_->GetModelObject()->GetShadowAlpha(), 1e-5f);
    // A window opened later shows the values the model holds.
    auto* again = Open(new ActorWindow(hero_));
    EXPECT_STREQ("     +0.80", again->shadowTransparency.valueText.GetText());
}

TEST_F(ActorWindowTest, TheBoxesSwitchRootMoveAndVertexCompression) {
    SO::MotionController* motion = hero_->GetModelObject()->CreateMotionController();
    ASSERT_NE(nullptr, motion);
    motion->SetRootMode(2);
    auto* window = Open(new ActorWindow(hero_));
    EXPECT_FALSE(window->rootMove.IsTicked());
    EXPECT_FALSE(window->vertexCompress.IsTicked());
    Click(window->rootMove);
    EXPECT_EQ(0, motion->GetRootMode());
    Click(window->rootMove);
    EXPECT_EQ(2, motion->GetRootMode());
    Click(window->vertexCompress);
    EXPECT_EQ(0x10, Drawing(hero_)->compression);
    Click(window->vertexCompress);
    EXPECT_EQ(0, Drawing(hero_)->compression);
}

TEST_F(ActorWindowTest, TheButtonsOpenTheActorsWindowsAndAllCloseWhenItLeaves) {
    auto* window = Open(new ActorWindow(hero_));
    const std::int32_t before = ch::desktop->GetChildCount();
    // Pressed through the pad: each new window may cover the buttons.
    window->skeleton.OnDecideRepeat();
    EXPECT_NE(nullptr, Newest<vireo::debug::SkeletonWindow>());
    window->elementIds.OnDecideRepeat();
    EXPECT_NE(nullptr, Newest<ElementIDListWindow>());
    window->visibleList.OnDecideRepeat();
    EXPECT_NE(nullptr, Newest<VisibleListWindow>());
    window->fatAdjuster.OnDecideRepeat();
    EXPECT_NE(nullptr, Newest<vireo::debug::FatAdjusterWindow>());
    window->ikTarget.OnDecideRepeat();  // nothing
    EXPECT_EQ(before + 4, ch::desktop->GetChildCount());
    // The actor leaves; a press handled before the windows' updates opens nothing and moves nothing.
    RemoveActor(hero_);
    window->skeleton.OnDecideRepeat();
    window->transform[0].upButton.OnDecideRepeat();
    window->vertexCompress.OnDecideRepeat();
    EXPECT_EQ(before + 4, ch::desktop->GetChildCount());
    Step();
    EXPECT_EQ(before - 1, ch::desktop->GetChildCount());
    EXPECT_FALSE(OnDesktop(window));
}

TEST_F(ActorWindowTest, ActivatingAnOutlinerActorOpensItsActorWindow) {
    auto* outliner = Open(new vireo::debug::OutlinerWindow());
    ASSERT_EQ(1, outliner->tree.roots.Count());
    outliner->tree.roots.At(0)->OnActivate();
    auto* window = Newest<ActorWindow>();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(hero_, window->actor);
    // An actor that left in the same update opens nothing.
    const std::int32_t count = ch::desktop->GetChildCount();
    RemoveActor(hero_);
    outliner->tree.roots.At(0)->OnActivate();
    EXPECT_EQ(count, ch::desktop->GetChildCount());
}

TEST_F(ActorWindowTest, TheSelectorsListTheActorsResourcesAndSounds) {
    auto* window = Open(new ActorWindow(hero_));
    ASSERT_NE(nullptr, window->animations);
    ASSERT_NE(nullptr, window->mccClips);
    ASSERT_NE(nullptr, window->accClips);
    ASSERT_NE(nullptr, window->sounds);
    // One row under the buttons, nothing chosen; the model has no motions, clips or banks.
    ch::Container* row = window->animations->parent;
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(row, window->sounds->parent);
    EXPECT_EQ(-1, window->animations->list.GetSelectedIndex());
    EXPECT_EQ(0, window->sounds->list.GetItemCount());
    EXPECT_EQ(150, window->sounds->popup.width);
    EXPECT_EQ(146, window->sounds->list.width);
    // The model's sound controller was made on demand.
    EXPECT_NE(nullptr, hero_->GetModelObject()->GetSoundController());
}

// Element ids: a choice makes the model draw that element alone; choosing it again draws all.
TEST_F(ActorWindowTest, ChoosingElementIdsSetsTheDrawnElementAndTheWorldsFilter) {
    auto* window = Open(new ElementIDListWindow(hero_));
    EXPECT_STREQ("ElementID List", window->title.GetText());
    EXPECT_EQ(500, window->width);
    EXPECT_EQ(320, window->height);
    ASSERT_EQ(2, window->box.list.GetItemCount());
    EXPECT_STREQ("head", window->box.list.GetItem(0)->GetText());
    EXPECT_STREQ("hand", window->box.list.GetItem(1)->GetText());
    DwR::DrawableObject* drawing = Drawing(hero_);
    EXPECT_EQ(-1, drawing->drawnElement);
    const std::int32_t head = drawing->FindElementNumber("head"), hand = drawing->FindElementNumber("hand");
    ASSERT_GE(head, 0);
    ASSERT_GE(hand, 0);
    ASSERT_NE(head, hand);
    window->box.list.SelectById(0);
    EXPECT_EQ(head, drawing->drawnElement);
    EXPECT_TRUE(DwR::DrawableObject::IsElementFilterOn());
    window->box.list.SelectById(1);
    EXPECT_EQ(hand, drawing->drawnElement);
    // Back on "head": its flag was on, so all elements draw though "hand" stays flagged.
    window->box.list.SelectById(0);
    EXPECT_EQ(-1, drawing->drawnElement);
    EXPECT_EQ(1, window->entries[1].on);
    EXPECT_FALSE(DwR::DrawableObject::IsElementFilterOn());
}

TEST_F(ActorWindowTest, TheFilterStaysOnWhileAnotherActorDrawsOneElement) {
    auto* mine = Open(new ElementIDListWindow(hero_));
    SO::Actor* twin = AddActor("twin");
    ASSERT_TRUE(twin->CreateModel(root_.Get(), false, false));
    auto* theirs = Open(new ElementIDListWindow(twin));
    mine->box.list.SelectById(0);
    theirs->box.list.SelectById(1);
    mine->box.list.SelectById(0);  // back to all
    EXPECT_EQ(-1, Drawing(hero_)->drawnElement);
    EXPECT_TRUE(DwR::DrawableObject::IsElementFilterOn());
    theirs->box.list.SelectById(1);
    EXPECT_FALSE(DwR::DrawableObject::IsElementFilterOn());
}

TEST_F(ActorWindowTest, AModelWithoutDrawingDataGivesEmptyLists) {
    SO::Actor* bare = AddActor("bare");
    auto* ids = Open(new ElementIDListWindow(bare));
    auto* meshes = Open(new VisibleListWindow(bare));
    EXPECT_EQ(0, ids->box.list.GetItemCount());
    EXPECT_EQ(0, meshes->box.list.GetItemCount());
    RemoveActor(bare);
    ids->box.list.SelectById(0);  // nothing there, nothing read
    Step();
    EXPECT_FALSE(OnDesktop(ids));
    EXPECT_FALSE(OnDesktop(meshes));
}

// The visible list: the group "body" and its one mesh, all on at first.
TEST_F(ActorWindowTest, TheVisibleListSwitchesMeshesAndMovesTheHighlight) {
    auto* window = Open(new VisibleListWindow(hero_));
    EXPECT_STREQ("Visible List", window->title.GetText());
    ASSERT_EQ(2, window->box.list.GetItemCount());
    EXPECT_STREQ("body[on]", window->box.list.GetItem(0)->GetText());
    DwR::MeshDrawTag* mesh = Drawing(hero_)->GetMesh(0, 0);
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ(" -MeshTag0_mesh_[][Partition:0][2,4,6][on][0]", window->box.list.GetItem(1)->GetText());
    EXPECT_EQ(1, mesh->visible);
    // The list is as wide as its widest line, in either state.
    for (std::int32_t i = 0; i < window->box.list.GetItemCount(); ++i) {
        const ch::Text* line = window->box.list.GetItem(i);
        EXPECT_LE(line->x + line->width + 2, window->box.list.width) << i;
    }
    // A group entry chosen twice reads off both times and leaves its mesh alone.
    window->box.list.SelectById(0);
    EXPECT_STREQ("body[off]", window->box.list.GetItem(0)->GetText());
    window->box.list.ClearSelection();
    window->box.list.SelectById(0);
    EXPECT_STREQ("body[off]", window->box.list.GetItem(0)->GetText());
    EXPECT_EQ(1, mesh->visible);
    // The visible mesh goes off; chosen again it comes back highlighted.
    window->box.list.SelectById(1);
    EXPECT_EQ(0, mesh->visible);
    EXPECT_EQ(0, mesh->highlight);
    EXPECT_STREQ(" -MeshTag0_mesh_[][Partition:0][2,4,6][off][0]", window->box.list.GetItem(1)->GetText());
    EXPECT_LE(window->box.list.GetItem(1)->x + window->box.list.GetItem(1)->width + 2, window->box.list.width);
    window->box.list.ClearSelection();
    window->box.list.SelectById(1);
    EXPECT_EQ(1, mesh->visible);
    EXPECT_EQ(1, mesh->highlight);
    EXPECT_EQ(mesh, window->highlighted);
    // Hiding it takes the highlight away.
    window->box.list.ClearSelection();
    window->box.list.SelectById(1);
    EXPECT_EQ(0, mesh->highlight);
    EXPECT_EQ(nullptr, window->highlighted);
}

// A bank node over a bank the driver holds.
class BankNode final : public ::Varn::Kiva::Engine::Sd::Driver::SoundResourceNode {
public:
    BankNode(const char* name, std::uint32_t bank) : SoundResourceNode(name), bank_(bank) {}
    std::uint32_t GetBankId() const override { return bank_; }
    const void* GetData() const override { return nullptr; }

private:
    std::uint32_t bank_;
};

// The sound selector over the driver on the null output and one bank of two held tones.
TEST_F(ActorWindowTest, TheSoundSelectorPlaysOneSoundAtATimeAndStopsItsLastWhenItGoes) {
    namespace Sd = ::Varn::Kiva::Engine::Sd;
    plat::audio::setOutput(plat::audio::Output::Null);
    Sd::SoundSystem::Initialize(0, "MAX_SOUND 4\nMAX_BANK 4\nBUS A 4 2D\nEND\n");
    ASSERT_FALSE(Sd::SoundSystem::IsSilentMode());
    qzbtest::BankSpec spec;
    qzbtest::SoundSpec sound;
    sound.bus = 1;
    sound.tracks = {0};
    spec.sounds = {sound, sound};
    // A tone held for a minute: each sound plays until it is stopped.
    spec.tracks = {tracktest::Assemble("SelectAudio bank=1 index=0\nNoteOn\nWait ms=60000\nKeyOff\nEnd")};
    spec.audio = {qzbtest::PcmAudio(std::vector<std::int16_t>(4800, 1000), 1, 48000)};
    qzbtest::Bytes image = qzbtest::Build(spec);
    const std::uint32_t bank = Sd::SoundSystem::AddBank(image.data(), true, image.size());
    ASSERT_NE(0u, bank);
    SG::ReferencePtr<Res::ResourceNode> node(new (Mem::MakeTag("Test")) BankNode("se_hero", bank));
    hero_->GetModelObject()->CreateSoundController()->AddSoundResource(node.Get());

    auto* window = Open(new ActorWindow(hero_));
    ActorWindow::SoundSelector* sounds = window->sounds;
    ASSERT_EQ(2, sounds->list.GetItemCount());
    EXPECT_STREQ("00/00", sounds->list.GetItem(0)->GetText());
    EXPECT_STREQ("00/01", sounds->list.GetItem(1)->GetText());
    EXPECT_EQ(1, sounds->list.GetItem(1)->id);
    auto choose = [&](std::int32_t id) {
        sounds->OnAction(sounds, 0);  // the drop-down opens
        ASSERT_TRUE(sounds->IsOpen());
        sounds->list.SelectById(id);
        EXPECT_FALSE(sounds->IsOpen());
        Sd::SoundSystem::UpdateMSEC();
    };
    choose(0);
    EXPECT_STREQ("00/00", sounds->label.GetText());
    const std::int32_t first = sounds->playing;
    ASSERT_NE(0, first);
    EXPECT_EQ(bank, Sd::Driver::SoundController{first}.GetBankId());
    EXPECT_TRUE(Sd::Driver::SoundController{first}.IsPlaying());
    choose(1);
    const std::int32_t second = sounds->playing;
    ASSERT_NE(0, second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(Sd::Driver::SoundController{first}.IsPlaying());
    EXPECT_TRUE(Sd::Driver::SoundController{second}.IsPlaying());
    // Closing the window stops the last sound.
    window->Close();
    Step();
    Sd::SoundSystem::UpdateMSEC();
    EXPECT_FALSE(Sd::Driver::SoundController{second}.IsPlaying());
    Sd::SoundSystem::StopEverything();
    Sd::SoundSystem::Shutdown(false);
    Sd::SoundSystem::testing::Reset();
    plat::audio::testing::reset();
}

// Task ids of the scene, counted up.
class TaskIds final : public vireo::scene::SceneTaskIdServer {
public:
    std::uint32_t issueId() override { return next_++; }
    void releaseId(std::uint32_t) override {}
    bool isKnownId(std::uint32_t id) const override { return id != 0 && id < next_; }

private:
    std::uint32_t next_ = 0x30000001;
};

// The skeleton window takes the name of the scene object its actor plays for.
TEST_F(ActorWindowTest, TheSkeletonWindowIsTitledWithTheBoundSceneObject) {
    vireo::ThreadUtil::initialize();
    vireo::scene::setSceneTaskIdServerFactory([]() -> vireo::scene::SceneTaskIdServer* { return new TaskIds; });
    auto* scene = new vireo::scene::Scene;
    const std::int32_t handle = scene->createObject(vireo::scene::kSceneObjectActor);
    ASSERT_NE(nullptr, scene->findObject(handle));
    FixedName full{};
    std::memcpy(full.chars, "heroine_sixteen!", 16);  // all 16 bytes, no terminator
    scene->findObject(handle)->rename(full);
    std::optional<vireo::scene::SceneActorActionController> controller;
    controller.emplace();
    vireo::scene::SceneActorActionPlayer* part = controller->getPart(0);
    part->bindEngineActor(hero_);
    part->setEngineActorUserData(true);
    // Not bound to a scene object yet: the actor's own name.
    auto* unbound = Open(new vireo::debug::SkeletonWindow(hero_));
    EXPECT_STREQ("Skeleton [hero]", unbound->title.GetText());
    controller->ownerHandle = handle;
    auto* bound = Open(new vireo::debug::SkeletonWindow(hero_));
    EXPECT_STREQ("Skeleton [heroine_sixteen!]", bound->title.GetText());
    ch::Shutdown();
    part->bindEngineActor(nullptr);
    controller.reset();
    delete scene;
    vireo::scene::setSceneTaskIdServerFactory(nullptr);
}

TEST(ActorWindowAngles, AnglesWrapIntoPlusMinusPi) {
    struct Case {
        float in, out;
    } cases[] = {{0.0f, 0.0f},
                 {190.0f * kPi / 180.0f, -170.0f * kPi / 180.0f},
                 {-190.0f * kPi / 180.0f, 170.0f * kPi / 180.0f},
                 {3.0f * kPi + 0.25f, -kPi + 0.25f},
                 {0.5f, 0.5f}};
    for (const Case& c : cases) EXPECT_NEAR(c.out, ActorWindow::WrapAngle(c.in), 1e-5f) << c.in;
}

// One 36-byte record of the background animation table: {instance; big-endian index; name}.
std::vector<std::uint8_t> AnimRecord(const char* instance, std::uint32_t index, const char* name) {
    std::vector<std::uint8_t> r(36, 0);
    std::strncpy(reinterpret_cast<char*>(r.data()), instance, 16);
    for (int i = 0; i < 4; ++i) r[16 + i] = std::uint8_t(index >> (24 - 8 * i));
    std::strncpy(reinterpret_cast<char*>(r.data() + 20), name, 16);
    return r;
}

// The background animations of "bg_door": the loader lists three, the base object holds two.
TEST_F(ActorWindowTest, TheBackgroundAnimationsPlayLoopAndShowWhetherTheyStillPlay) {
    SO::Actor* door = AddActor("bg_door", 2);
    vireo::loader::BgAnimLoader loader;
    std::vector<std::uint8_t> table;
    for (const auto& r : {AnimRecord("bg_door", 0, "open"), AnimRecord("bg_fan", 0, "spin"),
                          AnimRecord("bg_door", 5, "ghost"), AnimRecord("bg_door", 1, "shut")})
        table.insert(table.end(), r.begin(), r.end());
    loader.setAnimTable(table.data(), std::uint32_t(table.size()));
    SG::ReferencePtr<Res::ResourceNode> open(new (Mem::MakeTag("Test")) Res::ResourceNode());
    SG::ReferencePtr<Res::ResourceNode> shut(new (Mem::MakeTag("Test")) Res::ResourceNode());
    open->SetName("door_open");
    open->SetResourceType(Res::MakeTypeCode("mtb"));
    shut->SetName("door_shut");
    shut->SetResourceType(std::uint32_t('a') << 24 | std::uint32_t('b') << 16 | 'c');
    Res::ResourceNode* held[2] = {open.Get(), shut.Get()};

    auto* window = Open(new vireo::debug::BgAnimeWindow(door));
    EXPECT_EQ(300, window->width);
    EXPECT_EQ(0, window->animations.list.GetItemCount());  // no placed instance of that name
    window->ListAnimations(loader, "bg_door",
                           [](void* nodes, std::int32_t index) -> Res::ResourceNode* {
                               return index >= 0 && index < 2 ? static_cast<Res::ResourceNode**>(nodes)[index]
                                                              : nullptr;
                           },
                           held);
    ASSERT_EQ(2, window->animations.list.GetItemCount());  // index 5 is not held: skipped
    EXPECT_STREQ("open (mtb)", window->animations.list.GetItem(0)->GetText());
    EXPECT_STREQ("shut (abc)", window->animations.list.GetItem(1)->GetText());
    EXPECT_EQ(1, window->animations.list.GetItem(1)->id);

    laytest::RecordingDrawable player;
    window->player = &player;
    window->play.OnDecideRepeat();  // nothing selected: nothing plays
    EXPECT_EQ(nullptr, window->playing);
    window->animations.list.SelectById(1);
    window->play.OnDecideRepeat();
    ASSERT_NE(nullptr, window->playing);
    laytest::FakeMotion* motion = laytest::Fake(window->playing);
    EXPECT_EQ(shut.Get(), motion->resource);
    EXPECT_TRUE(motion->playing);
    Step();
    EXPECT_STREQ(vireo::debug::shiftJis("□"), window->play.label.GetText());
    // "loop" ticked while it plays: the loop flag follows within one update.
    window->loop.OnDecideRepeat();
    Step();
    ASSERT_FALSE(motion->layerFlags.empty());
    EXPECT_EQ(1u, motion->layerFlags.back());
    // It ends: the button shows play again and the window forgets it.
    motion->playing = false;
    Step();
    EXPECT_STREQ(vireo::debug::shiftJis("＞"), window->play.label.GetText());
    EXPECT_EQ(nullptr, window->playing);
    // Played again, the button stops it.
    window->play.OnDecideRepeat();
    ASSERT_NE(nullptr, window->playing);
    window->play.OnDecideRepeat();
    EXPECT_EQ(nullptr, window->playing);
    EXPECT_FALSE(motion->playing);
    // The skip buttons do nothing; the actor leaving closes the window.
    window->first.OnDecideRepeat();
    window->last.OnDecideRepeat();
    EXPECT_EQ(nullptr, window->playing);
    RemoveActor(door);
    window->play.OnDecideRepeat();  // handled before the update: nothing plays
    EXPECT_EQ(nullptr, window->playing);
    Step();
    EXPECT_FALSE(OnDesktop(window));
}

TEST(BgAnimeCode, ACodeWithZeroBytesPrintsWithoutGaps) {
    char text[5];
    vireo::debug::BgAnimeWindow::CodeText(std::uint32_t('a') << 24 | std::uint32_t('b') << 16 | 'c', text);
    EXPECT_STREQ("abc", text);
    vireo::debug::BgAnimeWindow::CodeText(0x62746D00u, text);
    EXPECT_STREQ("btm", text);
    vireo::debug::BgAnimeWindow::CodeText(0, text);
    EXPECT_STREQ("", text);
}

}  // namespace actor_window_test
