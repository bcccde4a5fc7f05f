/*
 * Builds sound banks, one-sound stream files and caption files from small text descriptions. Each
 * command parses its text line by line into a spec, has the writers library produce the bytes,
 * runs the matching check over them in memory and only then writes the output. The checks are
 * public functions that work on a plain byte image, so they can also be run on bytes that were not
 * built here. The stream check includes the bank check, and both hand back a null pointer for
 * success, while the caption check hands back an empty string.
 */
#include "SoundBankCommand.h"
#include "TextSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include "AudioCheck.h"
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/StreamBankEx.h>
#include <Kiva/Engine/Sd/Driver/IStreamReaderEx.h>
#include <app/common/sound/caption/CaptionStorage.h>
#include <writers/CaptionWriter.h>
#include <writers/QzbWriter.h>
#include <writers/TrackAssembler.h>

#include "PackWriter.h"

namespace vireo::pack {
namespace {

namespace Qzb = ::Varn::Kiva::Engine::Sd::Driver::Qzb;

// Ten minutes. The refusal text in soundBankCommand spells the number out, so the two must change
// together.
constexpr long long kLongestMs = 600000;

// The audio entry of an Ogg Vorbis or WAVE file; why not otherwise.
bool readAudio(const std::string& path, qzbtest::AudioSpec* spec, std::string* why) {
    // The kind of file is told from its first bytes, not from its name. The size tests come before
    // each memcmp so that a short file is refused rather than read past its end: the WAVE tag sits
    // at bytes 8 to 11, hence at least 12 bytes.
    std::vector<std::uint8_t> head;
    if (!readFileBytes(path, &head)) return *why = readFailure(path), false;
    if (head.size() >= 4 && std::memcmp(head.data(), "OggS", 4) == 0)
        *spec = qzbtest::OggAudio(path);
    else if (head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WAVE", 4) == 0)
        *spec = qzbtest::WaveAudio(path);
    else
        return *why = path + " is neither an Ogg Vorbis nor a WAVE file", false;
    // Whatever the helpers returned, a spec without a format, channels or a sample rate stops
    // here, so callers only go on with an entry that has all three.
    if (spec->format < 0 || spec->channels == 0 || spec->sampleRate == 0)
        return *why = path + " holds no audio the bank can carry", false;
    return true;
}

int writeBytes(const char* outPath, const qzbtest::Bytes& bytes) {
    return writeOutputFile(outPath, bytes);
}

// The whole file in memory as the stream bank's reader.
class BytesReader final : public ::Varn::Kiva::Engine::Sd::Driver::IStreamReaderEx {
public:
    // Borrows the bytes without copying them: data must outlive the reader and the bank that reads
    // through it.
    BytesReader(const unsigned char* data, unsigned long size) : data_(data), size_(size) {}
    std::int32_t Read(const ::Varn::Kiva::Engine::Sd::Driver::StreamReadRequest& r) override {
        // Testing the offset first keeps size_ - r.offset from wrapping around. A request that
        // runs over the end is cut short: with 100 bytes, offset 90 and size 64, it copies 10 and
        // returns 10; at offset 100 it returns 0.
        if (r.offset >= size_) return 0;
        const std::uint64_t n = std::min<std::uint64_t>(r.size, size_ - r.offset);
        std::memcpy(r.destination, data_ + r.offset, n);
        return std::int32_t(n);
    }

private:
    const unsigned char* data_;
    unsigned long size_;
};

}  // namespace

// Goes further than checkSoundBank by loading the image into a real stream bank and stepping it by
// hand until it reaches its streaming state. No thread is involved here: the loop below makes the
// calls itself.
const char* checkSoundStream(const unsigned char* data, unsigned long size) {
    namespace Driver = ::Varn::Kiva::Engine::Sd::Driver;
    // The whole file as a bank first: every record inside it, before the stream bank reads its head.
    if (const char* why = checkSoundBank(data, size)) return why;
    constexpr unsigned long kRing = 256 * 1024;
    // The file's size plus kRing, so a head of any length within the file fits and at least 256
    // KiB remain beyond it.
    std::vector<std::uint8_t> buffer(size + kRing);
    BytesReader reader(data, size);
    Driver::BankContainer banks(1);
    const std::uint32_t id = banks.AddStreamBank(&reader, buffer.data(), std::uint32_t(buffer.size()));
    // The id comes from AddStreamBank, which is what makes the downcast valid; an id of 0 means
    // the bank was not taken and is not looked up.
    auto* bank = id ? static_cast<Driver::StreamBankEx*>(banks.GetBank(id)) : nullptr;
    if (!bank) return "the stream bank does not take it";
    // The head steps: a refused head leaves the bank loaded and not ready.
    for (int i = 0; i < 50 && bank->GetState() != Driver::StreamBankEx::kStateStream && bank->IsReady(); ++i)
        bank->OnStreamReadThreadEvent();
    // Read the state before RemoveBank, as the bank must not be touched once its id is gone.
    const bool streams = bank->GetState() == Driver::StreamBankEx::kStateStream && bank->IsReady();
    banks.RemoveBank(id);
    return streams ? nullptr : "the stream bank refuses its head";
}

// Both the bank number and the audio must have been seen by the end of the text; neither has a
// default. The first bad line ends the command with status 1 before anything is written.
int streamCommand(const char* textPath, const char* audioDir, const char* outPath) {
    std::vector<std::uint8_t> text;
    if (!readFileBytes(textPath, &text, kTextInputLimit)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    std::istringstream in(std::string(text.begin(), text.end()));
    // -1 stands for "not given yet". Since 0 is a valid bank number, the tests below compare with
    // 0 and do not test for nonzero.
    long long bankNumber = -1;
    qzbtest::AudioSpec audio;
    bool haveAudio = false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The comment is cut wherever '#' stands, so a file name in the text can hold neither '#'
        // nor blanks.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string given = std::to_string(w.size() - 1) + " values given";
        if (w[0] == "bank") {
            if (w.size() != 2) return refuseText(textPath, number, "bank takes one number (" + given + ")");
            if (bankNumber >= 0) return refuseText(textPath, number, "bank is given twice");
            if (!parseWholeWord(w[1], 0, 0xFFFF, &bankNumber)) return refuseText(textPath, number, "the bank number must be 0 to 65535");
        } else if (bankNumber < 0) {
            return refuseText(textPath, number, "the bank number comes first");
        } else if (w[0] == "audio") {
            if (w.size() != 2) return refuseText(textPath, number, "audio takes one file (" + given + ")");
            // A stream file carries exactly one audio entry.
            if (haveAudio) return refuseText(textPath, number, "a stream has one audio file");
            std::string why;
            // A path that starts with '/' is used as it stands; any other is taken below audioDir.
            if (!readAudio(w[1][0] == '/' ? w[1] : std::string(audioDir) + "/" + w[1], &audio, &why))
                return refuseText(textPath, number, why);
            // readAudio accepts WAVE files too, so the format has to be narrowed here.
            if (audio.format != 6) return refuseText(textPath, number, w[1] + " is no Ogg Vorbis file: a stream plays Ogg Vorbis");
            haveAudio = true;
        } else {
            return refuseText(textPath, number, "unknown item \"" + w[0] + "\"");
        }
    }
    if (bankNumber < 0) return refuseText(textPath, 0, "no bank number");
    if (!haveAudio) return refuseText(textPath, 0, "no audio");
    const qzbtest::Bytes bytes = qzbtest::BuildStream(audio, std::uint16_t(bankNumber));
    if (const char* why = checkSoundStream(bytes.data(), bytes.size()))
        return refuseText(textPath, 0, std::string("the stream check refuses the result: ") + why);
    return writeBytes(outPath, bytes);
}

// Returns null when the bank reads. The tests run from cheap to deep: size and tag, then the
// version word at byte 8, then the structure, and the Ogg data last, once the structure has been
// accepted.
const char* checkSoundBank(const unsigned char* data, unsigned long size) {
    if (size < 48 || std::memcmp(data, "VRKTHXQF", 8) != 0) return "not a sound bank";
    const std::uint32_t version = Qzb::U32(data + 8);
    if (version < 1 || version > 3) return "its version is not 1, 2 or 3";
    if (const char* why = Qzb::Check(data, size)) return why;
    // The reason lives until the next check of this thread.
    thread_local std::string audio;
    audio = checkOggAudio(data, size);
    return audio.empty() ? nullptr : audio.c_str();
}

// Each sound line adds one sound and one track that plays one audio entry. Audio entries are
// referred to by name in the text and by index in the bank, so an entry must stand above the
// sounds that use it; several sounds may share one entry.
int soundBankCommand(const char* textPath, const char* audioDir, const char* outPath) {
    std::vector<std::uint8_t> text;
    if (!readFileBytes(textPath, &text, kTextInputLimit)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    std::istringstream in(std::string(text.begin(), text.end()));
    qzbtest::BankSpec bank;
    bank.version = 3;
    // A flag of its own, because 0 is a valid bank number and cannot mean "not given".
    bool numbered = false;
    // Audio name to its index in bank.audio.
    std::map<std::string, std::uint16_t> audio;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string given = std::to_string(w.size() - 1) + " values given";
        if (w[0] == "bank") {
            long long value = 0;
            if (w.size() != 2) return refuseText(textPath, number, "bank takes one number (" + given + ")");
            if (numbered) return refuseText(textPath, number, "bank is given twice");
            if (!parseWholeWord(w[1], 0, 0xFFFF, &value)) return refuseText(textPath, number, "the bank number must be 0 to 65535");
            bank.bankNumber = std::uint16_t(value);
            numbered = true;
        } else if (!numbered) {
            // Every track's text names the bank number and is assembled as soon as its line is
            // read, so the number must be known by then.
            return refuseText(textPath, number, "the bank number comes first");
        } else if (w[0] == "audio") {
            if (w.size() != 3) return refuseText(textPath, number, "audio takes a name and a file (" + given + ")");
            if (audio.count(w[1])) return refuseText(textPath, number, "audio " + w[1] + " is given twice");
            qzbtest::AudioSpec spec;
            std::string why;
            if (!readAudio(w[2][0] == '/' ? w[2] : std::string(audioDir) + "/" + w[2], &spec, &why))
                return refuseText(textPath, number, why);
            // The index is the size before the push_back: the first audio entry gets 0.
            audio[w[1]] = std::uint16_t(bank.audio.size());
            bank.audio.push_back(spec);
        } else if (w[0] == "sound" || w[0] == "loop") {
            long long soundNumber = 0, bus = 0, ms = 0;
            if (w.size() != 5)
                return refuseText(textPath, number, "a sound takes a number, a bus, an audio name and a length in ms (" + given + ")");
            if (!parseWholeWord(w[1], 0, 0xFFFF, &soundNumber)) return refuseText(textPath, number, "the sound number must be 0 to 65535");
            if (!parseWholeWord(w[2], 1, 255, &bus)) return refuseText(textPath, number, "the bus must be 1 to 255");
            const auto found = audio.find(w[3]);
            if (found == audio.end()) return refuseText(textPath, number, "no audio " + w[3] + " above");
            if (!parseWholeWord(w[4], 1, kLongestMs, &ms)) return refuseText(textPath, number, "the length must be 1 to 600000 ms");
            qzbtest::SoundSpec sound;
            sound.type = 1;
            sound.bus = std::uint8_t(bus);
            sound.soundNumber = std::uint16_t(soundNumber);
            // The track is added below, so the current size is the index it will get; sound and
            // track are added in step and share the same index.
            sound.tracks = {std::uint16_t(bank.tracks.size())};
            sound.lengthMs = std::uint32_t(ms);
            bank.sounds.push_back(sound);
            // In bank 12, with hit as the first audio entry, "sound 5 1 hit 1500" becomes
            // SelectAudio bank=12 index=0, NoteOn, Wait ms=1500, KeyOff, End. For "loop" the three
            // middle steps sit between LoopBegin and LoopEnd, while the audio is selected once,
            // ahead of the loop. The assembler's exception is caught so that its message is
            // reported with the line number.
            try {
                // A loop's count 0 repeats it until the sound is stopped.
                const std::string once = "NoteOn\nWait ms=" + std::to_string(ms) + "\nKeyOff\n";
                bank.tracks.push_back(tracktest::Assemble(
                    "SelectAudio bank=" + std::to_string(bank.bankNumber) + " index=" + std::to_string(found->second) +
                    "\n" + (w[0] == "loop" ? "LoopBegin min=0 max=0\n" + once + "LoopEnd\n" : once) + "End"));
            } catch (const std::invalid_argument& e) {
                return refuseText(textPath, number, e.what());
            }
        } else {
            return refuseText(textPath, number, "unknown item \"" + w[0] + "\"");
        }
    }
    if (!numbered) return refuseText(textPath, 0, "no bank number");
    // Audio entries that no sound plays are accepted, but a bank without any sound is not.
    if (bank.sounds.empty()) return refuseText(textPath, 0, "no sound");
    const qzbtest::Bytes bytes = qzbtest::Build(bank);
    if (const char* why = checkSoundBank(bytes.data(), bytes.size()))
        return refuseText(textPath, 0, std::string("the bank check refuses the result: ") + why);
    return writeBytes(outPath, bytes);
}

std::string checkCaption(const unsigned char* data, unsigned long size) {
    if (const char* why = sound::caption::checkCaptionFile(data, size)) return std::string("the caption check refuses it: ") + why;
    // The count is stored with its high byte first: bytes 0, 0, 1, 2 give 258.
    const std::uint32_t count = std::uint32_t(data[12]) << 24 | std::uint32_t(data[13]) << 16 |
                                std::uint32_t(data[14]) << 8 | data[15];
    // Starts at 1 because each entry is compared with the one before it, so a file of no or one
    // entry passes without a comparison.
    for (std::uint32_t i = 1; i < count; ++i) {
        const unsigned char* previous = data + sound::caption::kCaptionHeadSize + sound::caption::kCaptionEntrySize * (i - 1);
        // Compares the 16 key bytes as unsigned values. Equal keys are refused as well, so the
        // order is strict: for keys a, b, b the answer names entry 2.
        if (std::memcmp(previous, previous + sound::caption::kCaptionEntrySize, 16) >= 0)
            return "entry " + std::to_string(i) + " is out of key order";
    }
    return "";
}

int captionCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", readFailure(textPath).c_str()), 1;
    if (lines.empty()) return refuseEmptyText(textPath, "caption file");
    std::vector<captionfile::Entry> entries;
    for (const TextLine& line : lines) {
        long long value = 0;
        // The key's length counts bytes, not characters, and exactly 16 are allowed. The value
        // covers the signed 32-bit range, so 2147483648 is refused.
        if (line.words.size() != 2 || line.words[0].size() > 16 ||
            !parseWholeWord(line.words[1], -2147483648ll, 2147483647ll, &value))
            return refuseText(textPath, &line, "a line is a key of at most 16 bytes and a 32-bit value");
        entries.push_back({line.words[0], std::int32_t(value)});
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!captionfile::writeCaption(entries, &bytes, &why)) return refuseText(textPath, 0, why);
    // The written bytes are checked, not the parsed entries, so the key order is tested as it
    // stands in the file.
    why = checkCaption(bytes.data(), bytes.size());
    if (!why.empty()) return refuseText(textPath, 0, why);
    return writeBytes(outPath, bytes);
}

}  // namespace vireo::pack
