// An obstruction over a triangle strip of up to 32 vertices (a wall, a ribbon of any shape).
#pragma once
#include <Kiva/Engine/Sd/Layout/Obstruction.h>

namespace Varn::Kiva::Engine::Sd::Layout {

// Raw copies and the offsets in SerializeForTool depend on this layout; the size check below does
// not notice two swapped fields of equal size.
struct PolygonObstructionRecord {
    SoundObjectHeader header;
    Vector position[32];
    float obstacleFac;
    float hicutFac;
    std::uint8_t flags;  // bits 0-3 BlockadeFlag, bit 4 fUseHicutFac
    // Can exceed 32 after ReadTextKey, so it is to be read through VertexCount().
    std::uint8_t vertexCount;
    std::uint16_t reserved554;
    std::uint16_t reserved556;
    std::uint16_t reserved558;
};
static_assert(sizeof(PolygonObstructionRecord) == 560, "the polygon obstruction record is 560 bytes");

// record_ leads to own_ or to the caller's record, which then has to outlive the object and can be
// changed through it.
class PolygonObstruction : public Obstruction {
public:
    static constexpr std::uint8_t kType = 14;
    static constexpr std::uint32_t kRecordSize = 560;
    static constexpr std::int32_t kMaxVertices = 32;

    static void FillDefaults(PolygonObstructionRecord& out);

    PolygonObstruction(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                       std::int32_t objectId);
    PolygonObstruction(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void UpdateBounds() override;
    float IntersectSegment(const Vector& start, const Vector& direction, Vector& hit, float& flag) override;
    // The answer depends on hit and the open edges; the last two parameters are not used here.
    bool FindDetourPoint(const Vector& hit, Vector& out, const Vector& sound, const Vector& start) override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;

    const PolygonObstructionRecord& Record() const { return *record(); }

protected:
    std::uint32_t RecordSize() const override { return kRecordSize; }
    Vector* MovedPositions(std::int32_t& count) const override;
    float* FactorFields() const override { return &record()->obstacleFac; }
    std::uint8_t& FlagByte() const override { return record()->flags; }
    std::int32_t PositionCapacity() const override { return kMaxVertices; }

private:
    // Gives write access from const methods, which ReadTextKey and the base class hooks need.
    PolygonObstructionRecord* record() const {
        return static_cast<PolygonObstructionRecord*>(const_cast<void*>(record_));
    }
    std::int32_t VertexCount() const;

    PolygonObstructionRecord own_{};
    // Entry j belongs to vertices j to j + 2, so 32 vertices need 30. UpdateBounds fills it from
    // the positions, and IntersectSegment relies on both being in step.
    Vector normals_[kMaxVertices - 2]{};
};

// Works on a bare record without an object. The vertices go through m, so point must be given in
// the space m leads to.
float DistanceToPoint(const PolygonObstructionRecord& record, const Matrix44& m, const Vector& point);

}  // namespace Varn::Kiva::Engine::Sd::Layout
