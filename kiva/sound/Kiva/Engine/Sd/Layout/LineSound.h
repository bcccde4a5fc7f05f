// A sound along one segment (a stream, a road), heard from the segment's point nearest the
// listener.
#pragma once
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>

namespace Varn::Kiva::Engine::Sd::Layout {

// Has no padding: 32 bytes of header, 32 of positions and twelve 4-byte fields make 112. The
// static_assert below catches a change of size, but not two fields trading places.
struct LineSoundRecord {
    SoundObjectHeader header;
    Vector position[2];
    float maxRange;
    // The outer limit: from this distance on the line is silent.
    float minRange;
    // Read by CalcVolume and DistanceToPoint only when k3DFlag is clear.
    float height[2];
    float rangeVolume;
    float volume;
    float pitch;
    float reverbFac;
    float dopplerFac;
    // Holds 0.3 times the given value once a LineSound has been constructed on the record.
    float interiorFac;
    float directionAngle;
    std::uint32_t reserved;
};
static_assert(sizeof(LineSoundRecord) == 112, "the line sound record is 112 bytes");

// Adds the segment's geometry to PlacedSoundOf; record access and the shared volume steps come
// from the bases.
class LineSound : public PlacedSoundOf<LineSoundRecord> {
public:
    static constexpr std::uint8_t kType = 5;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;

    static void FillDefaults(LineSoundRecord& out);

    LineSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    LineSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void AddPos(const Vector& offset, bool jump) override;
    void GetPitch(float& out) override { out = DopplerPitch(); }
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    bool CalcVolume(float& out) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;
    void CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) override {
        LinePanAngles(azimuth, elevation, record, Record().directionAngle);
    }

    // The nearest point, in listener space.
    const Vector& GetSource() const { return current_; }
    // With kPanFromFirstVertex set, an audible line gives its first end here, while GetSource
    // stays at the nearest point.
    const Vector& GetApparent() const { return apparentListener_; }

protected:
    std::uint32_t ToolMessageSize() const override { return kToolMessageSize; }
    float FixedDirection() const override { return Record().directionAngle; }

private:
    // Refreshed by CalcVolume; an early return there, as without a view matrix, keeps the former
    // ends.
    Vector ends_[2]{};  // in listener space
};

// How far point lies beyond the line's audible range (0 inside it).
float DistanceToPoint(const LineSoundRecord& record, const Matrix44& m, const Vector& point);

}  // namespace Varn::Kiva::Engine::Sd::Layout
