// The special-effect slots, the cinema count of footsteps, the footstep emit, and the
// action-effect resolution over an "r_acteff" sheet and attach data the test's scene gives.
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <app/common/effect/ActionEffectData.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/EffectSpecial.h>
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/effect/object/SimpleEffect.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ScreenMessages.h>

#include "EffectDoubles.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fx = vireo::effect;
namespace Res = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using fx::EffectManager;
using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;

using ParamEffect = effect_test::RecordingEffect;

// Special effects are started, queried and stopped here through a real EffectManager whose
// surroundings are replaced. This factory makes recording engine effects, Scene answers the sheet,
// attach, style and scene-callback questions from values the tests fill in, and a node finder
// returns the fixture's one resource node. Starting an effect yields a handle at once, but its
// engine effect can be used only after the manager's update. The tests therefore check handles
// first and look at recorded engine calls later.
class Factory final : public fx::IEngineEffectFactory {
public:
    IEffect* createFromResource(void*, std::uint32_t) override { return &made.emplace_back(); }
    std::int32_t createFromLeaf(void*, std::int32_t, IEffect** out) override {
        *out = &made.emplace_back();
        return 0;
    }
    // A deque keeps its elements in place when it grows at the end, so the pointers already handed
    // out stay valid.
    std::deque<ParamEffect> made;
};

struct Record {
    std::string resource;
    std::int32_t leaf;
    std::string second;
};

// Lookups answer from the maps below and calls are logged in order. A lookup that fails leaves its
// output arguments untouched, which the resolution test depends on.
class Scene final : public fx::IEffectServices {
public:
    bool findActionEffectRecord(const FixedName& name, FixedName* resource, std::int32_t* leaf,
                                FixedName* second) override {
        // The name is logged before the sheet is consulted, so an empty log proves that no lookup
        // was made at all, not just that none succeeded.
        asked.push_back(name.c_str());
        if (!sheet) return false;
        auto it = records.find(name.c_str());
        if (it == records.end()) return false;
        *resource = FixedName::fromText(it->second.resource.c_str());
        *leaf = it->second.leaf;
        *second = FixedName::fromText(it->second.second.c_str());
        return true;
    }
    bool getObjectAttachEntry(const char* object, std::int32_t slot, bool second, FixedName* entry) override {
        // Both attach tables share one map. The second table's keys carry "#2", so {"korrim#2", 1}
        // is found only when the second flag is set.
        auto it = attach.find({std::string(object) + (second ? "#2" : ""), slot});
        if (it == attach.end()) return false;
        *entry = FixedName::fromText(it->second.c_str());
        return true;
    }
    // Battle time hangs on flag 5 alone; other flags read as off.
    bool testSceneFlag(std::int32_t flag) override { return flag == 5 && battleTime; }
    std::int32_t getBattleStyleIndex() override { return battleStyle; }
    std::int32_t getDatabaseStyleIndex() override { return databaseStyle; }
    void setScreenEnvSuspend(std::int32_t on, std::int32_t, std::int32_t) override { suspends.push_back(on); }

    // The scene calls come with the manager's lock let go: another thread can take it.
    std::int32_t openEffectSceneCallback() override {
        ++opens;
        // Once a probe has failed, the flag stays false and the short circuit skips further
        // probes, so one check at the end of a test covers the earlier calls.
        lockFreeDuringCalls = lockFreeDuringCalls && otherThreadTakesTheLock();
        return openAnswer;
    }
    void closeEffectSceneCallback(std::int32_t handle) override {
        closed.push_back(handle);
        lockFreeDuringCalls = lockFreeDuringCalls && otherThreadTakesTheLock();
    }
    // Detects whether the caller still holds the manager's lock by making another thread call a
    // function that needs it. The same thread could not tell, because a recursive lock would let
    // it in again. The wait is bounded at 2,000 sleeps of 1 ms, about two seconds or somewhat
    // more.
    static bool otherThreadTakesTheLock() {
        // The flag is shared by value with the thread, so it outlives this function if the thread
        // is detached and finishes later.
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread other([done] {
            fx::getSceneCallbackObject();
            done->store(true);
        });
        for (int i = 0; i < 2000 && !done->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool taken = done->load();
        // Joining is possible only once the thread got through. If it is still blocked on a lock
        // the caller holds, a join would never return, so it is detached.
        if (taken)
            other.join();
        else
            other.detach();
        return taken;
    }
    int opens = 0;
    // A test sets this to -1 to play a scene that cannot make the callback object.
    std::int32_t openAnswer = 0x30003;
    std::vector<std::int32_t> closed;
    bool lockFreeDuringCalls = true;

    bool sheet = true;
    std::map<std::string, Record> records;
    std::map<std::pair<std::string, std::int32_t>, std::string> attach;
    std::vector<std::string> asked;
    std::vector<std::int32_t> suspends;
    bool battleTime = false;
    std::int32_t battleStyle = -1, databaseStyle = -1;
};

// The finder is installed as a plain function pointer without context, so the node it returns has
// to be reachable through a global.
Res::ResourceNode* gNode = nullptr;
void* findNode(const FixedName&, std::int32_t, std::int32_t) { return gNode; }
// 64 << 20 is 67,108,864 bytes, or 64 MiB.
std::uint32_t plentyFree() { return 64u << 20; }

// Searches the rows for a part of the text, so a test need not know the full wording or the row it
// landed in.
bool reported(const std::string& text) {
    vireo::ScreenMessage m{};
    for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row)
        if (vireo::getScreenMessage(row, &m) && std::string(m.text).find(text) != std::string::npos) return true;
    return false;
}

class EffectSpecialTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        vireo::testing::clearScreenMessages();
        node_.SetResourceType(Res::MakeTypeCode("veff"));
        gNode = &node_;
        fx::setEffectResourceNodeFinder(&findNode);
        fx::setEffectServices(&scene_);
        manager_ = std::make_unique<EffectManager>();
        manager_->setupFromConfiguration();
        manager_->setEngineEffectFactory(&factory_);
        manager_->setFreeBytesQuery(&plentyFree);
    }
    void TearDown() override {
        // The manager goes first, while the scene, factory and node it was given still exist. The
        // global hooks are cleared after it.
        manager_->terminate();
        manager_.reset();
        fx::setEffectServices(nullptr);
        fx::setEffectResourceNodeFinder(nullptr);
        gNode = nullptr;
        // Debug options outlive the fixture, and the footstep test turns this bit on.
        vireo::setDebugOptionBits(1, fx::kFootstepEffectsOff, false);
        vireo::testing::clearScreenMessages();
    }
    static FixedName n(const char* text) { return FixedName::fromText(text); }

    Res::ResourceNode node_;
    Factory factory_;
    Scene scene_;
    // Declared last, so even without the explicit reset it would be destroyed before the members
    // it points to.
    std::unique_ptr<EffectManager> manager_;
};

TEST_F(EffectSpecialTest, TheCinemaCountSwitchesFootstepsByTheCinemasName) {
    // The steps build on each other, so their order matters. The first cinema counts but leaves
    // footsteps allowed; the second raises the count to 2 and forbids them. A name of neither kind
    // changes nothing. Ending one cinema leaves 1 and footsteps stay off; they return when the
    // count reaches 0.
    struct Step {
        const char* name;
        bool start, force;
        bool allowed;
        std::int32_t count;
    } const steps[] = {
        {"ev_vaza_013", true, false, true, 1},  {"ev_other_01", true, false, false, 2},
        {"zz_neither", true, false, false, 2},  {"zz_neither", false, false, false, 2},
        {"ev_other_01", false, false, false, 1}, {"ac_action", false, false, true, 0},
        {"ac_action", true, true, false, 1},     {"ac_action", false, true, true, 0},
    };
    EXPECT_TRUE(fx::isFootstepAllowed());
    for (const Step& s : steps) {
        if (s.start) {
            fx::onCinemaStart(n(s.name), s.force);
        } else {
            fx::onCinemaEnd(n(s.name), s.force);
        }
        EXPECT_EQ(fx::isFootstepAllowed(), s.allowed) << s.name;
        EXPECT_EQ(fx::getCinemaCount(), s.count) << s.name;
    }
    // Checked before the surplus end, so that the report found afterwards can come only from it.
    // That end leaves the count at 0 and does not take it to -1.
    EXPECT_FALSE(reported("decrementCinemaCount"));
    fx::onCinemaEnd(n("ev_other_01"), false);
    EXPECT_TRUE(reported("decrementCinemaCount"));
    EXPECT_EQ(fx::getCinemaCount(), 0);
    EXPECT_TRUE(fx::isFootstepAllowed());
}

