/*
 * Checks a reader that parses a sound configuration text entirely in its constructor, so each test
 * builds one and then looks at its public fields and at the captured log. Parsing can end in two
 * ways. Reaching END, or the end of the text between lines, compares the sum of the bus counts
 * with the maximum number of sounds. A missing value or a null text instead installs a small
 * fallback table. The log capture has to exist before the reader is built, because the messages
 * are written during construction.
 */
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../../../src/app/common/GameMain/sound/SoundConfigurationText.h"
#include "../memory/LogCapture.h"

using Varn::Kiva::Engine::Sd::Driver::BusConfig;
using Varn::Kiva::Engine::Sd::Driver::ConfigReader;

namespace {

// The expected messages are compared as whole texts, newline included, so an additional message
// fails a test as surely as a missing one.
const char kFallback[] = "[sd] Use Default Config.\n";
// The message says that the total of the sound inputs of the buses does not match the maximum
// number of sounds.
const char kSumMessage[] = "[SD][DRIVER] バスのサウンド入力総数と最大サウンド数が一致していません。\n";
const char kUnknownKey[] = "[SD][DRIVER] ERROR: config file read error!!\n";

void ExpectBus(const ConfigReader& c, int index, int count, int is3D) {
    EXPECT_EQ(count, c.buses[index].count) << "bus entry " << index;
    EXPECT_EQ(is3D, c.buses[index].is3D) << "bus entry " << index;
}

// The fallback writes three buses, the middle one 3D with 32 sounds, and one reverb record that
// starts with 1. Entries past the third are not looked at here, because buses read before a
// failure may still be there.
void ExpectFallbackTable(const ConfigReader& c) {
    EXPECT_EQ(3, c.busCount);
    ExpectBus(c, 0, 4, 0);
    ExpectBus(c, 1, 32, 1);
    ExpectBus(c, 2, 4, 0);
    EXPECT_EQ(1, c.reverbRecordCount);
    EXPECT_EQ(1, c.reverbRecords[0][0]);
    for (int i = 1; i < ConfigReader::kReverbRecordSize; ++i) ASSERT_EQ(0, c.reverbRecords[0][i]) << i;
}

std::string Repeat(const std::string& line, int n) {
    std::string all;
    for (int i = 0; i < n; ++i) all += line;
    return all;
}

}  // namespace

TEST(ConfigReaderTest, TheGameDefaultTextGivesTheProductConfigurationWithoutAMessage) {
    memtest::LogCapture log;
    ConfigReader c(vireo::kDefaultSoundConfigurationText);
    // An empty log also proves that the sum check passed.
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(171, c.maxSounds);
    EXPECT_EQ(1000, c.maxBanks);
    EXPECT_EQ(6, c.outputChannels);
    EXPECT_EQ(1, c.maxReverbs);
    EXPECT_EQ(2, c.volumeCurveType);
    EXPECT_EQ(1, c.listenerPanMode);
    EXPECT_EQ(16, c.xaudio2Processor);
    EXPECT_EQ(1001, c.multistreamPriority);
    ASSERT_EQ(18, c.busCount);
    // The positive counts add up to the maximum: 5 + 59 + 16 + 15 + 40 + 26 + 10 = 171. Negative
    // counts mark shared buses and stay out of the sum.
    const BusConfig expected[18] = {{5, 0},  {59, 1}, {16, 1}, {15, 0}, {40, 1}, {26, 1},
                                    {10, 0}, {-2, 1}, {-2, 1}, {-2, 1}, {-2, 1}, {-2, 1},
                                    {-2, 1}, {-3, 1}, {-5, 1}, {-5, 1}, {-6, 1}, {-7, 1}};
    for (int i = 0; i < 18; ++i) ExpectBus(c, i, expected[i].count, expected[i].is3D);
    // The entry just past the last bus must still be zero, so nothing was written beyond the 18.
    ExpectBus(c, 18, 0, 0);
    EXPECT_EQ(1, c.reverbRecordCount);
    EXPECT_EQ(1, c.reverbRecords[0][0]);
    // Everything else keeps its default.
    EXPECT_EQ(16, c.vsyncTimeBase);
    EXPECT_EQ(8, c.maxLayoutPages);
    EXPECT_EQ(128, c.maxLayoutSoundObjects);
    EXPECT_EQ(16, c.maxLayoutObstructions);
    EXPECT_EQ(8, c.maxListeners);
    EXPECT_EQ(-1, c.maxStreams);
    EXPECT_EQ(2.0f, c.maxVoiceFrequencyRatio);
    EXPECT_EQ(-1, c.stringendoSetting[0]);
    EXPECT_EQ(0, c.noStreaming);
    EXPECT_EQ(0, c.qzbPriority);
    EXPECT_EQ(0, c.useBounce);
    EXPECT_EQ(0, c.streamReservation);
}

