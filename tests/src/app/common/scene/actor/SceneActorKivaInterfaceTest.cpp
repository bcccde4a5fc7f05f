// The table of sounds bound to an actor: binding started sounds only, the overflow reports
// and eviction, purges, pauses, positions and binding from two threads.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>

#include <atomic>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// A sound that plays until the test ends it; it records what was asked of it.
class FakeProxy final : public sound::driver::NullSoundControllerProxy {
public:
    // The test keeps this reference so a fake can still be inspected after the table has dropped
    // its handle; TearDown gives it back.
    explicit FakeProxy(int id) : id_(id) { addRef(); }  // the test's own reference
    // Both placing calls record x in the same way, so only the two counters show whether the table
    // jumped or glided.
    void setPos(const float p[4]) override { sets.fetch_add(1); x.store(p[0]); }
    void movePos(const float p[4]) override { moves.fetch_add(1); x.store(p[0]); }
    void getPos(float out[4]) override { out[0] = x.load(); out[1] = out[2] = 0.0f; out[3] = 1.0f; }
    void stop(float fade) override {
        stops.fetch_add(1);
        lastFade = fade;
    }
    void setPitch(float p, float) override { pitch = p; }
    bool isPlaying() override { return valid.load(); }
    bool isValid() override { return valid.load(); }
    std::int32_t getSoundId() override { return id_; }

    // Clearing this is how a test ends a sound. stop() leaves it set, so a stopped fake still
    // reports that it is playing.
    std::atomic<bool> valid{true};
    std::atomic<int> stops{0}, sets{0}, moves{0};
    std::atomic<float> x{0.0f};
    // Starts negative because 0.0 is a real fade: the disabled table stops with it.
    float lastFade = -1.0f;
    float pitch = 1.0f;

private:
    int id_;
};

class Owner final : public IBoundSeOwner {
public:
    const char* boundSeActorName() const override { return "c001"; }
    const char* boundSeLastRequestName() const override { return "atk1"; }
    std::int32_t boundSeJointIndex(const char* name) const override { return std::string(name) == "R_hand" ? 5 : -1; }
    // Joint j sits at x = 10 * j + offset, so joint 5 starts at 50 and moves to 55 once offset is
    // 5.
    bool boundSeJointPosition(std::int32_t joint, float out[4]) const override {
        out[0] = 10.0f * static_cast<float>(joint) + offset.load();
        out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return true;
    }
    // Attach points start at x = 1000, well away from the low joints the tests use, so x shows
    // which lookup placed a sound. Without an owner it returns false and leaves out untouched.
    bool boundSeAttachPointPosition(std::int32_t index, float out[4]) const override {
        attachAsked.push_back(index);
        if (!hasOwner) return false;
        out[0] = 1000.0f + static_cast<float>(index);
        out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return true;
    }
    std::atomic<float> offset{0.0f};
    bool hasOwner = true;
    mutable std::vector<std::int32_t> attachAsked;
};

