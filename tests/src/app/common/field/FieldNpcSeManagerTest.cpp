// Placed characters' looping sounds over the demo "r_vireo" rows and a recording sound: banks
// held while used, fades, taking a fading node back, range starts and stops, the GUI pause,
// bank suspension and the stream-bank hooks.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldNpcSeManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../scene/DemoSheets.h"

namespace vireo::field {
namespace {

using Manager = FieldNpcSeManager;
// Time given to update counts 300000 units to the second, so the update(1) calls below let the
// manager take a step while hardly moving a fade.
constexpr std::int64_t kSecond = 300000;

// strnlen bounds the read, so a name that fills the whole array without a terminator is not read
// past its end.
std::string str(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, FixedName::kSize)); }

// Stands in for the sound system and writes most calls down as text, in order. The tests compare
// whole strings, so a change to the wording or number format here silently turns their counts to
// zero.
class RecordingSound : public FieldNpcSeSound {
public:
    Handle play3d(const FixedName& name, const float p[3], float start, float distance) override {
        calls.push_back("play " + str(name) + " " + std::to_string(int(distance)));
        starts.push_back(start);
        (void)p;
        // Handles run from 1 upwards and are not reused, so a new play can be told from an old one
        // and 0 stays free to mean no sound.
        valid[next] = true;
        return next++;
    }
    // The count check comes first because operator[] would otherwise add an entry for an unknown
    // handle.
    bool isValid(Handle h) override { return valid.count(h) && valid[h]; }
    void stop(Handle h, float) override {
        calls.push_back("stop " + std::to_string(h));
        valid[h] = false;
    }
    void setVolume(Handle h, float v, float fade) override {
        // Volume and fade time are cut to whole numbers: a fade to 0.0 over 2.0 on handle 1 reads
        // "volume 1 0 2".
        calls.push_back("volume " + std::to_string(h) + " " + std::to_string(int(v)) + " " + std::to_string(int(fade)));
    }
    void moveTo(Handle, const float[3]) override { ++moves; }
    void pause(Handle h) override { calls.push_back("pause " + std::to_string(h)); }
    void resume(Handle h) override { calls.push_back("resume " + std::to_string(h)); }
    bool listenerPosition(float out[3]) override {
        // With the listener at the origin, a sound's distance is the length of its position: (3,
        // 0, 4) gives the root of 9 + 16, which is 5.
        out[0] = out[1] = out[2] = 0.0f;
        return true;
    }
    // A load gets an id that stays pending until the test clears the list; an unload answers 0 and
    // is never pending.
    std::uint32_t requestBank(const FixedName& name, std::int32_t load) override {
        calls.push_back((load ? "load " : "unload ") + str(name));
        if (!load) return 0;
        pending.push_back(nextRequest);
        return nextRequest++;
    }
    bool isRequestPending(std::uint32_t id) override {
        return std::find(pending.begin(), pending.end(), id) != pending.end();
    }
    bool guiPaused() override { return paused; }
    // Matches the whole entry, so counting "load se_smithy" does not pick up "unload se_smithy".
    std::int32_t count(const std::string& call) const {
        return std::int32_t(std::count(calls.begin(), calls.end(), call));
    }

    std::vector<std::string> calls;
    std::vector<float> starts;
    std::map<Handle, bool> valid;
    std::vector<std::uint32_t> pending;
    Handle next = 1;
    std::uint32_t nextRequest = 100;
    bool paused = false;
    int moves = 0;
};

// Held outside the fixture because the sheet hook is a lambda that captures nothing.
const ds::Datasheet* gVireo = nullptr;

