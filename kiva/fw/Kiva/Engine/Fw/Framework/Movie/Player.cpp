/*
 * Plays one movie at a time. Play and Stop change the state and queue commands; the command thread
 * opens and closes the movie, and Update, called per frame, fills the read buffer, decodes,
 * uploads and publishes the figures that the getters return. updateLock_ keeps Update and the
 * commands apart, stateLock_ guards the state and queueLock_ the queue; where they nest they are
 * taken in that order. Stop only starts the closing: an Update after the shutdown command frees
 * the buffers, and until then Play is turned away.
 */
#include <Kiva/Engine/Fw/Framework/Movie/Player.h>

#include <algorithm>
#include <limits>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/MovieFrame.h>
#include <Kiva/Engine/Fw/Framework/Movie/IoPlugin.h>
#include <Kiva/Engine/Fw/Framework/Movie/MovieMemory.h>
#include <Kiva/Engine/Fw/Framework/Movie/PlayerValues.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Sd/SoundSystem.h>

namespace Varn::Kiva::Engine::Fw::Framework::Movie {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace video = ::plat::video;

SoundOutput DriverSoundOutput() {
    SoundOutput out;
    out.isSilentMode = &::Varn::Kiva::Engine::Sd::SoundSystem::IsSilentMode;
    out.deviceChannelCount = &::Varn::Kiva::Engine::Sd::SoundSystem::GetDeviceChannelCount;
    return out;
}

namespace Detail::Windows {

namespace {

constexpr std::uint32_t kMovieTextureFormat = 5;  // one 8-bit channel

// The decoder's I/O: the plug-in with a lock of its own for the background step.
class PlayerIo final : public IoRecord {
public:
    PlayerIo() {
        SetCallbacks(IoCallbacks{this, [](void* u) { static_cast<PlayerIo*>(u)->lock_.Enter(); },
                                 [](void* u) { return static_cast<PlayerIo*>(u)->lock_.TryEnter(); },
                                 [](void* u) { static_cast<PlayerIo*>(u)->lock_.Leave(); }, nullptr});
    }
    // Closes while lock_ still exists, since the callbacks point to it. The base destructor's own
    // Close then finds no context and returns before it would lock.
    ~PlayerIo() override { Close(); }

private:
    plat::os::CriticalSection lock_;
};

video::Io* OpenPlayerIo(const char* name) {
    auto* io = new PlayerIo();
    if (!io->Open(name, 0)) {
        delete io;
        return nullptr;
    }
    return io;
}

// time x rate / divisor / 1,000,000 as a frame number; -1 for no time.
std::int32_t FrameOfTime(std::uint64_t timeUs, std::uint32_t rate, std::uint32_t divisor) {
    if (timeUs == kNoTime || !rate || !divisor) return -1;
    __extension__ using Wide = unsigned __int128;
    // The product can need more than 64 bits. 2,000,000 us at rate 30000 and divisor 1001 gives
    // 59,940,059 after the first division and frame 59 after the second.
    Wide frame = Wide(timeUs) * rate / divisor / 1000000u;
    return std::int32_t(std::min<Wide>(frame, Wide(std::numeric_limits<std::int32_t>::max())));
}

std::uint64_t TimeOfFrame(std::uint64_t frame, std::uint32_t rate, std::uint32_t divisor) {
    // Frame 60 at 30000 / 1001 gives 2,002,000 us; multiplying first keeps the fraction that an
    // early division would lose.
    return rate ? frame * divisor * 1000000ull / rate : 0;
}

}  // namespace

// ---- Wake-up condition ----

void WakeCondition::Wait(bool (*ready)(void*), void* user) {
    lock_.Enter();
    // A waiter may leave the loop only after generation_ has moved on from this value. Two waiters
    // and one Wake: releases_ is 2, each takes one, and the second resets the event. A third that
    // comes in between reads the new generation and waits on, so it cannot use up another's
    // release.
    const std::uint32_t generation = generation_;
    ++waiters_;
    lock_.Leave();
    // Registered before looking: a Wake after this point is seen, one before it left its
    // work where `ready` finds it.
    if (ready && ready(user)) {
        lock_.Enter();
        if (generation_ != generation && releases_ > 0) {
            // Counted in a release already: take the release as if woken.
            if (--releases_ == 0) event_.Reset();
        }
        --waiters_;
        lock_.Leave();
        return;
    }
    for (;;) {
        event_.Wait();
        lock_.Enter();
        if (releases_ > 0 && generation_ != generation) {
            --waiters_;
            if (--releases_ == 0) event_.Reset();
            lock_.Leave();
            return;
        }
        lock_.Leave();
    }
}

// With nobody waiting nothing is kept, so the work has to be queued before Wake is called. Waiters
// released but not yet gone are still in waiters_, so a second Wake counts them again and loses
// none.
void WakeCondition::Wake() {
    plat::os::ScopedCriticalSection guard(lock_);
    if (waiters_ <= 0) return;
    event_.Set();
    releases_ = waiters_;
    ++generation_;
}

// ---- Player ----

Player::Player(const SoundOutput& sound) : sound_(sound) {
    thread_.SetMemberEntry<&Player::CommandLoop>(this);
    ::Varn::Kiva::Engine::Common::ThreadParameters parameters;
    parameters.name = "Movie.Player.CommandHandler";
    parameters.stackSize = 32768;
    parameters.priority = plat::os::kPriorityNormal;
    if (!thread_.Start(parameters))
        ::Varn::Kiva::Engine::EngineLog("[Movie] the player's command thread cannot start\n", 1);
}

Player::~Player() {
    // The exit goes behind commands already queued, so those still run before the thread ends.
    Push(kExit, nullptr);
    wake_.Wake();
    thread_.Join();
    for (Queued& q : queue_) delete q.request;
    queue_.clear();
    plat::os::ScopedCriticalSection guard(stateLock_);
    // The decoder goes before the frame buffers it was given to decode into.
    delete video_;
    video_ = nullptr;
    FreeBuffers();
    if (opened_) video::SetMemory(nullptr, nullptr);  // the shutdown command never ran
}

// The queue owns the request until CommandLoop or the destructor deletes it.
void Player::Push(Command command, OpenRequest* request) {
    plat::os::ScopedCriticalSection guard(queueLock_);
    queue_.push_back(Queued{command, request});
}

Player::Queued Player::Pop() {
    plat::os::ScopedCriticalSection guard(queueLock_);
    if (queue_.empty()) return Queued{kNone, nullptr};
    Queued q = queue_.front();
    queue_.pop_front();
    // Raised under the same lock that empties the queue, so CommandsDone cannot report done while
    // a command is still running.
    ++running_;
    return q;
}

bool Player::HasCommands(void* self) {
    auto* player = static_cast<Player*>(self);
    plat::os::ScopedCriticalSection guard(player->queueLock_);
    return !player->queue_.empty();
}

bool Player::CommandsDone() {
    plat::os::ScopedCriticalSection guard(queueLock_);
    return queue_.empty() && running_ == 0;
}

void Player::CommandLoop() {
    // Held on entering the loop because each round begins by letting go: the lock is free during
    // the wait and held while commands run, which makes Update skip its frame.
    updateLock_.Enter();
    for (;;) {
        updateLock_.Leave();
        wake_.Wait(&Player::HasCommands, this);
        updateLock_.Enter();
        for (;;) {
            Queued q = Pop();
            if (q.command == kNone) break;
            switch (q.command) {
                case kExit:
                    updateLock_.Leave();
                    return;
                case kSetUp: SetUp(); break;
                case kOpen: Open(q.request); break;
                case kClose: Close(); break;
                case kShutdown: Shutdown(); break;
                default: break;
            }
            delete q.request;
            plat::os::ScopedCriticalSection guard(queueLock_);
            --running_;
        }
    }
}

void Player::SetUp() {
    // The decoder's read buffer comes from the movie memory too. (The decoder stand-in
    // decodes on the caller's thread: there are no decode threads to start.)
    video::SetMemory(&MovieMemory::AllocateHook, &MovieMemory::FreeHook);
    // Without an isSilentMode function the sound stays off. Both functions run before stateLock_
    // is taken, so the getters are not held up by them.
    const bool off = sound_.isSilentMode ? sound_.isSilentMode() : true;
    const std::int32_t speakers = sound_.deviceChannelCount ? sound_.deviceChannelCount() : -1;
    plat::os::ScopedCriticalSection guard(stateLock_);
    soundOn_ = !off;
    speakerCount_ = speakers;
}

void Player::Open(OpenRequest* request) {
    char name[kMovieNameSize];
    EncodeMovieName(request->file, request->fileId, name);
    std::uint32_t tracks[kTracksPerGroup];
    const std::uint32_t base = std::uint32_t(std::max(request->trackGroup, 0)) * kTracksPerGroup;
    for (std::uint32_t i = 0; i < kTracksPerGroup; ++i) tracks[i] = base + i;
    const bool withSound = request->openOption == 0;
    // The movie is opened without stateLock_, so callers of the getters need not wait for it.
    // Update stays out through updateLock_.
    video::Video* opened = video::Video::Open(name, &OpenPlayerIo, withSound ? tracks : nullptr,
                                              withSound ? kTracksPerGroup : 0);
    plat::os::ScopedCriticalSection guard(stateLock_);
    if (!opened) {
        // Start does nothing from here on, but opened_ stays set, so the player is busy until Stop
        // has been carried out.
        requested_ = false;
        return;
    }
    trackGroup_ = request->trackGroup;
    if (soundOn_) {
        // With six speakers each track is routed to its own speaker indexes, all tracks at the
        // same volume. Any other count sets no routing and uses unequal volumes, with the third
        // track at 0.
        if (speakerCount_ == 6) {
            const std::uint32_t front[2] = {0, 1}, centre[1] = {2}, low[1] = {3}, back[2] = {4, 5};
            opened->SetSpeakerVolumes(base, front, 2);
            opened->SetSpeakerVolumes(base + 1, centre, 1);
            opened->SetSpeakerVolumes(base + 2, low, 1);
            opened->SetSpeakerVolumes(base + 3, back, 2);
            for (std::uint32_t i = 0; i < kTracksPerGroup; ++i) opened->SetVolume(base + i, 32768);
        } else {
            const std::int32_t volumes[kTracksPerGroup] = {13572, 9597, 0, 9597};
            for (std::uint32_t i = 0; i < kTracksPerGroup; ++i) opened->SetVolume(base + i, volumes[i]);
        }
    }
    const video::MovieInfo& info = opened->Info();
    startFrame_ = FrameOfTime(request->startTimeUs, info.frameRate, info.frameRateDivisor);
    endFrame_ = FrameOfTime(request->endTimeUs, info.frameRate, info.frameRateDivisor);
    if (startFrame_ >= 0) opened->Goto(std::uint32_t(startFrame_));
    opened->SetWillLoop(loop_);
    frameIndex_ = -1;
    // Stored even when Stop came during the open: its close command is behind this one in the
    // queue and deletes the movie.
    video_ = opened;
}

// Frame buffers and textures are left alone; Update frees them once Shutdown has cleared opened_.
void Player::Close() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    delete video_;
    video_ = nullptr;
    trackGroup_ = -1;
    frameIndex_ = -1;
}

// Runs after Close, so the decoder was deleted while the hooks were still in place to take its
// memory back.
void Player::Shutdown() {
    video::SetMemory(nullptr, nullptr);
    plat::os::ScopedCriticalSection guard(stateLock_);
    opened_ = false;
}

// ---- The user's slots ----

void Player::Play(IFile* file, std::uint32_t fileIdLow, std::uint32_t fileIdHigh, std::int32_t openOption, bool loop,
                  std::int32_t trackGroup, std::uint32_t startTimeLow, std::uint32_t startTimeHigh,
                  std::uint32_t endTimeLow, std::uint32_t endTimeHigh) {
    {
        plat::os::ScopedCriticalSection guard(stateLock_);
        // Still closing (frame buffers of the last movie held) counts as open: the next
        // movie must not take over buffers and textures sized for this one.
        if (opened_ || buffersHeld_) return;
        // opened_ is set here rather than by the command thread, so a second Play is turned away
        // even before the first movie is open.
        opened_ = requested_ = preparing_ = true;
        loop_ = loop;
        startFrame_ = endFrame_ = -1;
        ClearTimes();
        frontSet_ = 0;
        shownFrame_ = 0;
        buffersRefused_ = false;
        auto* request = new OpenRequest{file,
                                        std::uint64_t(fileIdHigh) << 32 | fileIdLow,
                                        openOption,
                                        trackGroup,
                                        std::uint64_t(startTimeHigh) << 32 | startTimeLow,
                                        std::uint64_t(endTimeHigh) << 32 | endTimeLow};
        // SetUp goes first because Open needs the memory hooks and the speaker count.
        Push(kSetUp, nullptr);
        Push(kOpen, request);
    }
    wake_.Wake();
}

void Player::Start() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    // May come before the movie is ready: the request is kept, and Update acts on it once ready_
    // is set.
    if (requested_ && !playing_) startRequested_ = playing_ = started_ = true;
}

