/*
 * Decodes the Ogg entries of a sound bank from start to end and reports the first problem as text.
 * For each entry the offsets are checked, the header packets and data pages are joined in one
 * OggInput, and the decoder pulls from that buffer through a callback until it has no more
 * samples. Entries of other formats are skipped, and the decoded samples are thrown away.
 */
#include "AudioCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <plat/audio/Vorbis.h>

namespace vireo::pack {

namespace Qzb = ::Varn::Kiva::Engine::Sd::Driver::Qzb;

namespace {

// The bytes of one Ogg audio entry as the voice hands them to the decoder: its header packets
// (unscrambled) and then its data's pages.
struct OggInput {
    std::vector<std::uint8_t> bytes;
    // The read position, at most bytes.size(), so the subtraction in read cannot wrap.
    std::size_t at = 0;
    // Hands out what is left when less than size remains, and 0 at the end.
    static std::int32_t read(void* user, void* buffer, std::int32_t size) {
        auto* in = static_cast<OggInput*>(user);
        const std::size_t n = std::min<std::size_t>(std::size_t(size), in->bytes.size() - in->at);
        if (n) std::memcpy(buffer, in->bytes.data() + in->at, n);
        in->at += n;
        return std::int32_t(n);
    }
};

}  // namespace

std::string checkOggAudio(const std::uint8_t* data, std::size_t size) {
    if (size < Qzb::kFileHeaderSize) return "shorter than a bank's header";
    const std::size_t table = Qzb::U16(data + Qzb::kTableHeaderAt);
    if (table + Qzb::kAudioTableAt + 4 > size) return "its table header lies outside the bank";
    const std::uint32_t count = Qzb::U16(data + table + Qzb::kAudioCountAt);
    const std::uint64_t offsets = Qzb::U32(data + table + Qzb::kAudioTableAt);
    // Holds 32768 samples shared among the channels: 16384 frames for stereo, 4096 for eight
    // channels.
    std::vector<std::int16_t> pcm(4096 * 8);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Offsets are 4 bytes each, so entry 2 needs the table to reach offsets + 12. The 64-bit
        // sums cannot wrap on 32-bit fields.
        if (offsets + 4ull * (i + 1) > size) return "audio " + std::to_string(i) + ": its offset lies outside the bank";
        const std::uint64_t headAt = Qzb::U32(data + offsets + 4ull * i);
        if (headAt + Qzb::kAudioHeadSize > size) return "audio " + std::to_string(i) + ": its head lies outside the bank";
        const std::uint8_t* head = data + headAt;
        if (std::int32_t(Qzb::U32(head + Qzb::kFormatAt)) != Qzb::kFormatOgg) continue;
        const std::uint64_t extra = Qzb::U32(head + Qzb::kExtraSizeAt), length = Qzb::U32(head + Qzb::kDataSizeAt);
        // With bit 0 of the flags set, aux bytes lie between the head and the Ogg sub-header; the
        // data follows the whole extra part.
        const std::uint64_t aux = (Qzb::U32(head + Qzb::kAudioFlagsAt) & 1) ? Qzb::U32(head + 0x24) : 0;
        const std::uint64_t subAt = headAt + Qzb::kAudioHeadSize + aux, dataAt = headAt + Qzb::kAudioHeadSize + extra;
        const std::string where = "audio " + std::to_string(i) + ": ";
        // aux is compared first because extra - aux is unsigned. The 24 bytes cover the last
        // sub-header field, read at offset 20.
        if (aux > extra || extra - aux < 24 || dataAt + length > size) return where + "its parts lie outside the bank";
        const std::uint8_t* sub = data + subAt;
        OggInput in;
        const std::uint64_t packetsAt = subAt + sub[1] + Qzb::U32(sub + 16), packets = Qzb::U32(sub + 20);
        if (sub[0] != 0 && packets != 0) {
            if (packetsAt + packets > size) return where + "its header packets lie outside the bank";
            in.bytes.assign(data + packetsAt, data + packetsAt + packets);
            // In mode 2 the packets are XORed with the byte sub[2], unless they already start with
            // the plain page mark.
            if (sub[0] == 2 && packets >= 4 && std::memcmp(in.bytes.data(), "OggS", 4) != 0)
                for (std::uint8_t& b : in.bytes) b ^= sub[2];
        }
        in.bytes.insert(in.bytes.end(), data + dataAt, data + dataAt + length);
        plat::audio::vorbis::Decoder decoder;
        if (!decoder.open(&OggInput::read, &in)) return where + "the Ogg Vorbis decoder refuses it: " + decoder.errorText();
        const std::int32_t frames = std::int32_t(pcm.size() / std::size_t(std::max(1, decoder.channels())));
        std::int32_t got = 0;
        // The loop body is empty because decoding itself brings out errors and counts damaged
        // pages.
        while ((got = decoder.decode(pcm.data(), frames)) > 0) {
        }
        if (got < 0) return where + "the Ogg Vorbis decoder fails in it: " + decoder.errorText();
        if (decoder.damageCount() != 0)
            return where + std::to_string(decoder.damageCount()) +
                   " of its Ogg pages fail their checksum or are missing: the decoder skips them";
    }
    return std::string();
}


}  // namespace vireo::pack
