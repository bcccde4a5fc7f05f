// The configuration screen "#MainConfigMenu": a titled list of the configuration options (one
// row each, 15 visible, scrolling past them). Choosing a row opens the option's editing screen
// below it; once that closes the menu writes and applies the value, refreshes the rows and
// takes care of the options with consequences: the social features (terms, login, posting)
// and the voice-language and downloadable-content settings, which it saves to the environment
// settings at once and announces. Button 0x40 asks to reset every listed option. The main
// menu opens it with itself as parent (cancel then closes the main menu), the top menu without.
// GUI thread only.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigCredits.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainMenu;
class GuiMainConfigOptionList;
class GuiTextLabel;
class GuiFontLabel;

// The listed options in display order and their values, and the rows of the popup list box
// that shows them (15 rows of 28 pixels at once).
class GuiMainConfigListImpl {
public:
    static constexpr std::uint32_t kVisibleRows = 15;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;
    static constexpr std::int32_t kMaxRows = 29;
    static constexpr std::int32_t kCandidates[26] = {18, 19, 28, 0,  9,  5,  6,  1,  2,  3,  7,  8,  11,
                                                     16, 10, 12, 13, 14, 17, 20, 21, 23, 24, 25, 26, 27};
    // Builds the list from the current state (option word, area-5 mode, keyboard emulation,
    // area, "key_p_toppa").
    GuiMainConfigListImpl() { build(); }
    void build();
    // -1 when the option is not listed.
    std::int32_t findRow(std::int32_t id) const;
    void setValue(std::int32_t row, std::int32_t value) {
        if (row >= 0 && row < std::int32_t(count) && values[row] != value) values[row] = value;
    }
    // The listed option's value; 0 for an unlisted one.
    std::int32_t listedValue(std::int32_t id) const;
    bool isEnabled(std::int32_t row) const;
    // The row's value text: a text id (literal false) or a composed text (literal true); empty
    // for the options without a value.
    struct ValueText {
        char text[256];
        bool literal;
    };
    ValueText valueText(std::int32_t row) const;
    // The option's name number ("$f_con_%02d"); 0 outside 0..28.
    static std::int32_t nameNumber(std::int32_t id);

    // The list box's side.
    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return count; }
    // Hides the cell past the last row, else fills it with the row's name, value and state.
    void refreshCell(GuiComponent* cell, std::uint32_t row);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {116.0f, 16.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind);

    std::int32_t ids[kMaxRows] = {};
    std::int32_t values[kMaxRows] = {};
    std::uint32_t count = 0;
    // The cursor row, whose name stands out; none when negative.
    std::int32_t markedRow = -1;
};

// One row: the row bar (main-menu part 878, its label 898 the name) or a name label of its own
// when that resource is not loaded, and the value label.
class GuiMainConfigListCell : public GuiComponent {
public:
    static constexpr std::uint32_t kEnabled = 0xFFFFFFFF, kNameDisabled = 0x404040FF, kValueDisabled = 0x808080FF;
    GuiMainConfigListCell();
    void setName(const char* textId);
    // A text id, or a literal (copied).
    void setValueText(const char* text, bool literal);
    void setEnabled(bool on);
    void setValueColour(bool on);
    void setOpenMark(bool on);
    void setScaledTextFlag(bool on);
    // The popup magnification of the cursor row: the bar grows in height, the name in width,
    // the value both ways (never wider than its box); the pivot by the row's place.
    void setPopupScale(float s);
    void setPopupPivot(std::int32_t rowClass);
    void playFadeIn() { playFade(true); }
    void playFadeOut() { playFade(false); }

    GuiActionObject* rowBar = nullptr;
    GuiTextLabel* nameLabel = nullptr;
    GuiTextLabel* valueLabel = nullptr;
    GuiCursor* openMark = nullptr;
    // RGBA as last set.
    std::uint32_t nameColour = kEnabled, valueColour = kEnabled;
    bool scaledText = false;
    float popupScale = 1.0f;

private:
    void playFade(bool in);
    GuiString name_, value_;
};

class GuiMainConfigMenu : public GuiProduct {
public:
    using ListBox = GuiVirtualPopupListBox<GuiMainConfigListImpl>;
    static constexpr std::int32_t kCells = std::int32_t(ListBox::C), kVisibleRows = std::int32_t(ListBox::V);
    static constexpr float kRowHeight = float(GuiMainConfigListImpl::kRowHeight);

    explicit GuiMainConfigMenu(GuiMainMenu* parent);
    ~GuiMainConfigMenu() override;

    void update(float ms) override;
    void onManagerNotify(std::int32_t kind, std::int32_t value, std::int32_t third) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override { updateHelp(); }
    void onRefreshKeyGuide() override { updateHeader(); }

    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    void setCursorRow(std::int32_t row);
    void updateHelp();
    void updateHeader();

    const GuiMainConfigListImpl& list() const { return list_->impl; }
    std::int32_t cursorRow() const { return std::int32_t(list_->cursor); }
    std::int32_t topRow() const { return std::int32_t(list_->top); }
    bool isScrolling() const { return list_->scrolling; }
    // The cell of a visible row, null outside.
    GuiMainConfigListCell* cellOfRow(std::int32_t row) const;
    GuiMainConfigOptionList* optionScreen() const { return optionScreen_; }
    std::int32_t messageWindowId() const { return messageId_; }
    bool hasScrollBar() const { return scrollBar_ != nullptr; }
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    ListBox* listBox() const { return list_; }
    // The title (the shared header part 740) and the column captions over the list.
    GuiActionObject* title() const { return title_; }
    GuiFontLabel* optionCaption() const { return captions_[0]; }
    GuiFontLabel* settingCaption() const { return captions_[1]; }
    std::int32_t snsConfirmId() const { return snsConfirmId_; }
    std::int32_t snsLoginId() const { return snsLoginId_; }
    std::int32_t postingScreenId() const { return postingId_; }
    GuiMainMenu* parentMenu() const { return parent_; }
    // The posting screen's listener (its result handler is the menu's).
    tarka::common::SnsTwitterListener* twitterListener() { return &twitter_; }
    std::uint32_t stateFlags() const { return stateFlags_; }
    const char* helpText() const { return help_.text(); }

private:
    class TwitterListener : public tarka::common::SnsTwitterListener {
    public:
        explicit TwitterListener(GuiMainConfigMenu* menu) : menu_(menu) {}
        void onFinished(bool ok) override;

    private:
        GuiMainConfigMenu* menu_;
    };

    void openCursorOption();
    void takeOptionResult();
    void optionChanged(std::int32_t id, std::int32_t v);
    void refreshRow(std::int32_t row);
    void refreshAll();
    void moveCursor(std::int32_t step, bool wrap);
    void page(std::int32_t direction);
    void cursorMoved(std::int32_t old, std::int32_t sound);
    void destroyOptionScreen();
    void openLogin();
    void openConfirm();
    void snsOff();
    void resetAll();
    void openResetQuestion();
    std::int32_t openNotice(const char* textId);
    void setRowsEnabled12to15(bool enabled);
    void closeByCancel();

    GuiMainMenu* parent_;
    ListBox* list_ = nullptr;
    GuiMainScrollBar* scrollBar_ = nullptr;
    GuiActionObject* title_ = nullptr;
    GuiFontLabel* captions_[2] = {};
    GuiString help_;
    GuiMainConfigOptionList* optionScreen_ = nullptr;
    std::uint32_t stateFlags_ = 0;
    std::int32_t messageId_ = -1;
    std::int32_t snsLoginId_ = -1;
    std::int32_t loginChecked_ = 0;
    std::int32_t snsConfirmId_ = -1;
    std::int32_t postingId_ = -1;
    TwitterListener twitter_{this};
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
