// A control value inside a box: interpolated across the plan from the values at its four
// corners and handed to the game's callback; leaving gives the nearest corner's value once.
#pragma once
#include <Kiva/Engine/Sd/Layout/ISoundExtCtrlCallback.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>

namespace Varn::Kiva::Engine::Sd::Layout {

struct BoxExtControllerRecord {
    SoundObjectHeader header;
    Vector position[4];  // the plan; its height is position[0].y
    float height[2];
    float value[4];
    std::int32_t funcNo;
    std::uint8_t calcType;  // only 0 produces values
    std::uint8_t reserved[19];
};
static_assert(sizeof(BoxExtControllerRecord) == 144, "the box controller record is 144 bytes");

class BoxExtController : public SoundObject {
public:
    static constexpr std::uint8_t kType = 12;
    static constexpr std::uint32_t kRecordSize = 144;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;

    static void FillDefaults(BoxExtControllerRecord& out);

    BoxExtController(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    BoxExtController(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void UpdateBounds() override;
    void AddPos(const Vector& offset, bool jump) override;
    bool UpdateFrame(std::int32_t elapsedMs) override;
    bool UpdateSound() override { return false; }
    std::int32_t CopyDataOut(void* buffer, std::int32_t size) override;
    void SendToTool() override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    void CopyDataIn(const void* source) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;

    // The plan interpolation at P (x and z); false when P is not between two crossings.
    bool Interpolate(const Vector& p, float& out) const;
    float NearestCornerValue(const Vector& p) const;

    const BoxExtControllerRecord& Record() const { return *record(); }

private:
    BoxExtControllerRecord* record() const { return static_cast<BoxExtControllerRecord*>(const_cast<void*>(record_)); }

    BoxExtControllerRecord own_{};
    Vector min_{};
    Vector max_{};
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
