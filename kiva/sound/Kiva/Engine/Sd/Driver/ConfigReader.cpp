/*
 * Turns a configuration text into the reader's fields in a single pass over its lines. The
 * constructor hands the text to Read, which matches a line's first token against kKeys and lets
 * the entry's Kind choose how the following tokens become a value. NextToken moves one shared
 * position through the text, so a value may come from a later line, while a separate line pointer
 * decides where the next key is looked for. A read that reaches END or the end of the text
 * finishes in Succeed; one that runs out of text at a required value ends in ApplyFallback, and
 * the fields set before that keep their new values.
 */
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

// The cast makes bytes from 128 up count as token characters where char is signed. The terminating
// zero counts as blank too, which is what ends the token loop in NextToken at the end of the text.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// The next token from p, across line ends; false when the text ends first.
bool NextToken(const char*& p, const char*& token, std::size_t& length) {
    while (*p && IsBlank(*p)) ++p;
    // On this path token and length keep their old values, so a caller may use them only after
    // true.
    if (!*p) return false;
    token = p;
    while (!IsBlank(*p)) ++p;
    // p is left on the byte after the token, ready for the next call.
    length = std::size_t(p - token);
    return true;
}

// Compared over the word's own length, so a longer token still matches.
bool StartsWith(const char* token, std::size_t length, const char* word) {
    // The length test keeps the match inside the token: "MAX" does not match MAX_SOUND, while
    // "max_sounds" does.
    const std::size_t n = std::strlen(word);
    return length >= n && strncasecmp(token, word, n) == 0;
}

// Optional sign, then digits; 0 without digits. Saturates at the 32-bit range.
std::int32_t ToInt(const char* token, std::size_t length) {
    std::size_t i = 0;
    bool negative = false;
    if (i < length && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    std::int64_t value = 0;
    for (; i < length && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        // Clamping at 2^31 after each digit keeps the 64-bit value from overflowing however many
        // digits follow. 2^31 itself is kept so that "-2147483648" comes out exactly; the positive
        // "2147483648" is lowered to 2147483647 further down.
        if (value > 0x80000000ll) value = 0x80000000ll;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFFll) value = 0x7FFFFFFFll;
    return std::int32_t(value);
}

// The decimal number at the start of the token; 0 when there is none.
float ToFloat(const char* token, std::size_t length) {
    // The copy holds strtod to this token; a token of 64 or more characters is cut to its first
    // 63.
    char copy[64];
    if (length >= sizeof copy) length = sizeof copy - 1;
    std::memcpy(copy, token, length);
    copy[length] = '\0';
    return float(std::strtod(copy, nullptr));
}

// How the tokens after a key are used. Flag and Ignore take none, End finishes the read, and the
// others take one or more.
enum class Kind { Int, Ignore, Curve, PanMode, Bus, Flag, Ratio, IntPair, Floats4, Ints4, End };

// An entry's position in kKeys is also its index in the intFields and flagFields tables of Read,
// so adding, removing or moving an entry means shifting both tables. Because longer tokens match
// too, a key that begins another key has to stand after the longer one.
struct Key {
    const char* name;
    Kind kind;
};

// Tried in this order; the first match wins.
constexpr Key kKeys[] = {
    {"MAX_SOUND", Kind::Int},
    {"MAX_BUS", Kind::Ignore},
    {"MAX_REVERB", Kind::Int},
    {"MAX_BANK", Kind::Int},
    {"MAX_LAY_SOUNDPAGE", Kind::Int},
    {"MAX_LAY_SOUNDOBJECT", Kind::Int},
    {"MAX_LAY_OBSTRUCTION", Kind::Int},
    {"MAX_LAY_LISTENER", Kind::Int},
    {"VOLUME_CURVE", Kind::Curve},
    {"LISTENER_PAN_MODE", Kind::PanMode},
    {"BUS", Kind::Bus},
    {"UNUSE_STREAMING", Kind::Flag},
    {"USE_BOUNCE", Kind::Flag},
    {"MAX_STREAMS", Kind::Int},
    {"ENABLE_MAX_STREAMS_RESERVATION", Kind::Flag},
    {"VSYNC_TIME_BASE", Kind::Int},
    {"STREAM_READ_THREAD_PRIORITY", Kind::Int},
    {"STREAM_READ_THREAD_PROCESSOR", Kind::Int},
    {"TIMER_VSYNC_PROCESSOR", Kind::Int},
    {"TIMER_MSEC_PROCESSOR", Kind::Int},
    {"XAUDIO2_PROCESSOR", Kind::Int},
    {"OUTPUT_CHANNELS", Kind::Int},
    {"MULTISTREAM_PRIORITY", Kind::Int},
    {"ENABLE_QZB_PRIORITY", Kind::Flag},
    {"XAUDIO2_MAX_VOICE_FREQUENCY_RATIO", Kind::Ratio},
    {"STRINGENDO_SETTING", Kind::IntPair},
    {"STRINGENDO_VOLUMES", Kind::Floats4},
    {"STRINGENDO_FADE_TIMES", Kind::Ints4},
    {"END", Kind::End},
};

// A word of VOLUME_CURVE and the number stored for it. The numbers do not follow the table's
// order: WII_EMU is 4 and OLD, the last entry, is 3.
struct CurveWord {
    const char* word;
    std::int32_t type;
};
constexpr CurveWord kCurveWords[] = {{"AUTO", 0},    {"SQUARE", 1},           {"VIREO", 2},
                                     {"WII_EMU", 4}, {"ONLY_MUSIC_VIREO", 5}, {"OLD", 3}};

}  // namespace

// The null test comes first because Read dereferences the text at once. The fallback replaces the
// first three buses, the counts and reverb record 0, and leaves the limits and flags alone.
ConfigReader::ConfigReader(const char* text) {
    if (!text || !Read(text)) {
        SdLog(2, "[sd] Use Default Config.");
        ApplyFallback();
    }
}

// The bound is the table's size, not busCount, so an index between the two gives an entry that is
// not part of the configured buses. Callers walking the buses should stop at busCount.
const BusConfig* ConfigReader::GetBusConfig(int index) const {
    return index >= 0 && index < kMaxBusEntries ? &buses[index] : nullptr;
}

const std::uint8_t* ConfigReader::GetReverbRecord(int index) const {
    return index >= 0 && index < kReverbRecordCount ? reverbRecords[index] : nullptr;
}

// False means that the text ended where a required value was expected.
bool ConfigReader::Read(const char* text) {
    // Indexed by the position in kKeys, with null where the key is not of Kind::Int. MAX_STREAMS,
    // for example, is entry 13 in both tables.
    std::int32_t* const intFields[] = {&maxSounds,
                                       nullptr,
                                       &maxReverbs,
                                       &maxBanks,
                                       &maxLayoutPages,
                                       &maxLayoutSoundObjects,
                                       &maxLayoutObstructions,
                                       &maxListeners,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       &maxStreams,
                                       nullptr,
                                       &vsyncTimeBase,
                                       &streamReadThreadPriority,
                                       &streamReadThreadProcessor,
                                       &timerVsyncProcessor,
                                       &timerMsecProcessor,
                                       &xaudio2Processor,
                                       &outputChannels,
                                       &multistreamPriority};
    // The same indexing for Kind::Flag. The table may stop at entry 23 because ENABLE_QZB_PRIORITY
    // is the last flag in kKeys.
    std::uint8_t* const flagFields[] = {nullptr, nullptr,      nullptr,    nullptr,     nullptr,
                                        nullptr, nullptr,      nullptr,    nullptr,     nullptr,
                                        nullptr, &noStreaming, &useBounce, nullptr,     &streamReservation,
                                        nullptr, nullptr,      nullptr,    nullptr,     nullptr,
                                        nullptr, nullptr,      nullptr,    &qzbPriority};
    int busIndex = 0;
    std::int64_t busSum = 0;  // 32 counts of up to 2^31 each
    const char* line = text;
    for (;;) {
        // p runs ahead through the values while line stays at the start of the current line.
        const char* p = line;
        while (*p && *p != '\n' && IsBlank(*p)) ++p;
        if (!*p) break;  // no END: the end of the text ends the read
        if (*p == '\n') {
            // A line with no token of its own: the next line is handled once, in its turn.
            line = p + 1;
            continue;
        }
        const char* token = p;
        std::size_t length = 0;
        // The result needs no test: p stands on a non-blank byte, so there is a token.
        NextToken(p, token, length);
        int k = 0;
        const int keyCount = int(sizeof kKeys / sizeof kKeys[0]);
        while (k < keyCount && !StartsWith(token, length, kKeys[k].name)) ++k;
        // An unknown first token costs a log line and nothing else; the read goes on with the next
        // line.
        if (k == keyCount) {
            SdLog(2, "[SD][DRIVER] ERROR: config file read error!!");
        } else {
            switch (kKeys[k].kind) {
                case Kind::Int: {
                    std::int32_t& field = *intFields[k];
                    // Cleared first, so a key whose value is missing leaves 0 and not the default.
                    field = 0;
                    if (!NextToken(p, token, length)) return false;
                    field = ToInt(token, length);
                    break;
                }
                case Kind::Ignore:
                    break;
                case Kind::Curve:
                    if (!NextToken(p, token, length)) return false;
                    // A word that is not in the table leaves volumeCurveType as it was.
                    for (const CurveWord& w : kCurveWords) {
                        if (StartsWith(token, length, w.word)) {
                            volumeCurveType = w.type;
                            break;
                        }
                    }
                    break;
                case Kind::PanMode:
                    if (!NextToken(p, token, length)) return false;
                    if (StartsWith(token, length, "NORMAL")) listenerPanMode = 1;
                    break;
                case Kind::Bus: {
                    BusConfig entry;
                    if (!NextToken(p, token, length)) return false;  // the name, not kept
                    if (!NextToken(p, token, length)) return false;
                    const std::int32_t count = ToInt(token, length);
                    // For "BUS a 4" followed by the line "BUS b 8", the type token is the second
                    // line's "BUS", which reads as 0, so bus a is not 3-D. The second line is
                    // still read as a bus of its own, since reading resumes from line and not from
                    // p.
                    entry.count = std::int16_t(count);
                    // "3D" reads as 3; a missing type is 0 and does not fail the read.
                    if (NextToken(p, token, length) && ToInt(token, length) == 3) entry.is3D = 1;
                    if (busIndex >= kMaxBusEntries) {
                        // The table is full: the line is neither stored nor counted.
                        SdLog(2, "[SD][DRIVER] ERROR: more than %d BUS lines, line ignored", kMaxBusEntries);
                        break;
                    }
                    // A negative count shares another bus's sounds and so adds nothing to the
                    // total.
                    if (count > 0) busSum += count;
                    buses[busIndex++] = entry;
                    break;
                }
                // The key alone sets the flag; a value after it is not looked at, so "USE_BOUNCE
                // 0" also sets it.
                case Kind::Flag:
                    *flagFields[k] = 1;
                    break;
                case Kind::Ratio:
                    maxVoiceFrequencyRatio = 0.0f;
                    if (!NextToken(p, token, length)) return false;
                    maxVoiceFrequencyRatio = ToFloat(token, length);
                    // Held within 1/1024 to 1024. A token without a number reads as 0 and becomes
                    // 1/1024.
                    if (maxVoiceFrequencyRatio > 1024.0f) maxVoiceFrequencyRatio = 1024.0f;
                    if (maxVoiceFrequencyRatio < 1.0f / 1024.0f) maxVoiceFrequencyRatio = 1.0f / 1024.0f;
                    break;
                case Kind::IntPair:
                    for (std::int32_t& field : stringendoSetting) {
                        field = 0;
                        if (!NextToken(p, token, length)) return false;
                        field = ToInt(token, length);
                    }
                    break;
                case Kind::Floats4:
                    // A missing value does not fail the read here: the break leaves the loop with
                    // this field at 0 and the later ones unchanged.
                    for (float& field : stringendoVolumes) {
                        field = 0.0f;
                        if (!NextToken(p, token, length)) break;
                        field = ToFloat(token, length);
                    }
                    break;
                case Kind::Ints4:
                    for (std::int32_t& field : stringendoFadeTimes) {
                        field = 0;
                        if (!NextToken(p, token, length)) break;
                        field = ToInt(token, length);
                    }
                    break;
                case Kind::End:
                    // Whatever follows END is not read.
                    return Succeed(busIndex, busSum);
            }
        }
        // Resume after this line's own line end, wherever its values were taken from.
        const char* end = std::strchr(line, '\n');
        // The last line has no line end, so there is nothing left to read.
        if (!end) break;
        line = end + 1;
    }
    return Succeed(busIndex, busSum);
}