TEST_F(EffectSpecialTest, APortalStartedTwiceReportsAndAfterAStopStartsAnew) {
    fx::startPortalEffect();
    const std::int32_t first = fx::getPortalEffect();
    ASSERT_NE(first, -1);
    EXPECT_TRUE(fx::isSpecialEffectActive());
    fx::startPortalEffect();
    // The reported text means "double playback". The running effect keeps its handle.
    EXPECT_TRUE(reported("二重再生"));
    EXPECT_EQ(fx::getPortalEffect(), first);
    fx::stopPortalEffect();
    // No update runs between the stop and this start, so a stopped effect must not block the slot
    // until the manager gets round to it.
    fx::startTintedPortalEffect();
    EXPECT_NE(fx::getPortalEffect(), first) << "a new one before the old handle clears";
    EXPECT_NE(fx::getPortalEffect(), -1);
}

TEST_F(EffectSpecialTest, AZoneJumpWhileOneRunsAnswersMinusOne) {
    // The answer 0 does not say that something plays: it comes back for an unresolved name and for
    // a started effect alike. The handle is what tells them apart.
    EXPECT_EQ(fx::startZoneJumpEffect(), 0) << "the warp does not resolve";
    scene_.records["m_rep_warp_01"] = {"fx_warp", 7, ""};
    EXPECT_EQ(fx::startZoneJumpEffect(), 0) << "no sound name: 0 after the play";
    const std::int32_t running = fx::getZoneJumpEffect();
    ASSERT_NE(running, -1);
    // Two starts have run but left a single entry, so only one of them touched the screen
    // environment. The stop later adds the 1.
    EXPECT_EQ(scene_.suspends, std::vector<std::int32_t>{0});
    // Emptied so that the log shows just the lookups of the next start.
    scene_.asked.clear();
    EXPECT_EQ(fx::startZoneJumpEffect(), -1);
    EXPECT_TRUE(scene_.asked.empty()) << "nothing resolved, so no sound";
    EXPECT_EQ(fx::getZoneJumpEffect(), running);
    fx::stopZoneJumpEffect();
    EXPECT_EQ(fx::getZoneJumpEffect(), -1);
    EXPECT_EQ(scene_.suspends, (std::vector<std::int32_t>{0, 1}));
}

