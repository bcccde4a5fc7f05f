// A sound without a position, heard from a world direction around the listener (a wind from
// one side); the direction may turn at a constant speed.
#pragma once
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>

namespace Varn::Kiva::Engine::Sd::Layout {

struct DirectionSoundRecord {
    SoundObjectHeader header;
    float volume;
    float pitch;
    float reverbFac;
    float direction;      // radians at the start: 0 is +x, pi/2 is +z
    float rotationSpeed;  // radians per second
    std::uint32_t reserved[3];
};
static_assert(sizeof(DirectionSoundRecord) == 64, "the direction sound record is 64 bytes");

class DirectionSound : public PlacedSoundOf<DirectionSoundRecord> {
public:
    static constexpr std::uint8_t kType = 2;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;
    // The source stands this far from the listener in the sound's direction.
    static constexpr float kSourceDistance = 20.0f;

    static void FillDefaults(DirectionSoundRecord& out);

    DirectionSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    DirectionSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void GetPitch(float& out) override { out = Record().pitch; }
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    bool CalcVolume(float& out) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;
    void CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) override {
        AzimuthOnlyPanAngles(azimuth, elevation, record, Record().direction, false);
    }

    // The current world direction, in (0, 2 pi] once it has turned.
    float GetAngle() const { return fixedDirection_; }

protected:
    std::uint32_t ToolMessageSize() const override { return kToolMessageSize; }
    bool KeepsHistory() const override { return false; }
    void Advance(std::int32_t elapsedMs) override;
    float FixedDirection() const override { return Record().direction; }
    bool PitchThroughJumps() const override { return true; }
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