TEST(ConfigReaderTest, TableOfTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::string log;  // every line the read logs, in order
        // A std::function takes both the lambdas and the plain function ExpectFallbackTable.
        std::function<void(const ConfigReader&)> check;
    };
    // Many texts set MAX_SOUND to 0 because they name no bus: the sum is then 0 as well and the
    // log stays empty. The first case leaves 9 sounds against a sum of 0 and so expects the sum
    // message.
    const Case cases[] = {
        {"a longer key token still matches", "MAX_SOUNDS 9\nEND\n", kSumMessage,
         [](const ConfigReader& c) { EXPECT_EQ(9, c.maxSounds); }},
        {"keys match without case; busy reads as BUS", "max_sound 5\nbusy x 5 3D\nEND\n", "",
         [](const ConfigReader& c) {
             // A key is compared only over its own length and without case, so any token that
             // begins with "bus" enters a bus.
             EXPECT_EQ(1, c.busCount);
             ExpectBus(c, 0, 5, 1);
         }},
        {"an unknown curve word keeps the value silently",
         "VOLUME_CURVE OLD\nVOLUME_CURVE LOUD\nMAX_SOUND 0\nEND\n", "",
         [](const ConfigReader& c) { EXPECT_EQ(3, c.volumeCurveType); }},
        {"curve words compare over their own length", "VOLUME_CURVE wii_emu2\nMAX_SOUND 0\nEND\n", "",
         [](const ConfigReader& c) { EXPECT_EQ(4, c.volumeCurveType); }},
        {"3D buses, shared counts outside the sum",
         "MAX_SOUND 59\nBUS SE 59 3D\nBUS SE2 -2 3D\nBUS M 0 2D\nEND\n", "",
         [](const ConfigReader& c) {
             // Only the 59 counts towards the sum; the -2 is stored as it stands but not
             // subtracted, otherwise the check would report 57 against 59.
             EXPECT_EQ(3, c.busCount);
             ExpectBus(c, 0, 59, 1);
             ExpectBus(c, 1, -2, 1);
             ExpectBus(c, 2, 0, 0);
         }},
        {"a bus type that is not 3 is two-dimensional", "MAX_SOUND 2\nBUS A 1 4D\nBUS B 1 x\nEND\n", "",
         [](const ConfigReader& c) {
             // Anything not starting with 3 counts as 2D, so neither "4D" nor "x" is an error.
             ExpectBus(c, 0, 1, 0);
             ExpectBus(c, 1, 1, 0);
         }},
        {"the frequency ratio is clamped above", "MAX_SOUND 0\nXAUDIO2_MAX_VOICE_FREQUENCY_RATIO 5000\nEND\n",
         "", [](const ConfigReader& c) { EXPECT_EQ(1024.0f, c.maxVoiceFrequencyRatio); }},
        {"the frequency ratio is clamped below", "MAX_SOUND 0\nXAUDIO2_MAX_VOICE_FREQUENCY_RATIO 0\nEND\n",
         "", [](const ConfigReader& c) { EXPECT_EQ(0.0009765625f, c.maxVoiceFrequencyRatio); }},
        {"stringendo volumes read on into the END line, which is still handled",
         "MAX_SOUND 0\nSTRINGENDO_VOLUMES 0.5\nEND 7.25 8\n", "",
         [](const ConfigReader& c) {
             // The volumes are read token by token across the line end: 0.5, then END, which is no
             // number and reads as 0, then 7.25 and 8. The line position is not moved by this, so
             // the END line is handled next and adds the reverb record.
             EXPECT_EQ(0.5f, c.stringendoVolumes[0]);
             EXPECT_EQ(0.0f, c.stringendoVolumes[1]);
             EXPECT_EQ(7.25f, c.stringendoVolumes[2]);
             EXPECT_EQ(8.0f, c.stringendoVolumes[3]);
             EXPECT_EQ(1, c.reverbRecordCount);
         }},
        {"stringendo fade times stop quietly at the end of the text",
         "MAX_SOUND 0\nSTRINGENDO_FADE_TIMES 3 4", "",
         [](const ConfigReader& c) {
             // Unlike a key with a single value, this list may run out of text without causing the
             // fallback. The remaining times stay 0, and the bus count of 0 shows that the
             // fallback table was not installed.
             EXPECT_EQ(3, c.stringendoFadeTimes[0]);
             EXPECT_EQ(4, c.stringendoFadeTimes[1]);
             EXPECT_EQ(0, c.stringendoFadeTimes[2]);
             EXPECT_EQ(0, c.busCount);
         }},
        {"the stream reservation adds after the sum check",
         "MAX_SOUND 171\nBUS A 171 2D\nMAX_STREAMS 4\nENABLE_MAX_STREAMS_RESERVATION\nEND\n", "",
         [](const ConfigReader& c) {
             // The sum of 171 is compared with 171 first, and the 4 streams are added afterwards.
             // In the opposite order the check would see 175 and log a mismatch.
             EXPECT_EQ(175, c.maxSounds);
             EXPECT_EQ(4, c.maxStreams);
         }},
        {"no reservation while maximum streams is negative",
         "MAX_SOUND 1\nBUS A 1 2D\nENABLE_MAX_STREAMS_RESERVATION\nEND\n", "",
         [](const ConfigReader& c) { EXPECT_EQ(1, c.maxSounds); }},
        {"a sum that differs from the maximum is reported and kept", "MAX_SOUND 10\nBUS A 4 2D\nEND\n",
         kSumMessage,
         [](const ConfigReader& c) {
             // The mismatch is only reported: neither the maximum nor the bus is adjusted.
             EXPECT_EQ(10, c.maxSounds);
             EXPECT_EQ(1, c.busCount);
         }},
        {"a value is taken from the next line, which is then read as a line of its own",
         "MAX_SOUND\n  12\nEND\n", std::string(kUnknownKey) + kSumMessage,
         [](const ConfigReader& c) { EXPECT_EQ(12, c.maxSounds); }},
        {"unknown lines are logged and skipped", "MAX_SOUND 0\nLOUDNESS 3\nEND\n", kUnknownKey,
         [](const ConfigReader& c) { EXPECT_EQ(1, c.reverbRecordCount); }},
        {"integers: sign and leading digits only",
         "MAX_SOUND 0\nMAX_BANK +12abc\nMAX_LAY_SOUNDPAGE -7\nMAX_LAY_LISTENER x9\nEND\n", "",
         [](const ConfigReader& c) {
             // Digits stop at the first other character, so "+12abc" gives 12. A token without
             // leading digits gives 0 and still replaces the default, here the 8 listeners.
             EXPECT_EQ(12, c.maxBanks);
             EXPECT_EQ(-7, c.maxLayoutPages);
             EXPECT_EQ(0, c.maxListeners);
         }},
        {"flags, MAX_BUS ignored with its line",
         "MAX_SOUND 0\nMAX_BUS 7 BUS\nUNUSE_STREAMING\nUSE_BOUNCE\nENABLE_QZB_PRIORITY\nEND\n", "",
         [](const ConfigReader& c) {
             // The word BUS at the end of the MAX_BUS line must not be taken for a key of its own,
             // hence the bus count of 0 below.
             EXPECT_EQ(1, c.noStreaming);
             EXPECT_EQ(1, c.useBounce);
             EXPECT_EQ(1, c.qzbPriority);
             EXPECT_EQ(0, c.busCount);
         }},
        {"thread and timer settings",
         "MAX_SOUND 0\nSTREAM_READ_THREAD_PRIORITY 2\nSTREAM_READ_THREAD_PROCESSOR 3\n"
         "TIMER_VSYNC_PROCESSOR 4\nTIMER_MSEC_PROCESSOR 5\nVSYNC_TIME_BASE 33\nSTRINGENDO_SETTING 1 2\nEND\n",
         "",
         [](const ConfigReader& c) {
             // The values all differ, so a setting stored in a neighbouring field would show.
             EXPECT_EQ(2, c.streamReadThreadPriority);
             EXPECT_EQ(3, c.streamReadThreadProcessor);
             EXPECT_EQ(4, c.timerVsyncProcessor);
             EXPECT_EQ(5, c.timerMsecProcessor);
             EXPECT_EQ(33, c.vsyncTimeBase);
             EXPECT_EQ(1, c.stringendoSetting[0]);
             EXPECT_EQ(2, c.stringendoSetting[1]);
         }},
        {"a text without END ends as if END were read", "MAX_SOUND 3\nBUS A 3 3D", "",
         [](const ConfigReader& c) {
             EXPECT_EQ(1, c.busCount);
             EXPECT_EQ(1, c.reverbRecordCount);
         }},
        {"a blank line before BUS enters the bus once (mended)",
         "MAX_SOUND 6\n\n \t\r\nBUS A 5 2D\nBUS B 1 3D\nEND\n", "",
         [](const ConfigReader& c) {
             // The skipped lines hold a space, a tab and a carriage return. A bus entered twice
             // would change both the count and the sum, which is 5 + 1 = 6 here.
             EXPECT_EQ(2, c.busCount);
             ExpectBus(c, 0, 5, 0);
             ExpectBus(c, 1, 1, 1);
         }},
        {"33 BUS lines store 32 (mended)", "MAX_SOUND 32\n" + Repeat("BUS A 1 3D\n", 33) + "END\n",
         "[SD][DRIVER] ERROR: more than 32 BUS lines, line ignored\n",
         [](const ConfigReader& c) {
             // The table has 32 entries. The line too many is logged and left out of the sum,
             // which therefore still matches the maximum of 32.
             EXPECT_EQ(32, c.busCount);
             ExpectBus(c, 31, 1, 1);
         }},
        {"a value missing at the end of the text falls back",
         "MAX_SOUND 9\nBUS A 4 2D\nBUS B 4 3D\nBUS C 4 3D\nBUS D 4 3D\nMAX_BANK", kFallback,
         [](const ConfigReader& c) {
             // The fallback overwrites the first three buses and skips the sum check, so its own
             // message is the only one logged.
             ExpectFallbackTable(c);
             EXPECT_EQ(0, c.maxBanks);  // the field whose value was missing
             EXPECT_EQ(9, c.maxSounds);
             ExpectBus(c, 3, 4, 1);  // read before the failure, kept
         }},
        {"a bus line cut short falls back", "BUS A", kFallback, ExpectFallbackTable},
        {"no reservation on the fallback path",
         "MAX_STREAMS 4\nENABLE_MAX_STREAMS_RESERVATION\nMAX_SOUND 5\nVOLUME_CURVE", kFallback,
         [](const ConfigReader& c) {
             // The maximum stays 5 instead of 9, because the reservation is added only when the
             // text is read to its end.
             ExpectFallbackTable(c);
             EXPECT_EQ(5, c.maxSounds);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, made before the reader, keeps the messages of one text out
        // of the next.
        memtest::LogCapture log;
        ConfigReader reader(c.text.c_str());
        EXPECT_EQ(c.log, log.Text());
        for (const auto& line : log.Lines()) EXPECT_EQ(2, line.first);
        c.check(reader);
    }
}

TEST(ConfigReaderTest, NoTextGivesTheDefaultsAndTheFallbackTable) {
    memtest::LogCapture log;
    ConfigReader c(nullptr);
    // A null text goes straight to the fallback, so the fields below show the defaults before any
    // text has changed them.
    EXPECT_EQ(kFallback, log.Text());
    ExpectFallbackTable(c);
    EXPECT_EQ(64, c.maxSounds);
    EXPECT_EQ(384, c.maxBanks);
    EXPECT_EQ(1, c.volumeCurveType);
    EXPECT_EQ(8, c.outputChannels);
    EXPECT_EQ(-1, c.xaudio2Processor);
    // The index is checked against the 32 entries of the table, not against the 3 buses in use, so
    // an unused entry is still returned.
    EXPECT_NE(nullptr, c.GetBusConfig(31));
    EXPECT_EQ(nullptr, c.GetBusConfig(32));
    EXPECT_EQ(nullptr, c.GetBusConfig(-1));
    // There is room for two reverb records, so index 1 is valid although only one record is
    // counted.
    EXPECT_EQ(c.reverbRecords[1], c.GetReverbRecord(1));
    EXPECT_EQ(nullptr, c.GetReverbRecord(2));
}