void Player::SetPause(bool on) {
    plat::os::ScopedCriticalSection guard(stateLock_);
    if (playing_) paused_ = on;
}

void Player::Reset() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    if (!started_) return;
    ready_ = playing_ = started_ = paused_ = loop_ = false;
    startFrame_ = endFrame_ = -1;
    ClearTimes();
    ClearPreparation();
}

void Player::Stop() {
    {
        plat::os::ScopedCriticalSection guard(stateLock_);
        if (!opened_) return;
        requested_ = ready_ = playing_ = started_ = paused_ = loop_ = false;
        ClearPreparation();
        Push(kClose, nullptr);
        Push(kShutdown, nullptr);
    }
    wake_.Wake();
}

void Player::SetVolume(float volume) {
    plat::os::ScopedCriticalSection guard(stateLock_);
    if (!opened_ || !video_ || !soundOn_ || trackGroup_ < 0) return;
    const TrackVolumes v = VolumesFor(volume, speakerCount_);
    const std::uint32_t base = std::uint32_t(trackGroup_) * kTracksPerGroup;
    for (std::uint32_t i = 0; i < kTracksPerGroup; ++i) video_->SetVolume(base + i, v.track[i]);
}

bool Player::IsBusy() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return opened_ || buffersHeld_;
}

bool Player::IsRequested() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return requested_;
}

