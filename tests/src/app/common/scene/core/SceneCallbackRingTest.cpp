// The callback request ring: its capacity, the two delivery groups while time is stopped,
// code 20 last otherwise, refusals and retargeting.
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Posts requests into the scene's callback ring and checks which ones a processing call delivers,
// in what order, and what stays pending. The recording callback notes an (object, code) pair for
// each delivery, and the tests compare that list with the order of posting. Nothing is delivered
// at posting time: each test must call processCallbackRequests, and the time-stopped flag decides
// which codes that call lets through. Callbacks are heap objects flagged as owned by the scene, so
// the tests do not delete them.
class SceneRingTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        callback_ = new RecordingCallback;
        callback_->flags |= SceneCallback::kFlagOwnedByScene;
        handle_ = scene_->addCallback(callback_);
    }
    void post(std::int32_t code, std::int32_t object = 1) {
        scene_->postCallbackRequest(handle_, object, code, 0, SceneValue16{}, SceneValue16{});
    }
    std::vector<std::int32_t> codes() const {
        std::vector<std::int32_t> out;
        // The second half of each pair is the code; the first is the object the request was about.
        for (const auto& s : callback_->seen) out.push_back(s.second);
        return out;
    }
    RecordingCallback* callback_ = nullptr;
    std::int32_t handle_ = -1;
};

using SceneRingDeathTest = SceneRingTest;

TEST_F(SceneRingDeathTest, RingHoldsOneThousandAndTwentyThreePendingRequests) {
    for (int i = 0; i < 1023; ++i) post(7);
    EXPECT_EQ(scene_->pendingCallbackRequests(), 1023);
    // The death check posts its extra request in a child process, so the ring here still holds
    // exactly 1023 for the delivery below.
    EXPECT_DEATH(post(7), "ring is full");
    scene_->processCallbackRequests();
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
    EXPECT_EQ(callback_->seen.size(), 1023u);
}

TEST_F(SceneRingTest, CodeTwentyComesAfterTheRestOfItsBatch) {
    post(20);
    post(7);
    post(3);
    scene_->processCallbackRequests();
    // 7 and 3 keep their posting order; only 20 moves, from first to last.
    EXPECT_EQ(codes(), (std::vector<std::int32_t>{7, 3, 20}));
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
}

TEST_F(SceneRingTest, WhileTimeIsStoppedOnlyTheStoppedGroupIsDelivered) {
    scene_->setFlagBits(Scene::kFlagTimeStopped, true);
    const std::int32_t delivered[] = {0, 1, 2, 3, 4, 5, 6, 21, 22, 27, 28, 29};
    const std::int32_t waiting[] = {7, 20, 23, 30};
    // The waiting codes go in first, so the delivered ones have to be picked from behind them.
    for (std::int32_t code : waiting) post(code);
    for (std::int32_t code : delivered) post(code);
    scene_->processCallbackRequests();
    // A second call while time is still stopped must neither release the four waiting requests nor
    // repeat the delivered ones.
    scene_->processCallbackRequests();
    EXPECT_EQ(codes(), std::vector<std::int32_t>(std::begin(delivered), std::end(delivered)));
    EXPECT_EQ(scene_->pendingCallbackRequests(), 4);
    scene_->setFlagBits(Scene::kFlagTimeStopped, false);
    callback_->seen.clear();
    scene_->processCallbackRequests();
    // The held requests keep their posting order 7, 20, 23, 30, except that 20 again goes last.
    EXPECT_EQ(codes(), (std::vector<std::int32_t>{7, 23, 30, 20}));
}

TEST_F(SceneRingTest, RequestForAGoneCallbackIsDroppedSilently) {
    SceneCallbackRequest request;
    request.callback = 0x00040011;
    request.code = 7;
    // The direct call answers 0, the same as an accepted request, so a request whose callback is
    // gone is not put back in the ring.
    EXPECT_EQ(scene_->runCallbackRequest(request), 0);
    scene_->postCallbackRequest(0x00040011, 1, 7, 0, {}, {});
    scene_->processCallbackRequests();
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
    EXPECT_TRUE(callback_->seen.empty());
}