class FieldNpcSeTest : public ::testing::Test {
protected:
    // The sheet, the hook and the sound are in place before the manager is built; TearDown
    // destroys the manager first, while all three still answer.
    void SetUp() override {
        ds::DatasheetManager::createInstance();
        scene::test::addDemoSheet("r_vireo");
        gVireo = ds::DatasheetManager::instance()->findNoLock(FixedName::fromText("r_vireo"));
        ASSERT_NE(gVireo, nullptr);
        api::FieldHostHooks hooks;
        hooks.residentSheet = [](std::int32_t n) { return n == Manager::kResidentSheet ? gVireo : nullptr; };
        api::setFieldHostHooks(hooks);
        setFieldNpcSeSound(&sound_);
        manager_ = std::make_unique<Manager>();
    }
    void TearDown() override {
        manager_.reset();
        setFieldNpcSeSound(nullptr);
        api::setFieldHostHooks(api::FieldHostHooks{});
        ds::DatasheetManager::destroyInstance();
        gVireo = nullptr;
    }
    // Only empties the pending list. The tests follow it with update(1) before they expect a sound
    // to play.
    void loadDone() { sound_.pending.clear(); }

    RecordingSound sound_;
    std::unique_ptr<Manager> manager_;
    const float near_[3] = {3.0f, 0.0f, 4.0f};   // 5 m from the listener
    const float far_[3] = {30.0f, 0.0f, 40.0f};  // 50 m
};

