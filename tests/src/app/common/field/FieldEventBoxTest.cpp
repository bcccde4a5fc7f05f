// The event boxes of the layout: the heroine's contact with a box of the event kind, fired on
// her scene object as the boxes fire it, runs the box's script once as a queued script cinema
// while the box's event flag is clear; a box naming a script the script id sheet lacks is told
// in one line naming it, and nothing stops.
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <app/common/field/FieldInterfaceCallbackEvent.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <writers/GameLayoutRecordWriter.h>

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FieldApiFixture.h"

namespace vireo::field::test {
namespace {

namespace L = ::Varn::Kiva::Engine::Lay::Calyra::Layout;
using scene::Layout::GameRecord;
using scene::Layout::TriggerBoxInstanceObjectBase;

std::set<std::string>& eventBoxFlags() {
    static std::set<std::string> flags;
    return flags;
}

// The engine's side of a placed box: only its id is read.
class EventBoxEngineInstance : public L::LayoutInstanceObject {
public:
    explicit EventBoxEngineInstance(std::string id) : id_(std::move(id)) {}
    const char* GetId() override { return id_.c_str(); }

private:
    std::string id_;
};

class FieldEventBoxTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        eventBoxFlags().clear();
        host_.scripts.push_back("ev_intro");
        api::FieldHostHooks hooks = api::fieldHostHooks();
        hooks.eventFlag = [](const FixedName& n) { return eventBoxFlags().count(n.c_str()) != 0; };
        api::setFieldHostHooks(hooks);
        hero_ = scene_->createObject(scene::kSceneObjectActor);
        scene_->findObject(hero_)->setRole(scene::SceneObject::kRolePlayer);
        scene_->findObject(hero_)->rename(FixedName::fromText("pc"));
        player_->setPlayer(player_->playerObjectId(), hero_, -1, -1);
        root_->bindPlayerEvents(hero_);
        root_->bindPlayerEvents(hero_);  // bound once however often asked
        scene_->runCommands(0, 1);
    }
    void TearDown() override {
        boxes_.clear();
        engines_.clear();
        FieldApiTest::TearDown();
    }
    // A box of the kind whose instance info names the script and the event flag.
    const TriggerBoxInstanceObjectBase& box(std::int32_t kind, const char* id, const char* script,
                                            const char* flag) {
        laytest::GameRecordWriter w = laytest::InstanceInfo(id, "", 0, {}, 100);
        w.name(FieldInterfaceCallbackEvent::kScriptOffset, script).name(FieldInterfaceCallbackEvent::kFlagOffset, flag);
        records_.push_back(w.bytes);
        engines_.emplace_back(id);
        boxes_.push_back(std::make_unique<TriggerBoxInstanceObjectBase>(
            &engines_.back(), kind, GameRecord{records_.back().data(), records_.back().size()}));
        return *boxes_.back();
    }
    // The heroine's contact with the box starts (or ends, event 18), as the box reports it.
    void touch(const TriggerBoxInstanceObjectBase& b, std::int32_t event = 17) {
        scene::SceneValue16 a{}, none{};
        a.words[0] = b.eventWord();
        scene_->findObject(hero_)->fireTriggerEvent(event, a, none);
        scene_->processCallbackRequests();
    }
    // What the field would start next, emptying the queue.
    std::vector<std::string> started() {
        std::vector<std::string> names;
        FixedName queued[3];
        while (objects_->popSafeActionCinemaScript(queued)) names.push_back(queued[0].c_str());
        return names;
    }

    std::int32_t hero_ = -1;
    std::vector<std::vector<std::uint8_t>> records_;
    std::list<EventBoxEngineInstance> engines_;  // the engine's own new is not for tests
    std::vector<std::unique_ptr<TriggerBoxInstanceObjectBase>> boxes_;
};

TEST_F(FieldEventBoxTest, EnteringRunsTheScriptOnceAndWithItsFlagSetNothing) {
    const TriggerBoxInstanceObjectBase& gate = box(22, "ev_gate", "ev_intro", "flg_ev_intro");
    touch(gate);
    touch(gate, 18);
    touch(gate);  // back in before the field was idle: still one run
    EXPECT_EQ(started(), std::vector<std::string>{"ev_intro"});
    // The script has run and set its flag: a later entry runs nothing.
    eventBoxFlags().insert("flg_ev_intro");
    touch(gate);
    EXPECT_TRUE(started().empty());
    // A box without a flag runs its script at every entry once the last run has started.
    const TriggerBoxInstanceObjectBase& free = box(22, "ev_free", "ev_intro", "");
    touch(free);
    EXPECT_EQ(started(), std::vector<std::string>{"ev_intro"});
    touch(free);
    EXPECT_EQ(started(), std::vector<std::string>{"ev_intro"});
}

// A loaded game gives her a new scene object: it is bound too, once.
TEST_F(FieldEventBoxTest, HerNextSceneObjectIsBoundAgain) {
    const TriggerBoxInstanceObjectBase& gate = box(22, "ev_gate", "ev_intro", "");
    hero_ = scene_->createObject(scene::kSceneObjectActor);
    scene_->findObject(hero_)->setRole(scene::SceneObject::kRolePlayer);
    player_->setPlayer(player_->playerObjectId(), hero_, -1, -1);
    root_->bindPlayerEvents(hero_);
    root_->bindPlayerEvents(hero_);
    scene_->runCommands(0, 1);
    touch(gate);
    EXPECT_EQ(started(), std::vector<std::string>{"ev_intro"});
}

TEST_F(FieldEventBoxTest, OnlyTheEventKindsContactStartRunsAScript) {
    struct Case {
        std::int32_t kind, event;
    } cases[] = {{0, 17}, {21, 17}, {22, 18}, {22, 27}};
    for (const Case& c : cases) {
        touch(box(c.kind, "ev_other", "ev_intro", ""), c.event);
        EXPECT_TRUE(started().empty()) << "kind " << c.kind << " event " << c.event;
    }
    // A word that names no box (a box gone since its event was queued) is dropped.
    scene::SceneValue16 a{}, none{};
    a.words[0] = 0;
    scene_->findObject(hero_)->fireTriggerEvent(17, a, none);
    scene_->processCallbackRequests();
    EXPECT_TRUE(started().empty());
}

TEST_F(FieldEventBoxTest, ABoxNamingAMissingScriptIsToldOnceByNameAndTheFieldGoesOn) {
    const TriggerBoxInstanceObjectBase& lost = box(22, "ev_lost_box", "ev_nowhere", "");
    printed();
    touch(lost);
    touch(lost, 18);
    touch(lost);
    const std::string told = printed();
    EXPECT_EQ(1u, count(told, "ev_lost_box")) << told;
    EXPECT_EQ(1u, count(told, "ev_nowhere")) << told;
    EXPECT_TRUE(started().empty());
    // Another box of the same field still runs its own.
    touch(box(22, "ev_gate", "ev_intro", ""));
    EXPECT_EQ(started(), std::vector<std::string>{"ev_intro"});
}

}  // namespace
}  // namespace vireo::field::test
