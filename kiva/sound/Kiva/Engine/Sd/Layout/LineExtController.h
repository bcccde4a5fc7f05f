// A control value along a segment: the range curve of the listener's distance to it, handed
// to the game's callback (CalcType 0) or to the listener environment (CalcType 1).
#pragma once
#include <Kiva/Engine/Sd/Layout/ISoundExtCtrlCallback.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>

namespace Varn::Kiva::Engine::Sd::Layout {

// The fields fill 116 bytes, and the alignment of Vector pads the struct to 128, so copies must
// use kRecordSize. SerializeForTool writes funcNo at 92 and calcType at 96 by number; moving a
// field means changing it too.
struct LineExtControllerRecord {
    SoundObjectHeader header;
    Vector position[2];
    float maxRange;
    float minRange;
    float height[2];
    float rangeVolume;
    float volume;  // carried only
    // Used with calcType 1 only, passed on beside the value.
    float lowerLimit;
    // Handed back to the callback with each value, for calcType 0.
    std::int32_t funcNo;
    std::uint8_t calcType;  // 0 callback, 1 listener environment
    std::uint8_t reserved[19];
};
static_assert(sizeof(LineExtControllerRecord) == 128, "116 bytes of record, padded by the vectors");

class LineExtController : public SoundObject {
public:
    static constexpr std::uint8_t kType = 13;
    static constexpr std::uint32_t kRecordSize = 116;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;

    static void FillDefaults(LineExtControllerRecord& out);

    LineExtController(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    LineExtController(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void AddPos(const Vector& offset, bool jump) override;
    bool UpdateFrame(std::int32_t elapsedMs) override;
    // There is no sound to drive; the work is done in UpdateFrame.
    bool UpdateSound() override { return false; }
    std::int32_t CopyDataOut(void* buffer, std::int32_t size) override;
    bool GetRange(float& maxRange, float& minRange, float& interior, float& doppler) const;
    void SetRange(float maxRange, float minRange);
    void SendToTool() override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    void CopyDataIn(const void* source) override;
    bool CalcVolume(float& out) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;

    const LineExtControllerRecord& Record() const { return *record(); }
    // For a calcType other than 0 or 1 UpdateFrame sends nothing, and the value is just kept here.
    float GetValue() const { return layoutVolume_; }

private:
    // Gives write access even from const methods; Record() is the read-only view.
    LineExtControllerRecord* record() const { return static_cast<LineExtControllerRecord*>(const_cast<void*>(record_)); }

    // In use only while record_ points to it, marked by kStateOwnsRecord; otherwise it stays zero.
    LineExtControllerRecord own_{};
    // Listener-space ends from the last CalcVolume that got as far as transforming them; DrawDebug
    // draws these.
    Vector ends_[2]{};
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
