/*
 * Lets the movie player read through the game's file controller and forwards movie commands to
 * that player. PlayMovie enters movie mode and hands the player the File instance with a hash of
 * the name, which File::Open takes as the low word of a file id. CloseMovie leaves movie mode
 * again, while StopMovie and EndMovie reset the player and do not leave it themselves. The player
 * pointer and the draw settings are process-wide atomics.
 */
#include <app/common/cinema/CinemaMovie.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileObject.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <Kiva/Engine/Fw/Framework/Movie/IPlayer.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vireo::cinema::api {

namespace {

using ::Varn::Kiva::Engine::Fw::Framework::Movie::IPlayer;
using ::Varn::Kiva::Engine::Fw::Framework::Movie::kNoTime;

constexpr const char* kSource = "CinemaMovie";
constexpr std::uint32_t kRoleEvent = 20;
constexpr std::int64_t kNoRange = -1;

// Not owned. Each user loads it once into a local, so the null test and the call after it see the
// same pointer; the player must outlive such a call.
std::atomic<IPlayer*> gPlayer{nullptr};
std::atomic<std::int32_t> gDrawMode{0};
std::atomic<std::int32_t> gDrawOption{0};

// A handle is the file object's address, so 0 stands for no file.
io::FileObject* objectOf(std::uint64_t handle) {
    return reinterpret_cast<io::FileObject*>(static_cast<std::uintptr_t>(handle));
}

bool movieExists(std::uint32_t low) {
    return io::FileController::existsById(std::uint64_t(kMovieIdHigh) << 32 | low, -1) > 0;
}

DelegateQueue::Word postedStop(DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) {
    StopMovie();
    return 0;
}

}  // namespace

std::uint32_t MovieNameHash(const char* name) {
    std::uint32_t hash = 0x811c9dc5u;
    // A null name and an empty one both give the starting value. The unsigned byte keeps
    // characters above 127 from being sign-extended into the upper bits, and the product wraps at
    // 32 bits.
    for (const char* c = name; c && *c; ++c) hash = (hash ^ std::uint8_t(*c)) * 16777619u;
    return hash;
}

File& File::instance() {
    static File file;
    return file;
}

std::uint64_t File::Open(std::uint64_t fileId) {
    io::FileController* controller = io::FileController::instance();
    if (!controller) return 0;
    // Only the low word names the movie; the caller's high word is dropped and kMovieIdHigh used
    // in its place.
    std::uint32_t low = static_cast<std::uint32_t>(fileId);
    if (!movieExists(low)) low = MovieNameHash("failsafe");
    io::FileObject* object = controller->createFileObjectById(low, kMovieIdHigh, -1, 0);
    if (!object) return 0;
    if (object->open(1) < 0) {
        // The object was already taken from the controller, so a failed open has to give it back.
        controller->releaseFileObject(object);
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(object);
}

std::int64_t File::GetSize(std::uint64_t handle) {
    io::FileObject* object = objectOf(handle);
    return object ? object->getSize() : -1;
}

std::int64_t File::Read(std::uint64_t handle, void* destination, std::uint64_t offset, std::uint32_t count,
                        std::uint32_t /*flags*/) {
    io::FileObject* object = objectOf(handle);
    if (!object || !destination) return -1;
    const std::int64_t size = object->getSize();
    // A negative size is ruled out before the cast, which would turn -1 into a huge limit.
    if (size < 0 || offset > std::uint64_t(size)) return -1;
    // The player asks by position: what lies past the end is not there to read.
    const std::uint64_t left = std::uint64_t(size) - offset;
    // With size 100, offset 90 and count 32, left is 10 and 10 bytes are asked for; offset 100
    // gives 0, and offset 101 has already returned -1.
    const std::uint64_t want = std::min<std::uint64_t>(count, left);
    if (want == 0) return 0;
    return object->readAt(destination, offset, want);
}

void File::Close(std::uint64_t handle) {
    io::FileObject* object = objectOf(handle);
    io::FileController* controller = io::FileController::instance();
    if (!object || !controller) return;
    object->close();
    controller->releaseFileObject(object);
}

void SetMoviePlayer(IPlayer* player) { gPlayer.store(player); }
IPlayer* GetMoviePlayer() { return gPlayer.load(); }

std::int32_t PlayMovie(const char* name, bool loop, std::int64_t rangeStart, std::int64_t rangeEnd) {
    const FixedName movie = name ? FixedName::fromText(name) : FixedName{};
    // One end at -1 still counts as a range: start -1 with end 500 is passed on with a start of
    // all ones.
    const bool ranged = !(rangeStart == kNoRange && rangeEnd == kNoRange);
    if (loop && ranged) {
        // The player would loop back to the range start for ever with no way to tell the end.
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "movie <%s>: loop and a play range together",
                         movie.c_str());
        return 0;
    }
    // Movie mode is entered even when no player is set, and the result is 0 on every path, so
    // callers learn nothing from it.
    if (CinemaController* controller = getCinemaController()) controller->enterMovieMode(movie);
    IPlayer* player = GetMoviePlayer();
    if (!player) return 0;
    const std::uint32_t hash = MovieNameHash(movie.c_str());
    const std::uint32_t flags = std::strncmp(movie.c_str(), "hm_", 3) == 0 ? kMovieFlagHm : 0;
    const std::uint64_t start = std::uint64_t(rangeStart);
    const std::uint64_t end = std::uint64_t(rangeEnd);
    player->Play(&File::instance(), hash, flags, 0, loop, ranged ? 1 : 0, std::uint32_t(start),
                 std::uint32_t(start >> 32), std::uint32_t(end), std::uint32_t(end >> 32));
    return 0;
}

