// The action effect clip on schedules written by the fixture writer, over a scene whose actor
// the schedule's actor is linked to and a recording game double: the effects it plays (read
// from the effect API's record of plays without a manager), the calls it makes on their
// handles, the repeat waits, the visibility follow and what happens to the effect at the end.
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/VireoActionEffectClip.h>
#include <app/common/effect/EffectPlay.h>
#include <util/lib_gf/ProgramRandom.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClipScheduleFixture.h"
#include "../scene/SceneFixture.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace cl = vireo::cinema::clip;
namespace fx = vireo::effect;
using cuttest::Bytes;

using cliptest::F;
using cliptest::BoundActor;
using cliptest::gEngine;
using cliptest::LinkedActor;

// Four held slots (an empty name is an empty hand), definitions and resources by name.
class World : public cl::ActionEffectWorld {
public:
    // Notes the name before the lookup, so names that miss are in `asked` too and a test can check
    // the full order of requests. A miss leaves `out` untouched.
    bool findEffectDefinition(const FixedName& name, cl::ActionEffectDefinition* out) override {
        asked.push_back(name.c_str());
        auto it = definitions.find(name.c_str());
        if (it == definitions.end()) return false;
        *out = it->second;
        return true;
    }
    // An index of -1 is handed on with true like any other, so it is up to the clip to refuse it;
    // "lance_none" relies on this.
    bool findEffectResource(const FixedName& name, FixedName* resource, std::int32_t* index) override {
        auto it = resources.find(name.c_str());
        if (it == resources.end()) return false;
        *resource = FixedName::fromText(it->second.first.c_str());
        *index = it->second.second;
        return true;
    }
    // Gives the same motion whatever name is asked for; it is empty until a test sets it.
    FixedName soundMotionName(const FixedName&) override { return FixedName::fromText(soundMotion.c_str()); }
    // A slot outside `held` answers false, while an empty string inside it answers true with an
    // empty name. The clip has to cope with both, and tests shrink `held` to get the first.
    bool heldItemName(std::int32_t, std::int32_t slot, FixedName* out) override {
        if (slot < 0 || slot >= static_cast<std::int32_t>(held.size())) return false;
        *out = FixedName::fromText(held[static_cast<std::size_t>(slot)].c_str());
        return true;
    }
    // The model is written even when the answer is false, so a test can offer "w" with the flag
    // off and show that the flag decides.
    bool weaponModel(std::int32_t, FixedName* out) override {
        *out = FixedName::fromText(model.c_str());
        return weaponFlag;
    }
    FixedName dataSheetName(std::int32_t) override { return FixedName::fromText(sheetName.c_str()); }
    bool isModelVisible(std::int32_t) override { return visible; }
    static cl::ActionEffectDefinition Def(const char* resource, std::uint32_t mask = 0, const char* sound = "") {
        cl::ActionEffectDefinition d;
        d.resource = FixedName::fromText(resource);
        d.slotMask = mask;
        d.sound = FixedName::fromText(sound);
        return d;
    }
    std::map<std::string, cl::ActionEffectDefinition> definitions;
    std::map<std::string, std::pair<std::string, std::int32_t>> resources;
    // The index is the slot. A plain effect text is joined to the item by an underscore: slot 0
    // with "trail" asks for "swd01_trail", slot 3 with "spin" for "lance_spin".
    std::vector<std::string> held{"swd01", "", "shield", "lance"};
    // Grows over all runs of a test; a test that compares it clears it between runs.
    std::vector<std::string> asked;
    std::string soundMotion;
    bool visible = true;
    bool weaponFlag = false;
    std::string model, sheetName;
};

