// libFuzzer entry over the Ogg Vorbis decoder: the input is an Ogg stream read in chunks of
// 1-256 bytes (byte 0 sets the size); it is opened, decoded to the end, restarted at the
// middle of the input and decoded again. Nothing may read outside the input or hang.
#include <plat/audio/Vorbis.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    std::size_t chunk;
    static std::int32_t Read(void* user, void* buffer, std::int32_t size) {
        auto* s = static_cast<Source*>(user);
        const std::size_t n = std::min({std::size_t(size), s->chunk, s->size - s->at});
        std::memcpy(buffer, s->data + s->at, n);
        s->at += n;
        return std::int32_t(n);
    }
};

void DecodeToEnd(plat::audio::vorbis::Decoder& d) {
    std::int16_t out[512 * 8];
    const std::int32_t frames = 4096 / std::max(1, d.channels());
    // The input bounds the work: every call consumes input or ends.
    for (int i = 0; i < 100000 && d.decode(out, std::min(frames, 512)) > 0; ++i) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Source s{data + 1, size - 1, 0, std::size_t(data[0]) + 1};
    plat::audio::vorbis::Decoder d;
    if (!d.open(&Source::Read, &s)) return 0;
    if (d.channels() > 8) return 0;
    DecodeToEnd(d);
    d.restart();
    s.at = s.size / 2;
    DecodeToEnd(d);
    return 0;
}
