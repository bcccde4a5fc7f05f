// The heroine's HP and gauge window "#BtlHpQvt": one member row with the HP gauge, its
// damage and preview gauges and number, the three Qvt bars (one per battle style), the
// Durask timer part and the role-change box, built from the battle bar resource
// "gr_btl_bar01" (the manager's slot 50). Without that resource the window keeps its values
// and shows nothing. Main thread; the facade holds the GUI lock around every call.
#pragma once
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiActionObject;
class GuiGauge;
class GuiLabel;
class GuiBattleHpQvtWindow;

// One row of the HP and gauge window.
class GuiBattleHpQvtWindowMember {
public:
    static constexpr std::int32_t kSegments = 3;
    static constexpr std::int32_t kStyles = 3;
    // What the battle's rows record of the Qvt bars (value, maximum, a preview, full effects).
    struct Segment {
        std::int32_t value = 0;
        std::int32_t maximum = 0;
        std::int32_t shown = 0;  // what the gauge shows: the value, or a preview of a gain
        std::int32_t fullEffects = 0;
    };
    // Member flags.
    static constexpr std::uint32_t kMaxJustSet = 0x1;
    static constexpr std::uint32_t kWindowModeSet = 0x2;
    static constexpr std::uint32_t kBattleMode = 0x4;

    // A member made without a window (the battle's rows): values only, no parts.
    GuiBattleHpQvtWindowMember() = default;
    GuiBattleHpQvtWindowMember(GuiBattleHpQvtWindow* window, std::int32_t index, GuiComponent* anchor);
    ~GuiBattleHpQvtWindowMember();
    GuiBattleHpQvtWindowMember(const GuiBattleHpQvtWindowMember&) = delete;
    GuiBattleHpQvtWindowMember& operator=(const GuiBattleHpQvtWindowMember&) = delete;

    std::int32_t chara = -1;
    std::int32_t hp = 0;
    std::int32_t value = 0;
    std::int32_t gauge = 0;
    bool shown = true;
    Segment segments[kSegments];
    GuiStatusIconRow statusIcons;
    // The pair half the last getValuePair took.
    std::int32_t pairValue = 0;
    // The number: hidden for 0, else the smaller of value + base and the maximum.
    std::int32_t base = 0;
    std::int32_t maximum = 0x7FFFFFFF;
    std::int32_t number = 0;
    bool numberShown = false;
    // The member's value; the argument becomes its pair half.
    std::int32_t getValuePair(std::int32_t other) {
        pairValue = other;
        return value;
    }
    void showNumber(std::int32_t shown);

    void setKind(std::int32_t kind) { kind_ = kind; }
    std::int32_t getKind() const { return kind_; }
    // The HP level by the ratio (0 normal, 1 caution, 2 danger, 3 zero), the gauges and number.
    void setHp(std::int32_t hp);
    void setMaxHp(std::int32_t maximum);
    void setHpPreview(std::int32_t amount);
    void refreshHpNumber();
    void setQvtValue(std::int32_t value, std::int32_t style);
    void setQvtMax(std::int32_t maximum, std::int32_t style);
    void setQvtPreview(std::int32_t percent);
    void refreshQvtText(std::int32_t style);
    void refreshQvtTicks(std::int32_t style);
    void setBarMode(std::int32_t mode);
    void applyBarMode(std::int32_t mode);
    void setWindowMode(std::int32_t layout);
    void enableDamageLag();
    void onStyleChanged();

