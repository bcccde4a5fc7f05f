/*
 * Tests what the player is built on, without the player: the rules for height and volume, then the
 * video decoder reading a movie through IoRecord. OpenVideo encodes the in-memory file into a
 * name, opens the decoder by that name and registers plane buffers for it to fill, before the
 * first frame is decoded. A test then repeats Wait, DecodeFrame and NextFrame as a manual clock
 * moves, and reads the luma of the current buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <Kiva/Engine/Fw/Framework/Movie/IoPlugin.h>
#include <Kiva/Engine/Fw/Framework/Movie/PlayerValues.h>
#include <plat/os/Clock.h>
#include <plat/video/Video.h>

#include "MovieTestSupport.h"

namespace {

using namespace Varn::Kiva::Engine::Fw::Framework::Movie;
using namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows;
using movietest::MemoryFile;
using movietest::packedMovie;

// Width and height decide together: 1088 becomes 1080 at width 1920 but stays at width 1280.
TEST(MoviePlayerValues, HeightCorrection) {
    struct Case {
        std::uint32_t width, height, expected;
    } cases[] = {{1920, 1088, 1080}, {640, 368, 360}, {320, 192, 180}, {1280, 720, 720},
                 {1920, 1080, 1080}, {1280, 1088, 1088}, {640, 192, 192}};
    for (const Case& c : cases) EXPECT_EQ(c.expected, CorrectedHeight(c.width, c.height)) << c.width << "x" << c.height;
}

// Results are limited to 0 through 32768: 3.0 in stereo would give track 0 40716. Track 1 gives
// 28793, not 3 x 9597 = 28791, so the fraction is cut off only after the volume is applied.
TEST(MoviePlayerValues, VolumesForStereoAndSixSpeakers) {
    struct Case {
        float volume;
        std::int32_t speakers;
        std::int32_t expected[4];
    } cases[] = {
        {0.5f, 2, {6786, 4798, 0, 4798}},       {0.5f, 6, {16384, 16384, 16384, 16384}},
        {2.0f, 6, {32768, 32768, 32768, 32768}}, {1.0f, 2, {13572, 9597, 0, 9597}},
        {3.0f, 2, {32768, 28793, 0, 28793}},     {-1.0f, 6, {0, 0, 0, 0}},
        {0.5f, -1, {6786, 4798, 0, 4798}},  // no sound driver: the stereo rule
    };
    for (const Case& c : cases) {
        TrackVolumes v = VolumesFor(c.volume, c.speakers);
        for (int t = 0; t < 4; ++t) EXPECT_EQ(c.expected[t], v.track[t]) << c.volume << " on " << c.speakers << " track " << t;
    }
}

std::mutex ioMutex;
// On failure the record is deleted here; on success the caller takes it over.
plat::video::Io* openIo(const char* name) {
    auto* record = new IoRecord();
    record->SetCallbacks(IoCallbacks{nullptr, [](void*) { ioMutex.lock(); },
                                     [](void*) { return ioMutex.try_lock(); }, [](void*) { ioMutex.unlock(); },
                                     nullptr});
    if (!record->Open(name, 0)) {
        delete record;
        return nullptr;
    }
    return record;
}

// The video keeps pointers to the file and the planes, so the destructor deletes it before those
// members go, and the object must not be moved once open.
struct OpenVideo {
    MemoryFile file;
    plat::video::Video* video = nullptr;
    std::vector<std::uint8_t> planes[2][3];
    ~OpenVideo() { delete video; }
    bool open(std::vector<std::uint8_t> bytes) {
        file.bytes = std::move(bytes);
        char name[kMovieNameSize];
        // The name is all that openIo is given, so it has to carry the way back to `file`.
        EncodeMovieName(&file, 5, name);
        video = plat::video::Video::Open(name, &openIo, nullptr, 0);
        if (!video) return false;
        plat::video::FrameBuffers buffers;
        video->GetFrameBuffersInfo(&buffers);
        for (int s = 0; s < 2; ++s) {
            for (int p = 0; p < 3; ++p) {
                std::uint32_t w = p ? buffers.chromaWidth : buffers.lumaWidth, h = p ? buffers.chromaHeight : buffers.lumaHeight;
                // 0xee is 238, a luma no test movie reaches, so a plane the decoder never wrote is
                // noticed.
                planes[s][p].assign(std::size_t(w) * h, 0xee);
                buffers.planes[s][p] = plat::video::Plane{planes[s][p].data(), w};
            }
        }
        video->RegisterFrameBuffers(buffers);
        return true;
    }
    std::uint8_t shownLuma() const { return planes[video->CurrentBufferIndex()][0][7]; }
};

TEST(MovieVideo, PackedMovieShowsFrameNAtItsTime) {
    plat::os::testing::ManualClock clock;
    OpenVideo v;
    ASSERT_TRUE(v.open(packedMovie(32, 18, 12, "10 1")));
    EXPECT_EQ(18u, v.video->Info().height);
    ASSERT_TRUE(v.video->DecodeFrame());
    v.video->NextFrame();
    EXPECT_EQ(0, v.shownLuma());
    // A frame every 100 ms: drive like the player does, 16 ms per game frame.
    for (int tick = 1; tick <= 60; ++tick) {
        clock.AdvanceMilliseconds(16);
        v.video->Idle();
        // Wait answers true while the next frame is not yet due.
        if (!v.video->Wait()) {
            ASSERT_TRUE(v.video->DecodeFrame());
            v.video->NextFrame();
        }
        std::uint32_t elapsedMs = std::uint32_t(tick) * 16;
        EXPECT_EQ(std::min<std::uint32_t>(elapsedMs / 100, 11), v.shownLuma()) << elapsedMs << " ms";
    }
}

TEST(MovieVideo, LoopingWrapsToTheFirstFrameAndPauseHoldsTheClock) {
    plat::os::testing::ManualClock clock;
    OpenVideo v;
    ASSERT_TRUE(v.open(packedMovie(16, 16, 3, "25 1")));
    v.video->SetWillLoop(true);
    std::vector<int> shown;
    for (int step = 0; step < 8; ++step) {
        ASSERT_FALSE(v.video->Wait());
        ASSERT_TRUE(v.video->DecodeFrame());
        v.video->NextFrame();
        shown.push_back(v.shownLuma());
        clock.AdvanceMilliseconds(40);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1}), shown);
    v.video->Pause(true);
    clock.AdvanceMilliseconds(500);
    // The 40 ms of the last step came before the pause, so a frame is due, but the pause holds it
    // back until resumed.
    EXPECT_TRUE(v.video->Wait());
    v.video->Pause(false);
    EXPECT_FALSE(v.video->Wait());
}

TEST(MovieVideo, FallingBehindAsksToSkip) {
    plat::os::testing::ManualClock clock;
    OpenVideo v;
    ASSERT_TRUE(v.open(packedMovie(16, 16, 5, "25 1")));
    ASSERT_TRUE(v.video->DecodeFrame());
    v.video->NextFrame();
    clock.AdvanceMilliseconds(40);
    EXPECT_FALSE(v.video->ShouldSkip());
    clock.AdvanceMilliseconds(40);
    EXPECT_TRUE(v.video->ShouldSkip());  // frames 2 and 3 are both due
}

TEST(MovieVideo, TheReadBufferComesFromTheMemoryHooks) {
    // A static counter, as the lambdas capture nothing; 1 after opening means a single allocation
    // is held.
    static int live = 0;
    plat::video::SetMemory([](std::uint32_t size) -> void* { return ++live, std::malloc(size); },
                           [](void* p) { --live, std::free(p); });
    std::vector<std::uint8_t> bytes = packedMovie(16, 16, 2, "25 1");
    {
        OpenVideo v;
        ASSERT_TRUE(v.open(bytes));
        EXPECT_EQ(1, live);
        plat::video::SetMemory(nullptr, nullptr);  // freed where it came from all the same
    }
    EXPECT_EQ(0, live);
    plat::video::SetMemory([](std::uint32_t) -> void* { return nullptr; }, [](void*) {});
    OpenVideo w;
    EXPECT_FALSE(w.open(bytes));
    // The hooks are global, so they are cleared before other tests run.
    plat::video::SetMemory(nullptr, nullptr);
}

TEST(MovieVideo, DamagedOrMissingMoviesDoNotOpen) {
    OpenVideo v;
    EXPECT_FALSE(v.open({}));
    std::vector<std::uint8_t> bytes = packedMovie(16, 16, 2, "25 1");
    bytes[0] = 'X';
    OpenVideo w;
    EXPECT_FALSE(w.open(bytes));
}

}  // namespace
