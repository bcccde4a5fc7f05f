/*
 * Builds little-endian sound bank images in memory from a spec, along with a layout that records
 * where each part landed. Build lays down a 48-byte header, a table header and zeroed offset
 * tables, then appends the records and fills each table slot with its record's offset. These
 * offsets count from the start of the buffer. BuildStream wraps one audio entry in a one-sound
 * bank, and PcmAudio, WaveAudio and OggAudio make such entries from samples or files.
 */
#include <writers/QzbWriter.h>

#include <writers/TrackAssembler.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qzbtest {

// Overwrites bytes that already exist, so the caller must have sized b to at least at + 2. 0x1234
// lands as 34 12.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t Get32(const Bytes& b, std::size_t at) {
    // Each byte is widened before its shift: a plain byte promotes to signed int, and 0x80 or more
    // shifted by 24 would reach the sign bit.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

namespace {

// Appends a zeroed area of n bytes aligned to 4; answers its offset.
std::uint32_t Grow(Bytes& b, std::size_t n) {
    while (b.size() % 4) b.push_back(0);
    // Taken after the padding, so a 45-byte buffer answers 48. With n of 0 the current end is
    // answered, and the next Grow can answer the same offset.
    const std::uint32_t at = std::uint32_t(b.size());
    // The resize may move the storage, which is why callers keep offsets and ask for b.data()
    // again after each Grow.
    b.resize(b.size() + n, 0);
    return at;
}

// Lays out one sound: 16 fixed bytes, the optional blocks in ascending order of their flag bits,
// the track list, then the afterList bytes as given.
Bytes SoundRecord(const SoundSpec& s) {
    Bytes r(16, 0);
    // Bits are only added to extraFlags, so a caller can announce a block through it that is not
    // written.
    std::uint16_t flags = s.extraFlags;
    // Presence sets the bit, not the value: a parameterEntries that holds 0 still gets its flag
    // and a 20-byte block.
    if (s.parameterEntries) flags |= 1u << 8;
    if (s.ducking) flags |= 1u << 10;
    if (s.levels) flags |= 1u << 11;
    if (s.lengthMs) flags |= 1u << 13;
    r[0] = std::uint8_t(s.tracks.size());
    r[1] = s.bus;
    r[2] = s.priority;
    r[3] = s.type;
    Put16(r, 4, flags);
    Put16(r, 6, s.attributeIndex);
    std::memcpy(r.data() + 8, &s.headerVolume, 4);
    Put16(r, 12, s.soundNumber);
    r[14] = s.gameValue;
    if (s.parameterEntries) {
        // The size counts the whole block, its own field included: 2 entries give 16 + 32 + 4 =
        // 52.
        const std::size_t at = r.size(), size = 16 + 16 * *s.parameterEntries + 4;
        r.resize(at + size, 0);
        Put32(r, at, std::uint32_t(size));
        Put32(r, at + 4, *s.parameterEntries);
    }
    if (s.ducking) {
        const std::size_t at = r.size();
        r.resize(at + 12, 0);
        r[at] = 12;
        r[at + 1] = 2;
    }
    if (s.levels) {
        // The size is stored in a single byte, which holds it up to 14 levels (16 + 224 = 240).
        const std::size_t at = r.size(), size = 16 + 16 * std::size_t(*s.levels);
        r.resize(at + size, 0);
        r[at + 1] = std::uint8_t(size);
        r[at + 2] = *s.levels;
    }
    if (s.lengthMs) {
        const std::size_t at = r.size();
        r.resize(at + 8, 0);
        Put16(r, at + 2, 8);
        Put32(r, at + 4, *s.lengthMs);
    }
    // Order sounds (5, 13) read 8-byte entries too.
    const std::size_t entry = s.type == 2 || s.type == 4 || s.type == 5 || s.type == 12 || s.type == 13 ? 8 : 4;
    // audioWords and entryWords may be shorter than tracks, and the fields they don't reach stay
    // zero. With 4-byte entries the entryWords are not written.
    for (std::size_t i = 0; i < s.tracks.size(); ++i) {
        const std::size_t at = r.size();
        r.resize(at + entry, 0);
        Put16(r, at, s.tracks[i]);
        if (i < s.audioWords.size()) Put16(r, at + 2, s.audioWords[i]);
        if (entry == 8 && i < s.entryWords.size()) Put32(r, at + 4, s.entryWords[i]);
    }
    r.insert(r.end(), s.afterList.begin(), s.afterList.end());
    return r;
}

}  // namespace

// Records follow the tables in the order sounds, tracks, audio, params, attributes; audioLast
// moves the audio behind the attributes. out may be null when the caller has no use for the
// offsets.
Bytes Build(const BankSpec& spec, Layout* out) {
    Layout layout;
    Bytes b(48, 0);
    std::memcpy(b.data(), "VRKTHXQF", 8);
    Put32(b, 8, spec.version);
    // The header's own length, equal to the size b starts with. The table header begins there, so
    // the literal positions from 48 to 72 below depend on it.
    Put16(b, 14, 48);
    // In version 1 the table header ends at 64, where the sound table starts. The writes to 64 and
    // 72 are therefore tied to the version, or they would land in the sound table.
    const std::size_t tableHeaderSize = spec.version == 1 ? 16 : 32;
    Grow(b, tableHeaderSize);
    const std::size_t sounds = spec.sounds.size();
    Put16(b, 48, std::uint16_t(sounds));
    Put16(b, 50, std::uint16_t(spec.tracks.size()));
    Put16(b, 52, std::uint16_t(spec.audio.size()));
    Put16(b, 54, spec.bankNumber);
    // The tables are reserved before any record, since the header fields and the slots filled in
    // the loops below need their final offsets.
    layout.soundTable = Grow(b, 4 * sounds);
    layout.trackTable = Grow(b, 4 * spec.tracks.size());
    layout.audioTable = Grow(b, 4 * spec.audio.size());
    const bool params = spec.version >= 2 && spec.withParams;
    const bool attributes = spec.version >= 3 && spec.withAttributes;
    if (params) layout.paramTable = Grow(b, 4 * sounds);
    if (attributes) layout.attributeTable = Grow(b, 4 * sounds);
    Put32(b, 56, layout.trackTable);
    Put32(b, 60, layout.audioTable);
    if (spec.version >= 2) Put32(b, 64, layout.paramTable);
    if (spec.version >= 3) Put32(b, 72, layout.attributeTable);
    for (std::size_t i = 0; i < sounds; ++i) {
        // Built apart from b so that its size is known before the area for it is reserved.
        const Bytes record = SoundRecord(spec.sounds[i]);
        const std::uint32_t at = Grow(b, record.size());
        std::memcpy(b.data() + at, record.data(), record.size());
        Put32(b, layout.soundTable + 4 * i, at);
        layout.sounds.push_back(at);
    }
    for (std::size_t i = 0; i < spec.tracks.size(); ++i) {
        const std::uint32_t at = Grow(b, spec.tracks[i].size());
        std::memcpy(b.data() + at, spec.tracks[i].data(), spec.tracks[i].size());
        Put32(b, layout.trackTable + 4 * i, at);
        layout.tracks.push_back(at);
    }
    // Held in a lambda because the audio goes either before or after the params and attributes.
    // Exactly one of the two calls runs, so layout.audio gets one offset per entry.
    auto writeAudio = [&] {
        for (std::size_t i = 0; i < spec.audio.size(); ++i) {
            const AudioSpec& a = spec.audio[i];
            // The extra part is aux followed by the format header, and the data starts right
            // behind it. With 16 bytes of aux and a 28-byte format header, extra is 44 and the
            // data begins at at + 76.
            const std::size_t extra = a.aux.size() + a.formatHeader.size();
            const std::uint32_t at = Grow(b, 32 + extra + a.data.size());
            Put32(b, at, std::uint32_t(a.data.size()));
            Put32(b, at + 4, a.channels);
            Put32(b, at + 8, a.sampleRate);
            Put32(b, at + 12, std::uint32_t(a.format));
            Put32(b, at + 16, a.loopStart);
            Put32(b, at + 20, a.loopEnd);
            Put32(b, at + 24, std::uint32_t(extra));
            Put32(b, at + 28, a.aux.empty() ? 0 : 1);
            std::size_t p = at + 32;
            if (!a.aux.empty()) {
                std::memcpy(b.data() + p, a.aux.data(), a.aux.size());
                // Replaces bytes 4 to 7 of the copied aux with its length, so it must follow the
                // copy, and a non-empty aux needs at least 8 bytes.
                Put32(b, p + 4, std::uint32_t(a.aux.size()));
                p += a.aux.size();
            }
            if (!a.formatHeader.empty()) std::memcpy(b.data() + p, a.formatHeader.data(), a.formatHeader.size());
            p += a.formatHeader.size();
            if (!a.data.empty()) std::memcpy(b.data() + p, a.data.data(), a.data.size());
            Put32(b, layout.audioTable + 4 * i, at);
            layout.audio.push_back(at);
        }
    };
    if (!spec.audioLast) writeAudio();
    // The flag sits in the loop condition, so without params no record is made and the missing
    // table is not touched.
    for (std::size_t i = 0; params && i < sounds; ++i) {
        const std::uint32_t at = Grow(b, 128);
        if (i < spec.params.size()) {
            std::memcpy(b.data() + at, spec.params[i].data(), 128);
        } else {
            // A sound beyond the end of spec.params gets a zeroed record with just this float set.
            const float f = 1.5f;
            std::memcpy(b.data() + at + 52, &f, 4);
        }
        Put32(b, layout.paramTable + 4 * i, at);
        layout.params.push_back(at);
    }
    for (std::size_t i = 0; attributes && i < sounds; ++i) {
        const std::uint32_t at = Grow(b, 124);
        // Sounds without an entry of their own keep the zeroed record, and their slot still points
        // at it.
        if (i < spec.attributes.size()) std::memcpy(b.data() + at, spec.attributes[i].data(), 124);
        Put32(b, layout.attributeTable + 4 * i, at);
        layout.attributes.push_back(at);
    }
    if (spec.audioLast) writeAudio();
    // The total size can be filled in only now, once every area has been appended.
    Put32(b, 16, std::uint32_t(b.size()));
    if (out) *out = layout;
    return b;
}

