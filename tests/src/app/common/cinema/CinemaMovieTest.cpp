// Movies through the cinema layer: the movie file over a live file controller (movies written
// by the video fixture writer, found by {255, FNV-1a of the name}), the movie functions over a
// recording player, and the cinema queries over a controller.
#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaMovie.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DelegateQueue.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Framework/Movie/IPlayer.h>
#include <Kiva/Engine/Fw/Framework/Movie/MovieMemory.h>
#include <Kiva/Engine/Fw/Framework/Movie/Player.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/gpu/Testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../../../platform/video/MovieFixture.h"
#include "../io/IoFixture.h"

namespace {

namespace api = vireo::cinema::api;
using Varn::Kiva::Engine::Fw::Framework::Movie::IFile;
using Varn::Kiva::Engine::Fw::Framework::Movie::IPlayer;
using Varn::Kiva::Engine::Fw::Framework::Movie::kNoTime;
using vireo::cinema::CinemaController;

// The cast comes before the shift because a 32-bit value can't be shifted by 32. For example,
// "foobar" hashes to 0xbf9cf968, so its id is 0xFFBF9CF968. Only archive entries need this full
// id; the tests hand Open the bare hash and the 255 is supplied below it.
std::uint64_t movieId(const char* name) { return std::uint64_t(255) << 32 | api::MovieNameHash(name); }

TEST(MovieName, HashIsFnv1aOfTheBytes) {
    // An empty name leaves the hash at its starting value. PlayMovie relies on this too: a null
    // name is played as "" and so carries this same number.
    EXPECT_EQ(0x811c9dc5u, api::MovieNameHash(""));
    EXPECT_EQ(0xe40c292cu, api::MovieNameHash("a"));          // published FNV-1a vectors
    EXPECT_EQ(0xbf9cf968u, api::MovieNameHash("foobar"));
}

// Fixture that puts two generated movies behind the controller. Tests choose through addMovies
// whether the failsafe is registered, then go through api::File and compare what comes back with
// the vectors kept here.
class MovieFile : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the next lines already use controller_ and
        // dataPath.
        ControllerFixture::SetUp();
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        intro_ = plat::video::test::makeMovie(16, 8, 6);
        failsafe_ = plat::video::test::makeMovie(8, 8, 2);
        // The lengths must differ, so that a test which is given the wrong movie can't pass on
        // size alone.
        ASSERT_NE(intro_.size(), failsafe_.size());
        // fopen creates no folders, so this one must exist before a test writes a loose movie into
        // it.
        ASSERT_TRUE(plat::fs::createFolders(dataPath("movie").c_str()));
    }
    // The movies in a movie archive, as the resident start-up registers them (group 14).
    void addMovies(bool withFailsafe) {
        std::vector<vireo::pack::PackEntry> entries{
            vireo::io::test::entry(movieId("intro"), intro_, false, "movie/intro.bk")};
        if (withFailsafe) entries.push_back(vireo::io::test::entry(movieId("failsafe"), failsafe_, true, "movie/failsafe.bk"));
        ASSERT_EQ(vireo::io::kAddListOk,
                  registerPack(vireo::io::test::buildOrFail(entries), 14, "movie/movie.win32.bin"));
    }
    // Reads the whole movie with one call, sized by GetSize. The handle must be a valid one, so
    // callers check it for 0 first. The check is an EXPECT because a function that returns a value
    // can't use ASSERT.
    std::vector<std::uint8_t> readAll(std::uint64_t handle) {
        IFile& file = api::File::instance();
        std::vector<std::uint8_t> out(std::size_t(file.GetSize(handle)));
        EXPECT_EQ(std::int64_t(out.size()), file.Read(handle, out.data(), 0, std::uint32_t(out.size()), 0));
        return out;
    }

    std::vector<std::uint8_t> intro_, failsafe_;
};

