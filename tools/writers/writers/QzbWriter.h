// Builds QZB bank images for tests from a small description (the layout of QzbFormat.txt):
// versions 1-3, sounds with their optional blocks and track lists, tracks as byte streams,
// audio entries from PCM samples, WAVE files (sox) or Ogg Vorbis files (oggenc), parameter
// and attribute records. Build also reports where each table and record landed, so a test
// can damage exactly one field.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qzbtest {

using Bytes = std::vector<std::uint8_t>;

struct SoundSpec {
    std::uint8_t type = 1;
    std::uint8_t bus = 1;
    std::uint8_t priority = 0;
    std::uint16_t extraFlags = 0;  // beyond the block bits the writer sets itself
    std::uint16_t attributeIndex = 0;
    std::uint16_t soundNumber = 0;
    float headerVolume = 1.0f;  // the record's volume at +8
    std::uint8_t gameValue = 0;
    std::vector<std::uint16_t> tracks;              // track-list entries (their track indices)
    std::vector<std::uint16_t> audioWords;          // each entry's audio word (default 0)
    std::vector<std::uint32_t> entryWords;          // bytes 4-7 of 8-byte entries (default 0)
    Bytes afterList;                                // bytes after the track list (a cycle block)
    std::optional<std::uint32_t> parameterEntries;  // a parameter block with that many entries
    bool ducking = false;                           // a 12-byte ducking block
    std::optional<std::uint8_t> levels;             // a level block with that many levels
    std::optional<std::uint32_t> lengthMs;          // a length block
};

struct AudioSpec {
    std::int32_t format = 1;
    std::uint32_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint32_t loopStart = 0, loopEnd = 0;
    Bytes aux;           // an aux chunk (first word free, second word set to its size)
    Bytes formatHeader;  // after the aux chunk
    Bytes data;
};

struct BankSpec {
    std::uint32_t version = 3;
    std::uint16_t bankNumber = 1;
    std::vector<SoundSpec> sounds;
    std::vector<Bytes> tracks;
    std::vector<AudioSpec> audio;
    bool withParams = true;                                 // versions 2 and 3: one SoundParam per sound
    bool withAttributes = true;                             // version 3: one SoundAttribute per sound
    std::vector<std::array<std::uint8_t, 128>> params;      // defaults: zeros, +52 = 1.5f
    std::vector<std::array<std::uint8_t, 124>> attributes;  // defaults: zeros
    // Stream files: the audio entries go last, so everything but their data lies in the head
    // that a stream bank reads.
    bool audioLast = false;
};

// Where Build put things (offsets from the image start).
struct Layout {
    std::uint32_t tableHeader = 48, soundTable = 0, trackTable = 0, audioTable = 0, paramTable = 0,
                  attributeTable = 0;
    std::vector<std::uint32_t> sounds, tracks, audio, params, attributes;
};

Bytes Build(const BankSpec& spec, Layout* layout = nullptr);
// A one-sound stream file: sound 0 (type 1, bus 1, number 0, one track) playing audio through
// a track that plays the stream at once and ends with it.
Bytes BuildStream(const AudioSpec& audio, std::uint16_t bankNumber = 7, Layout* layout = nullptr);

// A 16-bit PCM entry of the given samples (interleaved).
AudioSpec PcmAudio(const std::vector<std::int16_t>& samples, std::uint32_t channels, std::uint32_t rate);
// A PCM (16-bit) or MS ADPCM entry from a RIFF WAVE file, as sox writes it; format -1 when
// unreadable.
AudioSpec WaveAudio(const std::string& path);
// An Ogg Vorbis entry: a version-2 sub-header (unscrambled) and the file's pages as data.
AudioSpec OggAudio(const std::string& path);

void Put16(Bytes& b, std::size_t at, std::uint16_t v);
void Put32(Bytes& b, std::size_t at, std::uint32_t v);
std::uint32_t Get32(const Bytes& b, std::size_t at);

}  // namespace qzbtest