// Holds the whole chain a clip runs through, from the written bytes to the cutscene object. Run
// builds a schedule of one clip and steps it; the test then takes the effect API's records. Those
// records live outside the fixture, so SetUp and TearDown both empty them.
class ActionEffectClipTest : public vireo::scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Needs the scene made by the base set-up. The handle put in the link is the one a played
        // effect must be bound to.
        engine_.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
        gEngine = &engine_;
        actors_.Regist("BoundActor", &S::CreateActor<BoundActor>);
        vireo::cinema::cutclip::registerGameClips(clips_);
        cl::setActionEffectWorld(&world_);
        // Plays and calls left by an earlier test would be counted in this one, so both records
        // are emptied and their contents dropped.
        fx::testing::takePlayedEffects();
        fx::testing::takeStandInCalls();
        fx::testing::setStandInHandles(true);
        // A fixed seed makes the random numbers drawn by the repeat waits the same on each run of
        // the test.
        Gf::randomSeed(7);
    }
    void TearDown() override {
        // Comes first because a clip still makes calls while its schedule goes, such as
        // finishEffect for a kept effect; the world, the handles and the engine actor must still
        // be in place then.
        Close();
        cl::setActionEffectWorld(nullptr);
        fx::testing::setStandInHandles(false);
        fx::testing::takeStandInCalls();
        gEngine = nullptr;
        SceneTest::TearDown();
    }
    // The scheduler goes first, as it reads the binary and tells its cutscene object while it
    // ends. Calling this twice does no harm: resetting an empty pointer does nothing.
    void Close() {
        scheduler_.reset();
        object_.reset();
        binary_.reset();
    }
    // A schedule of one clip lasting `span` frames, run `frames` frames.
    void Run(std::uint8_t revision, std::int8_t slot, const std::string& text, int frames, int span = 4,
             std::uint16_t lower = 0, std::uint16_t upper = 0, std::uint8_t keep = 0, bool cutShort = false) {
        cuttest::ScheduleSpec s;
        // The tables below refer to these by index: 0 is the actor's type name and 1 the clip's,
        // which is why the clip type entry starts with 1.
        s.strings = {"BoundActor", "VireoActionEffectClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes = {{1, revision}};
        cuttest::BlockSpec b;
        // Longer than any span or frame count the tests pass (100 and 61 at most), so the end they
        // see is the clip's own and not the block's.
        b.length = 200 * F;
        b.clips = {cuttest::ActionEffectClipRecord(0, 0, 0, 0, span * F, slot, text, lower, upper, 0, keep)};
        s.blocks = {b};
        // Has to come before `image_` is assigned: the open binary reads those bytes, and the
        // assignment may overwrite or free them. The close inside OpenSchedule would be too late.
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        image_ = cuttest::WriteSchedule(s);
        // A failed ASSERT leaves only this helper; the calling test goes on, so its own checks
        // then run against a schedule that was never played.
        ASSERT_TRUE(cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_));
        ASSERT_NE(scheduler_->GetClip(0), nullptr);
        scheduler_->SetStatus(S::kPlaying);
        for (int i = 0; i < frames; ++i) {
            // The stop is asked for just before the last frame, so the clip has already run
            // `frames` - 1 frames. With three frames it plays on two and is cut on the third.
            if (cutShort && i == frames - 1) scheduler_->RequestStop();
            scheduler_->Execute();
        }
    }
    // Takes the record rather than reading it: a second call sees only what was recorded since,
    // and calls dropped by the `only` filter are gone as well.
    static std::vector<std::string> Calls(const char* only = nullptr) {
        std::vector<std::string> out;
        for (const auto& c : fx::testing::takeStandInCalls()) {
            if (only && std::string(c.call) != only) continue;
            // The text is the call, the handle and three values, so a fade of handle 1 with 500
            // reads "fadeOutEffect 1 500 0 0".
            out.push_back(std::string(c.call) + " " + std::to_string(c.handle) + " " + std::to_string(c.values[0]) +
                          " " + std::to_string(c.values[1]) + " " + std::to_string(c.values[2]));
        }
        return out;
    }

    World world_;
    LinkedActor engine_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    // The binary reads these bytes in place, so they must not change or go while `binary_` is
    // open.
    Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

