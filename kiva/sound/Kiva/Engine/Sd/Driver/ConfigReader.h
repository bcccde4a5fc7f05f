// The driver's configuration: a plain text of "KEY value" lines, read once at start-up into
// limits, thread settings, the bus table and flags. The reader never fails: a text that
// cannot be read leaves the values read so far and a three-bus default table (logged).
// Text format: lines end in "\n" (a "\r" is a blank); tokens are runs of bytes above 32;
// a key matches the line's first token case-insensitively over the key's own length; a
// value is the next token, on the same line or a later one; reading resumes after the line's
// own line end; "END" (or the end of the text) ends the read.
#pragma once
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

// One bus: its sound count (negative -k: shares the sounds of bus number k) and 3-D flag.
struct BusConfig {
    std::int16_t count = 0;
    std::int16_t is3D = 0;
};

class ConfigReader : public SdMemoryAllocator {
public:
    static constexpr int kMaxBusEntries = 32;
    static constexpr int kReverbRecordSize = 84;
    static constexpr int kReverbRecordCount = 2;

    // Reads text (null: the default table). Never fails.
    explicit ConfigReader(const char* text);
    ~ConfigReader() override = default;

    // Null for an index outside the table.
    const BusConfig* GetBusConfig(int index) const;
    const std::uint8_t* GetReverbRecord(int index) const;

    std::int32_t maxSounds = 64;
    std::int32_t maxReverbs = 1;
    std::int32_t maxBanks = 384;
    std::int32_t vsyncTimeBase = 16;
    std::int32_t maxLayoutPages = 8;
    std::int32_t maxLayoutSoundObjects = 128;
    std::int32_t maxLayoutObstructions = 16;
    std::int32_t maxListeners = 8;
    std::int32_t volumeCurveType = 1;
    std::int32_t listenerPanMode = 0;
    std::int32_t busCount = 0;
    std::int32_t reverbRecordCount = 0;
    std::int32_t maxStreams = -1;
    std::int32_t streamReadThreadPriority = 0;
    std::int32_t streamReadThreadProcessor = 0;
    std::int32_t timerVsyncProcessor = 0;
    std::int32_t timerMsecProcessor = 0;
    std::int32_t xaudio2Processor = -1;
    float maxVoiceFrequencyRatio = 2.0f;
    std::int32_t multistreamPriority = 0;
    std::int32_t outputChannels = 8;
    std::int32_t stringendoSetting[2] = {-1, 0};
    float stringendoVolumes[4] = {};
    std::int32_t stringendoFadeTimes[4] = {};
    BusConfig buses[kMaxBusEntries] = {};
    std::uint8_t reverbRecords[kReverbRecordCount][kReverbRecordSize] = {};
    std::uint8_t noStreaming = 0;
    std::uint8_t qzbPriority = 0;
    std::uint8_t useBounce = 0;
    std::uint8_t streamReservation = 0;

private:
    bool Read(const char* text);
    bool Succeed(int busLines, std::int64_t busSum);
    void SetReverbRecord();
    void ApplyFallback();
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
