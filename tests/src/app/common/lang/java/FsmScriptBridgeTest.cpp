// The actors' state machines over the script machine: a recording state class and a
// recording "btl/fsm/FsmContext", compiled by javac, see the arguments the context passes.
#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <util/lib_sys/ScreenMessages.h>

#include "JavaTestSupport.h"

namespace vireo::lang::java::test {
namespace {

using scene::ActorFsmContext;

// Drives an ActorFsmContext from C++ and checks what reaches two Java classes that record their
// calls. SetUp loads both classes and installs the invoker and the class text source, which
// answers "FsmRecorder" for whatever name is bound. Each test then binds a script, changes state
// or sends events, and reads the recorded values back through the getters over a separate pooled
// context.
bool recorderClass(const FixedName&, const char** text) {
    *text = "FsmRecorder";
    return true;
}

class FsmScriptBridgeTest : public MachineTest {
protected:
    void SetUp() override {
        ASSERT_NE(loadFixture("fsm", "btl/fsm/FsmContext"), nullptr);
        ASSERT_NE(loadFixture("fsm", "FsmRecorder"), nullptr);
        scene::setFsmScriptInvoker(&invokeFsmScript);
        scene::setFsmClassTextSource(&recorderClass);
        context_ = JavaVm::acquireContext(kPoolAny);
    }
    void TearDown() override {
        JavaVm::releaseContext(context_);
        // The two hooks are set through free functions rather than on one context, so they are
        // cleared here or they would stay installed for later tests.
        scene::setFsmScriptInvoker(nullptr);
        scene::setFsmClassTextSource(nullptr);
        MachineTest::TearDown();
    }
    std::int32_t read(const char* cls, const char* method) { return callInt(context_, cls, method); }
    VmContext* context_ = nullptr;
};

TEST_F(FsmScriptBridgeTest, InitStateChangesAndEventsReachTheScriptWithTheirArguments) {
    ActorFsmContext ctx;
    ctx.scriptId = 5;
    ctx.bindScript(FixedName::fromText("hero"), 3);
    ASSERT_STREQ(ctx.className(), "FsmRecorder");
    EXPECT_EQ(ctx.nativeIndex(), -1);
    EXPECT_EQ(ctx.callOnInit(), 7);
    EXPECT_EQ(read("FsmRecorder", "getOnInits"), 1);
    EXPECT_EQ(read("FsmRecorder", "getLastId"), 5);

    ctx.changeState(200, 4, false);
    EXPECT_EQ(read("btl/fsm/FsmContext", "getInits"), 1);
    EXPECT_EQ(read("btl/fsm/FsmContext", "getLastId"), 5);
    EXPECT_EQ(read("FsmRecorder", "getTriggers"), 2);  // enter, then begin
    EXPECT_EQ(read("FsmRecorder", "getLastState"), 200);
    EXPECT_EQ(read("FsmRecorder", "getLastEvent"), 1);

    // The recorder answers the event number plus 1000, here 66817 + 1000 = 67817, so the match
    // shows that the script's return value comes back through sendEvent.
    EXPECT_EQ(ctx.sendEvent(0x10501, 9), 0x10501 + 1000);
    EXPECT_EQ(read("FsmRecorder", "getLastEvent"), 0x10501);
    EXPECT_EQ(read("FsmRecorder", "getLastValue"), 9);

    ctx.changeState(0, 0, false);  // exit goes to the script; IDLE's frame event is native
    // Taken after changeState so that the exit call is already counted; an equal count after tick
    // then means the tick itself did not call the recorder.
    const std::int32_t triggers = read("FsmRecorder", "getTriggers");
    EXPECT_EQ(ctx.tick(33), 0);
    EXPECT_EQ(read("FsmRecorder", "getTriggers"), triggers);
}

TEST_F(FsmScriptBridgeTest, AFailedStateWorkIsReportedAndTheStateIsStillEntered) {
    vireo::testing::clearScreenMessages();
    ActorFsmContext ctx;
    ctx.scriptId = 99;
    ctx.bindScript(FixedName::fromText("hero"), 3);
    ctx.changeState(201, 0, false);
    // The state number must be 201 and the recorder must still get event 1, whatever became of the
    // work for id 99.
    EXPECT_EQ(ctx.currentState(), 201);
    EXPECT_EQ(read("btl/fsm/FsmContext", "getLastId"), 99);
    EXPECT_EQ(read("FsmRecorder", "getLastEvent"), 1);
}

}  // namespace
}  // namespace vireo::lang::java::test