    std::int32_t getHp() const { return hp_; }
    std::int32_t getHpLevel() const { return hpLevel_; }
    std::int32_t getBarMode() const { return barMode_; }
    std::uint32_t getFlags() const { return flags_; }
    GuiComponent* getRoot() const { return root_; }
    GuiComponent* getPanel() const { return panel_; }
    GuiGauge* getHpGauge() const { return hpGauge_; }
    GuiGauge* getHpDamageGauge() const { return hpDamageGauge_; }
    GuiGauge* getHpPreviewGauge() const { return hpPreviewGauge_; }
    GuiComponent* getBar(std::int32_t style) const { return styleOk(style) ? bars_[style].bar : nullptr; }
    GuiGauge* getQvtGauge(std::int32_t style) const { return styleOk(style) ? bars_[style].gauge : nullptr; }
    GuiGauge* getQvtSpendGauge(std::int32_t style) const { return styleOk(style) ? bars_[style].spend : nullptr; }
    GuiGauge* getQvtPreviewGauge(std::int32_t style) const {
        return styleOk(style) ? bars_[style].preview : nullptr;
    }
    const char* hpText() const { return hpText_; }
    const char* qvtText(std::int32_t style) const { return styleOk(style) ? bars_[style].text : ""; }
    // The screen effects asked for (full gauge, style change): how many and the last name.
    std::int32_t gaugeEffectCount() const { return gaugeEffects_; }
    std::int32_t styleEffectCount() const { return styleEffects_; }
    const char* lastEffectName() const { return lastEffect_; }
    void setBlinkClock(const float* clock) { blinkClock_ = clock; }

private:
    struct Bar {
        GuiComponent* bar = nullptr;
        GuiGauge* gauge = nullptr;
        GuiGauge* spend = nullptr;
        GuiGauge* preview = nullptr;
        char text[16] = {};
    };
    static bool styleOk(std::int32_t style) { return style >= 0 && style < kStyles; }
    // The style a Qvt operation acts on (2 outside battle); -1 refused with a report.
    std::int32_t qvtStyle(std::int32_t style) const;
    bool isCurrentStyle(std::int32_t style) const;
    void placeAt(GuiActionObject* component, float x, float y);

    GuiBattleHpQvtWindow* window_ = nullptr;
    std::int32_t index_ = 0;
    std::int32_t hp_ = 9999;
    std::int32_t displayedMax_ = 9999;
    std::int32_t ratioMax_ = 1;
    GuiGauge* hpGauge_ = nullptr;
    GuiGauge* hpDamageGauge_ = nullptr;
    GuiGauge* hpPreviewGauge_ = nullptr;
    GuiComponent* root_ = nullptr;
    GuiLabel* hpLabel_ = nullptr;
    GuiComponent* anchor_ = nullptr;
    std::int32_t kind_ = 0;
    std::int32_t hpLevel_ = 0;
    std::int32_t barMode_ = 0;
    const float* blinkClock_ = nullptr;
    GuiComponent* panel_ = nullptr;
    Bar bars_[kStyles];
    std::uint32_t flags_ = 0;
    std::int32_t styleEffect_ = -1;
    std::int32_t gaugeEffect_ = -1;
    std::int32_t gaugeEffects_ = 0;
    std::int32_t styleEffects_ = 0;
    const char* lastEffect_ = "";
    char hpText_[16] = {};
    // The captions' texts, resolved from their ids; the labels point at them.
    GuiString hpCaption_;
    GuiString qvtCaption_;
};

// The party's HP and gauge window: layouts 1-5 (3 the field, 5 the battle), the member row
// 0 (other rows ignored, a negative one refused with a report).
class GuiBattleHpQvtWindow : public GuiHudScreen {
public:
    static constexpr std::int32_t kShown = 3;
    static constexpr std::int32_t kHidden = 5;
    // Window flags.
    static constexpr std::uint32_t kDuraskActive = 0x001;
    static constexpr std::uint32_t kDuraskEnding = 0x002;
    static constexpr std::uint32_t kRoleTextSuppressed = 0x004;
    static constexpr std::uint32_t kRoleBoxShown = 0x008;
    static constexpr std::uint32_t kUnitBits = 0x0F0;
    static constexpr std::uint32_t kLayoutChanged = 0x100;

    GuiBattleHpQvtWindow();
    ~GuiBattleHpQvtWindow() override;
    // Member 0; null for any other index (a negative one reported).
    GuiBattleHpQvtWindowMember* member(std::int32_t index);
    // The landed display modes are the layouts (the sub mode is kept for its callers).
    void setDisplayMode(std::int32_t mode, std::int32_t sub = 0) {
        subMode_ = sub;
        setLayout(mode);
    }
    std::int32_t getDisplayMode() const { return layout_; }
    std::int32_t getSubMode() const { return subMode_; }
    // Its rows are laid out again (after a member's character changed).
    void refreshLayout() { ++layoutRefreshes_; }
    std::int32_t layoutRefreshCount() const { return layoutRefreshes_; }
    // The battle's member count: a negative count is the caller's error (reported); the
    // window shows one row whatever it is told.
    void checkMemberCount(std::int32_t count);
    std::int32_t memberCount() const { return memberCount_; }

    void setMemberKind(std::int32_t index, std::int32_t kind);
    void selectMember(std::int32_t index) { (void)member(index); }
    // The HP, then the danger screen and its sound by the member's level.
    void setHp(std::int32_t index, std::int32_t hp);
    void setMaxHp(std::int32_t index, std::int32_t maximum);
    void setQvtValue(std::int32_t index, std::int32_t value, std::int32_t style);
    void setQvtMax(std::int32_t index, std::int32_t maximum, std::int32_t style);
    void setBarMode(std::int32_t index, std::int32_t mode);
    void setLayout(std::int32_t layout);
    std::int32_t getLayout() const { return layout_; }
    void onStyleChanged();
    void beginDurask();
    void endDurask();
    void setDuraskTime(std::int32_t value);
    void setDuraskTimeMax(std::int32_t maximum);
    void suppressRoleChangeText();
    void allowRoleChangeText();
    void showRoleChangeBox(bool show);
    void refreshRoleChangeText();

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void updateOpening(float ms) override;

    std::uint32_t getWindowFlags() const { return flags_; }
    // The whole GP cost units last seen (bits 4..7 of the flags hold them & 15).
    std::int32_t getGpUnits() const { return gpUnits_; }
    float getBlinkClock() const { return blinkClock_; }
    const std::uint8_t* styleAvailability() const { return styles_; }
    GuiComponent* getDuraskPart() const { return durask_; }
    GuiGauge* getDuraskGauge() const { return duraskGauge_; }
    GuiComponent* getRoleChangeBox() const { return roleBox_; }
    const char* roleChangeText() const { return roleText_; }
    // The role-change box's key: pad button 8's glyph as the picture shown.
    const char* roleChangeKey() const { return roleKey_; }
    std::int32_t roleChangeRefreshCount() const { return roleRefreshes_; }
    // The GP gauge (null without provider 50), in the window's tree.
    tarka::battle::LifeDuration* gpGauge() const { return gpGauge_; }
    // The cost and gain of the ability under a list's cursor, or zeros, shown on the gauge.
    void setGpPreview(std::int32_t cost, std::int32_t gain);
    // What the ability (an item's: its use ability) would restore and cost, shown as the HP,
    // Qvt and GP previews; a name without a row clears them all. In battle an ability of type
    // 3 that GP cannot pay restores in proportion to the GP there is.
    void previewAbility(const FixedName& ability);
    void previewItem(const FixedName& item);

private:
    friend class GuiBattleHpQvtWindowMember;
    // Whole units of the party's GP; 0 for a scale of 0 or less (reported once a window).
    std::int32_t partyGpUnits();
    void refreshStyleAvailability();

    GuiBattleHpQvtWindowMember* member_ = nullptr;
    std::int32_t layout_ = 0;
    float blinkClock_ = 0.0f;
    GuiComponent* overlay_ = nullptr;
    GuiComponent* durask_ = nullptr;
    GuiGauge* duraskGauge_ = nullptr;
    GuiComponent* roleBox_ = nullptr;
    tarka::battle::LifeDuration* gpGauge_ = nullptr;  // the root's child
    std::uint8_t styles_[4] = {};
    std::uint32_t flags_ = 0xF0;
    std::int32_t gpUnits_ = 0;
    std::int32_t layoutRefreshes_ = 0;
    std::int32_t memberCount_ = 1;
    std::int32_t subMode_ = 0;
    std::int32_t roleRefreshes_ = 0;
    bool scaleReported_ = false;
    char roleText_[64] = {};
    char roleKey_[8] = {};
};

}  // namespace vireo::gui