bool Player::IsReady() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return ready_;
}

bool Player::IsPlaying() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return playing_;
}

bool Player::HasFrame() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return started_ && frameIndex_ >= 0;
}

bool Player::IsPaused() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return paused_;
}

std::uint32_t Player::GetWidth() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return width_;
}

std::uint32_t Player::GetHeight() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return height_;
}

std::uint64_t Player::GetDuration() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return durationUs_;
}

std::uint64_t Player::GetTime() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return timeUs_;
}

RI::Texture* Player::GetTexture(std::uint32_t set, std::uint32_t plane) {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return set < 2 && plane < 3 ? textures_[set][plane] : nullptr;
}

std::int32_t Player::GetFrontSet() {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return frontSet_;
}

std::int32_t Player::GetTrackVolume(std::uint32_t track) {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return video_ ? video_->Volume(track) : -1;
}

std::uint32_t Player::GetTrackSpeakers(std::uint32_t track) {
    plat::os::ScopedCriticalSection guard(stateLock_);
    return video_ ? video_->SpeakerMask(track) : 0;
}

void Player::Draw(RI::Surface* target) {
    plat::os::ScopedCriticalSection guard(stateLock_);
    // A frame prepared before Start is not drawn, nor is one whose upload failed. The lock is held
    // through the draw so that Update cannot free the textures meanwhile.
    if (!opened_ || !video_ || frameIndex_ < 0 || !started_ || !buffersReady_ || !texturesValid_) return;
    float conversion[16];
    video::Video::GetColorConversion(conversion);
    RI::Texture* const* set = textures_[frontSet_];
    ::Varn::Kiva::Engine::Dw::Renderer::DrawMovieFrame(set[0], set[1], set[2], target, conversion);
}

// ---- Per frame ----

void Player::ClearPreparation() {
    // buffersHeld_ is left as it is, so buffers already made are used again instead of allocated
    // twice.
    bufferFull_ = firstDecodeStarted_ = buffersReady_ = texturesValid_ = false;
}

void Player::ClearTimes() {
    lastTimeUs_ = loopOffsetUs_ = 0;
    frameIndex_ = -1;
    width_ = height_ = 0;
    timeUs_ = durationUs_ = kNoTime;
}

bool Player::MakeBuffers() {
    MovieMemory* memory = MovieMemory::Get();
    if (!memory) {
        if (!buffersRefused_) ::Varn::Kiva::Engine::EngineLog("[Movie] no movie memory for the frame buffers\n", 1);
        buffersRefused_ = true;
        return false;
    }
    video_->GetFrameBuffersInfo(&buffers_);
    // Set before allocating, so the buffers count as held even when only some planes succeed;
    // FreeBuffers clears it.
    buffersHeld_ = true;
    bool ok = true;
    for (auto& set : buffers_.planes) {
        for (std::uint32_t p = 0; p < 3; ++p) {
            const std::uint32_t w = p ? buffers_.chromaWidth : buffers_.lumaWidth;
            const std::uint32_t h = p ? buffers_.chromaHeight : buffers_.lumaHeight;
            set[p].data = static_cast<std::uint8_t*>(memory->Allocate(w * h, 16));
            set[p].pitch = w;
            ok = ok && set[p].data;
        }
    }
    // Textures take the corrected height while the buffers keep the decoder's own. Chroma textures
    // are half each way but at least 1: a width of 1 gives 1, not 0.
    const std::uint32_t width = buffers_.lumaWidth;
    const std::uint32_t height = CorrectedHeight(buffers_.lumaWidth, buffers_.lumaHeight);
    for (auto& set : textures_) {
        set[0] = RI::CreateTexture(width, height, 1, 0, kMovieTextureFormat, RI::kPoolDefault);
        for (std::uint32_t p = 1; p < 3; ++p)
            set[p] = RI::CreateTexture(std::max(1u, width / 2), std::max(1u, height / 2), 1, 0, kMovieTextureFormat,
                                       RI::kPoolDefault);
    }
    if (!ok) {
        // Tried again each frame (memory may come free); said once per movie.
        if (!buffersRefused_)
            ::Varn::Kiva::Engine::EngineLog("[Movie] the movie memory cannot hold the frame buffers\n", 1);
        buffersRefused_ = true;
        FreeBuffers();
    }
    return ok;
}