// A request passes only if the effect was started, its engine effect exists, the cinema count
// permits footsteps and the debug bit is off. The test fails one condition at a time and expects 0
// for each.
TEST_F(EffectSpecialTest, FootstepsReachTheEffectOnlyWhileItRunsAndTheyAreAllowed) {
    const float at[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    // The components differ, so a facing of 0.75 can have come only from the second one.
    const float body[4] = {0.1f, 0.75f, 0.2f, 0.0f};
    const FixedName grass = n("Grass");
    vireo::effect::FootStepCharacter heroine;
    heroine.sceneHandle = 7;
    EXPECT_EQ(fx::requestFootStepEffect(&heroine, 1, grass, at, body, -1), 0) << "no footstep effect";
    fx::startFootstepEffect();
    const std::int32_t h = fx::getFootstepEffect();
    ASSERT_NE(h, -1);
    fx::startFootstepEffect();
    EXPECT_EQ(fx::getFootstepEffect(), h);
    EXPECT_EQ(fx::requestFootStepEffect(&heroine, 1, grass, at, body, -1), 0) << "not created yet";
    // The start merely queued the effect; this update has the factory make the engine effect. The
    // cast below holds because the factory makes no other type.
    manager_->update();
    auto* engine = static_cast<ParamEffect*>(fx::getEngineEffect(h));
    ASSERT_NE(engine, nullptr);
    // The two requests refused so far left no trace in the engine effect.
    EXPECT_TRUE(engine->units.empty());
    EXPECT_EQ(fx::requestFootStepEffect(&heroine, 1, grass, at, body, -1), 1);
    ASSERT_EQ(engine->units.size(), 1u);
    EXPECT_EQ(engine->units[0], "FootStep");
    EXPECT_EQ(engine->unitKinds[0], 2);
    // The record the control reads: the foot, the facing, the ground, the stepper and the mark.
    const auto& r = engine->footRequest;
    EXPECT_FLOAT_EQ(r.position.x, 1.0f);
    EXPECT_FLOAT_EQ(r.position.y, 2.0f);
    EXPECT_FLOAT_EQ(r.position.z, 3.0f);
    EXPECT_FLOAT_EQ(r.position.w, 1.0f);
    EXPECT_FLOAT_EQ(r.facing, 0.75f);
    EXPECT_EQ(engine->footMaterial, "Grass");
    EXPECT_EQ(r.character, &heroine);
    EXPECT_EQ(r.footMark, 1);
    EXPECT_EQ(r.materialIndex, -1);
    // A table index stands in for the name; an empty name is none.
    EXPECT_EQ(fx::requestFootStepEffect(nullptr, 0, FixedName{}, at, body, 17), 1);
    EXPECT_EQ(engine->footMaterial, "");
    EXPECT_EQ(engine->footRequest.character, nullptr);
    EXPECT_EQ(engine->footRequest.materialIndex, 17);
    fx::onCinemaStart(n("ev_other_01"), false);
    EXPECT_EQ(fx::requestFootStepEffect(&heroine, 1, grass, at, body, -1), 0);
    // Ending the cinema allows footsteps again, so the next refusal is due to the debug bit alone.
    fx::onCinemaEnd(n("ev_other_01"), false);
    vireo::setDebugOptionBits(1, fx::kFootstepEffectsOff, true);
    EXPECT_EQ(fx::requestFootStepEffect(&heroine, 1, grass, at, body, -1), 0);
    // Of six requests, two were accepted, and the refused ones emitted nothing.
    EXPECT_EQ(engine->units.size(), 2u);
}

TEST_F(EffectSpecialTest, TheDuraskSlotTakesOneEffectAndItsListenerClearsIt) {
    fx::startDuraskEffect();
    const std::int32_t h = fx::getDuraskEffect();
    ASSERT_NE(h, -1);
    fx::startDuraskEffect();
    EXPECT_EQ(fx::getDuraskEffect(), h);
    // The listener is called by hand with the slot's handle, which stands in for the effect
    // running out. The slot is empty at once, and a new start can take it. Stopping is the other
    // way to empty it.
    fx::duraskEffectListener().onEffectFinished(nullptr, h);
    EXPECT_EQ(fx::getDuraskEffect(), -1);
    fx::startDuraskEffect();
    ASSERT_NE(fx::getDuraskEffect(), -1);
    fx::stopDuraskEffect();
    EXPECT_EQ(fx::getDuraskEffect(), -1);
}

// "phyw2slash" shows the path: "hy" selects halcyra, "w2" selects slot 3, whose entry is
// "hw03sword", and its first four characters joined to the rest of the name give the sheet key
// "hw03_slash". "ma" stands for slot 0, and "w" with a digit for that digit plus one, so "w5" asks
// for slot 6 and finds nothing. In "phyw2cut@4" the suffix is left out of the key "hw03_cut", and
// its 4 is appended to the second name: "se_cut" becomes "se_cut4".
TEST_F(EffectSpecialTest, ActionEffectNamesResolveThroughTheAttachedObjectAndTheSheet) {
    scene_.attach[{"halcyra", 0}] = "hc01body";
    scene_.attach[{"halcyra", 3}] = "hw03sword";
    scene_.attach[{"halcyra", 23}] = "hw23sword";
    scene_.attach[{"korrim#2", 1}] = "kx01gun";
    scene_.records["hc01_hit"] = {"fx_body", 11, "se_body"};
    scene_.records["hw03_slash"] = {"fx_sword", 12, "se_sword"};
    scene_.records["hw23_slash"] = {"fx_style", 13, "se_style"};
    scene_.records["kx01_shot"] = {"fx_gun", 14, "se_gun"};
    scene_.records["m_plain"] = {"fx_plain", 15, "se_plain"};
    scene_.records["hw03_cut"] = {"fx_cut", 16, "se_cut"};
    struct Case {
        const char* name;
        bool battleTime;
        std::int32_t battleStyle, databaseStyle;
        bool resolved;
        const char* resource;
        const char* second;
    } const cases[] = {
        {"phymahit", false, -1, -1, true, "fx_body", "se_body"},
        {"phyw2slash", false, -1, -1, true, "fx_sword", "se_sword"},
        {"phyw2slash", true, 2, 1, true, "fx_style", "se_style"},   // 3 + 10 x 2
        {"phyw2slash", true, 1, 2, true, "fx_style", "se_style"},   // 3 + 10 x (1 + 1)
        {"phyw2slash", false, 2, 1, true, "fx_sword", "se_sword"},  // no battle time: no style rule
        {"pkmw0shot", false, -1, -1, true, "fx_gun", "se_gun"},     // the second attach table
        {"phyw2cut@4", false, -1, -1, true, "fx_cut", "se_cut4"},
        {"m_plain", false, -1, -1, true, "fx_plain", "se_plain"},
        {"pxxmahit", false, -1, -1, false, nullptr, nullptr},  // no such character
        {"phyxxhit", false, -1, -1, false, nullptr, nullptr},  // no slot letter
        {"phyw5hit", false, -1, -1, false, nullptr, nullptr},  // no attach entry
        {"vm_plain", false, -1, -1, false, nullptr, nullptr},  // a resource id
        {"m_missing", false, -1, -1, false, nullptr, nullptr}, // no record
        {"", false, -1, -1, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The scene is shared by the cases, so each one sets all three style inputs and inherits
        // nothing from the one before.
        scene_.battleTime = c.battleTime;
        scene_.battleStyle = c.battleStyle;
        scene_.databaseStyle = c.databaseStyle;
        // Marker values make a write to the outputs visible: a failed resolution has to leave both
        // names and the leaf as they were.
        FixedName resource = n("untouched"), second = n("untouched");
        std::int32_t leaf = -1;
        EXPECT_EQ(fx::resolveActionEffect(n(c.name), &resource, &leaf, &second), c.resolved) << c.name;
        // The choice also keeps the null pointers of the unresolved cases out of the comparison,
        // since a std::string must not be compared with a null pointer.
        EXPECT_EQ(std::string(resource.c_str()), c.resolved ? c.resource : "untouched") << c.name;
        EXPECT_EQ(std::string(second.c_str()), c.resolved ? c.second : "untouched") << c.name;
        if (!c.resolved) {
            EXPECT_EQ(leaf, -1) << c.name;
        }
    }
    scene_.sheet = false;
    FixedName resource{};
    std::int32_t leaf = -1;
    EXPECT_FALSE(fx::resolveActionEffect(n("m_plain"), &resource, &leaf, nullptr)) << "no sheet";
}

TEST_F(EffectSpecialTest, PlayActionEffectPlaysTheResolvedLeafOrNothing) {
    scene_.records["m_plain"] = {"fx_plain", 15, "se_plain"};
    EXPECT_EQ(fx::playActionEffect(n("m_missing"), 3), -1);
    // An unresolved name stops before anything enters the queue.
    EXPECT_EQ(manager_->countQueued(), 0);
    const std::int32_t h = fx::playActionEffect(n("m_plain"), 3);
    ASSERT_NE(h, -1);
    // The effect can be found by its handle straight away, with no update needed.
    EXPECT_EQ(manager_->findEffect(h)->getLeafIndex(), 15);
    EXPECT_EQ(std::string(manager_->findEffect(h)->getResourceName().c_str()), "fx_plain");
    EXPECT_TRUE(manager_->findEffect(h)->getFlags() & 0x80) << "request flag 32 becomes effect flag 0x80";
}

}  // namespace

namespace {

// The scene callback object is made once and released once; the scene is called without the
// manager's lock, and a scene that cannot make it leaves the slot empty.
TEST_F(EffectSpecialTest, TheSceneCallbackObjectIsMadeOnceAndReleasedOnce) {
    // -1 marks the empty slot, and closing an empty slot must not reach the scene.
    EXPECT_EQ(fx::getSceneCallbackObject(), -1);
    fx::closeSceneCallback();
    EXPECT_TRUE(scene_.closed.empty()) << "nothing to release";
    fx::openSceneCallback();
    fx::openSceneCallback();
    EXPECT_EQ(scene_.opens, 1);
    EXPECT_EQ(fx::getSceneCallbackObject(), 0x30003);
    fx::closeSceneCallback();
    fx::closeSceneCallback();
    EXPECT_EQ(scene_.closed, std::vector<std::int32_t>{0x30003});
    EXPECT_EQ(fx::getSceneCallbackObject(), -1);
    // By now one open and one close have reached the scene, so the flag speaks for both
    // directions.
    EXPECT_TRUE(scene_.lockFreeDuringCalls);
    scene_.openAnswer = -1;
    fx::openSceneCallback();
    EXPECT_EQ(fx::getSceneCallbackObject(), -1);
    fx::openSceneCallback();
    // One successful open plus two failed ones. An answer of -1 leaves the slot empty, so the next
    // open calls the scene again.
    EXPECT_EQ(scene_.opens, 3) << "a failed creation is tried again";
}

}  // namespace
