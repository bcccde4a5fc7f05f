// A damage number or battle word over a battle character "#DamagePop": the request it was
// made with, its world position (or the scene object joint it follows), the number counted up
// in digit sprites from "gr104" (units first, at most six shown) or a word part from
// "gr_btl_msg", placed where the position projects, shrunk with the camera's distance, then
// risen, faded and closed; the manager destroys it closed. Main thread.
#pragma once
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::gui {

class GuiActionObject;
class GuiPanel;
class GuiPrimitiveRectangle;

// The eight words of a damage number: object handle, value, value again, 0, style (low 8
// bits: the pop kind), 0, flag bits (low 16 bits), anchor (not 0: the joint the number
// follows).
struct DamagePopInfo {
    std::int32_t object = -1;
    std::int32_t value = 0;
    std::int32_t value2 = 0;
    std::int32_t reserved = 0;
    std::uint32_t styleWord = 0;
    std::uint32_t zeroWord = 0;
    std::uint32_t flagWord = 0;
    std::int32_t anchor = 0;
};

class GuiDamagePop : public GuiHudScreen {
public:
    // Request flags.
    static constexpr std::uint32_t kFlagGreen = 0x4;
    static constexpr std::uint32_t kFlagLarge = 0x200;
    static constexpr std::uint32_t kFlagKeep = 0x400;
    static constexpr std::uint32_t kFlagGold = 0x800;
    static constexpr std::uint32_t kFlagSmall = 0x1000;
    static constexpr std::int32_t kSprites = 6;

    // object -1: at the position; else the pop follows the object's joint (the anchor).
    GuiDamagePop(const DamagePopInfo& info, const Vector& position, std::int32_t object);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessDamagePop ? this : nullptr; }
    const DamagePopInfo& info() const { return info_; }
    const Vector& position() const { return position_; }
    // The position through the camera context (all four lanes), w then 1; the second w too.
    void transformPosition(const Varn::Kiva::Engine::Math::Matrix44& context) {
        Vector out;
        context.transformVector(out, position_);
        out.w = 1.0f;
        position_ = out;
        secondW_ = 1.0f;
    }
    float secondW() const { return secondW_; }
    // -1 for a number at a fixed position.
    std::int32_t object() const { return object_; }
    void setResources(GuiResourceProvider* a, GuiResourceProvider* b, GuiResourceProvider* c) {
        resources_[0] = a;
        resources_[1] = b;
        resources_[2] = c;
    }
    GuiResourceProvider* resource(std::int32_t i) const { return i >= 0 && i < 3 ? resources_[i] : nullptr; }
    // Builds the content from the resources (digits from the first, words from the second).
    void build();
    void update(float ms) override;

    // The next pop's world position (taken when its w is above 0, then cleared).
    static void setNextPosition(const Vector& position);
    static void clearNextPosition();

    std::int32_t getPhase() const { return phase_; }
    std::int32_t getDigitCount() const { return digitCount_; }
    float getShownValue() const { return shown_; }
    float getBaseScale() const { return baseScale_; }
    std::int32_t getOffsetX() const { return offsetX_; }
    std::int32_t getOffsetY() const { return offsetY_; }
    GuiPanel* getInnerPanel() const { return inner_; }
    GuiPanel* getDigitPanel() const { return digitPanel_; }
    GuiPrimitiveRectangle* getDigit(std::int32_t i) const { return i >= 0 && i < kSprites ? digits_[i] : nullptr; }
    // The digit (0-9) sprite i shows, -1 hidden.
    std::int32_t shownDigit(std::int32_t i) const { return i >= 0 && i < kSprites ? shownDigits_[i] : -1; }
    // The colour kind the digits take: 0 gold, 1 neutral, 2 green, 3 red.
    std::int32_t colourKind() const { return colourKind_; }
    bool hasWord() const { return wordPart_ != nullptr; }

    // The digits' decimal count of a sizing value: 1 for 0, 0 for a negative one, at most 10.
    static std::int32_t countDigits(std::int32_t value);

private:
    void buildWord(std::int32_t partsId, const char* text);
    void followTarget();
    void refreshDigits();

    DamagePopInfo info_;
    Vector position_;
    std::int32_t object_;
    GuiResourceProvider* resources_[3] = {};
    float secondW_ = 0.0f;
    std::int16_t phase_ = 0;
    std::int16_t digitCount_ = 0;
    float timer_ = 0.0f;
    std::int16_t offsetX_ = 0;
    std::int16_t offsetY_ = 0;
    float shown_ = 0.0f;
    std::int32_t target_ = 0;
    std::int32_t requested_ = 0;
    GuiPrimitiveRectangle* digits_[kSprites] = {};
    std::int32_t shownDigits_[kSprites] = {-1, -1, -1, -1, -1, -1};
    GuiPanel* inner_ = nullptr;
    GuiPanel* digitPanel_ = nullptr;
    GuiActionObject* wordPart_ = nullptr;
    float baseScale_ = 1.0f;
    std::int32_t joint_ = 0;
    std::int32_t colourKind_ = 1;
    float fadeMs_ = 0.0f;
    float riseMs_ = -1.0f;
};

}  // namespace vireo::gui