void Player::FreeBuffers() {
    MovieMemory* memory = MovieMemory::Get();
    for (auto& set : buffers_.planes) {
        for (auto& plane : set) {
            // Without the movie memory the pointers are just dropped: its destructor has returned
            // the blocks.
            if (plane.data && memory) memory->Free(plane.data);
            plane = video::Plane{};
        }
    }
    for (auto& set : textures_) {
        for (auto*& texture : set) {
            RI::DestroyTexture(texture);
            texture = nullptr;
        }
    }
    buffersHeld_ = false;
}

void Player::Upload() {
    const std::int32_t from = video_->CurrentBufferIndex();
    if (from < 0) return;
    const std::int32_t to = frontSet_ ^ 1;
    const video::FrameBuffers& b = video_->Buffers();
    bool all = true;
    for (std::uint32_t p = 0; p < 3; ++p) {
        const video::Plane& plane = b.planes[from][p];
        RI::Plane source;
        source.data = plane.data;
        source.pitch = plane.pitch;
        source.width = p ? b.chromaWidth : b.lumaWidth;
        source.height = p ? b.chromaHeight : b.lumaHeight;
        // The upload stands before the && so that a failed plane does not keep the later ones from
        // being uploaded.
        all = RI::UploadTexturePlane(textures_[to][p], source) && all;
    }
    shownFrame_ = video_->FrameNumber();
    // The sets swap even after a failure, and texturesValid_ then keeps Draw from using the front
    // set.
    frontSet_ = to;
    texturesValid_ = all;
}

void Player::DecodeAhead() {
    video_->RegisterFrameBuffers(buffers_);
    video_->DecodeFrame();
}

// Judged by the last uploaded frame, not the one being decoded ahead. With 300 frames and
// endFrame_ 59 playing ends at 59; with -1 it ends at 300.
bool Player::ReachedEnd() const {
    if (video_->Failed()) return true;
    if (shownFrame_ >= video_->Info().frameCount) return true;
    return endFrame_ >= 0 && shownFrame_ >= std::uint32_t(endFrame_);
}

void Player::Publish() {
    if (video_->CurrentBufferIndex() < 0) return;
    video::Video::Realtime realtime;
    video_->GetRealtime(&realtime);
    const std::uint64_t current = TimeOfFrame(shownFrame_, realtime.frameRate, realtime.frameRateDivisor);
    const std::uint64_t duration =
        TimeOfFrame(video_->Info().frameCount, realtime.frameRate, realtime.frameRateDivisor);
    // For 300 frames lasting 10,000,000 us, frame 300 followed by frame 1 at 33,333 adds one
    // duration, so timeUs_ goes on to 10,033,333 instead of jumping back.
    if (current < lastTimeUs_) loopOffsetUs_ += duration;  // wrapped to the start
    frameIndex_ = video_->CurrentBufferIndex();
    width_ = video_->Info().width;
    height_ = CorrectedHeight(video_->Info().width, video_->Info().height);
    timeUs_ = loopOffsetUs_ + current;
    durationUs_ = loop_ ? kNoTime : duration;
    lastTimeUs_ = current;
}

void Player::Update() {
    if (!updateLock_.TryEnter()) return;  // the command thread is opening or closing
    stateLock_.Enter();
    frameIndex_ = -1;
    width_ = height_ = 0;
    timeUs_ = durationUs_ = kNoTime;
    // The loop below stops when Idle brings nothing and is limited by the buffer size: 262,144
    // bytes allow at most three calls.
    if (opened_ && video_) {
        // The I/O's background step: fill the read buffer as far as it goes.
        for (std::uint32_t i = 0; i <= video_->ReadBufferSize() / kIoSlotSize && video_->Idle() > 0; ++i) {
        }
        if (preparing_) {
            if (!bufferFull_) {
                video::Video::Realtime realtime;
                video_->GetRealtime(&realtime);
                bufferFull_ = realtime.readBufferSize == realtime.readBufferUsed;
            }
            if (bufferFull_ && !buffersReady_ && (buffersHeld_ || MakeBuffers())) buffersReady_ = true;
            // Tested before the decode branch, so the first frame is decoded in one Update and
            // uploaded in a later one. It then stays paused until Start.
            if (bufferFull_ && buffersReady_ && firstDecodeStarted_) {
                Upload();
                video_->NextFrame();
                video_->Pause(true);
                preparing_ = false;
                ready_ = true;
            } else if (bufferFull_ && buffersReady_) {
                DecodeAhead();
                firstDecodeStarted_ = true;
            }
        }
        // The order matters: a pending start is handled after the advance, so the Update that
        // unpauses the movie only decodes ahead, and the next frame is taken by a later Update.
        if (ready_) {
            if (playing_ && !startRequested_ && !video_->Wait()) {
                Upload();
                video_->NextFrame();
                // When the decoder asks to skip, one further frame is decoded and passed over
                // without an upload, at most one per Update.
                if (video_->ShouldSkip()) {
                    video_->DecodeFrame();
                    video_->NextFrame();
                }
                DecodeAhead();
            }
            if (playing_ && !startRequested_) video_->Pause(paused_);
            if (startRequested_) {
                video_->Pause(false);
                DecodeAhead();
                startRequested_ = false;
                playing_ = true;
            }
            if (playing_ && !startRequested_ && ReachedEnd()) {
                if (loop_) {
                    // If the start frame is already shown, as when start and end fall on the same
                    // frame, no further jump is made. With no start time the jump is left to the
                    // decoder, which was told to loop.
                    if (startFrame_ >= 0 && shownFrame_ != std::uint32_t(startFrame_)) {
                        video_->Goto(std::uint32_t(startFrame_));
                        DecodeAhead();
                    }
                } else {
                    // The movie stays open after its end, so Stop is still needed; clearing the
                    // preparation stops Draw.
                    video_->Pause(true);
                    ready_ = playing_ = paused_ = preparing_ = false;
                    ClearPreparation();
                }
            }
        }
        Publish();
    }
    // Closing ends here rather than on the command thread; after this Play is accepted again.
    if (!opened_ && buffersHeld_) {
        FreeBuffers();
        texturesValid_ = buffersReady_ = false;
    }
    stateLock_.Leave();
    updateLock_.Leave();
}

}  // namespace Detail::Windows

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie
