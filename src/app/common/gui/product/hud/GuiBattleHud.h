// The battle head-up display's screens as far as the GUI manager and the facade drive them:
// the chain window, the character information number, the arts name
// and the formation effect (the target information window and the cinematic command texts
// have headers of their own). Each keeps what it is given and answers the queries asked of
// it, opening and closing through the screen base.
#pragma once
#include <app/common/gui/product/hud/GuiBattleCinematicCommandText.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/core/IGuiProductDeleteListener.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>

#include <cstdint>

namespace vireo::gui {

class GuiFontLabel;
class GuiLabel;
class GuiResourceProvider;

// The chain window "#BtlChain": nine values, the target word and its second word, the
// gauge's hidden bit and the target's screen position (x, y, w).
class GuiBattleChainInfo : public GuiHudScreen {
public:
    static constexpr std::int32_t kAccessor = 36;
    // The name's line: 32 columns of the 16-pixel system font, in opaque white.
    static constexpr std::int32_t kNameColumns = 32, kColumnWidth = 16;
    static constexpr std::uint32_t kNameColour = 0xFFFFFFFFu;
    GuiBattleChainInfo(GuiResourceProvider* resource, GuiResourceProvider* font);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    GuiResourceProvider* font() const { return font_; }
    // Values 0-7 and the target's battle handle: a valid handle shows her name (with her
    // letter); an invalid one keeps the text.
    void setValues(const std::int32_t values[9]);
    std::int32_t value(std::int32_t i) const { return i >= 0 && i < 9 ? values_[i] : 0; }
    const char* nameText() const { return name_; }
    GuiLabel* nameLabel() const { return label_; }
    // The name label back at its place under the root (which never moves).
    void resetLayout();
    void setTargetWord(std::int32_t value) {
        targetWord_ = value;
        secondWord_ = 0;
    }
    std::int32_t targetWord() const { return targetWord_; }
    std::int32_t secondWord() const { return secondWord_; }
    void setSecondWord(std::int32_t value) { secondWord_ = value; }
    void setGaugeHidden(bool hidden) { gaugeHidden_ = hidden; }
    bool isGaugeHidden() const { return gaugeHidden_; }
    void setTargetPosition(float x, float y, float w) {
        target_[0] = x;
        target_[1] = y;
        target_[2] = w;
    }
    const float* targetPosition() const { return target_; }

private:
    GuiResourceProvider* font_;
    GuiLabel* label_ = nullptr;
    char name_[64] = {};
    std::int32_t values_[9] = {};
    std::int32_t targetWord_ = 0;
    std::int32_t secondWord_ = 0;
    bool gaugeHidden_ = false;
    float target_[3] = {0.0f, 0.0f, 1.0f};
};

// A character information number "#BtlCharaInfo": the value as "%d" in a double-scaled,
// centred font label over "gr302" (glyph set 8), the root placed at (x - 256, y - 32) of the
// position so that the text stands centred 32 pixels above it. Registered closed; its owner
// opens and closes it.
class GuiBattleCharaInfo : public GuiHudScreen {
public:
    static constexpr std::int32_t kAccessor = 51;
    // The number's glyph sheet: the manager's "gr302", taken from its slot when the screen was
    // made without it; its digits stand 26 pixels apart.
    static constexpr std::int32_t kFontSlot = 7;
    static constexpr std::int32_t kGlyphPitch = 26;
    static constexpr std::uint32_t kTopColour = 0xFFFF4040u, kBottomColour = 0xFFFF8060u;
    // resource is the screen's (the battle parts), font the glyph resource ("gr302").
    GuiBattleCharaInfo(GuiResourceProvider* resource, GuiResourceProvider* font = nullptr);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    // Builds the root and the number label and registers it closed.
    void build();
    void setValue(const Vector& position, std::int32_t value);
    void showNumber(const Vector& position, const Vector& position2, std::int32_t value);
    const char* label() const { return label_; }
    GuiFontLabel* numberLabel() const { return number_; }
    GuiResourceProvider* font() const { return font_; }

private:
    GuiResourceProvider* font_;
    GuiFontLabel* number_ = nullptr;  // the tree's
    char label_[32] = {};
};

// The battle arts name: a message window showing the name, with its set-up values and the
// owner listener, told its id when it is destroyed (its caller may clear it first).
class GuiBattleArtsName : public GuiMessageWindow {
public:
    // The stamp a battle parts resource must pass to serve the arts name.
    static constexpr std::int32_t kPartsStamp = 2009061900;
    static constexpr const char* kName = "#BtlArtsName";
    // Narrower than a message window's: the name alone sits in the frame.
    static constexpr std::int32_t kMargin = 10;
    // The creator gives it its resource and sets it up from the name's text.
    GuiBattleArtsName(std::int32_t value, std::int32_t a, std::int32_t b, IGuiProductDeleteListener* owner);
    ~GuiBattleArtsName() override;
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessArtsName || slot == kAccessMessageWindow ? this : nullptr;
    }
    // The battle parts when they are there and newer than the stamp, else the fallback.
    static GuiResourceProvider* chooseResource(GuiResourceProvider* battleParts, GuiResourceProvider* fallback);
    std::int32_t value(std::int32_t i) const { return i >= 0 && i < 3 ? values_[i] : 0; }
    // The root's place for a window of the size over a screen point: the point clamped into
    // the safe frame (85% of the screen, 100 pixels clear of its top, 240 of its bottom) by
    // half the window, the window centred on it with its bottom 12 pixels above. Enlarged,
    // only the width grows by 4/3.
    static Vector placeInSafeFrame(const Vector& screen, int width, int height, bool large);
    // Follows the combatant (values 0 and 2: her battle handle and joint) inside the safe frame,
    // or closes once active when she is gone.
    void update(float ms) override;
    IGuiProductDeleteListener* owner() const { return owner_; }
    void clearOwner() { owner_ = nullptr; }
    // 0 or 1, the other of the arts name made before it.
    std::uint8_t alternation() const { return alternation_; }

private:
    std::int32_t values_[3];
    IGuiProductDeleteListener* owner_;
    std::uint8_t alternation_;
};

// The banner "$role_change" in the middle of the screen while the battle plays the Vantor
// change (parts 1515 of the battle parts; without them it shows nothing but still opens and
// closes). It keeps updating while ordinary screens are held, never takes the input focus,
// and moves to draw layer 4 while the battle is held, unless the battle's social-network menu
// is open. Its owner closes it; it is destroyed when closed.
class GuiBattleVantorEffect : public GuiHudScreen {
public:
    static constexpr std::int32_t kAccessor = 32;
    static constexpr std::int32_t kBannerParts = 1515;
    explicit GuiBattleVantorEffect(GuiResourceProvider* resource);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    // Registers it closed.
    void build();
    GuiActionObject* banner() const { return banner_; }

private:
    GuiActionObject* banner_ = nullptr;  // the tree's
    GuiString text_;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
