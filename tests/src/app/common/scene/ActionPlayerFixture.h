// The action player's fixture: a real engine actor with a schedule controller, an action
// controller whose main part plays on it, and action and motion schedules made by the
// schedule writer ("acb:" and "mcb:" keys, kFrames frames each). The program's memory
// spaces come from the executable's environment.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <writers/ScheduleWriter.h>

#include <map>
#include <string>
#include <vector>

#include "../../../../kiva/memory/MovableTestSupport.h"
#include "SceneFixture.h"

namespace vireo::scene::test {

namespace Eng = ::Varn::Kiva::Engine;
namespace SG = Eng::Dw::SceneGraph;
namespace C = Eng::Fw::SceneObject::Controllers;
using Node = SG::Resource::ResourceNode;
using IScheduleObjectPtr = Eng::Common::ISceneObject::IScheduleObject*;

// Tests built on this fixture drive a real action player while its outside calls are answered by
// the free functions and captureless lambdas installed in SetUp. Those cannot see the fixture, so
// they reach its schedules and its list of endings through global pointers, which SetUp aims at
// members and TearDown clears; one fixture can be live at a time. SetUp puts the heap and the
// schedule singletons in place before it makes schedules, then installs the services, then creates
// and binds the actor. TearDown unbinds the actor and drops the schedules before it releases the
// singletons and the heap.
inline constexpr std::int32_t kFrames = 10;  // every fixture schedule's length

// Stands in for the engine's log callback during a test, so engine messages are dropped.
inline int Quiet(const char*, int) {
    return 0;
}

// The schedules of the fixture spec, by action id.
inline std::map<std::string, SG::ReferencePtr<Node>>* gSchedules = nullptr;
inline std::vector<std::string>* gEnded = nullptr;
inline bool gBattle = false;
inline std::int32_t gHour = -1;

// Kind 2 looks under "acb:" and every other kind under "mcb:", so kind 2 with id "atk1" finds
// "acb:atk1". The last three names are ignored. An unknown id gives null; a found node is
// borrowed, as the map keeps its own reference.
inline Node* FindSchedule(std::int32_t kind, const FixedName& id, const FixedName&, const FixedName&,
                          const FixedName&) {
    auto it = gSchedules->find(std::string(kind == 2 ? "acb:" : "mcb:") + id.c_str());
    return it == gSchedules->end() ? nullptr : it->second.Get();
}

// Writes the callbacks down as text in the order they arrive, for example "start", "loop 1",
// "end", so a test can compare the whole sequence.
struct Journal final : ISceneActorActionPlayerCallbackListener {
    void onActionStart(SceneActorActionPlayer*) override { calls.push_back("start"); }
    void onActionLoop(SceneActorActionPlayer*, std::int32_t count) override {
        calls.push_back("loop " + std::to_string(count));
    }
    void onActionEnd(SceneActorActionPlayer*) override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

inline FixedName N(const char* text) {
    return FixedName::fromText(text);
}

inline ActionRequest Request(std::uint32_t flags = 0, std::int32_t loopLimit = -1, float speed = 1.0f) {
    ActionRequest r;
    r.flags = flags;
    r.loopLimit = loopLimit;
    r.speed = speed;
    return r;
}

inline constexpr std::uint32_t kLoop = 1u << 7;
inline constexpr std::uint32_t kAdditive = 1u << 13;
// Both bits belong together: 0x4000 | 0x200000 = 0x204000.
inline constexpr std::uint32_t kLayer0 = (1u << 14) | (1u << 21);  // a sub-layer on overlay layer 0

class ActionPlayerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Quiet;
        Eng::Memory::Alternative::SetResourceSeparateHeap(heap_.Get());
        ASSERT_TRUE(C::SetupScheduleSingletons(nullptr));
        gSchedules = &schedules_;
        gEnded = &ended_;
        cuttest::LightSpec spec;
        spec.actors = {cuttest::MotionRecord(0, 0, 1), cuttest::LayerRecord(1, 0, 0x41, 0, {{1, 2, 3}})};
        // The block length is in ticks, so the frame count is scaled by the ticks of one frame.
        spec.blocks[0].length = kFrames * C::kScheduleTicksPerFrame;
        // Every schedule added below is made from this one image; they differ in key and type
        // alone.
        image_ = cuttest::WriteLightSchedule(spec);
        for (const char* name : {"mcb:idle1", "mcb:t_blink", "mcb:a_blink", "mcb:l_wave", "acb:atk1"})
            Add(name);
        // Thirteen motions, "mcb:walk0" to "mcb:walk12".
        for (int i = 0; i < 13; ++i) Add(("mcb:walk" + std::to_string(i)).c_str());
        ActionPlayerServices services;
        services.findSchedule = &FindSchedule;
        services.scheduleEnded = [](std::int32_t, ActionPlayerServices::IScheduleController*,
                                    ActionPlayerServices::IScheduleObject*) { gEnded->push_back("ended"); };
        services.inBattle = [] { return gBattle; };
        services.hitRampOption = [] { return true; };
        services.worldHour = [] { return gHour; };
        setActionPlayerServices(services);
        actor_ = new Eng::Fw::SceneObject::Actor("hero", 1, nullptr);
        ASSERT_NE(actor_->CreateScheduleController(), nullptr);
        player_ = controller_.getPart(0);  // the controller makes its main part
        ASSERT_NE(player_, nullptr);
        player_->setModelName(N("c001"));
        player_->setCharaSpec(N("c001_spec"));
        player_->bindEngineActor(actor_);
        // The journal hears the part itself in place of the controller.
        ASSERT_FALSE(player_->setCallbackListener(&journal_));
        // The listener has to be taken off first: while one is set, another is refused, as the
        // check above shows.
        player_->setCallbackListener(nullptr);
        ASSERT_TRUE(player_->setCallbackListener(&journal_));
    }
    void TearDown() override {
        SceneActorActionPlayer::setCharaVariationOverride(-1);
        // The controller and its part are members and outlive this function, so the part must let
        // go of the actor before the actor is deleted.
        player_->bindEngineActor(nullptr);
        delete actor_;
        schedules_.clear();
        setActionPlayerServices(ActionPlayerServices{});
        gSchedules = nullptr;
        gEnded = nullptr;
        gBattle = false;
        gHour = -1;
        C::ReleaseScheduleSingletons();
        Eng::Memory::Alternative::SetResourceSeparateHeap(nullptr);
        Eng::engineLogCallback = saved_;
        SceneTest::TearDown();
    }
    // Splits the key at the colon: the first three characters give the type code and the text from
    // index 4 the node's name, so "acb:atk1" becomes type "acb" and name "atk1". The map is
    // indexed by the whole key, which is what FindSchedule builds.
    void Add(const char* key) {
        std::uint32_t type = SG::Resource::MakeTypeCode(std::string(key, 3).c_str());
        SG::ReferencePtr<Node> node;
        factory_.CreateNodeFromMemory(node, &type, key + 4, image_.data(), std::uint32_t(image_.size()), 0);
        ASSERT_TRUE(node);
        schedules_[key] = node;
    }
    // Time of the clip in the main part's current slot. Call it while something plays: neither the
    // slot nor the clip is checked for null.
    std::int32_t Now() const {
        std::int32_t t = 0;
        player_->currentSlot()->clip->GetCurrentTime(&t);
        return t;
    }

    memtest::SeparateHeap heap_{1 << 20};
    Eng::EngineLogFunction saved_ = nullptr;
    cuttest::Bytes image_;
    Eng::Cut::Scheduler::CutSceneResourceNodeFactory factory_;
    std::map<std::string, SG::ReferencePtr<Node>> schedules_;
    std::vector<std::string> ended_;
    Eng::Fw::SceneObject::Actor* actor_ = nullptr;
    SceneActorActionController controller_;
    SceneActorActionPlayer* player_ = nullptr;
    Journal journal_;
};

}  // namespace vireo::scene::test
