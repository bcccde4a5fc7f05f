// The battle command menu "#BattleMenu" and its ability panel: the four abilities of the
// current style beside their button glyphs, coloured by style, flashing when a slot becomes
// usable again and pulsing while its button is held, and the style box with the current,
// previous and next style. It reads no input: the battle drives it through the facade's
// hooks. Built, updated and destroyed on the GUI thread under the GUI manager's lock.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {
class GuiResourceProvider;
}

namespace vireo::gui::tarka::battle {

class BattleAbilityPanel : public GuiComponent {
public:
    static constexpr std::int32_t kSlots = 4;
    static constexpr std::int32_t kStyles = 3;
    static constexpr std::int32_t kBodyParts = 2160;
    static constexpr std::int32_t kHoldFlashParts = 2347;
    static constexpr std::int32_t kStyleBoxParts = 2065;
    static constexpr float kSlideMs = 250.0f;
    static constexpr float kHoldMs = 250.0f;
    static constexpr float kSlideDistance = 60.0f;
    // Effects are created on this layer.
    static constexpr std::int32_t kEffectLayer = 7;

    // One face button's slot: its part, labels, effects and motion. The two effects are the
    // panel's to finish and the parts its tree's; a slot owns only its name's text.
    struct ButtonSlot {
        ButtonSlot() { nameText.set("", true); }
        Vector base{0.0f, 0.0f, 0.0f, 0.0f};
        Vector start{0.0f, 0.0f, 0.0f, 1.0f};  // written before it is read
        std::int32_t effectA = -1;  // the hold effect, on the icon
        std::int32_t effectB = -1;  // its flash, on the glyph label
        GuiActionObject* icon = nullptr;  // the body's
        GuiLabel* glyphLabel = nullptr;
        GuiLabel* nameLabel = nullptr;
        GuiString nameText;
        GuiString glyphText;
        std::int32_t lastState = 1;
        float holdTimer = 0.0f;
        float slideTimer = -1.0f;  // -1 idle
        float pulseTime = 0.0f;
        std::int32_t holdMode = 0;  // 0 none, 1 ending, 2 held
    };
    struct StyleRow {
        GuiLabel* nameLabel = nullptr;
        GuiActionObject* current = nullptr;
        GuiActionObject* previous = nullptr;
        GuiActionObject* next = nullptr;
    };

    // Effects it makes report to listener (may be null).
    explicit BattleAbilityPanel(effect::ISimpleEffectListener* listener = nullptr) : listener_(listener) {}
    ~BattleAbilityPanel() override;
    void update(float ms) override;

    // The body from the first provider, the style box from the second (either may be null).
    void build(GuiResourceProvider* bodyProvider, GuiResourceProvider* styleProvider);
    // Only on a change: the style's colours and the four abilities of its buttons (sliding in).
    void setStyle(std::int32_t style);
    void applyStyle(std::int32_t style);
    void setSlot(std::int32_t slot, const FixedName& name, std::int32_t state, bool fullEffectAllowed);
    // As setSlot, never sliding.
    void updateSlotFromBattle(std::int32_t slot, const FixedName& name, std::int32_t state, bool fullEffectAllowed);
    void startHold(std::int32_t slot);
    void endHold(std::int32_t slot);
    void updateSlotMotion(std::int32_t slot, float ms);
    // Every slot's hold effects stopped and released.
    void stopSlotEffects();
    // A finished effect is no slot's any more.
    void forgetEffect(std::int32_t handle);

    GuiActionObject* body() const { return body_; }
    GuiActionObject* styleBox() const { return styleBox_; }
    GuiActionObject* holdFlash() const { return holdFlash_; }
    const ButtonSlot* slot(std::int32_t i) const { return i >= 0 && i < kSlots ? &slots_[i] : nullptr; }
    const StyleRow* styleRow(std::int32_t i) const { return i >= 0 && i < kStyles ? &styles_[i] : nullptr; }
    std::int32_t style() const { return style_; }
    float clock() const { return clock_; }
    bool styleReady(std::int32_t i) const { return i >= 0 && i < kStyles && ready_[i]; }
    // The colour action of a style (48 for none).
    static std::uint32_t styleAction(std::int32_t style);
    // The nearest other style after (forward) or before the current one whose availability
    // byte is set, cyclically over the three; -1 when none is or current is outside 0..2.
    static std::int32_t findNextAvailableStyle(const std::uint8_t availability[kStyles], std::int32_t current,
                                               bool forward);

private:
    // Null (reported once) outside 0..3.
    ButtonSlot* checkedSlot(std::int32_t slot, const char* what);
    void releaseEffects(ButtonSlot& s);
    std::int32_t playEffectAt(const char* name, GuiActionObject* at);

    effect::ISimpleEffectListener* listener_;
    ButtonSlot slots_[kSlots];
    StyleRow styles_[kStyles];
    GuiLabel* styleGlyphLabels_[2] = {};
    GuiString styleGlyphTexts_[2];
    GuiString styleName_;
    GuiActionObject* body_ = nullptr;      // a child
    GuiActionObject* holdFlash_ = nullptr;  // the body's
    GuiActionObject* styleBox_ = nullptr;  // a child
    bool ready_[kStyles] = {};
    std::int32_t style_ = -1;
    float clock_ = 0.0f;
    bool slideIn_ = true;
    bool badSlotSaid_ = false;
};

class BattleMenu : public GuiProduct, public effect::ISimpleEffectListener {
public:
    static constexpr std::int32_t kScreenKind = 1;
    static constexpr std::int32_t kPanelProvider = 18;  // "gr_btlpanel01"
    static constexpr std::int32_t kStyleProvider = 50;  // "gr_btl_bar01"
    static constexpr float kBodyX = 946.0f, kBodyY = 620.0f;
    static constexpr float kStyleBoxX = 786.0f, kStyleBoxY = 530.0f;

    BattleMenu();
    ~BattleMenu() override;
    // The root, and the panel when both providers exist; registered closed. True.
    bool create();
    void close(bool immediate) override;

    void setPanelHidden(bool hidden);
    void startHold(std::int32_t slot);
    void endHold(std::int32_t slot);
    void updateSlot(std::int32_t slot, const FixedName& name, std::int32_t state, bool fullEffectAllowed);
    void setStyle(std::int32_t style);
    // Null without its providers; then every operation does nothing.
    BattleAbilityPanel* panel() const { return panel_; }

    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect*, std::int32_t) override {}
    void onEffectFinished(IEffect* effect, std::int32_t uid) override;

private:
    BattleAbilityPanel* panel_ = nullptr;  // the root's child
};

}  // namespace vireo::gui::tarka::battle
