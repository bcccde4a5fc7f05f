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

class AmbientSound : public PlacedSound {
public:
    static constexpr std::uint8_t kType = 1;
    static constexpr std::uint32_t kRecordSize = 80;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;

    static void FillDefaults(AmbientSoundRecord& out);

    AmbientSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    AmbientSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void GetPitch(float& out) override { out = Record().pitch; }
    std::int32_t CopyDataOut(void* buffer, std::int32_t size) override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    void CopyDataIn(const void* source) override;
    bool CalcVolume(float& out) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    // Ambient sounds have neither angles nor a pan record.
    void CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) override;

    const AmbientSoundRecord& Record() const { return *record(); }

protected:
    std::uint32_t ToolMessageSize() const override { return kToolMessageSize; }
    bool KeepsHistory() const override { return false; }
    float FixedDirection() const override { return 0.0f; }
    float RecordPitch() const override { return Record().pitch; }
    float RecordVolume() const override { return Record().volume; }
    bool PitchThroughJumps() const override { return true; }
    bool IsAmbient() const override { return true; }

private:
    AmbientSoundRecord* record() const { return static_cast<AmbientSoundRecord*>(const_cast<void*>(record_)); }

    AmbientSoundRecord own_{};
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
