/*
 * Plays a movie by pulling records through the caller's Io and copying decoded planes into the
 * caller's frame buffers. Open reads the header, then the index, then sets up the read buffer and
 * starts the clock. After that the caller drives it: DecodeFrame handles the frame numbered
 * frameNumber_, Wait and ShouldSkip compare that number with the clock, and NextFrame moves it on.
 * Pause, Goto and looping work by shifting startUs_, from which due times are derived.
 */
#include "plat/video/Video.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <plat/os/Clock.h>

namespace plat::video {

namespace {
// malloc may return null for size zero, which Open would take as a failure, so one byte is asked
// for instead.
void* heapAllocate(std::uint32_t size) { return std::malloc(size ? size : 1); }
void heapFree(void* address) { std::free(address); }
std::atomic<AllocateFunction> allocateMemory{&heapAllocate};
std::atomic<FreeFunction> freeMemory{&heapFree};
}  // namespace

void SetMemory(AllocateFunction allocate, FreeFunction free) {
    // A lone function is not accepted: unless both are given, both go back to the C heap.
    const bool both = allocate && free;
    allocateMemory = both ? allocate : &heapAllocate;
    freeMemory = both ? free : &heapFree;
}

Video* Video::Open(const char* name, OpenIoFunction open, const std::uint32_t* tracks, std::uint32_t trackCount) {
    Io* io = open ? open(name) : nullptr;
    if (!io) return nullptr;
    Video* video = new Video();
    // From here the Video owns the I/O, so deleting the Video on a failing path also closes and
    // deletes it.
    video->io_ = io;
    std::uint8_t header[kHeaderSize];
    bool ok = io->ReadHeader(0, header, kHeaderSize) == kHeaderSize && parseHeader(header, kHeaderSize, &video->info_);
    if (ok) {
        // The index can be read once the header is parsed, because the frame count gives its size.
        std::vector<std::uint8_t> index(std::size_t(video->info_.frameCount) * kIndexEntrySize);
        ok = io->ReadHeader(Io::kNoOffset, index.data(), std::uint32_t(index.size())) == index.size() &&
             parseIndex(video->info_, index.data(), index.size(), &video->index_);
    }
    if (!ok) {
        delete video;
        return nullptr;
    }
    std::uint32_t largest = 0;
    for (const IndexEntry& e : video->index_) largest = std::max(largest, e.size);
    // The I/O is told the largest record and answers with the ring size to allocate.
    const std::uint32_t ringSize = io->BufferSize(largest);
    video->freeRing_ = freeMemory.load();
    video->ring_ = static_cast<std::uint8_t*>(allocateMemory.load()(ringSize));
    if (!video->ring_) {
        delete video;
        return nullptr;
    }
    video->ringSize_ = ringSize;
    io->SetInfo(video->ring_, video->ringSize_, video->info_.fileSize);
    for (std::uint32_t i = 0; i < trackCount && tracks && video->trackCount_ < kMaxTracks; ++i) {
        // A number the movie lacks uses up no slot: for a movie of two tracks, the list 5, 1 opens
        // track 1 in slot 0.
        if (tracks[i] >= video->info_.trackCount) continue;
        video->tracks_[video->trackCount_] = tracks[i];
        video->volumes_[video->trackCount_] = 32768;
        // Bits 0 and 1, so speakers 0 and 1 are on at first.
        video->speakerMasks_[video->trackCount_] = 3;
        ++video->trackCount_;
    }
    // Taken last, so the time spent opening does not make frame 1 late.
    video->startUs_ = plat::os::microseconds();
    return video;
}

Video::~Video() {
    // The I/O was handed the ring in SetInfo, so it is closed and deleted before that memory is
    // freed.
    if (io_) {
        io_->Close();
        delete io_;
    }
    if (ring_) freeRing_(ring_);
}

std::uint32_t Video::ReadBufferUsed() const { return io_->BufferedCount(); }

std::int32_t Video::Idle() { return io_->Idle(); }

void Video::GetRealtime(Realtime* out) const {
    out->frameRate = info_.frameRate;
    out->frameRateDivisor = info_.frameRateDivisor;
    out->readBufferSize = ringSize_;
    // Until the I/O reports itself filled, the count stays below the size: a ring of 1000 holding
    // 1000 bytes reports 999.
    out->readBufferUsed = io_->Filled() ? ringSize_ : std::min(io_->BufferedCount(), ringSize_ ? ringSize_ - 1 : 0);
}

void Video::GetColorConversion(float rows[16]) {
    // The last column gathers the black level and the chroma midpoint. For R it is -(1.164383 x
    // 0.0625 + 1.596027 x 0.5) = -0.870787.
    static const float kRows[16] = {
        1.164383f, 1.596027f, 0.0f,      -0.870787f,  // R
        1.164383f, -0.812968f, -0.391762f, 0.529591f,  // G
        1.164383f, 0.0f,      2.017232f, -1.081389f,  // B
        0.0f,      0.0f,      0.0f,      1.0f,        // A
    };
    std::memcpy(rows, kRows, sizeof kRows);
}

void Video::GetFrameBuffersInfo(FrameBuffers* buffers) const {
    *buffers = FrameBuffers{};
    buffers->lumaWidth = info_.width;
    buffers->lumaHeight = info_.height;
    buffers->chromaWidth = info_.chromaWidth();
    buffers->chromaHeight = info_.chromaHeight();
}

void Video::RegisterFrameBuffers(const FrameBuffers& buffers) { buffers_ = buffers; }

bool Video::DecodeFrame() {
    // Standing past the last frame returns false without setting failed_, unlike a read or data
    // error.
    if (failed_ || frameNumber_ == 0 || frameNumber_ > index_.size()) return false;
    const IndexEntry& e = index_[frameNumber_ - 1];
    record_.resize(e.size);
    if (io_->ReadFrame(e.offset, record_.data(), e.size) != e.size || !decodeFrame(info_, record_.data(), e.size, &frame_)) {
        failed_ = true;
        return false;
    }
    // The first decode fills set 0, later ones alternate, so the set decoded last stays intact
    // while the new one is written.
    std::int32_t set = currentSet_ < 0 ? 0 : currentSet_ ^ 1;
    const std::uint32_t widths[3] = {info_.width, info_.chromaWidth(), info_.chromaWidth()};
    const std::uint32_t heights[3] = {info_.height, info_.chromaHeight(), info_.chromaHeight()};
    for (int p = 0; p < 3; ++p) {
        const Plane& plane = buffers_.planes[set][p];
        if (!plane.data || plane.pitch < widths[p]) continue;  // no buffer registered for it
        // Rows are copied one at a time because the caller's pitch may be wider than the tightly
        // packed plane.
        for (std::uint32_t y = 0; y < heights[p]; ++y)
            std::memcpy(plane.data + std::size_t(y) * plane.pitch, frame_.planes[p].data() + std::size_t(y) * widths[p],
                        widths[p]);
    }
    // Changed after the copy, so a failed decode leaves the index at the last good set.
    currentSet_ = set;
    return true;
}

std::uint64_t Video::FrameDueMicroseconds(std::uint32_t frame) const {
    // Multiplying before dividing keeps fractional rates exact: at 30000/1001, frame 31 is due 30
    // x 1001 x 1000000 / 30000 = 1,001,000 microseconds after the start. Rounding does not add up
    // from frame to frame.
    return startUs_ + std::uint64_t(frame - 1) * info_.frameRateDivisor * 1000000ull / info_.frameRate;
}

void Video::NextFrame() {
    if (frameNumber_ < info_.frameCount) {
        ++frameNumber_;
    } else if (loop_ && info_.frameCount > 0) {
        // The clock of the new round starts where the last frame's slot ended.
        startUs_ = FrameDueMicroseconds(info_.frameCount + 1);
        frameNumber_ = 1;
    } else {
        // One past the frame count marks the end, where DecodeFrame returns false and Wait returns
        // true.
        frameNumber_ = info_.frameCount + 1;
    }
}

bool Video::Wait() {
    if (paused_ || frameNumber_ > info_.frameCount) return true;
    return plat::os::microseconds() < FrameDueMicroseconds(frameNumber_);
}

bool Video::ShouldSkip() const {
    // The last frame is not skipped, since no later one would replace it.
    if (paused_ || frameNumber_ >= info_.frameCount) return false;
    return plat::os::microseconds() >= FrameDueMicroseconds(frameNumber_ + 1);
}

void Video::Pause(bool on) {
    // A repeated Pause(true) would otherwise move pausedAtUs_ forward and count paused time as
    // played.
    if (on == paused_) return;
    std::uint64_t now = plat::os::microseconds();
    if (on)
        pausedAtUs_ = now;
    else
        startUs_ += now - pausedAtUs_;  // the time paused does not count
    paused_ = on;
}

void Video::Goto(std::uint32_t frame) {
    if (info_.frameCount == 0) return;
    frame = std::clamp<std::uint32_t>(frame, 1, info_.frameCount);
    std::uint64_t now = paused_ ? pausedAtUs_ : plat::os::microseconds();
    // The bracket is the frame's distance from frame 1, so the frame becomes due now; at 25 frames
    // a second, frame 26 puts the start one second back. While paused, the pause time serves as
    // now, and resuming then adds the paused span.
    startUs_ = now - (FrameDueMicroseconds(frame) - startUs_);
    frameNumber_ = frame;
}

void Video::SetVolume(std::uint32_t track, std::int32_t volume) {
    // A track listed twice at open has two slots; both are set here, and Volume reads the first.
    for (std::uint32_t i = 0; i < trackCount_; ++i)
        if (tracks_[i] == track) volumes_[i] = volume;
}

std::int32_t Video::Volume(std::uint32_t track) const {
    for (std::uint32_t i = 0; i < trackCount_; ++i)
        if (tracks_[i] == track) return volumes_[i];
    return -1;
}

void Video::SetSpeakerVolumes(std::uint32_t track, const std::uint32_t* speakers, std::uint32_t count) {
    for (std::uint32_t i = 0; i < trackCount_; ++i) {
        if (tracks_[i] != track) continue;
        // The list replaces the old mask: speakers 0 and 2 give 5, and an empty list gives 0.
        // Numbers from 32 up are passed over, as such a shift is undefined.
        speakerMasks_[i] = 0;
        for (std::uint32_t k = 0; k < count; ++k)
            if (speakers[k] < 32) speakerMasks_[i] |= 1u << speakers[k];
    }
}

std::uint32_t Video::SpeakerMask(std::uint32_t track) const {
    for (std::uint32_t i = 0; i < trackCount_; ++i)
        if (tracks_[i] == track) return speakerMasks_[i];
    return 0;
}

// Sound is indexed by the movie's track number, not by slot. The reference points into the frame
// that the next DecodeFrame overwrites.
const std::vector<std::uint8_t>& Video::Pcm(std::uint32_t track) const {
    static const std::vector<std::uint8_t> none;
    for (std::uint32_t i = 0; i < trackCount_; ++i)
        if (tracks_[i] == track) return frame_.pcm[track];
    return none;
}

}  // namespace plat::video
