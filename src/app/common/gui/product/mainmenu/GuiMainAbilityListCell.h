// One row of the ability lists: the ability's icon, its name and a cost or value column, with
// a badge, two markers and a new mark on demand. Built from the common resource's cell parts
// in the normal or (bit 0 of the list-cell layout flags) compact layout; the list box owns it
// and refreshes it. The cost and the two icon flags are compared with what is shown so that
// refilling a scrolled list rebuilds no unchanged text. A resource lacking the root or a
// label leaves that label null (said once a cell) and every setter passes over it. The mark
// label exists only in the compact layout. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainAbilityListCell : public GuiComponent {
public:
    static constexpr std::int32_t kPartsId = 12345;
    static constexpr float kNameLimit = 246.0f;

    GuiMainAbilityListCell();
    ~GuiMainAbilityListCell() override;

    void setName(const char* text);
    // Only the cost is remembered (-2 when built; -2 gives the empty text), not the flag.
    void setCost(std::int32_t value, bool unit);
    // The remembered cost becomes -1.
    void setCostText(const char* text);
    // Icon glyph 36 or the empty text, set on every call.
    void setMark(std::int32_t flag);
    void setIconIndex(std::int32_t index);
    // Each flag starts at -1 (never set, which the icon text takes as set); a value unlike
    // the stored one stores 1 or 0 and rebuilds the icon text.
    void setIconFlag(std::int32_t value);
    void setIconSecondFlag(std::int32_t value);
    void setIconText(const char* text);
    // The ability icon text of the index (empty for a negative one) with the two flags.
    void refreshIcon();
    void setBadges(bool badge, bool markers);
    void setNewMark(bool on);
    void setRowScale(float f);
    void setScaleOrigin(std::int32_t rowKind);
    void update(float ms) override;

    bool compact() const { return compact_; }
    GuiComponent* root() const { return root_; }
    GuiLabel* iconLabel() const { return icon_; }
    GuiLabel* nameLabel() const { return name_; }
    GuiLabel* costLabel() const { return cost_; }
    GuiLabel* subLabel() const { return sub_; }
    GuiComponent* badgeTag() const { return badge_; }
    GuiComponent* newTag() const { return newTag_; }
    GuiActionObject* marker(std::int32_t i) const { return i == 0 || i == 1 ? markers_[i] : nullptr; }
    std::int32_t cachedCost() const { return cachedCost_; }
    std::int32_t iconFlag() const { return iconFramed_; }
    std::int32_t iconSecondFlag() const { return iconActive_; }
    const char* markText() const { return subText_.text() ? subText_.text() : ""; }
    // How many times each label's text was set (a refresh that changes nothing does not count).
    std::int32_t iconRefreshes() const { return iconRefreshes_; }
    std::int32_t costRefreshes() const { return costRefreshes_; }
    const char* costText() const { return costText_.text() ? costText_.text() : ""; }
    const char* iconText() const { return iconText_.text() ? iconText_.text() : ""; }
    // The name's measured width; set by the owner's measurement or the label's layout.
    float nameWidth = 0.0f;

private:
    GuiComponent* root_ = nullptr;
    GuiLabel* icon_ = nullptr;
    GuiLabel* name_ = nullptr;
    GuiLabel* cost_ = nullptr;
    GuiLabel* sub_ = nullptr;
    GuiComponent* badge_ = nullptr;
    GuiComponent* newTag_ = nullptr;
    GuiActionObject* markers_[2] = {};
    std::int32_t iconIndex_ = -1;
    std::int32_t cachedCost_ = -2;
    std::int16_t iconFramed_ = -1;
    std::int16_t iconActive_ = -1;
    bool compact_ = false;
    GuiString nameText_, costText_, subText_, iconText_;
    std::int32_t iconRefreshes_ = 0;
    std::int32_t costRefreshes_ = 0;
};

}  // namespace vireo::gui
