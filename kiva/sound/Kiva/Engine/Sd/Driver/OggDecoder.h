// The driver's side of an Ogg Vorbis decoder: one decode call fills an output from an input
// range, pulling the input through the decoder's read callback; a restart request makes the
// next call resume at the start of a fresh input (the loop start) and, with a crossfade value,
// blend up to 64 frames across the seam. All decoding is serialised by one global lock; the
// number of decoder states alive is counted.
#pragma once
#include <cstdint>

namespace plat::audio::vorbis {
class Decoder;
}

namespace Varn::Kiva::Engine::Sd::Driver {

struct DecodeDescriptor {
    std::uint8_t* output = nullptr;
    const std::uint8_t* input = nullptr;
    std::uint32_t wanted = 0;    // bytes of output
    std::uint32_t inputSize = 0;
    std::uint32_t produced = 0;  // bytes written
    std::uint32_t consumed = 0;  // input bytes read
    std::uint32_t sizeHint = 0;
};

class OggDecoder {
public:
    static constexpr std::uint32_t kSeamFrames = 64;
    static constexpr std::uint32_t kScratchBytes = 768;

    OggDecoder();
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // 1 when input remains, 0 when it was used up, -1 on an error (logged or reported).
    std::int32_t Decode(DecodeDescriptor& d, bool continuing);
    void RequestRestart(std::uint32_t crossfade);
    // For input read in pieces: input that ends inside the header pages is not an error, the
    // next decode reads on with the next piece.
    void AllowPartialHeaders() { partialHeaders_ = true; }
    void Close();
    std::int32_t GetChannels() const { return channels_; }
    static std::int32_t GetLiveCount();

private:
    static std::int32_t Read(void* user, void* buffer, std::int32_t size);
    std::int32_t DecodeInto(std::uint8_t* out, std::uint32_t bytes);
    enum class OpenResult { Opened, Waiting, Failed };
    OpenResult Open();
    void Blend(std::int16_t* old, const std::int16_t* fresh, std::uint32_t frames);

    plat::audio::vorbis::Decoder* decoder_ = nullptr;
    enum : std::uint32_t { kRestartRequested = 1, kRestartReached = 2, kInputError = 4 };
    std::uint32_t flags_ = 0;
    std::uint32_t crossfade_ = 0;
    DecodeDescriptor* current_ = nullptr;
    std::int32_t channels_ = 0;
    std::uint32_t frameBytes_ = 0;
    bool partialHeaders_ = false;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
