// The enhance controller on a scene actor's main part: actions routed to it by request flag
// bit 31, a voice's lip-sync line reaching the face through the dispatcher, the actor's
// expression values reaching the facial joints through the part's frame hook, command 250
// posted from the scene API and run in the command phase, and the weather code.
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionComponent.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/animation/EnhanceAnimationController.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorEnhanceHost.h>
#include <app/common/scene/actor/SceneActorLipSync.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <writers/LipSyncStreamWriter.h>
#include <writers/MotionWriter.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../../../../kiva/memory/MovableTestSupport.h"
#include "../../animation/TestEnhanceActor.h"
#include "../EncountFixtures.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace A = ::vireo::animation;
namespace Eng = ::Varn::Kiva::Engine;

std::map<std::string, std::vector<std::uint8_t>> gLines;
A::test::TestFaceSkeleton* gFace = nullptr;
A::test::TestFaceAnimation* gFaceAnimation = nullptr;

bool visitLines(const FixedName&, const FixedName& name, A::LipSyncVisitor& visitor) {
    const auto it = gLines.find(name.c_str());
    if (it == gLines.end()) return false;
    visitor.visit(it->second.data(), std::uint32_t(it->second.size()));
    return true;
}
A::FacialSkeleton* face(SceneActorActionPlayer*) { return gFace; }
A::FacialAnimation* faceAnimation(SceneActorActionPlayer*) { return gFaceAnimation; }
const Eng::Dw::Animation::IMotionCurveContainer* gFaceCurves = nullptr;
const Eng::Dw::Animation::IMotionCurveContainer* faceCurves(SceneActorActionPlayer*) { return gFaceCurves; }

bool voiceRows(const FixedName& voice, std::int32_t column, const char** text) {
    if (voice != FixedName::fromText("v_hero")) return false;
    *text = column == 2 ? "line01" : "";
    return true;
}

class EnhanceOnActorTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        gLines.clear();
        EnhanceServices services;
        services.visitLipSync = &visitLines;
        services.facialSkeleton = &face;
        services.facialAnimation = &faceAnimation;
        setEnhanceServices(services);
        setVoiceColumnSource(&voiceRows);
        handle_ = scene_->createObject(kSceneObjectActor);
        actor_ = scene_->findActor(handle_);
        ASSERT_NE(actor_, nullptr);
        main_ = actor_->actionController->getPart(0);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override {
        if (engine_) {
            main_->setEngineActorUserData(false);
            main_->bindEngineActor(nullptr);
            delete engine_;
        }
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(handle_);
        scene_->unlock(Scene::kObjectTableLock);
        setVoiceColumnSource(nullptr);
        setEnhanceServices({});
        gFace = nullptr;
        gFaceAnimation = nullptr;
        SceneTest::TearDown();
    }
    A::EnhanceAnimationController& make() {
        EXPECT_TRUE(main_->createEnhanceController());
        return *main_->getEnhanceController();
    }
    // The engine actor whose frame hook runs the face.
    void bindEngine() {
        engine_ = new Eng::Fw::SceneObject::Actor("hero", 1, nullptr);
        main_->bindEngineActor(engine_);
        main_->setEngineActorUserData(true);
    }
    void faceFrames(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i) {
            std::int32_t ticks = 10000;  // one 30 Hz frame
            SceneActorActionPlayer::transformUpdatedHook(engine_, &ticks);
        }
    }
    static ActionRequest enhanceRequest(std::int32_t id, std::uint8_t priority, std::uint8_t key, bool loop) {
        ActionRequest r;
        r.flags = (1u << 31) | (loop ? 1u << 7 : 0u);
        r.enhanceId = id;
        r.enhanceByteA = priority;
        r.enhanceByteB = key;
        return r;
    }
    std::int32_t handle_ = -1;
    SceneActor* actor_ = nullptr;
    SceneActorActionPlayer* main_ = nullptr;
    Eng::Fw::SceneObject::Actor* engine_ = nullptr;
};

TEST_F(EnhanceOnActorTest, OnlyTheMainPartOfAnActorGetsOneController) {
    SceneActorActionPlayer loose(nullptr, 0);
    EXPECT_FALSE(loose.createEnhanceController());
    ASSERT_TRUE(actor_->actionController->createPart(3));
    EXPECT_FALSE(actor_->actionController->getPart(3)->createEnhanceController());
    A::EnhanceAnimationController& c = make();
    EXPECT_TRUE(main_->createEnhanceController());
    EXPECT_EQ(main_->getEnhanceController(), &c);  // made once
}

