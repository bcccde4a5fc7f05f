// The enhance controller's partial motions on a real engine actor and schedule controller:
// each plays as an additive action of the main part, reads as ended once the part released
// it, and a named request routed through request flag bit 31 plays its motion at once.
#include <app/common/animation/EnhanceAnimationController.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorEnhanceHost.h>
#include <writers/ScheduleWriter.h>

#include "../ActionPlayerFixture.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace A = ::vireo::animation;

class EnhanceLayerTest : public ActionPlayerTest {
protected:
    void SetUp() override {
        ActionPlayerTest::SetUp();
        for (const char* name : {"mcb:w_glad1", "mcb:w_kaiwa1_a"}) Add(name);
        owner_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(owner_, nullptr);
        controller_.setOwner(owner_);
    }
    void TearDown() override {
        controller_.setOwner(nullptr);
        ActionPlayerTest::TearDown();
    }
    SceneActor* owner_ = nullptr;
};

TEST_F(EnhanceLayerTest, APartialMotionIsAnAdditiveActionOfThePart) {
    SceneActorEnhanceHost host(owner_, player_);
    ASSERT_TRUE(host.hasLayerContainer());
    EXPECT_TRUE(host.hasMotionResource(N("w_glad1")));
    EXPECT_FALSE(host.hasMotionResource(N("w_nothing1")));
    EXPECT_EQ(host.createLayer(N("w_nothing1")), nullptr);
    A::PartialLayer* layer = host.createLayer(N("w_glad1"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(player_->additiveCount(), 1);
    EXPECT_EQ(player_->currentSlot(), nullptr);  // beside the main action, not as it
    EXPECT_EQ(layer->motionName(), N("w_glad1"));
    EXPECT_EQ(layer->state(), A::PartialLayer::kPlaying);
    EXPECT_FLOAT_EQ(layer->endFrame(), float(kFrames));
    layer->setPlayOption(1);
    EXPECT_TRUE(layer->isLooping());
    layer->setPlayOption(0);
    EXPECT_FALSE(layer->isLooping());
    layer->setTrackWeight(3, 0.25f);
    EXPECT_FLOAT_EQ(layer->trackWeight(3), 0.25f);
    EXPECT_FLOAT_EQ(layer->trackWeight(99), 1.0f);  // outside the tracks kept

    layer->stop();
    EXPECT_EQ(layer->state(), A::PartialLayer::kEnded);
    player_->update(16, 16);  // the part releases the stopped slot
    EXPECT_EQ(player_->additiveCount(), 0);
    EXPECT_EQ(layer->state(), A::PartialLayer::kEnded);
    EXPECT_FLOAT_EQ(layer->currentFrame(), 0.0f);
    host.releaseLayer(layer);
    // Eight layers at most, as the player has slots; a released one is taken again.
    A::PartialLayer* again = host.createLayer(N("w_kaiwa1_a"));
    EXPECT_EQ(again, layer);
}

TEST_F(EnhanceLayerTest, ANamedRequestRoutedByFlag31PlaysItsMotionAtOnce) {
    ASSERT_TRUE(player_->createEnhanceController());
    A::EnhanceAnimationController& c = *player_->getEnhanceController();
    ActionRequest r;
    r.flags = 1u << 31;
    r.enhanceByteA = 20;
    ASSERT_TRUE(player_->playAction_(N("w_glad1"), -1, r, nullptr, nullptr));
    A::EnhanceRequest* request = c.getCurrentRequest();
    ASSERT_NE(request, nullptr);
    ASSERT_NE(request->slot, A::PartialMotionPlayer::kNone);
    EXPECT_EQ(player_->additiveCount(), 1);
    EXPECT_TRUE(player_->isEnhancePlaying(N("w_glad1")));
    EXPECT_TRUE(player_->isActionPlaying(N("w_glad1")));
    // The motion runs out: its slot ends, the part lets it go and the one-shot request goes.
    for (int i = 0; i < 4; ++i) {
        for (ActionSlot* s = player_->pool().active().head(); s; s = s->next)
            if (s->clip) s->clip->Advance(float(kFrames));
        player_->update(33, 33);
    }
    EXPECT_FALSE(player_->isEnhancePlaying(N("w_glad1")));
    EXPECT_EQ(player_->additiveCount(), 0);
    EXPECT_EQ(c.getCurrentRequest(), nullptr);
}

// The game database's availability row decides over the action pack: bit 9 alone grants
// "w_kaiwa1_a" and withholds "w_glad1", which the pack holds all the same.
std::uint32_t gAvailability[4] = {1u << 9, 0, 0, 0};
A::EnhanceRecord availability(const FixedName& spec) {
    if (spec != FixedName::fromText("c001_spec")) return {};
    return {reinterpret_cast<const std::uint8_t*>(gAvailability), sizeof gAvailability};
}

TEST_F(EnhanceLayerTest, TheAvailabilityRowOfTheSpecDecidesWhichMotionsTheActorHas) {
    {
        ASSERT_TRUE(player_->createEnhanceController());
        const A::EnhanceCandidateTable& t = player_->getEnhanceController()->candidates();
        EXPECT_TRUE(t.has[0]);  // without the row: by name
        EXPECT_TRUE(t.has[9]);
    }
    SceneActorActionController other;
    other.setOwner(owner_);
    SceneActorActionPlayer* part = other.getPart(0);
    part->setCharaSpec(N("c001_spec"));
    EnhanceServices services;
    services.availabilityRecord = &availability;
    setEnhanceServices(services);
    SceneActorEnhanceHost host(owner_, part);
    EXPECT_TRUE(host.availabilityRecord().exists());
    part->bindEngineActor(actor_);
    ASSERT_TRUE(part->createEnhanceController());
    const A::EnhanceCandidateTable& t = part->getEnhanceController()->candidates();
    EXPECT_FALSE(t.has[0]);
    EXPECT_TRUE(t.has[9]);
    part->bindEngineActor(nullptr);
    setEnhanceServices({});
}

}  // namespace
}  // namespace vireo::scene::test