bool ConfigReader::Succeed(int busLines, std::int64_t busSum) {
    SetReverbRecord();
    busCount = busLines;
    reverbRecordCount = 1;
    // A mismatch is logged and does not fail the read.
    if (busSum != maxSounds)
        SdLog(2, "[SD][DRIVER] バスのサウンド入力総数と最大サウンド数が一致していません。");
    // The check above compares the value as configured, before the reservation.
    if (streamReservation && maxStreams >= 0) {
        // Added in 64 bits so that two large values saturate and do not wrap. With 64 sounds and
        // 16 streams maxSounds becomes 80; the default maxStreams of -1 skips the step.
        const std::int64_t sum = std::int64_t(maxSounds) + maxStreams;
        maxSounds = std::int32_t(sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum);
    }
    return true;
}

// Shared by a successful read and the fallback, so record 0 has the same content after both.
void ConfigReader::SetReverbRecord() {
    std::memset(reverbRecords[0], 0, kReverbRecordSize);
    reverbRecords[0][0] = 1;
}

void ConfigReader::ApplyFallback() {
    buses[0] = BusConfig{4, 0};
    buses[1] = BusConfig{32, 1};
    buses[2] = BusConfig{4, 0};
    busCount = 3;
    reverbRecordCount = 1;
    SetReverbRecord();
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