TEST_F(EnhanceOnActorTest, ActionsWithFlag31GoToTheControllerInsteadOfTheSchedules) {
    // Without the controller the request is an ordinary one, and without an engine actor it fails.
    EXPECT_FALSE(main_->playAction_(name("w_glad1"), -1, enhanceRequest(0, 20, 7, false), nullptr, nullptr));
    A::EnhanceAnimationController& c = make();
    ActionSlot* slot = reinterpret_cast<ActionSlot*>(1);
    EXPECT_TRUE(main_->playAction_(name("w_glad1"), -1, enhanceRequest(0, 20, 7, true), nullptr, &slot));
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(main_->hasActions());  // no slot was taken
    A::EnhanceRequest* named = c.getCurrentRequest();
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->type, 0);
    EXPECT_EQ(named->name, name("w_glad1"));
    EXPECT_EQ(named->priority, 20);
    EXPECT_EQ(named->key, 7);
    EXPECT_TRUE(named->flags & 2u);  // loop bit 7 keeps it
    // A non-zero enhance id is a context request of that type, through the actor's own path.
    actor_->requestActionWithParameters(name("any"), enhanceRequest(45, 30, 255, false), nullptr);
    A::EnhanceRequest* look = c.getCurrentRequest();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->type, 45);
    EXPECT_EQ(look->priority, 30);
    EXPECT_EQ(c.stackEntry(1), named);
}

TEST_F(EnhanceOnActorTest, AVoiceWithALipSyncLineMovesTheMouth) {
    A::test::TestFaceSkeleton skeleton({"C_jaw"});
    A::test::TestFaceAnimation animation({"C_jaw"});
    gFace = &skeleton;
    gFaceAnimation = &animation;
    gLines["line01"] = lipsync::WriteLipSyncStream({{0, {lipsync::mouth(12, 20)}}, {40, {}}});
    A::EnhanceAnimationController& c = make();
    ASSERT_NE(c.facial(), nullptr);
    bindEngine();
    faceFrames(10);
    EXPECT_NEAR(skeleton.poses[0].translation.x, 1.0f, 1e-3f);  // the resting mouth: expression 0, full

    actor_->stateSound.sound->reportState(sound::SoundHandle(new sound::SoundProxy(2), true, "v_hero"));
    actor_->lipSyncDispatcher.dispatch();
    EXPECT_EQ(actor_->lipSyncDispatcher.requestCount(), 1);
    EXPECT_EQ(c.lineName(), name("line01"));
    main_->update(33, 33);  // the part's frame streams the line
    EXPECT_EQ(c.facial()->mouthShape, 12);
    faceFrames(5);  // the 200 ms shape blends in by a fifth a frame
    const float shaped = float(A::FacialController::onePhaseShape(12));
    ASSERT_NE(shaped, 1.0f);
    EXPECT_NEAR(skeleton.poses[0].translation.x, shaped, 1e-2f);
    faceFrames(10);  // the shape is over: back to the resting mouth
    EXPECT_NEAR(skeleton.poses[0].translation.x, 1.0f, 1e-2f);
}

TEST_F(EnhanceOnActorTest, AVoiceWithoutALineOrAnActorWithoutTheControllerPlaysNothing) {
    // No controller: the dispatch is counted but nothing starts.
    actor_->stateSound.sound->reportState(sound::SoundHandle(new sound::SoundProxy(2), true, "v_hero"));
    actor_->lipSyncDispatcher.dispatch();
    EXPECT_EQ(actor_->lipSyncDispatcher.requestCount(), 1);
    A::EnhanceAnimationController& c = make();
    // A line the loader does not hold is reported and leaves no line.
    actor_->stateSound.sound->reportState(sound::SoundHandle(new sound::SoundProxy(2), true, "v_hero"));
    actor_->lipSyncDispatcher.dispatch();
    EXPECT_TRUE(c.lineName().isEmpty());
    EXPECT_EQ(c.modeFlags(), A::EnhanceAnimationController::kNoGestures);
}

