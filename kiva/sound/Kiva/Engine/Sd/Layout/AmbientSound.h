// A sound without position or direction, the tone of a room or a landscape: only the box
// obstructions that hold the listener muffle it.
#pragma once
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>

namespace Varn::Kiva::Engine::Sd::Layout {

struct AmbientSoundRecord {
    SoundObjectHeader header;
    float volume;
    float pitch;
    float reverbFac;
    float carried[8];  // kept for the tools
    std::uint32_t reserved;
};
static_assert(sizeof(AmbientSoundRecord) == 80, "the ambient sound record is 80 bytes");

class AmbientSound : public PlacedSoundOf<AmbientSoundRecord> {
public:
    static constexpr std::uint8_t kType = 1;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;

    static void FillDefaults(AmbientSoundRecord& out);

    AmbientSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    AmbientSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void GetPitch(float& out) override { out = Record().pitch; }
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    bool CalcVolume(float& out) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    // Ambient sounds have neither angles nor a pan record.
    void CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) override;

protected:
    std::uint32_t ToolMessageSize() const override { return kToolMessageSize; }
    bool KeepsHistory() const override { return false; }
    float FixedDirection() const override { return 0.0f; }
    bool PitchThroughJumps() const override { return true; }
    bool IsAmbient() const override { return true; }
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
