// The placed sound at one point of the world: its 128-byte record, positioning, the range
// curve with the vertical band, near fade, obstruction and rear attenuation, and the tool
// form of the record.
#pragma once
#include <Kiva/Engine/Sd/Layout/SoundObject.h>

namespace Varn::Kiva::Engine::Sd::Layout {

struct PointSoundRecord {
    SoundObjectHeader header;
    Vector position;
    float maxRange;
    float minRange;
    float height[2];
    float rangeVolume;
    float volume;
    float pitch;
    float reverbFac;
    float dopplerFac;
    float centerFac;
    float interiorFac;
    float direction;
    float nearFadeRange;
    float nearMuteRange;
    float delayFac;
    std::uint8_t bankFlags;
    std::uint8_t flags109;  // bit 0 ZibbetFlag, bit 1 IsReverbObject
    std::uint16_t reserved110;
    float minVolume;
    std::uint16_t reserved116;
    std::uint16_t reserved118;
    float reserved120;
    std::uint32_t reserved124;
};
static_assert(sizeof(PointSoundRecord) == 128, "the point sound record is 128 bytes");

inline constexpr std::uint8_t kPointZibbetFlag = 0x01;
inline constexpr std::uint8_t kPointReverbObject = 0x02;
// Header flag of a point sound: stays alive (and keeps its sound) when out of range.
inline constexpr std::uint8_t kPointKeepAlive = kKindFlag;

class PointSound : public SoundObject {
public:
    static constexpr std::uint8_t kType = 3;
    static constexpr std::uint32_t kRecordSize = 128;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;

    // The record of a point sound created empty.
    static void FillDefaults(PointSoundRecord& out);

    // copy: the object keeps its own copy (a version-0 copy gets its later fields cleared);
    // otherwise the record is used, and changed, in place.
    PointSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    PointSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    // Releases its Zibbet entry when it reports there.
    ~PointSound() override;

    void SetPos(const Vector& position) override;
    void MovePos(const Vector& position) override;
    void AddPos(const Vector& offset, bool jump) override;
    void TransformPos(const Matrix44& m) override;
    void GetPos(Vector& out) override { out = Record().position; }
    void GetVolume(float& out) override { out = layoutVolume_; }
    void GetPitch(float& out) override;
    // False asks the page to remove the object (it stays when it has the keep flag).
    bool UpdateFrame(std::int32_t elapsedMs) override;
    // False when the driver sound cannot be made or has ended.
    bool UpdateSound() override;
    void SetCreateArgs(std::int32_t a, std::int32_t b) override { createArgs_[0] = a, createArgs_[1] = b; }
    void SetCreateFlag(std::int32_t flag) override { createFlag_ = flag; }
    std::int32_t CopyDataOut(void* buffer, std::int32_t size) override;
    bool GetRange(float& maxRange, float& minRange, float& interior, float& doppler) const;
    void SetRange(float maxRange, float minRange);
    void SendToTool() override;
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    void CopyDataIn(const void* source) override;
    bool CalcVolume(float& out) override;
    bool WriteText(std::FILE* file) override;
    // Its two range circles, a line to the listener while active, and its volume (or "停止").
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;
    bool ReadTextKey(const char* key) override;
    // Azimuth and elevation in quarter turns (0 ahead, 1 right, -1 left, +-2 behind; 1 up)
    // and the pan record: interior amount, CenterFac, distance send (float bits), flag word.
    void CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]);

    const PointSoundRecord& Record() const { return *record(); }
    float GetLayoutVolume() const { return layoutVolume_; }
    float GetRearAttenuation() const { return rearAttenuation_; }
    float GetFilterFactor() const { return filterFactor_; }

private:
    PointSoundRecord* record() const { return static_cast<PointSoundRecord*>(const_cast<void*>(record_)); }
    void Finish();
    bool Delaying(std::int32_t elapsedMs);
    void OfferReverb(float v);

    PointSoundRecord own_{};
    std::int32_t createArgs_[2] = {0, 0};
    std::int32_t createFlag_ = 1;
    std::int32_t delay_ = 0;  // start-delay milliseconds; reset only at construction
};

// How far point lies beyond the record's audible range (0 inside it).
float DistanceToPoint(const PointSoundRecord& record, const Matrix44& m, const Vector& point);

}  // namespace Varn::Kiva::Engine::Sd::Layout