TEST_F(EnhanceOnActorTest, ExpressionValuesReachTheFacialJoints) {
    A::test::TestFaceSkeleton skeleton({"R_brow"});
    A::test::TestFaceAnimation animation({"R_brow"});
    gFace = &skeleton;
    gFaceAnimation = &animation;
    A::EnhanceAnimationController& c = make();
    ASSERT_NE(c.facial(), nullptr);
    bindEngine();
    faceFrames(5);
    EXPECT_NEAR(skeleton.poses[0].translation.x, 0.0f, 1e-3f);  // brows at rest: weight 0
    actor_->setExpressionValue(0, 0.5f, 2);
    EXPECT_FLOAT_EQ(c.facial()->rowWeight[2][0], 0.5f);
    faceFrames(5);
    // Halfway from expression 0 to 1 (position 127 of 255).
    EXPECT_NEAR(skeleton.poses[0].translation.x, 127.0f / 255.0f, 1e-3f);

    // Channels and rows outside the face change nothing.
    const struct {
        std::int32_t index, set;
    } outside[] = {{3, 0}, {-1, 0}, {0, 4}, {0, -1}};
    for (const auto& o : outside) {
        float before[A::FacialController::kRows][A::FacialRig::kChannels];
        std::memcpy(before, c.facial()->rowWeight, sizeof before);
        actor_->setExpressionValue(o.index, 0.9f, o.set);
        EXPECT_EQ(std::memcmp(before, c.facial()->rowWeight, sizeof before), 0) << o.index << "," << o.set;
    }
}

// The scene command sets an expression code in one row of the face; a row past the face and
// a stale handle change nothing.
TEST_F(EnhanceOnActorTest, ExpressionCommandSetsTheCodeOfARow) {
    A::test::TestFaceSkeleton skeleton({"R_brow"});
    A::test::TestFaceAnimation animation({"R_brow"});
    gFace = &skeleton;
    gFaceAnimation = &animation;
    A::EnhanceAnimationController& c = make();
    ASSERT_NE(c.facial(), nullptr);
    A::FacialController& face = *c.facial();
    scene_->enableApi();
    api::SetActorExpression(handle_, 24, 2);
    scene_->runMainCommandLists();
    EXPECT_EQ(face.rowExpression[2][0], 4);
    EXPECT_EQ(face.rowExpression[2][1], 4);
    EXPECT_EQ(face.rowExpression[2][2], 6);
    EXPECT_FLOAT_EQ(face.rowWeight[2][2], 1.0f);
    std::int16_t before[A::FacialController::kRows][A::FacialRig::kChannels];
    std::memcpy(before, face.rowExpression, sizeof before);
    api::SetActorExpression(handle_, 3, 4);
    scene_->lock(Scene::kObjectTableLock);
    const std::int32_t other = scene_->createObject(kSceneObjectActor);
    scene_->unlock(Scene::kObjectTableLock);
    scene_->destroyObjectFinal(other);
    api::SetActorExpression(other, 3, 1);
    scene_->runMainCommandLists();
    EXPECT_EQ(std::memcmp(before, face.rowExpression, sizeof before), 0);
    scene_->disableApi();
}

// The scene API's expression calls act at once: the code of a row, and the weight of entry
// row x 3 + index of the face's table; entries outside it (a row byte of 255, a negative
// or too large index) change nothing.
TEST_F(EnhanceOnActorTest, ExpressionCallsReachTheFaceAtOnceWithinItsTable) {
    A::test::TestFaceSkeleton skeleton({"R_brow"});
    A::test::TestFaceAnimation animation({"R_brow"});
    gFace = &skeleton;
    gFaceAnimation = &animation;
    A::EnhanceAnimationController& c = make();
    ASSERT_NE(c.facial(), nullptr);
    A::FacialController& face = *c.facial();
    api::SetActorExpressionNow(handle_, 24, 1);
    EXPECT_EQ(face.rowExpression[1][0], 4);
    EXPECT_EQ(face.rowExpression[1][2], 6);
    struct Case {
        std::int32_t index, row;
        std::int32_t setRow, setChannel;  // -1: nothing changes
    } cases[] = {
        {0, 2, 2, 0}, {4, 0, 1, 1}, {2, 3, 3, 2}, {0, 255, -1, -1}, {-1, 0, -1, -1}, {12, 0, -1, -1}, {0, 4, -1, -1},
    };
    float value = 0.1f;
    for (const Case& k : cases) {
        float before[A::FacialController::kRows][A::FacialRig::kChannels];
        std::memcpy(before, face.rowWeight, sizeof before);
        api::SetActorExpressionWeight(handle_, k.index, value, k.row);
        if (k.setRow >= 0) before[k.setRow][k.setChannel] = value;
        EXPECT_EQ(std::memcmp(before, face.rowWeight, sizeof before), 0) << k.index << "," << k.row;
        value += 0.1f;
    }
    api::SetActorExpressionWeight(-1, 0, 0.5f, 0);  // no actor: nothing
    api::SetActorExpressionNow(-1, 3, 0);
}

