// A sound over a triangle strip of up to 32 vertices (a shore, a forest of any outline):
// triangle k is vertices k, k+1, k+2.
#pragma once
#include <Kiva/Engine/Sd/Layout/AreaSound.h>

namespace Varn::Kiva::Engine::Sd::Layout {

struct PolygonSoundRecord {
    SoundObjectHeader header;
    AreaFloats floats;
    std::uint8_t subSoundType;
    std::uint8_t flags77;  // bit 0 IsReverbObject
    std::uint8_t vertexCount;
    std::uint8_t reserved79;
    float rotationSpeed;
    std::uint32_t reserved[3];
    Vector position[32];
};
static_assert(sizeof(PolygonSoundRecord) == 608, "the polygon sound record is 608 bytes");

class PolygonSound : public AreaSound {
public:
    static constexpr std::uint8_t kType = 11;
    static constexpr std::uint32_t kRecordSize = 608;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;
    static constexpr std::int32_t kMaxVertices = 32;

    static void FillDefaults(PolygonSoundRecord& out);

    PolygonSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    PolygonSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    std::int32_t CopyDataOut(void* buffer, std::int32_t size) override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    void CopyDataIn(const void* source) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;

    const PolygonSoundRecord& Record() const { return *record(); }
    // From the listener's world position to the strip, as the debug label shows it.
    float DistanceToStrip(const Vector& listener) const;

protected:
    std::uint32_t ToolMessageSize() const override { return kToolMessageSize; }
    AreaFloats& Floats() const override { return record()->floats; }
    std::uint8_t SubSoundType() const override { return Record().subSoundType; }
    bool IsReverbZone() const override { return (Record().flags77 & kAreaReverbObject) != 0; }
    float RotationSpeed() const override { return Record().rotationSpeed; }
    Vector* Corners(std::int32_t& count) const override;
    bool ListenerInside(std::int32_t count) const override;
    std::int32_t BorderEdges(std::int32_t count, std::int32_t (*edges)[2]) const override;

private:
    PolygonSoundRecord* record() const { return static_cast<PolygonSoundRecord*>(const_cast<void*>(record_)); }

    PolygonSoundRecord own_{};
};

// The strip's border edges (start edge, even side, end edge, odd side) as index pairs.
std::int32_t StripBorderEdges(std::int32_t count, std::int32_t (*edges)[2]);

}  // namespace Varn::Kiva::Engine::Sd::Layout