class RefusingCallback : public SceneCallback {
public:
    std::int32_t refusals = 1;
    std::int32_t calls = 0;
    std::int32_t invoke(std::int32_t, std::int32_t, std::int32_t, const SceneValue16&,
                        const SceneValue16&) override {
        ++calls;
        // With one refusal set, the first call answers 1 and sends the request back; the count
        // then drops to 0 and below, so later calls accept.
        return refusals-- > 0 ? 1 : 0;
    }
};

TEST_F(SceneRingTest, ARefusedRequestIsReportedAndComesBackInALaterCall) {
    // Code 20 is delivered in a separate pass with its own report, so the refusal is tried once on
    // each path.
    for (std::int32_t code : {7, 20}) {
        ::vireo::testing::clearScreenMessages();
        auto* refusing = new RefusingCallback;
        refusing->flags |= SceneCallback::kFlagOwnedByScene;
        const std::int32_t h = scene_->addCallback(refusing);
        scene_->postCallbackRequest(h, 1, code, 0, {}, {});
        scene_->processCallbackRequests();
        // One call although the request is pending again: a refused request waits for the next
        // processing call, otherwise a callback that kept refusing would hold this one in a loop.
        EXPECT_EQ(refusing->calls, 1);
        EXPECT_EQ(scene_->pendingCallbackRequests(), 1);
        const char* where = code == 20 ? "[Scene/3185]" : "[Scene/3172]";
        EXPECT_EQ(count(screenText(), std::string(where) + "SceneCallbackが差し戻しになりました。"), 1u)
            << code;
        scene_->processCallbackRequests();
        EXPECT_EQ(refusing->calls, 2);
        EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
    }
}

TEST_F(SceneRingTest, RetargetingMovesStoppedRequestsToTheActorsRegistration) {
    auto* other = new RecordingCallback;
    other->flags |= SceneCallback::kFlagOwnedByScene;
    const std::int32_t otherHandle = scene_->addCallback(other);
    const std::int32_t actor = scene_->createObject(kSceneObjectActor);
    // Registers the other callback on the actor for code 30 with value 9; retargeting looks
    // requests up by code in this registration.
    scene_->findActor(actor)->addTrigger(otherHandle, 30, 9, 1);
    scene_->setFlagBits(Scene::kFlagTimeStopped, true);
    post(30, 1);
    post(31, 1);
    post(30, 5);
    // Only requests about object 1 are touched. Its code 30 now goes to the other callback with
    // the actor as object and 9 as value, while the request about object 5 stays with the first.
    scene_->retargetCallbackRequests(1, actor);
    scene_->setFlagBits(Scene::kFlagTimeStopped, false);
    scene_->processCallbackRequests();
    ASSERT_EQ(other->seen.size(), 1u);
    EXPECT_EQ(other->seen[0], std::make_pair(actor, 30));
    EXPECT_EQ(other->lastValue, 9);
    EXPECT_EQ(codes(), (std::vector<std::int32_t>{30}));  // the one about another object
    EXPECT_EQ(callback_->seen[0].first, 5);
    // The code-31 request found no registration on the actor: callback -1, dropped.
}

TEST_F(SceneRingTest, ObjectCreationRaisesWorldEventZero) {
    // The trigger sits on the root object, since an event about the world is looked up there and
    // not on the object being created.
    scene_->rootObject()->addTrigger(handle_, 0, 3, 1);
    const std::int32_t object = scene_->createObject(kSceneObjectNull);
    scene_->processCallbackRequests();
    ASSERT_EQ(callback_->seen.size(), 1u);
    EXPECT_EQ(callback_->seen[0], std::make_pair(0, 0));
    // The event names object 0; the new object's handle travels in the first value.
    EXPECT_EQ(callback_->lastFirst.asInt(), object);
}

}  // namespace
}  // namespace vireo::scene::test
