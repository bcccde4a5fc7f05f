// The movie player as its users drive it: play a movie from a file interface, start it once
// its first frame is ready, pause, stop, set its volume, and each frame update and draw it.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Fw/Framework/Movie/MemoryObject.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Surface;
}

namespace Varn::Kiva::Engine::Fw::Framework::Movie {

class IFile;

constexpr std::uint64_t kNoTime = ~0ull;  // published time and duration when there is none

class IPlayer : public MemoryObject {
public:
    ~IPlayer() override = default;
    // Opens the movie `fileIdHigh:fileIdLow` of `file` in the background; ignored while a movie
    // is open. openOption 0 opens the four sound tracks of trackGroup (4g .. 4g+3). Times are
    // microseconds split into 32-bit halves, all ones for none.
    virtual void Play(IFile* file, std::uint32_t fileIdLow, std::uint32_t fileIdHigh, std::int32_t openOption,
                      bool loop, std::int32_t trackGroup, std::uint32_t startTimeLow, std::uint32_t startTimeHigh,
                      std::uint32_t endTimeLow, std::uint32_t endTimeHigh) = 0;
    virtual void Start() = 0;
    virtual void SetPause(bool on) = 0;
    virtual void Reset() = 0;
    virtual void Stop() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual bool IsBusy() = 0;  // open, or frame buffers still held
    virtual bool IsRequested() = 0;
    virtual bool IsReady() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool HasFrame() = 0;
    virtual bool IsPaused() = 0;
    virtual void Draw(::Varn::Kiva::Engine::Dw::RenderInterface::Surface* target) = 0;
    virtual void Update() = 0;
    virtual std::uint32_t GetWidth() = 0;
    virtual std::uint32_t GetHeight() = 0;
    virtual std::uint64_t GetDuration() = 0;
    virtual std::uint64_t GetTime() = 0;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie
