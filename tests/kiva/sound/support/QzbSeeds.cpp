// Writes the seed banks of the bank fuzz target into a folder (scripts/fuzz-corpus runs it):
// a mode byte (bit 0 tool bank, bit 1 length given) followed by a bank from the fixture writer.
// With "voice <folder> <adpcm.wav> <tone.ogg>" it writes the voice entry target's seeds instead: a mode
// byte (bit 0 reverb send, bits 1-7 a seek) and one audio entry. With "track <folder>" it writes
// the track target's seeds: a mode byte (see TrackFuzz.cpp) and an assembled command stream.
// With "stream <folder> <adpcm.wav> <tone.ogg>" the stream target's: a mode byte, the u16 size
// of the entry's head and extra part, those bytes, then the stream's data (StreamFuzz.cpp).
// With "streambank <folder> <adpcm.wav> <tone.ogg>" the stream bank target's: a mode byte,
// then a one-sound stream file (StreamBankFuzz.cpp).
#include <cstdio>
#include <string>
#include <vector>

#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

namespace {

// The mode byte goes out first, then the bank without any length field, so the bank is everything
// after byte 0. A file that cannot be opened is skipped and the caller carries on.
void Write(const std::string& folder, const char* name, std::uint8_t mode, const qzbtest::Bytes& bank) {
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputc(mode, f);
    std::fwrite(bank.data(), 1, bank.size(), f);
    std::fclose(f);
}

}  // namespace

// The entry alone: from its head to the end of its data.
qzbtest::Bytes EntryOf(const qzbtest::AudioSpec& audio) {
    // The smallest bank that holds the entry: one sound on track 0, a two-byte track, and the
    // given audio as entry 0. Building a whole bank lets the writer lay the entry out as it does
    // in any bank; the layout then tells where it begins.
    qzbtest::BankSpec spec;
    qzbtest::SoundSpec s;
    s.tracks = {0};
    spec.sounds = {s};
    spec.tracks = {{0, 0}};
    spec.audio = {audio};
    qzbtest::Layout layout;
    const qzbtest::Bytes bank = qzbtest::Build(spec, &layout);
    const std::size_t at = layout.audio[0];
    // The entry has a fixed 32-byte head, and its words at offsets 24 and 0 give the lengths of
    // what follows. If they held 28 and 1920, the slice would be 32 + 28 + 1920 = 1980 bytes.
    const std::size_t size = 32 + qzbtest::Get32(bank, at + 24) + qzbtest::Get32(bank, at);
    return qzbtest::Bytes(bank.begin() + std::ptrdiff_t(at), bank.begin() + std::ptrdiff_t(at + size));
}

// The mode values here pack the reverb send in bit 0 and the seek above it: 2 is no send with seek
// 1, 3 is the send with seek 1, 4 is seek 2, and 0 is neither. The input files are read only after
// the PCM seeds are written, so a wrong wave file still leaves those two behind.
int WriteVoiceSeeds(const std::string& folder, const std::string& adpcmWave, const std::string& oggFile) {
    std::vector<std::int16_t> tone(960);
    // A sawtooth between -10000 and 9999: i = 50 gives 19850 - 10000 = 9850, and i = 51 wraps to
    // 247 - 10000 = -9753. The subtraction is done in size_t, and narrowing to 16 bits brings the
    // negative values back.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = std::int16_t((i * 397) % 20000 - 10000);
    qzbtest::AudioSpec mono = qzbtest::PcmAudio(tone, 1, 48000);
    Write(folder, "pcm_mono", 2, EntryOf(mono));
    // The same 960 samples taken as two channels make 480 frames, so the loop from 10 to 400 ends
    // before the sound does.
    qzbtest::AudioSpec looped = qzbtest::PcmAudio(tone, 2, 22050);
    looped.loopStart = 10, looped.loopEnd = 400;
    // The size follows from the marker count: the markers start at offset 20 and take four bytes
    // each, so two of them end at 28. Changing the count at offset 16 means resizing this too.
    looped.aux.assign(28, 0);
    qzbtest::Put32(looped.aux, 8, 100);  // loop restart
    qzbtest::Put32(looped.aux, 16, 2);   // two markers
    qzbtest::Put32(looped.aux, 20, 50);
    qzbtest::Put32(looped.aux, 24, 300);
    Write(folder, "pcm_stereo_loop_markers", 3, EntryOf(looped));
    qzbtest::AudioSpec adpcm = qzbtest::WaveAudio(adpcmWave);
    if (adpcm.format != 12) {
        std::fprintf(stderr, "qzb-fuzz-seeds: %s is not MS ADPCM\n", adpcmWave.c_str());
        return 1;
    }
    Write(folder, "adpcm", 4, EntryOf(adpcm));
    // The spec is reused, so the loop fields must be set after the plain seed is written;
    // otherwise both seeds would loop.
    adpcm.loopStart = 0, adpcm.loopEnd = 1000;
    Write(folder, "adpcm_loop", 0, EntryOf(adpcm));
    qzbtest::AudioSpec ogg = qzbtest::OggAudio(oggFile);
    Write(folder, "ogg", 0, EntryOf(ogg));
    // The Ogg loop end is the byte size of the data, so the loop spans the whole stream.
    ogg.loopStart = 0, ogg.loopEnd = std::uint32_t(ogg.data.size());
    Write(folder, "ogg_loop", 2, EntryOf(ogg));
    return 0;
}

// The seeds array reads its input files while it is being built, but each format is checked only
// in the loop, just before that seed is written. A wrong Ogg file therefore stops the run after
// the ADPCM seed is already in the folder.
int WriteStreamSeeds(const std::string& folder, const std::string& adpcmWave, const std::string& oggFile) {
    struct Seed {
        const char* name;
        std::uint8_t mode;
        qzbtest::AudioSpec audio;
    } seeds[] = {
        {"adpcm", 16, qzbtest::WaveAudio(adpcmWave)},
        {"ogg", 3, qzbtest::OggAudio(oggFile)},
        {"ogg_small_pieces_loop", 16, qzbtest::OggAudio(oggFile)},
    };
    for (const Seed& s : seeds) {
        if (s.audio.format != 12 && s.audio.format != 6) {
            std::fprintf(stderr, "qzb-fuzz-seeds: %s is not stream audio\n", s.name);
            return 1;
        }
        const qzbtest::Bytes whole = EntryOf(s.audio);
        // This relies on EntryOf ending with the audio data: what is left after taking the data
        // size off is the head and the extra part.
        const std::size_t head = whole.size() - s.audio.data.size();
        // Low byte first, so a head of 300 bytes is written as 44, 1. The field holds at most
        // 65535.
        qzbtest::Bytes seed = {std::uint8_t(head), std::uint8_t(head >> 8)};
        seed.insert(seed.end(), whole.begin(), whole.begin() + std::ptrdiff_t(head));
        seed.insert(seed.end(), s.audio.data.begin(), s.audio.data.end());
        Write(folder, s.name, s.mode, seed);
    }
    return 0;
}

// Both formats are checked before the first write, so a wrong input leaves none of these four
// seeds half done. The looped seeds reuse the specs and must come after the plain ones.
int WriteStreamBankSeeds(const std::string& folder, const std::string& adpcmWave, const std::string& oggFile) {
    qzbtest::AudioSpec adpcm = qzbtest::WaveAudio(adpcmWave), ogg = qzbtest::OggAudio(oggFile);
    if (adpcm.format != 12 || ogg.format != 6) {
        std::fprintf(stderr, "qzb-fuzz-seeds: no stream audio for the stream bank seeds\n");
        return 1;
    }
    Write(folder, "adpcm", 0x02, qzbtest::BuildStream(adpcm));
    Write(folder, "ogg_pieces", 0x23, qzbtest::BuildStream(ogg));
    adpcm.loopStart = 0, adpcm.loopEnd = 4000;
    Write(folder, "adpcm_loop", 0x41, qzbtest::BuildStream(adpcm));
    ogg.loopStart = 0, ogg.loopEnd = std::uint32_t(ogg.data.size());
    Write(folder, "ogg_loop_small_buffer", 0x71, qzbtest::BuildStream(ogg));
    return 0;
}

// Each row is one seed: its file name, its mode byte and the command text to assemble. A name
// followed by a colon marks a place in the text and @name refers to it, forwards in loops_seek
// (@x) and backwards in retrigger (@top). A new seed needs only a new row.
int WriteTrackSeeds(const std::string& folder) {
    struct Seed {
        const char* name;
        std::uint8_t mode;
        const char* text;
    } seeds[] = {
        {"note", 0, "Version version=11\nEnvelope attack=5 decay=10 sustain=0.5 release=20\nSelectAudio bank=1 index=0\n"
                    "NoteOn\nWait ms=50\nKeyOff\nEnd"},
        {"loops_seek", 0x25, "LoopBegin min=2 max=5\nWaitPerLoop ms=10\nSkipIf condition=1 distance=@x\nWait ms=30\n"
                             "x:\nWait ms=5\nLoopEnd\nKeyOffEnd"},
        {"ties", 0x10, "TieBegin\nNoteOnWith scale=0.5 pitch=1.5\nGlide ms=20 pitch=2\nWait ms=20\nNoteOn\n"
                       "TieEnd\nNoteEnd\nEnd"},
        {"curves", 0xE0, "VolumeCurve points=0:0,32768:65535,65535:0\n"
                         "SpeakerCurves curve=0:0,65535:65535 curve=0:65535\nWait ms=10\nEnd"},
        {"retrigger", 0xC0, "top:\nWait ms=10\nRetrigger target=@top\nEnd"},
        {"params", 0x11, "Volume value=0.5 time=100\nPitch value=1.2 time=0\nPanX value=-0.5 time=50\n"
                         "VolumeRandom first=0.5 second=1\nModulator index=1 waveform=1 depth=0.5 period=100\n"
                         "Option kind=1 value=1\nWait ms=2.5\nExternalAudio bank=2 table=0,1\nKeyOn\n"
                         "PlaySound bank=1 index=0\nWaitRandom min=5 max=9\nReset\nHalt"},
    };
    for (const Seed& s : seeds) Write(folder, s.name, s.mode, tracktest::Assemble(s.text));
    return 0;
}

// The play target's seeds: banks whose sounds are root sounds with their blocks.
int WriteSoundSeeds(const std::string& folder) {
    qzbtest::BankSpec spec;
    // The SelectAudio commands in the track texts name this number, so the two must change
    // together.
    spec.bankNumber = 4;
    qzbtest::SoundSpec plain;
    plain.tracks = {0};
    qzbtest::SoundSpec blocks;
    blocks.type = 11;
    blocks.bus = 2;
    blocks.tracks = {0, 1};
    blocks.parameterEntries = 3;
    blocks.ducking = true;
    blocks.levels = 2;
    blocks.lengthMs = 300;
    qzbtest::SoundSpec looped;
    looped.type = 15;
    looped.extraFlags = 1;
    // These are indices into spec.tracks, and the same track may be listed more than once.
    looped.tracks = {1, 1, 1};
    spec.sounds = {plain, blocks, looped};
    spec.tracks = {tracktest::Assemble("SelectAudio bank=4 index=0\nNoteOn\nWait ms=40\nKeyOff\nEnd"),
                   tracktest::Assemble("Wait ms=30\nEnd")};
    // Eight mono samples at 8000 Hz last 1 ms, far less than the 40 ms the first track waits
    // before KeyOff.
    spec.audio = {qzbtest::PcmAudio({100, -100, 200, -200, 300, -300, 400, -400}, 1, 8000)};
    const qzbtest::Bytes bank = qzbtest::Build(spec);
    Write(folder, "roots", 0x01, bank);
    Write(folder, "roots_paused_levels", 0x36, bank);
    // The version is part of the image, so the bank has to be built again; the two seeds above
    // differ only in their mode byte and share one image.
    spec.version = 1;
    Write(folder, "roots_v1", 0x02, qzbtest::Build(spec));

    // Every composite kind, and attribute records that act on the sounds already playing.
    qzbtest::BankSpec kinds;
    kinds.bankNumber = 5;
    // Where words are given, there is one for each track in the list, in the same order.
    auto sound = [](std::uint8_t type, std::vector<std::uint16_t> tracks, std::vector<std::uint32_t> words = {}) {
        qzbtest::SoundSpec k;
        k.type = type;
        k.tracks = std::move(tracks);
        k.entryWords = std::move(words);
        return k;
    };
    qzbtest::SoundSpec cycle = sound(4, {0, 1}, {100, 100});
    cycle.afterList = {40, 0, 0, 0, 2, 0, 10, 0};  // interval 40 ms, 2 tracks, spread 10
    // In types 12 and 13 each word packs two halves: the upper one counts the list position and
    // the lower one carries a value. 60 | 1u << 16 is 65596, position 1 with value 60, since the
    // shift binds tighter than the or.
    kinds.sounds = {sound(2, {0, 1}, {50, 100}),
                    sound(12, {0, 1, 1}, {0, 60 | 1u << 16, 100 | 2u << 16}),
                    sound(5, {0, 1, 0}),
                    sound(13, {0, 1, 0}, {0, 1u << 16, 1 | 2u << 16}),
                    cycle,
                    sound(7, {0, 0, 1, 1, 0}),
                    sound(3, {0, 1}),
                    sound(6, {0, 1, 0, 1}),
                    sound(14, {0})};
    // Sound i uses attribute record i, so kinds.attributes must have as many records as there are
    // sounds; the resize below sees to that.
    for (std::size_t i = 0; i < kinds.sounds.size(); ++i) kinds.sounds[i].attributeIndex = std::uint16_t(i);
    kinds.tracks = {tracktest::Assemble("SelectAudio bank=5 index=0\nNoteOn\nWait ms=40\nKeyOff\nEnd"),
                    tracktest::Assemble("Wait ms=30\nEnd")};
    kinds.audio = {qzbtest::PcmAudio({100, -100, 200, -200, 300, -300, 400, -400}, 1, 8000)};
    kinds.attributes.resize(kinds.sounds.size());
    // The different moduli make neighbouring records differ in several fields at once, so nine
    // sounds cover many combinations. Record 4 gets version 1, id 5, condition kind 1 and extra
    // conditions 4.
    for (std::size_t i = 0; i < kinds.attributes.size(); ++i) {
        auto& a = kinds.attributes[i];
        a[0] = i % 2 ? 2 : 1;        // version
        a[2] = std::uint8_t(i + 1);  // attribute id
        a[6] = std::uint8_t(i % 3);  // no condition, the attribute id, a label range
        a[4] = std::uint8_t(i);
        a[12] = 0xFF, a[13] = 0xFF;  // upper label bound
        a[7] = std::uint8_t(i % 5);  // extra conditions
        a[16] = std::uint8_t(i % 13);  // own action
        // For i from 0 to 8 this gives 0, 5, 10, 1, 6, 11, 2, 7 and 12, a different action for
        // each of the nine records.
        a[17] = std::uint8_t((i * 5) % 14);  // action on the others
        // Four blocks of 24 bytes starting at offset 28. The last write is at 28 + 72 + 13 = 113,
        // so a record must have at least 114 bytes.
        for (int j = 0; j < 4; ++j) {
            a[28 + 24 * j] = std::uint8_t(j * 0x11);
            a[28 + 24 * j + 3] = 1;
            a[28 + 24 * j + 13] = std::uint8_t(j + 1);
        }
    }
    const qzbtest::Bytes composite = qzbtest::Build(kinds);
    Write(folder, "composites", 0x01, composite);
    Write(folder, "composites_paused", 0x3A, composite);
    return 0;
}