// Makes a bank whose one sound plays one track, at index 0. With audioLast set, the image ends
// with the audio's data.
Bytes BuildStream(const AudioSpec& audio, std::uint16_t bankNumber, Layout* layout) {
    BankSpec spec;
    spec.bankNumber = bankNumber;
    SoundSpec sound;
    sound.tracks = {0};
    spec.sounds = {sound};
    spec.tracks = {tracktest::Assemble("KeyOn\nHalt")};
    spec.audio = {audio};
    spec.audioLast = true;
    return Build(spec, layout);
}

// Samples are stored in the order given, and channels only goes into the header field, so several
// channels must arrive already interleaved.
AudioSpec PcmAudio(const std::vector<std::int16_t>& samples, std::uint32_t channels, std::uint32_t rate) {
    AudioSpec a;
    a.format = 1;
    a.channels = channels;
    a.sampleRate = rate;
    a.data.resize(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        a.data[2 * i] = std::uint8_t(samples[i]);
        // The cast to unsigned makes the shift work on the plain bit pattern: -2 is stored as FE
        // FF.
        a.data[2 * i + 1] = std::uint8_t(std::uint16_t(samples[i]) >> 8);
    }
    return a;
}

namespace {
// A file that can't be opened gives an empty result rather than an error.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// format stays -1 unless a fmt chunk with 16-bit PCM or MS ADPCM is found, so callers should test
// it. The other fields may be filled even then.
AudioSpec WaveAudio(const std::string& path) {
    AudioSpec a;
    a.format = -1;
    const Bytes file = ReadFile(path);
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) || std::memcmp(file.data() + 8, "WAVE", 4))
        return a;
    // The condition keeps the 8-byte chunk header readable. Chunks may come in any order, and
    // unknown ones are stepped over.
    for (std::size_t p = 12; p + 8 <= file.size();) {
        const std::uint32_t size = Get32(file, p + 4);
        const std::size_t body = p + 8;
        // A chunk that claims more bytes than the file has ends the walk, and what was read before
        // it is kept.
        if (body + size > file.size()) break;
        if (!std::memcmp(file.data() + p, "fmt ", 4) && size >= 16) {
            a.channels = file[body + 2] | file[body + 3] << 8;
            a.sampleRate = Get32(file, body + 4);
            const int tag = file[body] | file[body + 1] << 8;
            if (tag == 1 && (file[body + 14] | file[body + 15] << 8) == 16) a.format = 1;
            if (tag == 2 && size >= 18) {  // MS ADPCM: the fmt body is the format header
                a.format = 12;
                a.formatHeader.assign(file.begin() + std::ptrdiff_t(body), file.begin() + std::ptrdiff_t(body + size));
            }
        } else if (!std::memcmp(file.data() + p, "data", 4)) {
            a.data.assign(file.begin() + std::ptrdiff_t(body), file.begin() + std::ptrdiff_t(body + size));
        }
        // RIFF pads odd-sized chunks with one byte that the size leaves out: a 5-byte body at 44
        // puts the next chunk at 50.
        p = body + size + (size & 1);
    }
    return a;
}

// Keeps the whole file as data. When the identification header is not found, channels and rate
// keep their defaults while format is still 6.
AudioSpec OggAudio(const std::string& path) {
    AudioSpec a;
    a.format = 6;
    a.data = ReadFile(path);
    // Channels and rate from the identification header ("\x01vorbis", version, channels, rate).
    const char id[] = "\x01vorbis";
    // The end id + 7 leaves out the literal's terminating zero, which is not part of the
    // signature.
    const auto at = std::search(a.data.begin(), a.data.end(), id, id + 7);
    // 7 signature bytes, 4 of version, 1 of channels and 4 of rate make the 16 that must be there
    // before the reads at p + 11 and p + 12.
    if (at != a.data.end() && std::size_t(a.data.end() - at) >= 16) {
        const std::size_t p = std::size_t(at - a.data.begin());
        a.channels = a.data[p + 11];
        a.sampleRate = Get32(a.data, p + 12);
    }
    a.formatHeader.assign(28, 0);
    a.formatHeader[0] = 2;   // version
    a.formatHeader[1] = 28;  // sub-header size; the pages follow at once (gap 0)
    a.formatHeader[2] = 0x5A;
    // The pages follow the sub-header's end only when the data starts right after it, which
    // holds when the sub-header is the last part of the extra part.
    Put32(a.formatHeader, 16, 0);
    Put32(a.formatHeader, 20, 0);  // nothing scrambled
    return a;
}

}  // namespace qzbtest