TEST_F(EnhanceOnActorTest, ExpressionValuesWithoutAFaceAreIgnored) {
    actor_->setExpressionValue(0, 0.5f, 2);  // no controller
    A::EnhanceAnimationController& c = make();
    EXPECT_EQ(c.facial(), nullptr);  // no facial joints
    actor_->setExpressionValue(0, 0.5f, 2);
}

TEST_F(EnhanceOnActorTest, PlayEnhanceMotionRunsInTheScenesCommandPhase) {
    A::EnhanceAnimationController& c = make();
    A::EnhanceRequest* idle = c.pushRequest(2, 10, false);
    ASSERT_NE(idle, nullptr);
    scene_->enableApi();
    api::PlayEnhanceMotion(handle_, name("w_glad1"), 0x1F);
    EXPECT_TRUE(idle->name.isEmpty());  // posted, not yet run
    scene_->runMainCommandLists();
    EXPECT_EQ(idle->name, name("w_glad1"));
    EXPECT_EQ(c.getCurrentRequest(), idle);  // a context request stays without a slot
    // A stale handle reaches nobody.
    scene_->lock(Scene::kObjectTableLock);
    const std::int32_t other = scene_->createObject(kSceneObjectActor);
    scene_->unlock(Scene::kObjectTableLock);
    scene_->destroyObjectFinal(other);
    api::PlayEnhanceMotion(other, name("w_sad1"), 0);
    scene_->runMainCommandLists();
    EXPECT_EQ(idle->name, name("w_glad1"));
    scene_->disableApi();
}

// Over the demo sheets: the weather code and the records and action pack of the part's spec.
class EnhanceSheetTest : public EnhanceOnActorTest {
protected:
    void SetUp() override {
        EnhanceOnActorTest::SetUp();
        ds::DatasheetManager::createInstance();
        putSheet("r_vireo", readDemoText("r_vireo"));
        for (std::int32_t i = 0; i < SceneDataSheet::kTableCount; ++i)
            putSheet(SceneDataSheet::tableName(i), readDemoText(SceneDataSheet::tableName(i)));
        sheet_ = std::make_unique<SceneDataSheet>();
    }
    void TearDown() override {
        setCurrentDataSheet(nullptr);
        sheet_.reset();
        ds::DatasheetManager::destroyInstance();
        EnhanceOnActorTest::TearDown();
    }
    std::unique_ptr<SceneDataSheet> sheet_;
};

FixedName gVisitedPack{};
bool recordPack(const FixedName& pack, const FixedName&, A::LipSyncVisitor&) {
    gVisitedPack = pack;
    return false;
}

// The demo voice's row names a line per state: each state starts its own line, a state
// without one starts nothing.
TEST_F(EnhanceSheetTest, TheVoiceSheetNamesTheLineOfEachState) {
    setVoiceColumnSource(nullptr);
    setCurrentDataSheet(sheet_.get());
    const struct {
        std::int32_t state;
        const char* line;
    } cases[] = {{1, "vc001_0001"}, {2, "vc001_0002"}, {0, nullptr}, {3, nullptr}};
    std::int32_t requests = 0;
    for (const auto& c : cases) {
        actor_->stateSound.sound->reportState(sound::SoundHandle(new sound::SoundProxy(c.state), true, "vc001"));
        actor_->lipSyncDispatcher.dispatch();
        if (c.line) {
            ++requests;
            EXPECT_EQ(actor_->lipSyncDispatcher.lastRequested(), name(c.line)) << c.state;
        }
        EXPECT_EQ(actor_->lipSyncDispatcher.requestCount(), requests) << c.state;
    }
}