// Plain text is prefixed with the held item, "trail" becoming "swd01_trail". After "@" the rest is
// the whole name. After "#" a letter picks flags and the rest is the name: h gives 0x10, s gives
// 0x8 and b gives both, 0x18. "bndvfx" takes the item prefix and brings flags of its own, 0x500.
TEST_F(ActionEffectClipTest, EffectNamesFromTheItemOrTheRecordWithTheirFlags) {
    world_.definitions = {{"swd01_trail", World::Def("ef_trail")},    {"glow", World::Def("ef_glow")},
                          {"aura", World::Def("ef_aura")},            {"ring", World::Def("ef_ring")},
                          {"swd01_bndvfx", World::Def("ef_bound")}};
    struct Case {
        std::string text;
        const char* resource;
        std::uint32_t flags;
    } cases[] = {
        {"trail", "ef_trail", 0}, {"@glow", "ef_glow", 0},       {"#haura", "ef_aura", 0x10},
        {"#sring", "ef_ring", 0x8}, {"#bring", "ef_ring", 0x18}, {"bndvfx", "ef_bound", 0x500},
    };
    for (const Case& c : cases) {
        Run(1, 0, c.text, 2);
        const auto played = fx::testing::takePlayedEffects();
        ASSERT_EQ(played.size(), 1u) << c.text;
        EXPECT_STREQ(played[0].resourceName.c_str(), c.resource) << c.text;
        EXPECT_EQ(played[0].flags, c.flags) << c.text;
        EXPECT_EQ(played[0].bindHandle, engine_.link.handle);
        EXPECT_EQ(played[0].slot, 0);
        Close();
    }
}

TEST_F(ActionEffectClipTest, ResourceByNameWhenNoDefinition) {
    // With no definitions the composed name is looked up among the resources: slot 3 holds
    // "lance", so "spin" finds "lance_spin" and its index 3 becomes the leaf id. The index -1 of
    // "lance_none" means nothing is played.
    world_.resources = {{"lance_spin", {"ef_spin", 3}}, {"lance_none", {"ef_none", -1}}};
    Run(1, 3, "spin", 2);
    const auto played = fx::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_STREQ(played[0].resourceName.c_str(), "ef_spin");
    EXPECT_EQ(played[0].leafId, 3);
    EXPECT_EQ(played[0].slot, 3);
    Close();
    Run(1, 3, "none", 2);
    EXPECT_TRUE(fx::testing::takePlayedEffects().empty());
}

TEST_F(ActionEffectClipTest, NothingPlaysWithoutAnItemASlotOrAFittingName) {
    // "_trail" is what an empty hand would compose, and "shield_glowingl" is exactly 15
    // characters. Defining both makes a wrongly composed or cut name play something, so an empty
    // record shows a refusal and not just a failed lookup.
    world_.definitions = {{"_trail", World::Def("ef_trail")}, {"shield_glowing", World::Def("ef_glow")},
                          {"shield_glowingl", World::Def("ef_glow")}};
    struct Case {
        const char* why;
        std::int8_t slot;
        const char* text;
        bool withWorld;
    } cases[] = {
        {"an empty hand", 1, "trail", true},
        {"a negative slot", -1, "trail", true},
        // "shield_glowingly" is 16 characters: cut to 15 it would name a definition.
        {"a composed name past 15 characters", 2, "glowingly", true},
        {"no game answers", 0, "trail", false},
    };
    for (const Case& c : cases) {
        cl::setActionEffectWorld(c.withWorld ? &world_ : nullptr);
        Run(1, c.slot, c.text, 2);
        EXPECT_TRUE(fx::testing::takePlayedEffects().empty()) << c.why;
        Close();
    }
    cl::setActionEffectWorld(&world_);
    // The control case: "shield_glowing" has 14 characters, fits, and plays from the same slot 2
    // that refused the longer text.
    Run(1, 2, "glowing", 2);
    EXPECT_EQ(fx::testing::takePlayedEffects().size(), 1u);
}

TEST_F(ActionEffectClipTest, HeldSlotsPastTheActorsItemsPlayNothing) {
    // A style adjustment can carry the slot far past the four hands; only slots the actor
    // has are read.
    world_.definitions = {{"swd01_trail", World::Def("ef_trail")}};
    // Slot 3 now lies past the end, so heldItemName answers false. That is another path than the
    // empty hand, which answers true with an empty name.
    world_.held = {"swd01"};
    Run(1, 3, "trail", 2);
    EXPECT_TRUE(fx::testing::takePlayedEffects().empty());
}