TEST_F(FieldNpcSeTest, TwoCharactersShareOneBankUnloadedAfterTheLastFade) {
    // Owners are told apart by address, so two variables with the same value are still two
    // characters.
    const int a = 0, b = 0;
    Manager::Node* first = manager_->acquire(3, &a);
    Manager::Node* second = manager_->acquire(3, &b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(sound_.count("load se_smithy"), 1);
    EXPECT_EQ(manager_->useCount(3), 2);
    loadDone();
    manager_->update(1);
    manager_->updateNode(first, near_);
    manager_->updateNode(second, near_);
    EXPECT_EQ(sound_.count("play se_smithy 8"), 2);
    manager_->release(first);
    manager_->release(second);
    // Released nodes go on fading and still hold the bank, which is why one second into the
    // two-second fade nothing has been unloaded.
    EXPECT_EQ(manager_->fadingCount(), 2u);
    manager_->update(kSecond);
    EXPECT_EQ(sound_.count("unload se_smithy"), 0);
    manager_->update(kSecond);  // 2.0 s: both fades end
    EXPECT_EQ(sound_.count("unload se_smithy"), 1);
    // An unloaded kind reads -1, not 0.
    EXPECT_EQ(manager_->useCount(3), -1);
    EXPECT_EQ(manager_->fadingCount(), 0u);
}

TEST_F(FieldNpcSeTest, ACharacterBackWithinTheFadeKeepsItsNodeAndIsNotCountedTwice) {
    const int owner = 0;
    Manager::Node* node = manager_->acquire(0, &owner);
    loadDone();
    manager_->update(1);
    manager_->updateNode(node, near_);
    // Saved before the release, to prove later that the same sound was kept and not replaced by a
    // new one.
    const FieldNpcSeSound::Handle playing = node->sound;
    manager_->release(node);
    EXPECT_EQ(sound_.count("volume " + std::to_string(playing) + " 0 2"), 1);
    manager_->update(kSecond);
    // Same kind and same owner address, one second into the fade: the fading node is handed back,
    // its volume raised to 1 over 1 second, and its earlier count carried on.
    Manager::Node* again = manager_->acquire(0, &owner);
    EXPECT_EQ(again->sound, playing);
    EXPECT_EQ(again->fading, 0);
    EXPECT_EQ(sound_.count("volume " + std::to_string(playing) + " 1 1"), 1);
    EXPECT_EQ(manager_->useCount(0), 1);
    EXPECT_EQ(manager_->fadingCount(), 0u);
    EXPECT_EQ(sound_.count("load se_fountain"), 1);
}

TEST_F(FieldNpcSeTest, RangeLoadingAndPauseDecideWhenTheSoundPlays) {
    const int owner = 0;
    Manager::Node* node = manager_->acquire(0, &owner);
    manager_->updateNode(node, near_);
    EXPECT_EQ(sound_.count("play se_fountain 12"), 0);  // the bank is still loading
    loadDone();
    manager_->update(1);
    manager_->updateNode(node, far_);
    EXPECT_EQ(sound_.count("play se_fountain 12"), 0);  // out of range
    manager_->updateNode(node, near_);
    EXPECT_EQ(sound_.count("play se_fountain 12"), 1);
    manager_->updateNode(node, near_);
    // While the sound is playing, an in-range update moves it instead of starting another.
    EXPECT_EQ(sound_.moves, 1);
    // The GUI pauses the game: every active sound pauses once, and resumes once.
    sound_.paused = true;
    manager_->update(1);
    // The second paused step shows that the pause is sent on the change, not on each update.
    manager_->update(1);
    EXPECT_EQ(sound_.count("pause " + std::to_string(node->sound)), 1);
    sound_.paused = false;
    manager_->update(1);
    EXPECT_EQ(sound_.count("resume " + std::to_string(node->sound)), 1);
    // Leaving the range stops at once; coming back starts again with a new start value.
    const FieldNpcSeSound::Handle before = node->sound;
    manager_->updateNode(node, far_);
    EXPECT_EQ(sound_.count("stop " + std::to_string(before)), 1);
    manager_->updateNode(node, near_);
    EXPECT_EQ(sound_.count("play se_fountain 12"), 2);
    ASSERT_EQ(sound_.starts.size(), 2u);
    EXPECT_NE(sound_.starts[0], sound_.starts[1]);
    for (float s : sound_.starts) EXPECT_TRUE(s >= 0.0f && s < 1000.0f);
}

TEST_F(FieldNpcSeTest, KindsWithoutARowOrOutsideTheFifteenStaySilent) {
    const int owner = 0;
    EXPECT_EQ(manager_->acquire(5, &owner), nullptr);  // no demo row: silent, counted
    // The use is counted even though the caller gets no node to release.
    EXPECT_EQ(manager_->useCount(5), 1);
    EXPECT_EQ(manager_->acquire(15, &owner), nullptr);  // outside the table: nothing counted
    EXPECT_EQ(manager_->acquire(-1, &owner), nullptr);
    EXPECT_EQ(manager_->activeCount(), 0u);
    // Tests for "load" at the very start of an entry, so an unload would not match.
    EXPECT_TRUE(std::none_of(sound_.calls.begin(), sound_.calls.end(),
                             [](const std::string& c) { return c.rfind("load", 0) == 0; }));
}

TEST_F(FieldNpcSeTest, SuspendedBanksAndTheStreamBankHooksRoundTrip) {
    const int a = 0, b = 0;
    Manager::Node* fountain = manager_->acquire(0, &a);
    // This node is never updated, so kind 3 holds a bank without playing anything.
    manager_->acquire(3, &b);
    loadDone();
    manager_->update(1);
    manager_->updateNode(fountain, near_);
    manager_->suspendBanks();
    EXPECT_EQ(sound_.count("unload se_fountain"), 1);
    EXPECT_EQ(sound_.count("unload se_smithy"), 1);
    manager_->resumeBanks();
    EXPECT_EQ(sound_.count("load se_fountain"), 2);
    EXPECT_EQ(sound_.count("load se_smithy"), 2);
    // Suspending unloads the banks but keeps the use counts, which tell the resume what to load
    // again.
    EXPECT_EQ(manager_->useCount(0), 1);
    // The stream-bank hooks: every sound stops and every bank goes; then each active node
    // counts its kind again.
    const FieldNpcSeSound::Handle playing = fountain->sound;
    ASSERT_NE(playing, 0u);
    manager_->stopAllSounds();
    EXPECT_EQ(sound_.count("stop " + std::to_string(playing)), 1);
    EXPECT_EQ(manager_->useCount(0), -1);
    EXPECT_EQ(manager_->useCount(3), -1);
    // Counts are rebuilt from the nodes still active, one for each kind here. The fountain bank's
    // third load follows those from acquire and resumeBanks.
    manager_->reacquireBanks();
    EXPECT_EQ(manager_->useCount(0), 1);
    EXPECT_EQ(manager_->useCount(3), 1);
    EXPECT_EQ(sound_.count("load se_fountain"), 3);
}

}  // namespace
}  // namespace vireo::field
