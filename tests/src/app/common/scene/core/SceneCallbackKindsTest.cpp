// The battle and field callback kinds: registered like every callback, delivered
// through the ring, each event consumed (the field's not built yet say so once).
#include <app/common/battle/chara/BattleCharaSceneCallback.h>
#include <app/common/field/FieldInterfaceCallbackEvent.h>
#include <app/common/field/FieldObjectCallbackEvent.h>

#include <memory>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

TEST_F(SceneTest, TheOtherLayersCallbackKindsConsumeTheirEventsUntilTheyAreBuilt) {
    std::unique_ptr<SceneCallback> kinds[] = {std::make_unique<battle::BattleCharaSceneCallback>(),
                                              std::make_unique<field::FieldInterfaceCallbackEvent>(),
                                              std::make_unique<field::FieldObjectCallbackEvent>()};
    for (const auto& kind : kinds) {
        ASSERT_NE(kind->id(), -1);
        EXPECT_EQ(scene_->findCallback(kind->id()), kind.get());
        for (int i = 0; i < 2; ++i) scene_->postCallbackRequest(kind->id(), 1, 7, 0, {}, {});
    }
    scene_->processCallbackRequests();
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);  // none sent back
    const std::string text = printed();
    for (const char* name : {"[FieldInterfaceCallbackEvent]", "[FieldObjectCallbackEvent]"})
        EXPECT_EQ(count(text, name), 1u) << name;  // reported once, not per event
    // The battle characters' kind is built: an ownerless one consumes its events silently.
    EXPECT_EQ(count(text, "[BattleCharaSceneCallback]"), 0u);
}

}  // namespace
}  // namespace vireo::scene::test
