// The movie player. Opening and closing (slow) run on its command thread
// "Movie.Player.CommandHandler"; Update, on the caller's frame, never waits for that thread:
// it skips the frame while the thread works. Once open, Update fills the read buffer,
// allocates two sets of frame buffers from MovieMemory and two sets of textures, decodes the
// first frame, shows it paused (ready), and after Start shows each frame when it is due,
// decoding the next one ahead; at the end it loops or stops. Draw hands the front texture set
// to the renderer.
#pragma once
#include <cstdint>
#include <deque>

#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Fw/Framework/Movie/IPlayer.h>
#include <plat/os/Sync.h>
#include <plat/video/Video.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace Varn::Kiva::Engine::Fw::Framework::Movie {

// What the player asks of the sound output; by default the sound driver.
struct SoundOutput {
    bool (*isSilentMode)() = nullptr;
    std::int32_t (*deviceChannelCount)() = nullptr;  // 6 for 5.1; anything else plays as stereo
};
SoundOutput DriverSoundOutput();

namespace Detail::Windows {

// A wake-up that is never lost: a waiter that finds work queued does not sleep.
class WakeCondition {
public:
    WakeCondition() : event_(true, false) {}
    // Returns once woken after it began to wait, or at once when `ready` says so.
    void Wait(bool (*ready)(void*), void* user);
    void Wake();

private:
    plat::os::CriticalSection lock_;
    plat::os::Event event_;
    std::int32_t waiters_ = 0;
    std::int32_t releases_ = 0;
    std::uint32_t generation_ = 0;
};

class Player : public IPlayer {
public:
    explicit Player(const SoundOutput& sound = DriverSoundOutput());
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void Play(IFile* file, std::uint32_t fileIdLow, std::uint32_t fileIdHigh, std::int32_t openOption, bool loop,
              std::int32_t trackGroup, std::uint32_t startTimeLow, std::uint32_t startTimeHigh,
              std::uint32_t endTimeLow, std::uint32_t endTimeHigh) override;
    void Start() override;
    void SetPause(bool on) override;
    void Reset() override;
    void Stop() override;
    void SetVolume(float volume) override;
    bool IsBusy() override;
    bool IsRequested() override;
    bool IsReady() override;
    bool IsPlaying() override;
    bool HasFrame() override;
    bool IsPaused() override;
    void Draw(::Varn::Kiva::Engine::Dw::RenderInterface::Surface* target) override;
    void Update() override;
    std::uint32_t GetWidth() override;
    std::uint32_t GetHeight() override;
    std::uint64_t GetDuration() override;
    std::uint64_t GetTime() override;

    // For tests and tools: the texture of set 0 or 1, plane 0 luma, 1 chroma red, 2 chroma
    // blue (null while there is none); the set that holds the last uploaded frame; the volume
    // and speaker mask the decoder holds for a track (-1 and 0 without one); whether the
    // command thread has run every queued command.
    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* GetTexture(std::uint32_t set, std::uint32_t plane);
    std::int32_t GetFrontSet();
    std::int32_t GetTrackVolume(std::uint32_t track);
    std::uint32_t GetTrackSpeakers(std::uint32_t track);
    bool CommandsDone();

private:
    enum Command : std::int32_t { kExit = 0, kNone = 1, kSetUp = 2, kOpen = 3, kClose = 4, kShutdown = 5 };
    struct OpenRequest {
        IFile* file;
        std::uint64_t fileId;
        std::int32_t openOption;
        std::int32_t trackGroup;
        std::uint64_t startTimeUs, endTimeUs;
    };
    struct Queued {
        Command command;
        OpenRequest* request;
    };

    void Push(Command command, OpenRequest* request);
    Queued Pop();
    static bool HasCommands(void* self);
    void CommandLoop();
    void SetUp();
    void Open(OpenRequest* request);
    void Close();
    void Shutdown();

    // Under the state lock.
    void ClearPreparation();
    void ClearTimes();
    bool MakeBuffers();
    void FreeBuffers();
    void Upload();
    void DecodeAhead();
    bool ReachedEnd() const;
    void Publish();

    SoundOutput sound_;
    plat::os::CriticalSection stateLock_;
    plat::os::CriticalSection updateLock_;
    plat::os::CriticalSection queueLock_;
    WakeCondition wake_;
    std::deque<Queued> queue_;
    std::uint32_t running_ = 0;  // commands popped and not yet finished (queue lock)
    ::Varn::Kiva::Engine::Common::Thread thread_;

    bool opened_ = false, requested_ = false, preparing_ = false;
    bool bufferFull_ = false, firstDecodeStarted_ = false, buffersReady_ = false, texturesValid_ = false;
    bool ready_ = false, playing_ = false, started_ = false, paused_ = false, loop_ = false;
    bool startRequested_ = false;
    bool soundOn_ = false;
    std::int32_t startFrame_ = -1, endFrame_ = -1;
    std::int32_t frontSet_ = 0;
    std::int32_t trackGroup_ = -1;
    std::int32_t speakerCount_ = -1;
    std::uint32_t shownFrame_ = 0;  // 1-based number of the frame in the front set
    std::uint64_t lastTimeUs_ = 0, loopOffsetUs_ = 0;
    std::int32_t frameIndex_ = -1;
    std::uint32_t width_ = 0, height_ = 0;
    std::uint64_t timeUs_ = kNoTime, durationUs_ = kNoTime;

    ::plat::video::Video* video_ = nullptr;
    ::plat::video::FrameBuffers buffers_;
    bool buffersHeld_ = false;
    bool buffersRefused_ = false;  // the frame buffers could not be had (said once)
    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* textures_[2][3] = {};
};

}  // namespace Detail::Windows

// The process's one movie player.
class Player final : public Detail::Windows::Player {
public:
    using Detail::Windows::Player::Player;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie
