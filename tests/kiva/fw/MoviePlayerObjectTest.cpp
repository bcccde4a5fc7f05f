/*
 * Plays small generated movies through Player and checks what comes out: the bytes in the plane
 * textures, the reported times, the blocks held in MovieMemory, the track volumes and the draw
 * calls. A full run goes Play, Update until ready, Start, one Update per clock step, Stop, then
 * Update until the close has finished. Movie time comes from a manual clock, so frames can be
 * predicted exactly, while opening and closing run on a real thread and are polled. Players are
 * locals, so they are gone before the fixture destroys the movie memory and the device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Framework/Movie/MovieMemory.h>
#include <Kiva/Engine/Fw/Framework/Movie/Player.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/os/Clock.h>

#include "MovieTestSupport.h"

namespace {

namespace alt = Varn::Kiva::Engine::Memory::Alternative;
namespace mem = Varn::Kiva::Engine::Memory;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;
using namespace Varn::Kiva::Engine::Fw::Framework::Movie;
using movietest::MemoryFile;
using movietest::packedMovie;

// Stands for no time given. play() widens it to an all-ones 64-bit value; a direct Play call that
// passes it for both halves says the same.
constexpr std::uint32_t kNone = 0xffffffffu;

// A movable heap of `size` bytes for the movie memory, with its record pools.
class MovieHeap {
public:
    // The members initialise in declaration order, and each later one uses those before it: the
    // pools draw on parent_, and space_ takes the region and both pools. Keep `size` a multiple of
    // 4096, as aligned_alloc asks for a multiple of the alignment.
    explicit MovieHeap(std::size_t size)
        : region_(std::aligned_alloc(4096, size)),
          parent_(mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "MovieParent")),
          blocks_(std::make_unique<alt::FixedAllocatorCompound>(parent_, mem::kBlockRecordSize,
                                                                 64 * mem::kBlockRecordSize)),
          listeners_(std::make_unique<alt::FixedAllocatorCompound>(parent_, mem::kListenerRecordSize,
                                                                    8 * mem::kListenerRecordSize)),
          space_(alt::createSeparateHeapSpace(size, region_, parent_, blocks_.get(), listeners_.get(), "MovieHeap")) {}
    // Tears down in reverse. The pools are reset by hand because, left to their own destructors,
    // they would go only after this body, when parent_ is already destroyed.
    ~MovieHeap() {
        alt::destroyAlternativeSpace(space_);
        blocks_.reset();
        listeners_.reset();
        mem::DestroySpace(parent_);
        std::free(region_);
    }
    alt::SeparateHeapSpace* space() const { return space_; }
    unsigned char* base() const { return static_cast<unsigned char*>(region_); }

private:
    void* region_;
    mem::Space* parent_;
    std::unique_ptr<alt::FixedAllocatorCompound> blocks_, listeners_;
    alt::SeparateHeapSpace* space_;
};

// Calls Update until `done` holds, for at most five seconds of real time (the command thread
// opens and closes on its own). The manual clock does not move meanwhile.
bool updateUntil(Player& player, const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        player.Update();
        // Tested only after an Update, so at least one always runs, and before the limit, so a
        // condition met on the last pass still counts.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The first byte of a plane of the texture set that holds the shown frame.
int shown(Player& player, std::uint32_t plane) {
    RI::Texture* texture = player.GetTexture(std::uint32_t(player.GetFrontSet()), plane);
    // -1 matches no byte value, so a missing texture fails the comparison in the test instead of
    // being dereferenced.
    if (!texture || !texture->texture) return -1;
    plat::gpu::Surface* level = texture->texture->GetSurfaceLevel(0);
    const std::uint32_t h = level->GetDesc().height - 1, w = level->GetDesc().width - 1;
    int value = level->Row(h)[w];  // the far corner: the whole plane arrived
    level->Release();
    return value;
}

// The lambdas capture nothing and read the two statics, so a later call also changes what an
// earlier SoundOutput answers. That works here because the tests keep one player at a time.
SoundOutput speakers(bool off, std::int32_t count) {
    static bool soundOff;
    static std::int32_t channels;
    soundOff = off;
    channels = count;
    return SoundOutput{[] { return soundOff; }, [] { return channels; }};
}

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        MovieMemory::Create(heap_.space());
    }
    // Destroy stops the process when there is no movie memory, so a test that takes it away must
    // create it again before it ends. Finalize also runs after tests that never initialised the
    // renderer or have already finalised it.
    void TearDown() override {
        MovieMemory::Destroy();
        RI::Finalize();
        probe::reset();
    }
    // Turns milliseconds into the microseconds Play expects, split into low and high 32-bit
    // halves: 500 ms becomes low 500000 and high 0.
    void play(Player& player, bool loop, std::uint32_t startMs = kNone, std::uint32_t endMs = kNone) {
        // Widened before the multiplication, since 32 bits would overflow from 4,294,968 ms on.
        const std::uint64_t start = startMs == kNone ? ~0ull : std::uint64_t(startMs) * 1000;
        const std::uint64_t end = endMs == kNone ? ~0ull : std::uint64_t(endMs) * 1000;
        player.Play(&file_, 5, 0, 0, loop, 0, std::uint32_t(start), std::uint32_t(start >> 32), std::uint32_t(end),
                    std::uint32_t(end >> 32));
    }

    plat::os::testing::ManualClock clock_;
    MovieHeap heap_{16 << 20};
    // Play receives a pointer to this file, so it has to outlive every player; the fixture does.
    MemoryFile file_;
};

TEST_F(MoviePlayerTest, FrameNShowsLumaNAtItsTimeOnBothDevices) {
    for (bool ex : {false, true}) {
        SCOPED_TRACE(ex ? "Ex device" : "plain device");
        // Chosen before the renderer starts; the Finalize at the end of each pass lets the next
        // one start with the other choice.
        probe::setExDeviceAvailable(ex);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        file_.bytes = packedMovie(32, 18, 12, "10 1");  // a frame every 100 ms
        {
            // The inner block destroys the player while the device still exists.
            Player player(speakers(false, 2));
            play(player, false);
            EXPECT_TRUE(player.IsRequested());
            ASSERT_TRUE(updateUntil(player, [&] { return player.IsReady(); }));
            EXPECT_EQ(0, shown(player, 0));
            EXPECT_EQ(128, shown(player, 1));
            EXPECT_EQ(127, shown(player, 2));
            EXPECT_FALSE(player.HasFrame());  // not started
            EXPECT_EQ(32u, player.GetWidth());
            EXPECT_EQ(18u, player.GetHeight());
            // 12 frames of 100 ms, in microseconds.
            EXPECT_EQ(1200000u, player.GetDuration());
            clock_.AdvanceMilliseconds(500);  // ready holds the first frame
            player.Update();
            EXPECT_EQ(0, shown(player, 0));

            player.Start();
            // Run at the same clock reading as Start, so movie time begins here and tick * 16
            // below is the elapsed time.
            player.Update();
            // 90 ticks make 1440 ms, past the 1200 ms of the movie, so the loop also covers the
            // hold on the last frame.
            for (std::uint32_t tick = 1; tick <= 90; ++tick) {
                clock_.AdvanceMilliseconds(16);
                player.Update();
                // Tick 6 is 96 ms and still frame 0, tick 7 is 112 ms and frame 1; from tick 75,
                // at 1200 ms, the cap of 11 takes effect.
                const std::uint32_t frame = std::min<std::uint32_t>(tick * 16 / 100, 11);
                ASSERT_EQ(int(frame), shown(player, 0)) << tick * 16 << " ms";
                ASSERT_EQ(int(128 + frame), shown(player, 1));
                ASSERT_EQ(int(127 - frame), shown(player, 2));
                // The time reported is the end of the shown frame: 100000 for frame 0 and 1200000
                // for frame 11.
                ASSERT_EQ((frame + 1) * 100000ull, player.GetTime());
                ASSERT_TRUE(player.HasFrame());
            }
            EXPECT_FALSE(player.IsPlaying());  // the movie ended on its last frame
            EXPECT_FALSE(player.IsReady());
            player.Stop();
            ASSERT_TRUE(updateUntil(player, [&] { return !player.IsBusy(); }));
        }
        RI::Finalize();
    }
}

TEST_F(MoviePlayerTest, PauseHoldsTheFrameAndFallingBehindDropsFrames) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    file_.bytes = packedMovie(16, 16, 10, "10 1");
    Player player(speakers(false, 2));
    play(player, false);
    ASSERT_TRUE(updateUntil(player, [&] { return player.IsReady(); }));
    player.Start();
    player.Update();
    player.SetPause(true);
    // An Update follows the pause and the resume before the clock moves, so the 1000 ms fall
    // wholly inside the pause.
    player.Update();
    clock_.AdvanceMilliseconds(1000);
    player.Update();
    EXPECT_TRUE(player.IsPaused());
    EXPECT_EQ(0, shown(player, 0));
    player.SetPause(false);
    player.Update();
    clock_.AdvanceMilliseconds(350);  // frames 1, 2 and 3 are all due
    // One Update goes only to frame 1; the next, at the same clock reading, goes on to frame 3.
    player.Update();
    EXPECT_EQ(1, shown(player, 0));
    player.Update();
    EXPECT_EQ(3, shown(player, 0));  // frame 2 was decoded and dropped
    EXPECT_EQ(400000u, player.GetTime());
}

TEST_F(MoviePlayerTest, LoopingTimeKeepsGrowingAcrossWraps) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    file_.bytes = packedMovie(16, 16, 3, "25 1");
    Player player(speakers(false, 2));
    play(player, true);
    ASSERT_TRUE(updateUntil(player, [&] { return player.IsReady(); }));
    player.Start();
    player.Update();
    std::vector<int> frames;
    for (std::uint32_t tick = 1; tick <= 10; ++tick) {
        clock_.AdvanceMilliseconds(40);
        player.Update();
        frames.push_back(shown(player, 0));
        // Tick 3 wraps to frame 0 yet reports 160000, not 40000: the time counts frames played,
        // not the position in the movie.
        ASSERT_EQ((tick + 1) * 40000ull, player.GetTime()) << "tick " << tick;
        ASSERT_EQ(kNoTime, player.GetDuration());
        ASSERT_TRUE(player.IsPlaying());
    }
    EXPECT_EQ((std::vector<int>{1, 2, 0, 1, 2, 0, 1, 2, 0, 1}), frames);
}

// Start and end times become decoder frame numbers (counted from 1): a start at 500 ms is
// frame 5, the one shown from 400 ms; an end at 800 ms stops after frame 8 (700-800 ms).
TEST_F(MoviePlayerTest, StartAndEndTimesChooseTheFramesAndLoopsReturnToTheStart) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    file_.bytes = packedMovie(16, 16, 12, "10 1");
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        Player player(speakers(false, 2));
        play(player, loop, 500, 800);
        ASSERT_TRUE(updateUntil(player, [&] { return player.IsReady(); }));
        // Decoder frame 5 has luma 4, as luma counts from 0.
        EXPECT_EQ(4, shown(player, 0));
        player.Start();
        player.Update();
        std::vector<int> frames;
        for (int tick = 0; tick < 6; ++tick) {
            clock_.AdvanceMilliseconds(100);
            player.Update();
            frames.push_back(shown(player, 0));
        }
        if (loop) {
            EXPECT_EQ((std::vector<int>{5, 6, 7, 4, 5, 6}), frames);
            EXPECT_TRUE(player.IsPlaying());
        } else {
            EXPECT_EQ((std::vector<int>{5, 6, 7, 7, 7, 7}), frames);
            EXPECT_FALSE(player.IsPlaying());
        }
        player.Stop();
        ASSERT_TRUE(updateUntil(player, [&] { return !player.IsBusy(); }));
    }
}

TEST_F(MoviePlayerTest, StopFreesEverythingAndPlayWhileBusyIsIgnored) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    file_.bytes = packedMovie(16, 16, 4, "25 1");
    Player player(speakers(false, 2));
    play(player, false);
    ASSERT_TRUE(updateUntil(player, [&] { return player.IsReady(); }));
    player.Start();
    player.Update();
    EXPECT_EQ(7u, MovieMemory::Get()->BlockCount());  // the read buffer and two sets of three planes

    player.Stop();
    EXPECT_FALSE(player.IsRequested());
    EXPECT_FALSE(player.IsPlaying());
    // Stop clears the two flags above at once, but the close itself is still to come.
    EXPECT_TRUE(player.IsBusy());
    play(player, false);  // still closing: ignored
    EXPECT_FALSE(player.IsRequested());
    // Waiting for the commands too shows that the ignored Play left nothing behind that would open
    // the movie later.
    ASSERT_TRUE(updateUntil(player, [&] { return !player.IsBusy() && player.CommandsDone(); }));
    EXPECT_FALSE(player.IsRequested());
    EXPECT_EQ(0u, MovieMemory::Get()->BlockCount());
    EXPECT_EQ(nullptr, player.GetTexture(0, 0));
    EXPECT_EQ(kNoTime, player.GetTime());
    player.Draw(nullptr);  // nothing to draw: no crash, no draw

    play(player, false);  // a closed player plays again
    ASSERT_TRUE(updateUntil(player, [&] { return player.IsReady(); }));
    EXPECT_EQ(0, shown(player, 0));
}

TEST_F(MoviePlayerTest, AMovieThatDoesNotOpenClearsRequested) {
    file_.bytes = {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'};
    Player player(speakers(false, 2));
    play(player, false);
    ASSERT_TRUE(updateUntil(player, [&] { return !player.IsRequested(); }));
    EXPECT_TRUE(player.IsBusy());  // open until stopped
    player.Stop();
    ASSERT_TRUE(updateUntil(player, [&] { return !player.IsBusy(); }));
}

TEST_F(MoviePlayerTest, WithoutRoomInTheMovieMemoryNothingPlays) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    file_.bytes = packedMovie(1280, 720, 2, "30 1");
    MovieMemory::Destroy();
    {
        // No movie memory: the decoder gets no read buffer and the open fails.
        Player player(speakers(false, 2));
        play(player, false);
        ASSERT_TRUE(updateUntil(player, [&] { return !player.IsRequested(); }));
        player.Stop();
        ASSERT_TRUE(updateUntil(player, [&] { return !player.IsBusy(); }));
    }
    // A 1280 x 720 luma plane takes 921,600 bytes and a full set 1,382,400, so one plane may fit
    // in these 1,048,576 bytes while a set cannot.
    MovieHeap small(1 << 20);  // the read buffer fits, two sets of 1280 x 720 planes do not
    MovieMemory::Create(small.space());
    {
        Player player(speakers(false, 2));
        play(player, false);
        ASSERT_TRUE(updateUntil(player, [&] { return player.CommandsDone(); }));
        // Each Update may try again to make the textures; the count below shows that no try leaves
        // planes behind.
        for (int i = 0; i < 5; ++i) player.Update();
        EXPECT_TRUE(player.IsRequested());
        EXPECT_FALSE(player.IsReady());
        EXPECT_EQ(1u, MovieMemory::Get()->BlockCount());  // only the read buffer: no half-made set
        player.Stop();
        ASSERT_TRUE(updateUntil(player, [&] { return !player.IsBusy(); }));
        EXPECT_EQ(0u, MovieMemory::Get()->BlockCount());
    }
    // Moved back before `small` goes out of scope, and because TearDown needs a movie memory to
    // destroy.
    MovieMemory::Destroy();
    MovieMemory::Create(heap_.space());
}

TEST_F(MoviePlayerTest, TallEncodedHeightIsCorrectedInSizeAndTextures) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    file_.bytes = packedMovie(1920, 1088, 2, "30 1");
    Player player(speakers(false, 2));
    play(player, false);
    ASSERT_TRUE(updateUntil(player, [&] { return player.IsReady(); }));
    EXPECT_EQ(1920u, player.GetWidth());
    EXPECT_EQ(1080u, player.GetHeight());
    for (std::uint32_t set = 0; set < 2; ++set) {
        EXPECT_EQ(1080u, player.GetTexture(set, 0)->height);
        EXPECT_EQ(540u, player.GetTexture(set, 1)->height);
        EXPECT_EQ(960u, player.GetTexture(set, 2)->width);
    }
    EXPECT_EQ(0, shown(player, 0));
    EXPECT_EQ(128, shown(player, 1));
}

TEST_F(MoviePlayerTest, VolumesFollowTheSpeakerLayout) {
    struct Case {
        const char* name;
        bool soundOff;
        std::int32_t speakers;
        std::int32_t openOption;
        float volume;
        // At open the stereo volumes are those for 1.0; setting 0.5 then turns 9597 into 4798,
        // with the half cut off.
        std::int32_t atOpen[4], afterSet[4];
        // With six speakers the four masks share no bit and together make 0x3f, one bit per
        // speaker.
        std::uint32_t masks[4];
        bool driver = false;  // this build's sound system instead of the given answers
    } cases[] = {
        {"stereo", false, 2, 0, 0.5f, {13572, 9597, 0, 9597}, {6786, 4798, 0, 4798}, {3, 3, 3, 3}},
        {"six speakers", false, 6, 0, 0.5f, {32768, 32768, 32768, 32768}, {16384, 16384, 16384, 16384}, {3, 4, 8, 0x30}},
        {"six speakers, loud", false, 6, 0, 2.0f, {32768, 32768, 32768, 32768}, {32768, 32768, 32768, 32768}, {3, 4, 8, 0x30}},
        {"no driver", false, -1, 0, 0.5f, {13572, 9597, 0, 9597}, {6786, 4798, 0, 4798}, {3, 3, 3, 3}},
        {"sound off", true, 6, 0, 0.5f, {32768, 32768, 32768, 32768}, {32768, 32768, 32768, 32768}, {3, 3, 3, 3}},
        {"no tracks", false, 6, 1, 0.5f, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {0, 0, 0, 0}},
        // The sound system before start-up: not silent, two device channels, the stereo rule.
        {"this build's sound system", false, 0, 0, 0.5f, {13572, 9597, 0, 9597}, {6786, 4798, 0, 4798}, {3, 3, 3, 3}, true},
    };
    file_.bytes = packedMovie(16, 16, 2, "25 1", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player(c.driver ? DriverSoundOutput() : speakers(c.soundOff, c.speakers));
        // Called directly because play() fixes the fourth argument at 0. No device exists here, so
        // the test waits for the commands instead of IsReady.
        player.Play(&file_, 5, 0, c.openOption, false, 0, kNone, kNone, kNone, kNone);
        ASSERT_TRUE(updateUntil(player, [&] { return player.CommandsDone(); }));
        for (std::uint32_t t = 0; t < 4; ++t) {
            EXPECT_EQ(c.atOpen[t], player.GetTrackVolume(t)) << "track " << t;
            EXPECT_EQ(c.masks[t], player.GetTrackSpeakers(t)) << "track " << t;
        }
        player.SetVolume(c.volume);
        for (std::uint32_t t = 0; t < 4; ++t) EXPECT_EQ(c.afterSet[t], player.GetTrackVolume(t)) << "track " << t;
        player.Stop();
        ASSERT_TRUE(updateUntil(player, [&] { return !player.IsBusy(); }));
    }
}

TEST_F(MoviePlayerTest, DrawHandsTheFrontSetToTheRenderer) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    file_.bytes = packedMovie(16, 16, 4, "25 1");
    Player player(speakers(false, 2));
    play(player, false);
    ASSERT_TRUE(updateUntil(player, [&] { return player.IsReady(); }));
    probe::clearJournal();
    player.Draw(nullptr);  // not started: nothing
    for (const probe::Entry& e : probe::journal()) EXPECT_NE(probe::Op::DrawUser, e.op);
    player.Start();
    player.Update();
    probe::clearJournal();
    player.Draw(nullptr);
    const std::uint32_t front = std::uint32_t(player.GetFrontSet());
    std::vector<const void*> bound(3, nullptr);
    int draws = 0;
    for (const probe::Entry& e : probe::journal()) {
        // Null bindings are passed over, so clearing a stage after the draw would not hide which
        // texture was used.
        if (e.op == probe::Op::SetTexture && e.index < 3 && e.object) bound[e.index] = e.object;
        if (e.op == probe::Op::SetPixelShaderConstant) {
            EXPECT_EQ(16u, e.floats.size());
        }
        if (e.op == probe::Op::DrawUser) ++draws;
    }
    EXPECT_EQ(1, draws);
    for (std::uint32_t p = 0; p < 3; ++p) EXPECT_EQ(player.GetTexture(front, p)->texture, bound[p]) << "plane " << p;
}

TEST(MovieMemory, BlocksArePinnedAlignedAndReturned) {
    MovieHeap heap(64 << 10);
    EXPECT_EQ(nullptr, MovieMemory::AllocateHook(100));  // no movie memory yet
    MovieMemory::Create(heap.space());
    MovieMemory* memory = MovieMemory::Get();
    void* low = memory->Allocate(1000, 16);
    void* high = memory->Allocate(3000, 4);
    ASSERT_NE(nullptr, low);
    ASSERT_NE(nullptr, high);
    // Only 4 was asked for, so 128 is a minimum the memory keeps by itself.
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(high) % 128);
    std::memset(high, 0x5a, 3000);
    // Leaves a hole that the compactions below would close by moving the second block, were it not
    // pinned.
    memory->Free(low);
    heap.space()->CompactLow();
    heap.space()->CompactAlternating();
    heap.space()->CompactAlternating();
    EXPECT_EQ(0x5a, static_cast<unsigned char*>(high)[2999]);  // pinned: it did not move
    memory->Free(reinterpret_cast<void*>(0x1234));             // unknown: nothing
    EXPECT_EQ(1u, memory->BlockCount());
    EXPECT_EQ(nullptr, memory->Allocate(1 << 20, 16));  // exhausted
    // The hook frees a block that came from Allocate, as both work on the one global memory.
    MovieMemory::FreeHook(high);
    EXPECT_EQ(0u, memory->BlockCount());
    EXPECT_NE(nullptr, MovieMemory::AllocateHook(100));
    MovieMemory::Destroy();  // returns what is still held
    EXPECT_EQ(nullptr, MovieMemory::Get());
}

TEST(MovieMemoryDeathTest, CreatedTwiceOrDestroyedWhenAbsentStops) {
    MovieHeap heap(4096);
    // EXPECT_DEATH runs its statement in a child process, so the state here is unchanged: Create
    // below is still the first one, and one Destroy at the end is enough.
    EXPECT_DEATH(MovieMemory::Destroy(), "no movie memory");
    MovieMemory::Create(heap.space());
    EXPECT_DEATH(MovieMemory::Create(heap.space()), "exists already");
    MovieMemory::Destroy();
}

}  // namespace
