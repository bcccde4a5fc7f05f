// Full-screen movies: the file interface the movie player reads a movie through (the file
// controller's file objects, movies named by {255, FNV-1a of the name}) and the flat functions
// that start, steer and ask the single movie player. Without a player every action does
// nothing and every query answers false or 0.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Fw/Framework/Movie/IFile.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework::Movie {
class IPlayer;
}

namespace vireo::cinema::api {

constexpr std::uint32_t kMovieIdHigh = 255;
constexpr std::uint32_t kMovieFlagHm = 0x80000000u;  // names beginning with "hm_"

// FNV-1a over the text up to its terminating zero.
std::uint32_t MovieNameHash(const char* name);

class File final : public ::Varn::Kiva::Engine::Fw::Framework::Movie::IFile {
public:
    // The one instance every movie is read through.
    static File& instance();

    // The movie of the id's low word (high word 255); a movie the controller does not know
    // is replaced by "failsafe". 0 when neither opens or no file object is free.
    std::uint64_t Open(std::uint64_t fileId) override;
    // The file's size, -1 when unknown; sizes of 2 GiB and more stay positive.
    std::int64_t GetSize(std::uint64_t handle) override;
    // Bytes read at offset, cut at the file's end (0 at the end itself); -1 for an offset
    // past the end or a failed read.
    std::int64_t Read(std::uint64_t handle, void* destination, std::uint64_t offset, std::uint32_t count,
                      std::uint32_t flags) override;
    void Close(std::uint64_t handle) override;
};

// The single movie player (null: none). The resident start-up sets it once.
void SetMoviePlayer(::Varn::Kiva::Engine::Fw::Framework::Movie::IPlayer* player);
::Varn::Kiva::Engine::Fw::Framework::Movie::IPlayer* GetMoviePlayer();

// Enters movie mode and asks the player to open the movie (null name: the empty name). A
// range is given unless both ends are all ones. Loop and range together are refused: one
// report, nothing opened, movie mode not entered. Answers 0.
std::int32_t PlayMovie(const char* name, bool loop, std::int64_t rangeStart, std::int64_t rangeEnd);
void StartMovie(bool keepPaused);
void EndMovie();
std::int32_t StopMovie();
void PostStopMovie();
void CloseMovie();
void SetMovieVolume(float value);
void SetMoviePaused(bool paused);
bool IsMovieActive();
bool IsMovieOpened();
bool IsMoviePrepared();
bool IsMoviePlaying();
bool IsMovieFrameReady();
// Microseconds; 0 when unknown (or looping).
std::uint64_t GetMovieDuration();
std::uint64_t GetMoviePosition();
// The movie draw mode (non-zero: the first movie frame task draws) and its option; both 0 at start.
void SetMovieMode(std::int32_t value);
std::int32_t GetMovieMode();
void SetMovieModeOption(std::int32_t value);
std::int32_t GetMovieModeOption();

}  // namespace vireo::cinema::api
