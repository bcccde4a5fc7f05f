// A sound over a quadrilateral of 4 corners (a pond, a square).
#pragma once
#include <Kiva/Engine/Sd/Layout/AreaSound.h>

namespace Varn::Kiva::Engine::Sd::Layout {

// Lays out a four-cornered area sound as a fixed 160-byte record and declares the sound class that
// works on it. The record is copied whole as raw bytes, so its size and field offsets are a
// contract: the tool serializer writes bytes 140, 141 and 144 by number. The class answers its
// base's questions about shape and settings from the record that record_ points at.
struct SurfaceSoundRecord {
    SoundObjectHeader header;
    Vector position[4];  // in order around the quadrilateral
    AreaFloats floats;
    std::uint8_t subSoundType;
    std::uint8_t flags141;  // bit 0 IsReverbObject
    std::uint16_t reserved142;
    float rotationSpeed;
    std::uint32_t reserved[3];
};
static_assert(sizeof(SurfaceSoundRecord) == 160, "the surface sound record is 160 bytes");

class SurfaceSound : public AreaSound {
public:
    static constexpr std::uint8_t kType = 7;
    static constexpr std::uint32_t kRecordSize = 160;
    // Has to match what SerializeForTool fills: the head, then the whole record.
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;

    static void FillDefaults(SurfaceSoundRecord& out);

    SurfaceSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    SurfaceSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    std::int32_t CopyDataOut(void* buffer, std::int32_t size) override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    void CopyDataIn(const void* source) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;

    const SurfaceSoundRecord& Record() const { return *record(); }

protected:
    std::uint32_t ToolMessageSize() const override { return kToolMessageSize; }
    AreaFloats& Floats() const override { return record()->floats; }
    std::uint8_t SubSoundType() const override { return Record().subSoundType; }
    bool IsReverbZone() const override { return (Record().flags141 & kAreaReverbObject) != 0; }
    float RotationSpeed() const override { return Record().rotationSpeed; }
    Vector* Corners(std::int32_t& count) const override;
    bool ListenerInside(std::int32_t count) const override;
    std::int32_t BorderEdges(std::int32_t count, std::int32_t (*edges)[2]) const override;
    bool WritesRangeVolume() const override { return true; }

private:
    // Drops const so that const overrides such as Floats and Corners can hand out writable fields.
    // record_ must point at a SurfaceSoundRecord.
    SurfaceSoundRecord* record() const { return static_cast<SurfaceSoundRecord*>(const_cast<void*>(record_)); }

    // Holds the record when kStateOwnsRecord is set; otherwise it is not the one in use.
    SurfaceSoundRecord own_{};
};

// m is applied to the corners and not to the point, so the point must already be in the space m
// leads to. Gives 0 inside the shape or within minRange of an edge.
float DistanceToPoint(const SurfaceSoundRecord& record, const Matrix44& m, const Vector& point);

}  // namespace Varn::Kiva::Engine::Sd::Layout
