// A tube of a given width along a polyline of up to 16 vertices; it offers no detour.
#pragma once
#include <Kiva/Engine/Sd/Layout/Obstruction.h>

namespace Varn::Kiva::Engine::Sd::Layout {

// The constructor copies this as raw bytes and SerializeForTool names offsets in it, so no field
// can move without changes there.
struct PolyLineObstructionRecord {
    SoundObjectHeader header;
    Vector position[16];
    float height[2];  // kept for the tools
    float obstacleFac;
    float hicutFac;
    std::uint8_t flags;  // bits 0-3 BlockadeFlag (kept), bit 4 fUseHicutFac
    // Can exceed 16 after ReadTextKey; loops must go through VertexCount().
    std::uint8_t vertexCount;
    std::uint16_t reserved306;
    float width;  // the tube's radius
    float fadeRange;
    std::uint16_t reserved316;
    std::uint16_t reserved318;
};
static_assert(sizeof(PolyLineObstructionRecord) == 320, "the polyline obstruction record is 320 bytes");

// record_ points at own_ or at the caller's record. In the second case that record must outlive
// the object, and the constructor and ReadTextKey may write into it.
class PolyLineObstruction : public Obstruction {
public:
    static constexpr std::uint8_t kType = 10;
    static constexpr std::uint32_t kRecordSize = 320;
    static constexpr std::int32_t kMaxVertices = 16;

    static void FillDefaults(PolyLineObstructionRecord& out);

    PolyLineObstruction(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                        std::int32_t objectId);
    PolyLineObstruction(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void UpdateBounds() override;
    float IntersectSegment(const Vector& start, const Vector& direction, Vector& hit, float& flag) override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;

    const PolyLineObstructionRecord& Record() const { return *record(); }

protected:
    std::uint32_t RecordSize() const override { return kRecordSize; }
    // Hands out the whole array, so vertices past the count move along with the rest; UpdateBounds
    // reads them too.
    Vector* MovedPositions(std::int32_t& count) const override {
        count = kMaxVertices;
        return record()->position;
    }
    float* FactorFields() const override { return &record()->obstacleFac; }
    float* FadeRangeField() const override { return &record()->fadeRange; }
    std::uint8_t& FlagByte() const override { return record()->flags; }
    std::int32_t PositionCapacity() const override { return kMaxVertices; }
    float* Heights() const override { return record()->height; }

private:
    // record_ points to const, yet reading text and the base class hooks need write access; the
    // cast is kept in this one place.
    PolyLineObstructionRecord* record() const {
        return static_cast<PolyLineObstructionRecord*>(const_cast<void*>(record_));
    }
    std::int32_t VertexCount() const;
    bool InsideTube(const Vector& p) const;
    float DistanceToLine(const Vector& p) const;

    // Comes to life after the base constructor has run, which is why the copy and the switch of
    // record_ happen in the constructor body.
    PolyLineObstructionRecord own_{};
    // Both flags are left by the last IntersectSegment call, so that call changes the object.
    bool insideStart_ = false;
    bool insideEnd_ = false;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