// For an empty hand the data-sheet name can take the item's place: "e013" and "trail" give
// "e013_trail". It needs both the flag and the model name "w" as a whole, since "w01" plays
// nothing.
TEST_F(ActionEffectClipTest, AnEmptyHandOfAWeaponModelWNamesTheCharacter) {
    world_.definitions = {{"e013_trail", World::Def("ef_claw")}};
    world_.sheetName = "e013";
    struct Case {
        const char* why;
        bool flag;
        const char* model;
        std::size_t played;
    } cases[] = {
        {"weapon model \"w\"", true, "w", 1},
        {"another model", true, "w01", 0},
        {"no weapon-model flag", false, "w", 0},
    };
    for (const Case& c : cases) {
        world_.weaponFlag = c.flag;
        world_.model = c.model;
        Run(1, 1, "trail", 2);  // slot 1 is the empty hand
        const auto played = fx::testing::takePlayedEffects();
        EXPECT_EQ(played.size(), c.played) << c.why;
        if (!played.empty()) {
            EXPECT_STREQ(played[0].resourceName.c_str(), "ef_claw") << c.why;
            EXPECT_EQ(played[0].slot, 0) << "the slot becomes the first hand";
        }
        Close();
    }
    // Without a data-sheet name there is still nothing to name the effect by.
    world_.weaponFlag = true;
    world_.model = "w";
    world_.sheetName = "";
    Run(1, 1, "trail", 2);
    EXPECT_TRUE(fx::testing::takePlayedEffects().empty());
}

TEST_F(ActionEffectClipTest, VisibilityFollowsTheModelUnlessTheNameKeepsItShown) {
    world_.definitions = {{"swd01_trail", World::Def("ef_trail")}, {"swd01_win", World::Def("ef_win")}};
    // The model is hidden in both runs. The first must pass that on, seen as the 0 right after
    // handle 1 in the recorded text; the second, named "win", must make no such call.
    world_.visible = false;
    Run(1, 0, "trail", 3);
    const auto follow = Calls("setEffectActive");
    ASSERT_FALSE(follow.empty());
    EXPECT_EQ(follow.back(), "setEffectActive 1 0 0 1");
    Close();
    Run(1, 0, "win", 3);
    EXPECT_TRUE(Calls("setEffectActive").empty());
}

TEST_F(ActionEffectClipTest, RepeatWaitsSpanTheWidthOfTheBounds) {
    // Bounds of 10 and 30 give a wait between 0 and their difference, not between the bounds
    // themselves: a random 0 waits 0 ticks, 0.5 waits 10 frames (100,100 ticks) and 0.999 waits 20
    // frames (200,200 ticks).
    Bytes record = cuttest::ActionEffectClipRecord(0, 0, 0, 0, F, 0, "x", 10, 30);
    EXPECT_EQ(cl::SVireoActionEffectClip::RepeatWait(record.data(), 0.0f), 0);
    EXPECT_EQ(cl::SVireoActionEffectClip::RepeatWait(record.data(), 0.999f), 20 * F);
    EXPECT_EQ(cl::SVireoActionEffectClip::RepeatWait(record.data(), 0.5f), 10 * F);

    world_.definitions = {{"swd01_trail", World::Def("ef_trail")}};
    Run(2, 0, "trail", 60, 100);
    EXPECT_EQ(fx::testing::takePlayedEffects().size(), 1u);  // upper bound 0: once
    Close();
    // Even if each wait is the longest, plays fall on frames 0, 21 and 42, so 61 frames hold three
    // whatever the random numbers are.
    Run(2, 0, "trail", 61, 100, 10, 30);
    // A wait of at most 20 frames after each play: at least one play every 21 frames.
    EXPECT_GE(fx::testing::takePlayedEffects().size(), 3u);
    Close();
    Run(1, 0, "trail", 61, 100, 10, 30);  // repeats need revision 2
    EXPECT_EQ(fx::testing::takePlayedEffects().size(), 1u);
}

