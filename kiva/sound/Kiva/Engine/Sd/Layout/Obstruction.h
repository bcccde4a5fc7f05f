// What the four obstruction kinds share: placed objects that make no sound and muffle the
// sounds behind them. Each has a bounding box, a strength the game fades like a volume (a door
// opening), and answers the manager's walk: OverlapsBox, IntersectSegment, FindDetourPoint and
// GetObstructionFactors.
#pragma once
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Sd::Layout {

// The obstruction flag byte: bits 0-3 close sides to detours, bit 4 uses HicutFac.
inline constexpr std::uint8_t kBlockadeMask = 0x0F;
inline constexpr std::uint8_t kUseHicutFac = 0x10;

class Obstruction : public SoundObject {
public:
    Obstruction(const void* record, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
        : SoundObject(record, tuning, pageId, objectId), strength_(1.0f) {}

    std::int32_t Play(std::int32_t fadeMs, float volume, float startVolume) override;
    using SoundObject::SetVolume;
    void SetVolume(float volume, std::int32_t fadeMs) override;
    void AddPos(const Vector& offset, bool jump) override;
    bool UpdateFrame(std::int32_t elapsedMs) override;
    bool UpdateSound() override { return false; }
    std::int32_t CopyDataOut(void* buffer, std::int32_t size) override;
    void CopyDataIn(const void* source) override;
    void SendToTool() override;
    bool OverlapsBox(const Vector& min, const Vector& max) override;
    void GetObstructionFactors(float& volume, float& filter, float distance, std::int32_t noFade) override;
    bool ReadTextKey(const char* key) override;

    float GetStrength() const { return strength_.GetValue(); }
    const Vector& GetMin() const { return min_; }
    const Vector& GetMax() const { return max_; }

protected:
    virtual std::uint32_t RecordSize() const = 0;
    // The positions AddPos moves and the bounds start from.
    virtual Vector* MovedPositions(std::int32_t& count) const = 0;
    // ObstacleFac, then HicutFac: every record keeps the two together.
    virtual float* FactorFields() const = 0;
    float ObstacleFac() const { return FactorFields()[0]; }
    float HicutFac() const { return FactorFields()[1]; }
    virtual std::uint8_t& FlagByte() const = 0;
    // None: no fade (the polygon and the board).
    virtual float* FadeRangeField() const { return nullptr; }
    float FadeRange() const { return FadeRangeField() ? *FadeRangeField() : 0.0f; }
    virtual std::int32_t PositionCapacity() const = 0;
    virtual float* Heights() const { return nullptr; }

    void Construct(void* record, bool copy, void* own, bool fromRecord);
    void GrowBounds(const Vector* points, std::int32_t count);
    // The shared tool form: 32-bit words to wordsEnd, the flag byte without bits 5-7, an
    // optional count byte, further words and 16-bit words; the rest zero.
    std::uint8_t* SerializeObstruction(std::uint8_t* buffer, std::uint32_t wordsEnd, std::uint32_t flagAt,
                                       std::int32_t countAt, std::initializer_list<std::uint32_t> words,
                                       std::initializer_list<std::uint32_t> halves);
    void WriteFactorKeys(std::FILE* file) const;
    // The debug view's pen, and the listener's view and position; false: nothing is drawn.
    bool BeginDraw(plat::window::Window window, plat::window::DrawContext dc, Matrix44& view, Vector& listener,
                   std::int32_t& cx, std::int32_t& cy);
    void EndDraw(plat::window::DrawContext dc);
    void DrawLabel(plat::window::DrawContext dc, std::int32_t x, std::int32_t y, const char* text);
    static std::int32_t ScreenX(std::int32_t cx, const Vector& l) { return cx - ToDebugPixels(-5.0f * l.x); }
    static std::int32_t ScreenY(std::int32_t cy, const Vector& l) { return cy - ToDebugPixels(-5.0f * l.z); }

    Driver::DynamicValue strength_;
    Vector min_{};
    Vector max_{};

private:
    plat::window::DrawObject oldBrush_{};
    plat::window::DrawObject oldPen_{};
    plat::window::DrawObject pen_{};
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