class BoundSeTest : public SceneTest {
protected:
    // The table goes first because its end calls stop() on the sounds still bound, which needs the
    // fakes alive.
    void TearDown() override {
        table_.reset();
        for (FakeProxy* p : proxies_) p->release();
        SceneTest::TearDown();
    }
    // The id equals the index in proxies_, so proxies_[n] is the n-th handle made in a test,
    // counting rejected ones. Adding a Started() call early in a test shifts all later indices.
    sound::SoundHandle Started(bool started = true) {
        auto* p = new FakeProxy(static_cast<int>(proxies_.size()));
        proxies_.push_back(p);
        return sound::SoundHandle(p, started, "se_test");
    }
    // The report lines' numbers in order.
    static std::vector<int> Lines(const std::string& text) {
        std::vector<int> out;
        const std::regex line("SceneActorKivaInterface/(\\d+)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            out.push_back(std::stoi((*it)[1]));
        return out;
    }
    Owner owner_;
    // Declared after owner_, whose address it takes, so the owner is built before the table.
    std::unique_ptr<BoundSeTable> table_ = std::make_unique<BoundSeTable>(&owner_);
    std::vector<FakeProxy*> proxies_;
};

TEST_F(BoundSeTest, AnUnstartedHandleBindsNothingAndLogsNothing) {
    // Reading the log also empties it, so the later check sees only what the binding wrote.
    printed();
    table_->bindSe(Started(false), 3, false, false);
    EXPECT_EQ(table_->count(), 0u);
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(proxies_[0]->stops.load(), 0);
}

TEST_F(BoundSeTest, AFullTableReportsInOrderAndEvictsTheOldest) {
    printed();
    // The last argument is the keep flag, set here for binding 3 alone.
    for (int i = 0; i < 32; ++i) table_->bindSe(Started(), i, false, i == 3);
    ASSERT_EQ(table_->count(), 32u);
    // Bindings 26 to 32 each warn with the count.
    const std::string warm = printed();
    std::vector<int> expected(7, 1321);
    EXPECT_EQ(Lines(warm), expected);
    EXPECT_NE(warm.find("(26/32)"), std::string::npos);
    EXPECT_NE(warm.find("(32/32)"), std::string::npos);
    EXPECT_EQ(warm.find("(25/32)"), std::string::npos);
    EXPECT_EQ(table_->entry(3).flags, BoundSeTable::kKeep);
    EXPECT_EQ(proxies_[5]->sets.load(), 1);  // placed at once
    EXPECT_EQ(proxies_[5]->x.load(), 50.0f);

    // The 33rd binding finds the table full. The expected log is 3 opening lines, one 1303 for
    // each of the 32 entries, then four more, ending with the usual 1321 count warning once the
    // new sound is in.
    table_->bindSe(Started(), 40, false, false);
    expected = {1297, 1299, 1300};
    expected.insert(expected.end(), 32, 1303);
    for (int n : {1305, 1307, 1311, 1321}) expected.push_back(n);
    const std::string full = printed();
    EXPECT_EQ(Lines(full), expected);
    EXPECT_NE(full.find("c001 : atk1"), std::string::npos);
    EXPECT_EQ(proxies_[0]->stops.load(), 1);
    EXPECT_EQ(proxies_[0]->lastFade, 0.25f);
    ASSERT_EQ(table_->count(), 32u);
    // Eviction closes the gap and keeps binding order: joint 0 is gone, entry 0 now holds joint 1,
    // and the new sound comes last.
    for (std::uint32_t i = 0; i < 31; ++i) EXPECT_EQ(table_->entry(i).jointIndex, static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(table_->entry(31).jointIndex, 40);
    for (std::size_t i = 1; i < proxies_.size(); ++i) EXPECT_EQ(proxies_[i]->stops.load(), 0) << i;
}

TEST_F(BoundSeTest, EndedSoundsArePurgedToMakeRoomAndNothingIsForceStopped) {
    for (int i = 0; i < 32; ++i) table_->bindSe(Started(), i, false, false);
    proxies_[4]->valid = false;
    proxies_[9]->valid = false;
    printed();
    table_->bindSe(Started(), 50, false, false);
    const std::vector<int> lines = Lines(printed());
    // The full table is still reported, but 1311, which the eviction test expects, must be absent.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), 1311), 0);
    // 32 bound, less the 2 that ended, plus the new one.
    ASSERT_EQ(table_->count(), 31u);
    for (FakeProxy* p : proxies_) EXPECT_EQ(p->stops.load(), 0);
    std::vector<std::int32_t> joints;
    for (std::uint32_t i = 0; i < table_->count(); ++i) joints.push_back(table_->entry(i).jointIndex);
    std::vector<std::int32_t> want;
    for (int i = 0; i < 32; ++i)
        if (i != 4 && i != 9) want.push_back(i);
    want.push_back(50);
    EXPECT_EQ(joints, want);
}

TEST_F(BoundSeTest, NamesJointsPausesPositionsAndDisabling) {
    printed();
    // Three rejections, each with its own report: a null name, an unknown joint and a negative
    // index. They use up proxies 0 to 2, so the sounds bound below are proxies 3 to 5.
    table_->bindSeByName(Started(), nullptr, false, false);
    table_->bindSeByName(Started(), "no_such_joint", false, false);
    table_->bindSe(Started(), -2, false, false);
    EXPECT_EQ(Lines(printed()), (std::vector<int>{1253, 1268, 1277}));
    EXPECT_EQ(table_->count(), 0u);

    table_->bindSeByName(Started(), "R_hand", false, false);
    // Unlike an unknown joint name, an unknown attach point name still binds, at index 0.
    table_->bindSeByName(Started(), "not_an_attach_point", true, false);
    table_->bindSeByName(Started(), SceneActorActionPlayer::getAttachPointName(81), true, false);
    ASSERT_EQ(table_->count(), 3u);
    EXPECT_EQ(table_->entry(0).jointIndex, 5);
    EXPECT_EQ(table_->entry(1).jointIndex, 0);
    EXPECT_EQ(table_->entry(1).flags, BoundSeTable::kUseAttachPoint);
    EXPECT_EQ(table_->entry(2).jointIndex, 81);
    EXPECT_EQ(proxies_[5]->x.load(), 1081.0f);

    // Pausing works through pitch: 0 holds the sound and 1 lets it run again, with no stop()
    // involved.
    table_->pauseBoundSe();
    EXPECT_EQ(proxies_[3]->pitch, 0.0f);
    table_->resumeBoundSe();
    EXPECT_EQ(proxies_[3]->pitch, 1.0f);

    // Near moves glide, far ones jump; attach points wait while the actor has no owner.
    owner_.offset = 5.0f;
    owner_.hasOwner = false;
    table_->updateBoundSePositions();
    EXPECT_EQ(proxies_[3]->moves.load(), 1);
    EXPECT_EQ(proxies_[3]->x.load(), 55.0f);
    EXPECT_EQ(proxies_[5]->moves.load(), 0);
    // The joint goes from x = 55 to 550, too far to glide. The second setPos is this jump; the
    // first was the placing at bind time.
    owner_.offset = 500.0f;
    table_->updateBoundSePositions();
    EXPECT_EQ(proxies_[3]->sets.load(), 2);

    table_->disableSeBinding();
    // A disabled table stops a new sound at once, without the 0.25 fade, and keeps the three
    // already bound.
    table_->bindSe(Started(), 7, false, false);
    EXPECT_EQ(proxies_.back()->stops.load(), 1);
    EXPECT_EQ(proxies_.back()->lastFade, 0.0f);
    EXPECT_EQ(table_->count(), 3u);

    // The table's end stops what is left.
    table_.reset();
    EXPECT_EQ(proxies_[3]->stops.load(), 1);
    EXPECT_EQ(proxies_[3]->lastFade, 0.25f);
    EXPECT_EQ(proxies_[3]->refCount(), 1);  // only the test's own reference is left
}

// Binding, purging and position updates from two threads (bounded by counts, not time).
TEST_F(BoundSeTest, BindingFromTwoThreadsWhilePositionsUpdateStaysConsistent) {
    std::vector<sound::SoundHandle> handles;
    // All handles are made before the threads start, because Started() appends to proxies_ without
    // a lock. Each binding thread then takes its own half.
    for (int i = 0; i < 200; ++i) handles.push_back(Started());
    std::atomic<bool> done{false};
    std::thread updater([&] {
        while (!done.load()) {
            table_->updateBoundSePositions();
            table_->purgeStoppedSe();
        }
    });
    std::thread second([&] {
        for (int i = 100; i < 200; ++i) table_->bindSe(handles[static_cast<std::size_t>(i)], i, false, false);
    });
    for (int i = 0; i < 100; ++i) table_->bindSe(handles[static_cast<std::size_t>(i)], i, false, false);
    second.join();
    // Set only after both binders have finished, so updates run alongside them; the updater loops
    // until it sees this, so it must come before the join.
    done = true;
    updater.join();
    EXPECT_EQ(table_->count(), 32u);
    int stopped = 0;
    for (FakeProxy* p : proxies_) stopped += p->stops.load();
    // No fake ever turns invalid, so purging removes nothing and each sound beyond the 32 left
    // must have been evicted: 168 stops. Which ones survive depends on thread timing, so only
    // totals are checked.
    EXPECT_EQ(stopped, 200 - 32);
}

}  // namespace
}  // namespace vireo::scene::test
