// What the surface and polygon sounds share: a listener inside the area hears it at its full
// Volume (times the vertical fade); outside, the nearest border point is the source. The area
// may be a reverb zone, and its SubSoundType makes it an area (0), an ambience (1) or a sound
// from a turning world direction (2).
#pragma once
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>

namespace Varn::Kiva::Engine::Sd::Layout {

// The floats both area records hold in this order (from byte 96 of the surface, 32 of the
// polygon).
struct AreaFloats {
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
};
static_assert(sizeof(AreaFloats) == 44, "eleven floats");

inline constexpr std::uint8_t kAreaReverbObject = 0x01;

class AreaSound : public PlacedSound {
public:
    static constexpr std::int32_t kMaxCorners = 32;

    AreaSound(const void* record, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
        : PlacedSound(record, tuning, pageId, objectId) {}

    void AddPos(const Vector& offset, bool jump) override;
    void GetPitch(float& out) override;
    bool UpdateFrame(std::int32_t elapsedMs) override;
    bool CalcVolume(float& out) override;
    void CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) override;
    bool GetRange(float& maxRange, float& minRange, float& interior, float& doppler) const;
    void SetRange(float maxRange, float minRange);

    float GetAngle() const { return fixedDirection_; }
    const Vector& GetSource() const { return current_; }
    const Vector& GetApparent() const { return apparentListener_; }

protected:
    virtual AreaFloats& Floats() const = 0;
    virtual std::uint8_t SubSoundType() const = 0;
    virtual bool IsReverbZone() const = 0;
    virtual float RotationSpeed() const = 0;
    // The corners in use and their count (never more than are stored).
    virtual Vector* Corners(std::int32_t& count) const = 0;
    // Whether the origin lies inside the listener-space corners (the border is inside).
    virtual bool ListenerInside(std::int32_t count) const = 0;
    // Border edges as corner index pairs, in the order ties are settled; returns their count.
    virtual std::int32_t BorderEdges(std::int32_t count, std::int32_t (*edges)[2]) const = 0;
    virtual bool WritesRangeVolume() const { return false; }

    std::uint32_t ToolMessageSize() const override = 0;
    float FixedDirection() const override { return Floats().directionAngle; }
    float RecordPitch() const override { return Floats().pitch; }
    float RecordVolume() const override { return Floats().volume; }

    void WriteAreaKeys(std::FILE* file) const;  // ranges to DopplerFac
    // -1: not an area key; else whether the value was there.
    int ReadAreaKey(const char* key, std::uint8_t& subSoundType, std::uint8_t& reverbByte);
    void Construct(bool fromRecord);
    void DrawRangesAndLabel(plat::window::DrawContext dc, std::int32_t cx, std::int32_t cy, const char* label);

    Vector listenerCorners_[kMaxCorners]{};
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