TEST_F(MovieFile, OpensByNameHashAndFallsBackToFailsafe) {
    addMovies(true);
    IFile& file = api::File::instance();
    // The player hands the flags in the high word; only the low word names the movie.
    const std::uint64_t handle = file.Open(std::uint64_t(0x80000000u) << 32 | api::MovieNameHash("intro"));
    // 0 is the answer for "not opened". The test stops here on it, because everything below uses
    // the handle.
    ASSERT_NE(0u, handle);
    EXPECT_EQ(std::int64_t(intro_.size()), file.GetSize(handle));
    EXPECT_EQ(intro_, readAll(handle));
    file.Close(handle);

    const std::uint64_t missing = file.Open(api::MovieNameHash("no_such_movie"));
    // An unknown name still gives a usable handle; only the bytes show that the failsafe was
    // opened in its place.
    ASSERT_NE(0u, missing);
    EXPECT_EQ(failsafe_, readAll(missing));
    file.Close(missing);
    // Both handles were closed, so no file object may remain in use. That includes the lookup of
    // the unknown name that came before the failsafe.
    EXPECT_EQ(0, controller_->fileObjectsInUse());
}

TEST_F(MovieFile, WithoutFailsafeAnUnknownMovieDoesNotOpen) {
    addMovies(false);
    // With neither the name nor the failsafe registered, Open answers 0. There is nothing to
    // close, and the failed attempt must not keep a file object.
    EXPECT_EQ(0u, api::File::instance().Open(api::MovieNameHash("no_such_movie")));
    EXPECT_EQ(0, controller_->fileObjectsInUse());
}

TEST_F(MovieFile, ReadsAreCutAtTheEnd) {
    addMovies(true);
    IFile& file = api::File::instance();
    const std::uint64_t handle = file.Open(api::MovieNameHash("intro"));
    ASSERT_NE(0u, handle);
    const std::uint64_t size = intro_.size();
    // The expected answer is the smaller of count and size - offset, 0 at exactly the end and -1
    // beyond it. The large values probe overflow: ~0 + 16 wraps to 15 in 64 bits, which a check on
    // the sum would take for a valid range, and size - 1 + 0xFFFFFFFF wraps to size - 2 in 32
    // bits.
    struct Case {
        std::uint64_t offset;
        std::uint32_t count;
        std::int64_t answer;
    } cases[] = {
        {0, 16, 16},
        {size - 10, 100, 10},  // runs past the end: the bytes that are there
        {size - 1, 0xFFFFFFFFu, 1},
        {size, 16, 0},         // at the end: nothing left
        {size + 1, 16, -1},    // past the end
        {~0ull, 16, -1},
    };
    for (const Case& c : cases) {
        // Room for the whole file and a guard: a count past the end is safe only once cut.
        std::vector<std::uint8_t> buffer(std::size_t(size) + 8, 0xEE);
        EXPECT_EQ(c.answer, file.Read(handle, buffer.data(), c.offset, c.count, 0)) << "offset " << c.offset;
        // Answers of 0 and -1 deliver no bytes, so there is nothing to compare for them.
        if (c.answer > 0) {
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.answer, intro_.begin() + std::ptrdiff_t(c.offset)));
            // The first byte after the answer must still hold the fill value. The 8 spare bytes
            // keep this index inside the buffer even for an answer equal to the full size.
            EXPECT_EQ(0xEE, buffer[std::size_t(c.answer)]) << "wrote past the bytes read";
        }
    }
    file.Close(handle);
}

// 3 GiB is 3221225472, which would turn into -1073741824 if a size or offset passed through a
// signed 32-bit value, and a caller would take that for an error.
TEST_F(MovieFile, SizesOf2GiBAndMoreStayPositive) {
    // A sparse 3 GiB file: nothing but its last bytes is written.
    const std::uint64_t big = 3ull << 30;
    {
        std::FILE* f = std::fopen(dataPath("movie/long.bk").c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fclose(f);
        // resize_file needs an existing file, hence the empty one created and closed just before.
        // It sets the length without any movie data being written.
        std::filesystem::resize_file(dataPath("movie/long.bk"), big);
    }
    // A loose file of the data folder, named by the file-id path builder (no archive holds
    // entries this long).
    controller_->setDefaultMethodIndex(vireo::io::kMethodFileSystem);
    // Answers for this one id only. The high word arrives as 255 although Open below is given just
    // the hash.
    controller_->setIdPathBuilder([](std::uint32_t low, std::uint32_t high, char* name, std::int32_t capacity) {
        if (high != 255 || low != api::MovieNameHash("long")) return false;
        // snprintf returns the full length even when it cuts the text. The path has 13 characters,
        // so a capacity of 14 succeeds, while 13 leaves no room for the terminator and is reported
        // as false.
        return std::snprintf(name, std::size_t(capacity), "movie/long.bk") < capacity;
    });
    IFile& file = api::File::instance();
    const std::uint64_t handle = file.Open(api::MovieNameHash("long"));
    ASSERT_NE(0u, handle);
    EXPECT_EQ(std::int64_t(big), file.GetSize(handle));
    std::uint8_t tail[32];
    // Only 16 bytes remain from this offset, so a request for 32 is cut to 16. The offset itself
    // is already above the signed 32-bit range.
    EXPECT_EQ(16, file.Read(handle, tail, big - 16, 32, 0));
    EXPECT_EQ(-1, file.Read(handle, tail, big + 1, 32, 0));
    file.Close(handle);
    controller_->setIdPathBuilder(nullptr);
}

// ---- The real player reading through the movie file ----

namespace alt = Varn::Kiva::Engine::Memory::Alternative;
namespace mem = Varn::Kiva::Engine::Memory;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
using Varn::Kiva::Engine::Fw::Framework::Movie::MovieMemory;
using Varn::Kiva::Engine::Fw::Framework::Movie::SoundOutput;
using Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows::Player;

// A movable heap for the movie memory, as the game's start makes it.
class MovieHeap {
public:
    // aligned_alloc wants a size that is a multiple of the alignment; the 16 MiB used below is
    // 4096 pages of 4096 bytes. The record allocators, with room for 64 blocks and 8 listeners,
    // draw on the parent space and not on the movable region.
    explicit MovieHeap(std::size_t size)
        : region_(std::aligned_alloc(4096, size)),
          parent_(mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "MovieParent")),
          blocks_(std::make_unique<alt::FixedAllocatorCompound>(parent_, mem::kBlockRecordSize,
                                                                 64 * mem::kBlockRecordSize)),
          listeners_(std::make_unique<alt::FixedAllocatorCompound>(parent_, mem::kListenerRecordSize,
                                                                    8 * mem::kListenerRecordSize)),
          space_(alt::createSeparateHeapSpace(size, region_, parent_, blocks_.get(), listeners_.get(), "MovieHeap")) {}
    // Tears down in reverse order of dependence: the heap uses the region and both allocators, and
    // the allocators take their memory from the parent space.
    ~MovieHeap() {
        alt::destroyAlternativeSpace(space_);
        blocks_.reset();
        listeners_.reset();
        mem::DestroySpace(parent_);
        std::free(region_);
    }
    alt::SeparateHeapSpace* space() const { return space_; }

private:
    // Members are initialised in the order declared here, whatever the constructor's list says.
    // Each one needs those above it, so keep space_ last.
    void* region_;
    mem::Space* parent_;
    std::unique_ptr<alt::FixedAllocatorCompound> blocks_, listeners_;
    alt::SeparateHeapSpace* space_;
};

// Drives the player until done() holds, or gives up after 5 seconds and returns false. Opening and
// closing advance through Update, so waiting without calling it would not help. done() is asked
// before the clock, so a condition met on the last pass still counts.
bool updateUntil(Player& player, const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        player.Update();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

TEST_F(MovieFile, ThePlayerOpensMoviesByNameAndFailsafeThroughTheFile) {
    addMovies(true);
    plat::gpu::testing::reset();
    MovieHeap heap(16 << 20);
    // The movie memory lives inside heap, so it is destroyed explicitly at the end, while heap is
    // still in scope.
    MovieMemory::Create(heap.space());
    RI::Initialize();
    RI::CreateDevice(0, 0);
    {
        // The inner braces end the player's life before the render interface and the movie memory
        // are taken down.
        Player player(SoundOutput{[] { return true; }, [] { return 2; }});
        api::SetMoviePlayer(&player);
        struct Case {
            const char* name;
            std::uint32_t width;
        } cases[] = {{"intro", 16}, {"no_such_movie", 8}};
        // Width tells which file was really opened: 16 is intro, 8 is the failsafe standing in for
        // the unknown name.
        for (const Case& c : cases) {
            EXPECT_EQ(0, api::PlayMovie(c.name, false, -1, -1));
            ASSERT_TRUE(updateUntil(player, [] { return api::IsMoviePrepared(); })) << c.name;
            EXPECT_EQ(c.width, player.GetWidth()) << c.name;
            EXPECT_GT(api::GetMovieDuration(), 0u);
            api::CloseMovie();
            // Closing also completes over later updates. The next movie is requested only once
            // this one is inactive.
            ASSERT_TRUE(updateUntil(player, [] { return !api::IsMovieActive(); })) << c.name;
        }
        // The movie functions keep a plain pointer, which must be cleared before the player goes
        // out of scope.
        api::SetMoviePlayer(nullptr);
    }
    EXPECT_EQ(0, controller_->fileObjectsInUse());
    RI::Finalize();
    MovieMemory::Destroy();
    plat::gpu::testing::reset();
}

// ---- The movie functions over a recording player ----

struct RecordingPlayer : IPlayer {
    // One recorded Play call, with the range halves joined back into 64-bit values.
    struct PlayCall {
        IFile* file;
        std::uint32_t low, high;
        std::int32_t option;
        bool loop;
        std::int32_t ranged;
        std::uint64_t start, end;
    };
    std::vector<PlayCall> plays;
    std::vector<std::string> log;
    // kNoTime is the player's "unknown"; the movie functions turn it into 0 for their callers.
    std::uint64_t duration = kNoTime, time = kNoTime;
    bool ready = false;

    // A start of 0x123456789 arrives as high 1 and low 0x23456789 and is stored whole again, so
    // tests can compare it directly with what they passed to PlayMovie.
    void Play(IFile* file, std::uint32_t low, std::uint32_t high, std::int32_t option, bool loop, std::int32_t ranged,
              std::uint32_t startLow, std::uint32_t startHigh, std::uint32_t endLow, std::uint32_t endHigh) override {
        plays.push_back({file, low, high, option, loop, ranged, std::uint64_t(startHigh) << 32 | startLow,
                         std::uint64_t(endHigh) << 32 | endLow});
    }
    void Start() override { log.push_back("start"); }
    void SetPause(bool on) override { log.push_back(on ? "pause on" : "pause off"); }
    // The log words follow the movie functions, not this interface: EndMovie and StopMovie are
    // expected to leave "stop", which is Reset. Stop is logged as "close".
    void Reset() override { log.push_back("stop"); }
    void Stop() override { log.push_back("close"); }
    // Logged as a whole percentage, so 0.5 becomes "volume 50" and no float text has to be
    // compared.
    void SetVolume(float v) override { log.push_back("volume " + std::to_string(int(v * 100))); }
    bool IsBusy() override { return true; }
    bool IsRequested() override { return !plays.empty(); }
    bool IsReady() override { return ready; }
    bool IsPlaying() override { return false; }
    bool HasFrame() override { return ready; }
    bool IsPaused() override { return false; }
    void Draw(::Varn::Kiva::Engine::Dw::RenderInterface::Surface*) override {}
    void Update() override {}
    std::uint32_t GetWidth() override { return 0; }
    std::uint32_t GetHeight() override { return 0; }
    std::uint64_t GetDuration() override { return duration; }
    std::uint64_t GetTime() override { return time; }
};

struct MovieServices : vireo::cinema::CinemaServices {
    std::vector<std::string> log;
    // Stays null unless a test lends its own queue, and such a test must take it back before the
    // queue is destroyed.
    vireo::DelegateQueue* queue = nullptr;
    void setMovieRequestHold(std::int32_t hold) override { log.push_back("hold " + std::to_string(hold)); }
    void setLoaderRunWord(std::int32_t) override {}
    void callScriptFunction(const FixedName& f) override { log.push_back(std::string("script ") + f.c_str()); }
    vireo::DelegateQueue* mainQueue() override { return queue; }
    // Every succession plays without triggers or waits.
    bool findSuccession(const FixedName&, vireo::cinema::SuccessionRow* row) override {
        *row = vireo::cinema::SuccessionRow{{0x3FFFFu << 9, 0x3FFFFu, 0}};
        return true;
    }
};

class MovieApi : public ::testing::Test {
protected:
    // Script task ids and the controller are put in place before any movie function runs. TearDown
    // unregisters the player and the controller before the controller is deleted, so no global
    // pointer is left dangling.
    void SetUp() override {
        vireo::initDebugLog();
        vireo::main::initScriptTaskIds(1);
        controller = std::make_unique<CinemaController>(&services);
        vireo::cinema::setCinemaController(controller.get());
        api::SetMoviePlayer(&player);
    }
    void TearDown() override {
        api::SetMoviePlayer(nullptr);
        vireo::cinema::setCinemaController(nullptr);
        controller.reset();
        vireo::main::testing::resetScriptTaskIds();
    }
    bool inMovieMode() const { return (controller->flags() & CinemaController::kMovieMode) != 0; }

    RecordingPlayer player;
    // Declared before controller, which holds a pointer to it, so that it is also destroyed later.
    MovieServices services;
    std::unique_ptr<CinemaController> controller;
};

TEST_F(MovieApi, PlayMovieOpensThroughTheFileWithFlagsAndRange) {
    // The high word is 0x80000000 exactly for names that begin with "hm_": the bare prefix counts,
    // "hm" without the underscore does not. ranged is 1 as soon as start or end is something other
    // than -1.
    struct Case {
        const char* name;
        bool loop;
        std::int64_t start, end;
        std::uint32_t flags;
        std::int32_t ranged;
    } cases[] = {
        {"hm_", false, -1, -1, 0x80000000u, 0},
        {"hm", false, -1, -1, 0, 0},
        {"hm_op_0001", true, -1, -1, 0x80000000u, 0},
        {"ev_010", false, 2000000, -1, 0, 1},  // one end given is a range
        {"ev_010", false, 0x123456789ll, 0x223456789ll, 0, 1},
        {nullptr, false, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        player.plays.clear();
        EXPECT_EQ(0, api::PlayMovie(c.name, c.loop, c.start, c.end));
        ASSERT_EQ(1u, player.plays.size());
        const auto& call = player.plays[0];
        EXPECT_EQ(&api::File::instance(), call.file);
        EXPECT_EQ(api::MovieNameHash(c.name ? c.name : ""), call.low);
        EXPECT_EQ(c.flags, call.high);
        EXPECT_EQ(0, call.option);
        EXPECT_EQ(c.loop, call.loop);
        EXPECT_EQ(c.ranged, call.ranged);
        // The cast turns -1 into all ones, which is how an open end reaches the player.
        EXPECT_EQ(std::uint64_t(c.start), call.start);
        EXPECT_EQ(std::uint64_t(c.end), call.end);
        EXPECT_TRUE(inMovieMode());
        api::CloseMovie();
        EXPECT_FALSE(inMovieMode());
    }
}

TEST_F(MovieApi, LoopWithARangeIsRefused) {
    // The refusal also answers 0, the same as success. It shows only in what did not happen: no
    // Play call, no movie mode and no call to the services.
    EXPECT_EQ(0, api::PlayMovie("ev_loop", true, 0, 5000000));
    EXPECT_TRUE(player.plays.empty());
    EXPECT_FALSE(inMovieMode());
    EXPECT_TRUE(services.log.empty());
}

TEST_F(MovieApi, StartEndAndStopReachThePlayerAndScripts) {
    api::StartMovie(false);
    api::StartMovie(true);
    api::EndMovie();
    // Two StartMovie calls give one "start" but two begin callbacks, so the argument decides
    // whether the player is started, while scripts are told either way.
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), player.log);
    EXPECT_EQ((std::vector<std::string>{"script _sys_cb_mv_bgn", "script _sys_cb_mv_bgn", "script _sys_cb_mv_end"}),
              services.log);
    player.log.clear();
    api::SetMoviePaused(true);
    api::SetMovieVolume(0.5f);
    EXPECT_EQ(0, api::StopMovie());
    EXPECT_EQ((std::vector<std::string>{"pause on", "volume 50", "stop"}), player.log);
}

TEST_F(MovieApi, DurationAndPositionAnswerZeroWhenUnknown) {
    EXPECT_EQ(0u, api::GetMovieDuration());  // looping or unknown
    EXPECT_EQ(0u, api::GetMoviePosition());
    player.duration = 4000000;
    player.time = 1500000;
    EXPECT_EQ(4000000u, api::GetMovieDuration());
    EXPECT_EQ(1500000u, api::GetMoviePosition());
    // Without a player the same queries fall back to 0 and false, although a duration was known a
    // moment ago.
    api::SetMoviePlayer(nullptr);
    EXPECT_EQ(0u, api::GetMovieDuration());
    EXPECT_FALSE(api::IsMovieActive());
    EXPECT_FALSE(api::IsMoviePrepared());
    api::StartMovie(false);  // nothing to start, nothing breaks
}

TEST_F(MovieApi, DrawModeAndOptionAreKept) {
    EXPECT_EQ(0, api::GetMovieMode());
    EXPECT_EQ(0, api::GetMovieModeOption());
    api::SetMovieMode(2);
    api::SetMovieModeOption(7);
    EXPECT_EQ(2, api::GetMovieMode());
    EXPECT_EQ(7, api::GetMovieModeOption());
    // The fixture doesn't reset these two values, so the test puts them back to 0 for whichever
    // test runs next in this process.
    api::SetMovieMode(0);
    api::SetMovieModeOption(0);
}

// ---- Cinema queries ----

TEST_F(MovieApi, CinemaQueriesFollowTheController) {
    EXPECT_TRUE(api::IsCinemaPlayEnabled());
    api::SetCinemaPlayEnabled(0);
    EXPECT_FALSE(api::IsCinemaPlayEnabled());
    api::SetCinemaPlayEnabled(1);
    EXPECT_FALSE(api::HasIdleCinema());
    EXPECT_FALSE(api::HasAutomaticCinema());
    EXPECT_FALSE(api::HasSkippableCinema());
    EXPECT_FALSE(api::IsCutscenePlaying());

    controller->setZoneSync(true);
    const FixedName name = FixedName::fromText("talk_01"), none{};
    // The returned id doubles as a script task id, which stays alive as long as the request does;
    // 0 would mean no request was made.
    const std::uint32_t id = api::RequestCinema(0, &name, &none, nullptr, nullptr, &none, &none, nullptr, nullptr);
    ASSERT_NE(0u, id);
    EXPECT_TRUE(api::IsScriptTaskAlive(id));
    EXPECT_TRUE(api::HasIdleCinema());  // a new context waits idle
    EXPECT_FALSE(api::HasAutomaticCinema());
    api::QuitCinema(name);
    // Quitting takes effect over controller updates. The limit of 100 frames makes a context that
    // never ends fail the checks below instead of hanging the test.
    for (int frame = 0; frame < 100 && (controller->hasContexts() || controller->hasRunning()); ++frame) {
        controller->update();
    }
    EXPECT_FALSE(controller->hasContexts());
    EXPECT_FALSE(api::IsScriptTaskAlive(id));
    EXPECT_FALSE(api::HasIdleCinema());
}

TEST_F(MovieApi, PostedCallsRunOnTheMainQueue) {
    vireo::DelegateQueue queue(nullptr, 4096);
    services.queue = &queue;
    // The calls wait in the queue until the main thread runs it, even when posted from there.
    api::PostSkipCinemas();
    api::PostSkipCinemaBlock(FixedName::fromText("block_a"));
    api::PostStopMovie();
    // All three calls are pending and the player has seen nothing; a call run directly would have
    // left "stop" in its log already.
    EXPECT_EQ(3u, queue.getPendingCount());
    EXPECT_TRUE(player.log.empty());
    queue.run();
    // No cinema is active, so the two skip calls leave no trace in the player and only the stop
    // shows.
    EXPECT_EQ((std::vector<std::string>{"stop"}), player.log);
    // The queue is a local and services outlives it, so the pointer is withdrawn here.
    services.queue = nullptr;
}

// Names keep at most 15 characters: the alphabet is cut after "o". Null and "" both give an empty
// name, and the second call replaces both halves, leaving nothing of the earlier text.
TEST(CinemaApiNames, MakeNamePairCutsAtFifteen) {
    api::NamePair pair;
    api::MakeNamePair(&pair, "abcdefghijklmnopqrstuvwxyz", nullptr);
    EXPECT_STREQ("abcdefghijklmno", pair.first.c_str());
    EXPECT_TRUE(pair.second.isEmpty());
    api::MakeNamePair(&pair, "", "short");
    EXPECT_TRUE(pair.first.isEmpty());
    EXPECT_STREQ("short", pair.second.c_str());
    // Without a controller every query answers "absent".
    EXPECT_FALSE(api::HasIdleCinema());
    // False here, while a fresh controller answers true. This test uses no fixture, so no
    // controller is registered.
    EXPECT_FALSE(api::IsCinemaPlayEnabled());
    EXPECT_EQ(0, api::SkipCinemas());
    EXPECT_EQ(0u, api::GetAutomaticCameraState());
}

}  // namespace