// The first word picks the target only when the argument count fits it too; "voice" with just a
// folder ends at the usage text. A single argument is taken as the folder for the bank seeds. The
// exit code is 2 for wrong usage and 1 for unsuitable input audio.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "track") return WriteTrackSeeds(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "sounds") return WriteSoundSeeds(argv[2]);
    if (argc == 5 && std::string(argv[1]) == "streambank") return WriteStreamBankSeeds(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::string(argv[1]) == "stream") return WriteStreamSeeds(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::string(argv[1]) == "voice") return WriteVoiceSeeds(argv[2], argv[3], argv[4]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qzb-fuzz-seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    qzbtest::BankSpec spec;
    spec.bankNumber = 3;
    qzbtest::SoundSpec a;
    a.soundNumber = 1;
    a.tracks = {0};
    a.lengthMs = 1200;
    a.ducking = true;
    qzbtest::SoundSpec b;
    b.type = 12;
    b.tracks = {0, 1};
    b.parameterEntries = 2;
    b.levels = 1;
    spec.sounds = {a, b};
    // Plain bytes rather than assembled commands, in two different lengths.
    spec.tracks = {{1, 2, 3, 4}, {5, 6}};
    spec.audio = {qzbtest::PcmAudio({1, 2, 3, 4}, 2, 8000)};
    // Built by hand so that the bank seeds need no audio files. The 50 header bytes are the 18 of
    // a WAVEFORMATEX plus the 32 extra bytes that its size field at offset 16 announces.
    qzbtest::AudioSpec adpcm;
    adpcm.format = 12;
    adpcm.formatHeader.assign(50, 0);
    adpcm.formatHeader[16] = 32;
    adpcm.aux.assign(8, 0);
    adpcm.data.assign(64, 7);
    spec.audio.push_back(adpcm);
    qzbtest::AudioSpec ogg;
    ogg.format = 6;
    ogg.formatHeader.assign(24, 0);
    ogg.formatHeader[0] = 2;
    ogg.formatHeader[1] = 24;
    ogg.formatHeader[20] = 4;
    // The capture pattern of an Ogg page and two more bytes, less than the 27 bytes a page header
    // needs, so there is nothing here to decode.
    ogg.data = {'O', 'g', 'g', 'S', 0, 0};
    spec.audio.push_back(ogg);
    // One bank under three modes: 2 gives the length, 3 gives it for a tool bank, 0 does neither.
    // The version changes only after all three are written.
    Write(folder, "v3_actual", 2, qzbtest::Build(spec));
    Write(folder, "v3_tool", 3, qzbtest::Build(spec));
    Write(folder, "v3_no_length", 0, qzbtest::Build(spec));
    spec.version = 1;
    Write(folder, "v1_actual", 2, qzbtest::Build(spec));
    // A bank with no sounds, tracks or audio added.
    qzbtest::BankSpec empty;
    empty.version = 2;
    Write(folder, "v2_empty", 2, qzbtest::Build(empty));
    return 0;
}