TEST_F(EnhanceSheetTest, TheWeatherCodeIsTheCurrentSheets) {
    SceneActorEnhanceHost host(actor_, main_);
    EXPECT_EQ(api::GetWeatherCode(), 1);  // no current sheet: fair
    setCurrentDataSheet(sheet_.get());
    EXPECT_EQ(api::GetWeatherCode(), 1);
    sheet_->weatherCode = 2;
    EXPECT_EQ(api::GetWeatherCode(), 2);
    EXPECT_EQ(host.weatherCode(), 2);
}

TEST_F(EnhanceSheetTest, TheSpecsRecordsAndActionPackComeFromTheSheets) {
    setCurrentDataSheet(sheet_.get());
    SceneActorEnhanceHost host(actor_, main_);
    EXPECT_FALSE(host.charaSpecRecord().exists());  // no spec yet
    main_->setCharaSpec(name("c001"));
    const A::EnhanceRecord spec = host.charaSpecRecord();
    ASSERT_TRUE(spec.exists());
    EXPECT_EQ(spec.bytes, SceneDataSheet::findCharaSpecRow(name("c001")));
    EXPECT_EQ(spec.size, sheet_->getTable(1)->body().recordSize());
    EXPECT_FALSE(host.enhanceWeightRecord().exists());  // the demo sheet holds no row for it
    EnhanceServices services = enhanceServices();
    services.visitLipSync = &recordPack;
    setEnhanceServices(services);
    struct Ignore final : A::LipSyncVisitor {
        void visit(const std::uint8_t*, std::uint32_t) override {}
    } ignore;
    EXPECT_FALSE(host.visitLipSync(name("line01"), ignore));
    EXPECT_EQ(gVisitedPack, name("act_pc"));
}


}  // namespace

namespace {

namespace Anim = Eng::Dw::Animation;
namespace Alt = Eng::Memory::Alternative;

motiontest::Target faceTarget(const char* joint, std::uint16_t mask, std::vector<motiontest::Channel> channels) {
    motiontest::Target t;
    t.name = joint;
    t.byName = true;
    t.mask = mask;
    t.channels = std::move(channels);
    return t;
}
motiontest::Channel ramp(float perFrame) {  // the value grows by perFrame each frame
    motiontest::Channel c;
    c.code = 2;
    c.hermite = {{0, 0, perFrame, perFrame}, {100, 100 * perFrame, perFrame, perFrame}};
    return c;
}
motiontest::Channel constant(float value) {
    motiontest::Channel c;
    c.code = 0;
    c.constant = value;
    return c;
}
motiontest::Channel restPose() {
    motiontest::Channel c;
    c.code = 14;
    return c;
}

// A facial parameter motion written by the motion writer: the brow's x follows the frame, the
// cheek has y and a default-pose z and a scale, the jaw a quaternion; an Euler channel keeps
// the later ones in place.
class FacialCurvesTest : public ::testing::Test {
protected:
    void SetUp() override { Alt::SetResourceSeparateHeap(heap_.Get()); }
    void TearDown() override {
        node_ = {};
        Alt::SetResourceSeparateHeap(nullptr);
    }
    const Anim::MotionCurveContainer* load() {
        motiontest::Motion m;
        m.endFrame = 100.0f;
        motiontest::Channel quat;
        quat.code = 8;
        quat.quats = {{0, 0, 0, 0, 1}, {100, 0, 1, 0, 0}};
        m.targets = {faceTarget("R_brow", Anim::kChanTx, {ramp(1.0f)}),
                     faceTarget("R_cheek", Anim::kChanTy | Anim::kChanTz | Anim::kChanRx | Anim::kChanSx,
                                {constant(2.0f), restPose(), constant(45.0f), constant(3.0f)}),
                     faceTarget("C_jaw", Anim::kChanQrot, {quat})};
        const std::vector<std::uint8_t> bytes = motiontest::WriteMotion(m).bytes;
        node_ = Eng::Dw::SceneGraph::ReferencePtr<Anim::AnimationResourceNode>(factory_.CreateFromMemory(
            &Anim::kTypeMotion, "f_facialparam", bytes.data(), std::uint32_t(bytes.size()), nullptr));
        return node_ ? node_->GetContainer() : nullptr;
    }

    memtest::SeparateHeap heap_{1 << 20};
    Anim::AnimationResourceNodeFactory factory_;
    Eng::Dw::SceneGraph::ReferencePtr<Anim::AnimationResourceNode> node_;
};

TEST_F(FacialCurvesTest, JointsFindTheirCurvesByNameHashAndSampleTheirChannels) {
    const Anim::MotionCurveContainer* curves = load();
    ASSERT_NE(curves, nullptr);
    SceneActorFacialAnimation face;
    face.bind(curves);
    std::int16_t mask = -1;
    EXPECT_EQ(face.findCurveSet(A::FacialController::curveSetHash("L_brow"), mask), nullptr);
    EXPECT_EQ(mask, 0);
    const void* brow = face.findCurveSet(A::FacialController::curveSetHash("R_brow"), mask);
    ASSERT_NE(brow, nullptr);
    EXPECT_EQ(std::uint16_t(mask), Anim::kChanTx);
    EXPECT_EQ(face.findCurveSet(A::FacialController::curveSetHash("R_brow"), mask), brow);  // one set per joint

    A::FacialPose pose;
    pose.translation = {7, 7, 7, 1};
    face.sample(brow, 12.5f, pose);
    EXPECT_NEAR(pose.translation.x, 12.5f, 1e-3f);
    EXPECT_EQ(pose.translation.y, 7.0f);  // channels without curves stay

    const void* cheek = face.findCurveSet(A::FacialController::curveSetHash("R_cheek"), mask);
    ASSERT_NE(cheek, nullptr);
    pose.translation = {7, 7, 7, 1};
    face.sample(cheek, 3.0f, pose);
    EXPECT_EQ(pose.translation.y, 2.0f);
    EXPECT_EQ(pose.translation.z, 7.0f);  // the default pose leaves the channel
    EXPECT_EQ(pose.scale.x, 3.0f);        // after the Euler curve, in its own place

    const void* jaw = face.findCurveSet(A::FacialController::curveSetHash("C_jaw"), mask);
    ASSERT_NE(jaw, nullptr);
    EXPECT_EQ(std::uint16_t(mask), Anim::kChanQrot);
    face.sample(jaw, 100.0f, pose);
    EXPECT_NEAR(pose.rotation.y, 1.0f, 1e-3f);

    face.bind(nullptr);
    EXPECT_EQ(face.findCurveSet(A::FacialController::curveSetHash("R_brow"), mask), nullptr);
    face.sample(nullptr, 1.0f, pose);  // nothing to sample
}

}  // namespace

TEST_F(EnhanceOnActorTest, TheFaceSamplesTheFacialParameterMotionsCurves) {
    memtest::SeparateHeap heap{1 << 20};
    Alt::SetResourceSeparateHeap(heap.Get());
    motiontest::Motion m;
    m.endFrame = 10.0f;
    m.targets = {faceTarget("R_brow", Anim::kChanTx, {ramp(1.0f)})};
    const std::vector<std::uint8_t> bytes = motiontest::WriteMotion(m).bytes;
    Anim::AnimationResourceNodeFactory factory;
    Eng::Dw::SceneGraph::ReferencePtr<Anim::AnimationResourceNode> node(factory.CreateFromMemory(
        &Anim::kTypeMotion, "f_facialparam", bytes.data(), std::uint32_t(bytes.size()), nullptr));
    ASSERT_TRUE(node);
    gFaceCurves = node->GetContainer();
    EnhanceServices services = enhanceServices();
    services.facialAnimation = nullptr;
    services.facialCurves = &faceCurves;
    setEnhanceServices(services);
    A::test::TestFaceSkeleton skeleton({"R_brow", "L_brow"});
    gFace = &skeleton;
    A::EnhanceAnimationController& c = make();
    ASSERT_NE(c.facial(), nullptr);
    bindEngine();
    actor_->setExpressionValue(0, 0.5f, 2);
    faceFrames(5);
    // Halfway from expression 0 to 1 along the brow's curve; the other brow has no curves.
    EXPECT_NEAR(skeleton.poses[0].translation.x, 127.0f / 255.0f, 1e-3f);
    EXPECT_EQ(skeleton.poses[1].translation.x, 0.0f);
    gFaceCurves = nullptr;
    node = {};
    Alt::SetResourceSeparateHeap(nullptr);
}

}  // namespace vireo::scene::test
