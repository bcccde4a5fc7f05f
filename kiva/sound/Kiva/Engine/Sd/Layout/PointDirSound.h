// A point sound heard only inside a cone (a loudspeaker, a vent): the cone's rotation is
// three Euler angles and it opens by RangeX vertically and RangeY horizontally.
#pragma once
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>

namespace Varn::Kiva::Engine::Sd::Layout {

struct PointDirSoundRecord {
    SoundObjectHeader header;
    Vector position;
    Vector direction;  // Euler angles x, y, z of the cone; w carried
    float rangeX;
    float rangeY;
    float maxRange;
    float minRange;
    float height[2];
    float rangeVolume;
    float volume;
    float pitch;
    float reverbFac;
    float dopplerFac;
    float interiorFac;
    float directionAngle;
    std::uint32_t reserved[3];
};
static_assert(sizeof(PointDirSoundRecord) == 128, "the directional point sound record is 128 bytes");

class PointDirSound : public PlacedSoundOf<PointDirSoundRecord> {
public:
    static constexpr std::uint8_t kType = 4;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;

    static void FillDefaults(PointDirSoundRecord& out);

    PointDirSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    PointDirSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    // Positions are taken as given: this kind never tested them for NaN.
    void SetPos(const Vector& position) override;
    void MovePos(const Vector& position) override { record()->position = position; }
    void AddPos(const Vector& offset, bool jump) override;
    void GetPitch(float& out) override { out = DopplerPitch(); }
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    bool CalcVolume(float& out) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;
    void CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) override {
        AzimuthOnlyPanAngles(azimuth, elevation, record, Record().directionAngle, true);
    }

protected:
    std::uint32_t ToolMessageSize() const override { return kToolMessageSize; }
    float FixedDirection() const override { return Record().directionAngle; }
};

// How far point lies beyond the record's audible range (0 inside it), as for a point sound.
float DistanceToPoint(const PointDirSoundRecord& record, const Matrix44& m, const Vector& point);

}  // namespace Varn::Kiva::Engine::Sd::Layout
