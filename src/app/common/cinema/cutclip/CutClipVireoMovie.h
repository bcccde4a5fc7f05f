// The clips that embed a full-screen movie in a cutscene: open it and wait until it is ready,
// play it with the schedule's clock following the movie's, end and close it, and switch the
// game's movie mode (the world, screen environment and effects hidden behind the video).
// With movie playback switched off none of them does anything. Record layouts are in
// CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoOpenMovieClip {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kName = 16, kLoop = 32, kRanged = 33, kStart = 36, kEnd = 40;
};
struct SVireoPlayMovieClip {
    static constexpr std::size_t kRecordLength = 32;
};
struct SVireoEndMovieClip {
    static constexpr std::size_t kRecordLength = 32;
};
struct SVireoMovieModeClip {
    static constexpr std::size_t kRecordLength = 24;
    static constexpr std::size_t kMode = 16, kValue = 17, kOption = 18;
};

// A range bound in schedule frames as movie microseconds (a frame is 1001/30 ms); all ones
// stays -1, the open bound.
std::int64_t movieFramesToMicroseconds(std::uint32_t frames);

// Opens the record's movie ("Empty" or no name: the default name) and lasts until it is
// prepared, or until no movie is open.
class VireoOpenMovieClip : public Sched::BaseClipImpl<SVireoOpenMovieClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;

private:
    bool active_ = false;
};

// Starts the opened movie (paused when the schedule is cut short) and, while it plays, sets the
// schedule's clock to the movie's position; ends when the movie stops playing.
class VireoPlayMovieClip : public Sched::BaseClipImpl<SVireoPlayMovieClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;

private:
    std::int64_t start_ = 0;    // the schedule clock at enter
    std::uint64_t paused_ = 0;  // ticks spent paused since
    bool active_ = false;
};

// Ends an open movie, closes the player and movie mode, and lasts until the player is idle.
class VireoEndMovieClip : public Sched::BaseClipImpl<SVireoEndMovieClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;

private:
    bool active_ = false;
};

// Mode 1 hides the world behind the movie (unless the record's movie-mode value is set) and
// sets the movie mode values; other modes set them and show the world again.
class VireoMovieModeClip : public Sched::BaseClipImpl<SVireoMovieModeClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::clip
