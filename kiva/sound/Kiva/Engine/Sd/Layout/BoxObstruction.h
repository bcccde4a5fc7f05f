// A vertical prism over a quadrilateral ground plan, with a height above and a depth below the
// plan; the listener may stand inside it. Sounds pass around its open sides.
#pragma once
#include <Kiva/Engine/Sd/Layout/Obstruction.h>

namespace Varn::Kiva::Engine::Sd::Layout {

struct BoxObstructionRecord {
    SoundObjectHeader header;
    Vector position[4];  // the plan; its height is position[0].y
    float height[2];     // above the plan, below it
    float obstacleFac;
    float hicutFac;
    std::uint8_t flags;  // bits 0-3 BlockadeFlag, bit 4 fUseHicutFac
    std::uint8_t reserved113[3];
    float fadeRange;
    std::uint16_t reserved120;
    std::uint16_t reserved122;
    std::uint32_t reserved124;
};
static_assert(sizeof(BoxObstructionRecord) == 128, "the box record is 128 bytes");

class BoxObstruction : public Obstruction {
public:
    static constexpr std::uint8_t kType = 9;
    static constexpr std::uint32_t kRecordSize = 128;
    static constexpr std::int32_t kAbove = -1;
    static constexpr std::int32_t kBelow = -2;

    static void FillDefaults(BoxObstructionRecord& out);

    BoxObstruction(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    BoxObstruction(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void UpdateBounds() override;
    float IntersectSegment(const Vector& start, const Vector& direction, Vector& hit, float& flag) override;
    bool FindDetourPoint(const Vector& hit, Vector& out, const Vector& sound, const Vector& start) override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    bool WriteText(std::FILE* file) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;

    // 1 inside, 0 beside the plan within the heights, -1 above, -2 below.
    std::int32_t IsInside(const Vector& point) override;
    float DistanceToWalls(const Vector& point) override;

    const BoxObstructionRecord& Record() const { return *record(); }
    std::int32_t GetEntrySide() const { return entrySide_; }

protected:
    std::uint32_t RecordSize() const override { return kRecordSize; }
    Vector* MovedPositions(std::int32_t& count) const override {
        count = 4;
        return record()->position;
    }
    float* FactorFields() const override { return &record()->obstacleFac; }
    std::uint8_t& FlagByte() const override { return record()->flags; }
    float* FadeRangeField() const override { return &record()->fadeRange; }
    std::int32_t PositionCapacity() const override { return 4; }
    float* Heights() const override { return record()->height; }

private:
    BoxObstructionRecord* record() const { return static_cast<BoxObstructionRecord*>(const_cast<void*>(record_)); }
    bool Visible(std::int32_t corner, const Vector& sound) const;

    BoxObstructionRecord own_{};
    std::int32_t insideStart_ = 0;
    std::int32_t insideEnd_ = 0;
    std::int32_t entrySide_ = 0;
};

// The box inside test over a plan of 4 corners with its heights (the box controller shares
// it): 1 inside, 0 beside the plan, -1 above, -2 below.
std::int32_t BoxInsideTest(const SoundObjectHeader& header, const Vector* plan, const float height[2],
                           const Vector& point);
// The smallest plan distance (x, z) from the point to the plan's four sides.
float PlanDistance(const Vector* plan, const Vector& point);

}  // namespace Varn::Kiva::Engine::Sd::Layout
