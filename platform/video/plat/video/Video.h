// The video decoder stand-in: plays a container movie read only through the caller's I/O
// (header reads, then frame reads through its ring buffer, filled by `Idle` steps), decodes
// frames into frame buffers the caller registers, and paces them by the os clocks. Sound
// tracks are chosen at open and their volumes recorded; there is no sound output here.
// One thread drives a Video at a time; the I/O may be filled from another.
#pragma once
#include <cstdint>
#include <vector>

#include <plat/video/Container.h>

namespace plat::video {

// The I/O a movie is read through (the player's plug-in implements it).
class Io {
public:
    virtual ~Io() = default;
    static constexpr std::uint32_t kNoOffset = 0xffffffffu;
    virtual std::uint32_t ReadHeader(std::uint32_t offset, void* destination, std::uint32_t size) = 0;
    virtual std::uint32_t BufferSize(std::uint32_t requested) = 0;
    virtual void SetInfo(void* buffer, std::uint32_t size, std::uint32_t fileSize) = 0;
    virtual std::uint32_t ReadFrame(std::uint32_t offset, void* destination, std::uint32_t count) = 0;
    virtual std::int32_t Idle() = 0;
    virtual std::uint32_t BackgroundControl(std::uint32_t flags) = 0;
    virtual void Close() = 0;
    virtual std::uint32_t BufferedCount() const = 0;
    // True when the ring takes no more: less than one slot free, or the whole file read.
    virtual bool Filled() const = 0;
};

// Opens the I/O for a movie name; null on failure. The Video deletes what it returns.
using OpenIoFunction = Io* (*)(const char* name);

struct Plane {
    std::uint8_t* data = nullptr;
    std::uint32_t pitch = 0;
};
struct FrameBuffers {
    std::uint32_t lumaWidth = 0, lumaHeight = 0, chromaWidth = 0, chromaHeight = 0;
    Plane planes[2][3];  // two sets of luma, chroma red, chroma blue, filled in by the caller
};

// Where a Video's read buffer comes from (the decoder's one large allocation); null functions
// restore the C heap. A Video frees its buffer with the function it was allocated under.
using AllocateFunction = void* (*)(std::uint32_t size);
using FreeFunction = void (*)(void* address);
void SetMemory(AllocateFunction allocate, FreeFunction free);

class Video {
public:
    // Null when the I/O does not open, the header or index is bad or the read buffer cannot
    // be had. `tracks` picks up to four
    // of the movie's tracks (numbers past the movie's are ignored).
    static Video* Open(const char* name, OpenIoFunction open, const std::uint32_t* tracks, std::uint32_t trackCount);
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    const MovieInfo& Info() const { return info_; }
    std::uint32_t FrameNumber() const { return frameNumber_; }  // 1 .. frame count, the frame shown next
    std::uint32_t ReadBufferSize() const { return ringSize_; }
    std::uint32_t ReadBufferUsed() const;
    // The read buffer as a player watches it: used equals size once the I/O has buffered all
    // it can (a short movie never fills a large ring, so then used counts the ring as full).
    struct Realtime {
        std::uint32_t frameRate = 0, frameRateDivisor = 1;
        std::uint32_t readBufferSize = 0, readBufferUsed = 0;
    };
    void GetRealtime(Realtime* out) const;
    // Rows R, G, B, A of (luma, chroma red, chroma blue, 1) factors that turn the planes'
    // samples (0..1) into colour: studio-range BT.601.
    static void GetColorConversion(float rows[16]);
    std::int32_t Idle();  // one background step of the I/O: bytes read, 0 none, -1 lock busy

    void GetFrameBuffersInfo(FrameBuffers* buffers) const;
    void RegisterFrameBuffers(const FrameBuffers& buffers);
    // Decodes the current frame into the set after the last one; false on a read or data
    // error (the movie is then over).
    bool DecodeFrame();
    std::int32_t CurrentBufferIndex() const { return currentSet_; }  // -1 before the first decode
    const FrameBuffers& Buffers() const { return buffers_; }
    void NextFrame();            // moves on one frame, wrapping to 1 when looping
    bool Wait();                 // true while it is too early for the next frame
    bool ShouldSkip() const;     // more than a frame behind
    void Pause(bool on);
    void Goto(std::uint32_t frame);  // 1-based
    void SetWillLoop(bool on) { loop_ = on; }
    bool Failed() const { return failed_; }

    void SetVolume(std::uint32_t track, std::int32_t volume);
    std::int32_t Volume(std::uint32_t track) const;  // -1 for a track not opened
    void SetSpeakerVolumes(std::uint32_t track, const std::uint32_t* speakers, std::uint32_t count);
    std::uint32_t SpeakerMask(std::uint32_t track) const;
    const std::vector<std::uint8_t>& Pcm(std::uint32_t track) const;  // of the last decoded frame

private:
    Video() = default;
    std::uint64_t FrameDueMicroseconds(std::uint32_t frame) const;

    Io* io_ = nullptr;
    MovieInfo info_;
    std::vector<IndexEntry> index_;
    std::uint8_t* ring_ = nullptr;
    FreeFunction freeRing_ = nullptr;
    std::uint32_t ringSize_ = 0;
    std::uint32_t tracks_[kMaxTracks] = {};
    std::uint32_t trackCount_ = 0;
    std::int32_t volumes_[kMaxTracks] = {};
    std::uint32_t speakerMasks_[kMaxTracks] = {};
    FrameBuffers buffers_;
    Frame frame_;
    std::vector<std::uint8_t> record_;
    std::uint32_t frameNumber_ = 1;
    std::int32_t currentSet_ = -1;
    bool loop_ = false;
    bool paused_ = false;
    bool failed_ = false;
    std::uint64_t startUs_ = 0;     // clock time at which frame 1 was due
    std::uint64_t pausedAtUs_ = 0;
};

}  // namespace plat::video
