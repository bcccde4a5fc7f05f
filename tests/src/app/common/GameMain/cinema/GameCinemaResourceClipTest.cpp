// A cutscene's resource clip in the running game's set-up: its script commands go through the
// game's cinema services to the class "cutscene-editor" of the script machine. A method the
// class has gives its answer to the clip; one it lacks leaves the clip as without a script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <app/common/GameMain/cinema/GameCinemaServices.h>
#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/main/ScriptTaskIdServer.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include "ClipScheduleFixture.h"
#include "CutsceneEditorFixture.h"
#include "JavaTestSupport.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace vireo {
namespace {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace P = ::Varn::Kiva::Engine::Cut::CutScenePlayer;

using test::loadCutsceneEditor;

// The smallest concrete context: it answers fixed values and its steps do nothing, since a clip
// here needs a context to belong to, not one that plays by itself. The controller comes in through
// the inherited constructor.
class NamedContext final : public cinema::CinemaContext {
public:
    using CinemaContext::CinemaContext;
    std::int32_t getKind() const override { return 0; }
    const char* getKindName() const override { return "test"; }
    void prepare() override {}
    void end() override {}
    bool play() override { return false; }
    void quit() override {}
    void setPause(bool) override {}
};

class GameCinemaResourceClipTest : public lang::java::test::MachineTest {
protected:
    void SetUp() override {
        // The ids may still be set up from an earlier test, as this fixture's TearDown does not
        // reset them.
        if (!main::scriptTaskIdsInitialised()) main::initScriptTaskIds(1);
        controller_ = std::make_unique<cinema::CinemaController>(&services_);
        cinema::setCinemaController(controller_.get());
        // A global pointing at a member of this fixture, so TearDown nulls it before the member
        // goes.
        cliptest::gEngine = &engine_;
        actors_.Regist("BoundActor", &S::CreateActor<cliptest::BoundActor>);
        cinema::cutclip::registerGameClips(clips_);
    }
    void TearDown() override {
        // The schedule closes first because the scheduler holds bare pointers to the context and
        // the listener holders. The context goes before the controller it was built on, and the
        // global controller is cleared before its object is freed.
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        context_.reset();
        cliptest::gEngine = nullptr;
        cinema::setCinemaController(nullptr);
        controller_.reset();
        MachineTest::TearDown();
    }
    // One resource clip with the command and the method name, playing.
    S::IClip* play(std::uint32_t command, const char* method) {
        // The actor type's string must equal the name registered in SetUp.
        cuttest::ScheduleSpec s;
        s.strings = {"BoundActor", "VireoResourceClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes = {{1, 1}};
        cuttest::BlockSpec b;
        b.length = 20 * cliptest::F;
        b.clips = {cuttest::ResourceClipRecord(0, 0, 0, 0, command, method)};
        s.blocks = {b};
        // A test may call play more than once: the last schedule is closed while its context and
        // image still exist, and only then are both replaced.
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        context_.reset();
        image_ = cuttest::WriteSchedule(s);
        if (!cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_)) return nullptr;
        context_ = std::make_unique<NamedContext>(controller_.get());
        context_->name = FixedName::fromText("ev_test_000");
        scheduler_->SetUserData(context_.get());
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        // The schedule's only clip. The pointer holds until the next play or TearDown closes the
        // schedule, so callers take a new one each time.
        return scheduler_->GetClip(0);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }

    // Declared before the controller, which keeps its address, and so destroyed after it.
    GameCinemaServices services_{nullptr};
    std::unique_ptr<cinema::CinemaController> controller_;
    cliptest::LinkedActor engine_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    cuttest::Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::unique_ptr<NamedContext> context_;
    S::ClipListenerHolderContainer holders_{nullptr};
};

TEST_F(GameCinemaResourceClipTest, TheScriptCommandTakesTheEditorsAnswerAndAnAbsentMethodLeavesNone) {
    // Loaded once for all rows, so "absent" tests a missing method on a class that is there, not a
    // missing class.
    ASSERT_NE(loadCutsceneEditor(), nullptr);
    // The negative answer shows that the sign survives the way back to the clip.
    struct Row {
        const char* method;
        std::int32_t value;  // the clip's value afterwards
    } rows[] = {{"answer", 42}, {"below", -7}, {"absent", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        // Each row gets a new schedule and clip, so the 0 expected for "absent" cannot be the -7
        // of the row before.
        S::IClip* clip = play(4, row.method);
        ASSERT_NE(clip, nullptr);
        frames(2);
        EXPECT_EQ(clip->GetValue(), row.value);
    }
    // Neither the answered calls nor the failed lookup may leave anything in use in the machine's
    // pools.
    for (int pool = 0; pool < lang::java::kPoolCount; ++pool) EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u);
}

TEST_F(GameCinemaResourceClipTest, AWaitEndsOnceTheEditorAnswersAndWaitsOnWithoutTheMethod) {
    ASSERT_NE(loadCutsceneEditor(), nullptr);
    S::IClip* clip = play(9, "answer");
    ASSERT_NE(clip, nullptr);
    frames(3);
    EXPECT_EQ(clip->GetState(), 4) << "answered: the clip has ended";
    // The same command and the same three frames as above: only the method name differs, so it
    // alone decides whether the wait ends.
    clip = play(9, "absent");
    ASSERT_NE(clip, nullptr);
    frames(3);
    EXPECT_NE(clip->GetState(), 4) << "no answer: still waiting";
}

}  // namespace
}  // namespace vireo