TEST_F(ActionEffectClipTest, EndFadesFinishesKeepsOrDestroys) {
    world_.definitions = {{"swd01_trail", World::Def("ef_trail")}};
    // Six frames carry the run past the clip's three, so it ends by itself and the effect is faded
    // with 500.
    Run(1, 0, "trail", 6, 3);
    EXPECT_EQ(Calls("fadeOutEffect"), std::vector<std::string>{"fadeOutEffect 1 500 0 0"});
    Close();
    Run(1, 0, "trail", 6, 3, 0, 0, 1);
    EXPECT_TRUE(Calls("fadeOutEffect").empty());
    EXPECT_TRUE(Calls("destroyEffect").empty());
    Close();
    EXPECT_EQ(Calls("finishEffect").size(), 1u);  // a kept effect ends with its clip's schedule
    Run(0, 0, "trail", 6, 3, 0, 0, 1);  // the keep byte needs revision 1
    EXPECT_EQ(Calls("fadeOutEffect").size(), 1u);
    Close();
    // Closing the run before may have recorded calls of its own; they are dropped so the counts
    // below belong to the cut run.
    fx::testing::takeStandInCalls();
    Run(1, 0, "trail", 3, 50, 0, 0, 1, true);
    // Cut short: destroyed at once though kept, and not faded.
    const auto calls = Calls();
    // Both counts read one copy because taking the calls empties the record. The space after the
    // name makes the prefix match that call alone and not a longer name that starts the same way.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("destroyEffect ", 0) == 0; }), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("fadeOutEffect ", 0) == 0; }), 0);
}

TEST_F(ActionEffectClipTest, ResidentRecordsLastUntilTheBlockEnds) {
    world_.definitions = {{"swd01_trail", World::Def("ef_trail")}};
    struct Case {
        std::uint8_t revision;
        std::uint8_t resident;
        std::size_t fades;
    } cases[] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    // Resident at revision 1, the clip outlives its three frames and has not faded by the eighth.
    // Without the byte it fades on time, and at revision 0 the byte is not heeded, so it fades as
    // well.
    for (const Case& c : cases) {
        cuttest::ScheduleSpec s;
        s.strings = {"BoundActor", "VireoActionEffectClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes = {{1, c.revision}};
        cuttest::BlockSpec b;
        // The eight frames run below lie between the clip's end at three and the block's end at
        // twenty, which is where a resident clip differs from a plain one.
        b.length = 20 * F;
        b.clips = {cuttest::ActionEffectClipRecord(0, 0, 0, 0, 3 * F, 0, "trail", 0, 0, c.resident)};
        s.blocks = {b};
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        image_ = cuttest::WriteSchedule(s);
        ASSERT_TRUE(cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_));
        scheduler_->SetStatus(S::kPlaying);
        for (int i = 0; i < 8; ++i) scheduler_->Execute();
        EXPECT_EQ(Calls("fadeOutEffect").size(), c.fades) << int(c.revision) << " " << int(c.resident);
        Close();
        // Ending a resident effect with its schedule can add calls, which must not reach the next
        // case.
        fx::testing::takeStandInCalls();
    }
}

// The sixth character decides: a digit there is the bit, anything else or a shorter name gives -1.
// What follows is ignored, so "abcde0x" gives 0.
TEST_F(ActionEffectClipTest, MotionEffectNeedsADigitInTheSoundMotionsSixthPlace) {
    struct Case {
        const char* motion;
        std::int32_t bit;
    } cases[] = {{"abcde", -1}, {"abcdeX", -1}, {"abcde3", 3}, {"abcde0x", 0}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(cl::SVireoActionEffectClip::MotionBit(FixedName::fromText(c.motion)), c.bit) << c.motion;

    world_.definitions = {{"cast", World::Def("ef_cast", 0, "se_cast")}};
    world_.soundMotion = "abcde";
    // Without a digit only the effect's own name is asked for.
    Run(1, 5, "@cast", 2);
    EXPECT_EQ(world_.asked, std::vector<std::string>{"cast"});
    world_.asked.clear();
    Close();
    world_.soundMotion = "abcde3";
    Run(1, 5, "cast", 2);
    // Slot 5 takes the text without an item prefix. With a digit in the motion name, the five "fm"
    // names are asked for in order after the plain one, all of them although the digit is 3.
    EXPECT_EQ(world_.asked, (std::vector<std::string>{"cast", "castfm0", "castfm1", "castfm2", "castfm3", "castfm4"}));
    // Covers both runs, since nothing was taken between them.
    EXPECT_TRUE(fx::testing::takePlayedEffects().empty());
}

}  // namespace
