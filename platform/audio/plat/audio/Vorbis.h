// Ogg Vorbis decoding over libvorbis and libogg: the decoder pulls its input through a read
// callback, decodes the three header packets once at open, and yields interleaved 16-bit PCM
// (float output clamped and rounded). restart() forgets buffered pages and the synthesis
// state, so decoding resumes at the next page the callback delivers (after a seek, or at a
// loop start). One decoder per stream; not thread-safe.
#pragma once
#include <cstdint>

namespace plat::audio::vorbis {

// Fills buffer with up to size bytes of the stream; answers the bytes given, 0 at its end or
// -1 on a read error.
using ReadFunction = std::int32_t (*)(void* user, void* buffer, std::int32_t size);

class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Reads until the header packets are decoded. False (with errorText) when the stream is
    // not Vorbis, its headers are damaged, or the input ends or fails first. When the input
    // only ended inside the headers, waitingForHeaders() is true and continueOpen() reads on
    // once more input has come (a stream read in pieces).
    bool open(ReadFunction read, void* user);
    bool continueOpen();
    bool waitingForHeaders() const { return waiting_; }
    void close();  // open may be called again afterwards
    bool isOpen() const { return open_; }
    std::int32_t channels() const;
    std::int32_t sampleRate() const;
    std::int32_t bitsPerSample() const { return 16; }

    // Writes up to maxFrames frames; answers the frames written, 0 at the end of the input,
    // or -1 (with errorText) on a read error. Damaged audio packets are skipped.
    std::int32_t decode(std::int16_t* out, std::int32_t maxFrames);
    void restart();
    const char* errorText() const { return error_; }
    // Damage skipped since open: runs of bytes that were no whole page (a page whose checksum
    // fails is skipped so), and gaps in a stream's packets. 0 for a stream read whole and sound.
    std::uint32_t damageCount() const { return damage_; }

private:
    bool readMore();
    bool nextPage();
    bool readHeaders();
    struct State;
    State* state_ = nullptr;
    ReadFunction read_ = nullptr;
    void* user_ = nullptr;
    bool open_ = false;
    bool ended_ = false;
    bool waiting_ = false;
    int headers_ = 0;
    std::uint32_t damage_ = 0;
    const char* error_ = "";
};

}  // namespace plat::audio::vorbis