void StartMovie(bool keepPaused) {
    IPlayer* player = GetMoviePlayer();
    // With keepPaused the player is not started, yet the services and the script still hear that
    // the movie begins.
    if (player && !keepPaused) player->Start();
    if (CinemaController* controller = getCinemaController()) {
        controller->services().movieStarts();
        controller->services().callScriptFunction(FixedName::fromText("_sys_cb_mv_bgn"));
    }
}

void EndMovie() {
    if (CinemaController* controller = getCinemaController()) {
        // The script hears of the end before the player is reset; StopMovie resets it without
        // telling the script.
        controller->services().callScriptFunction(FixedName::fromText("_sys_cb_mv_end"));
    }
    if (IPlayer* player = GetMoviePlayer()) player->Reset();
}

std::int32_t StopMovie() {
    if (IPlayer* player = GetMoviePlayer()) player->Reset();
    return 0;
}

// The posted stop looks the player up when the queue runs it, not at the time of posting. Without
// a controller or a queue the stop happens at once on the calling thread.
void PostStopMovie() {
    CinemaController* controller = getCinemaController();
    DelegateQueue* queue = controller ? controller->services().mainQueue() : nullptr;
    if (queue) {
        queue->postQueued(&postedStop, nullptr);
    } else {
        StopMovie();
    }
}

// The counterpart of PlayMovie: movie mode is left even without a player, just as it was entered.
void CloseMovie() {
    if (IPlayer* player = GetMoviePlayer()) player->Stop();
    if (CinemaController* controller = getCinemaController()) controller->leaveMovieMode();
}

void SetMovieVolume(float value) {
    if (IPlayer* player = GetMoviePlayer()) player->SetVolume(value);
}

void SetMoviePaused(bool paused) {
    if (IPlayer* player = GetMoviePlayer()) player->SetPause(paused);
}

bool IsMovieActive() {
    IPlayer* player = GetMoviePlayer();
    return player && player->IsBusy();
}

bool IsMovieOpened() {
    IPlayer* player = GetMoviePlayer();
    return player && player->IsRequested();
}

bool IsMoviePrepared() {
    IPlayer* player = GetMoviePlayer();
    return player && player->IsReady();
}

bool IsMoviePlaying() {
    IPlayer* player = GetMoviePlayer();
    return player && player->IsPlaying();
}

bool IsMovieFrameReady() {
    IPlayer* player = GetMoviePlayer();
    return player && player->HasFrame();
}

std::uint64_t GetMovieDuration() {
    IPlayer* player = GetMoviePlayer();
    // A missing player and an unknown time share the kNoTime marker, and both come out as 0.
    const std::uint64_t value = player ? player->GetDuration() : kNoTime;
    return value == kNoTime ? 0 : value;
}

std::uint64_t GetMoviePosition() {
    IPlayer* player = GetMoviePlayer();
    const std::uint64_t value = player ? player->GetTime() : kNoTime;
    return value == kNoTime ? 0 : value;
}

void SetMovieMode(std::int32_t value) { gDrawMode.store(value); }
std::int32_t GetMovieMode() { return gDrawMode.load(); }
void SetMovieModeOption(std::int32_t value) { gDrawOption.store(value); }
std::int32_t GetMovieModeOption() { return gDrawOption.load(); }

}  // namespace vireo::cinema::api
