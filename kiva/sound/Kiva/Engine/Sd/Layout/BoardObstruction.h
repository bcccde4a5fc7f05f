// A flat quadrilateral obstruction of 4 corners in any orientation.
#pragma once
#include <Kiva/Engine/Sd/Layout/Obstruction.h>

namespace Varn::Kiva::Engine::Sd::Layout {

// The layout is fixed byte for byte: 32 for the header, 64 for the corners, 8 for the two factors,
// 4 for flags and padding, 4 for the last two fields, 112 in all. SerializeForTool names offsets
// in it by number.
struct BoardObstructionRecord {
    SoundObjectHeader header;
    Vector position[4];
    float obstacleFac;
    float hicutFac;
    std::uint8_t flags;  // bits 0-3 BlockadeFlag, bit 4 fUseHicutFac
    std::uint8_t reserved105[3];
    std::uint16_t reserved108;
    std::uint16_t reserved110;
};
static_assert(sizeof(BoardObstructionRecord) == 112, "the board record is 112 bytes");

class BoardObstruction : public Obstruction {
public:
    static constexpr std::uint8_t kType = 8;
    static constexpr std::uint32_t kRecordSize = 112;

    static void FillDefaults(BoardObstructionRecord& out);

    BoardObstruction(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    BoardObstruction(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void UpdateBounds() override;
    // Returns the fraction of direction at the hit, between 0 and 1, or -1 when the board is not
    // met; flag is set to 0 in either case.
    float IntersectSegment(const Vector& start, const Vector& direction, Vector& hit, float& flag) override;
    bool FindDetourPoint(const Vector& hit, Vector& out, const Vector& sound, const Vector& start) override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    bool WriteText(std::FILE* file) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;

    const BoardObstructionRecord& Record() const { return *record(); }

protected:
    std::uint32_t RecordSize() const override { return kRecordSize; }
    Vector* MovedPositions(std::int32_t& count) const override {
        count = 4;
        return record()->position;
    }
    // Points at the first of two neighbouring floats, obstacleFac and then hicutFac, so their
    // order in the record matters.
    float* FactorFields() const override { return &record()->obstacleFac; }
    std::uint8_t& FlagByte() const override { return record()->flags; }
    std::int32_t PositionCapacity() const override { return 4; }

private:
    // Drops the const of record_, so writes land in whichever memory it points to, own_ or the
    // caller's.
    BoardObstructionRecord* record() const { return static_cast<BoardObstructionRecord*>(const_cast<void*>(record_)); }

    BoardObstructionRecord own_{};
    // Unit normal derived from the corners; stale after a move until UpdateBounds runs.
    Vector normal_{};
};

float DistanceToPoint(const BoardObstructionRecord& record, const Matrix44& m, const Vector& point);

}  // namespace Varn::Kiva::Engine::Sd::Layout
