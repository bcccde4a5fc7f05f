// The system message window: a framed text, optionally followed by choices, sized to its
// texts in the system font, placed by placement types and answered with the decide and
// cancel buttons. Every notice, yes/no question, save or load message and pause question is
// one. The creator gives it its resource ("gr103", or the battle parts), sets it up from one
// text ("message|choice|choice", '|' inside 0x05 stretches is a character) or from a list,
// which builds the frame (GuiMessageWindowFrame.cpp), places it and registers it closed.
// Owners learn of a decide or cancel through the command listener (the window's user data
// finds their object) or poll isFinished and the cursor (the chosen index, -2 after a cancel).
// GUI thread only, under the GUI manager's lock; the shared listeners hold no state.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiTextLabel;
class GuiFrame;
class GuiActionObject;

class GuiMessageWindow : public GuiProduct {
public:
    // Window flags.
    static constexpr std::uint32_t kWindowBattleParts = 0x001;
    static constexpr std::uint32_t kWindowChoices = 0x002;
    static constexpr std::uint32_t kWindowWaitRelease = 0x004;
    static constexpr std::uint32_t kWindowDecided = 0x008;     // mode 4; the finished test consumes it
    static constexpr std::uint32_t kWindowPaged = 0x010;
    static constexpr std::uint32_t kWindowSaveData = 0x020;    // a field-menu window, kept in suspend data
    static constexpr std::uint32_t kWindowUnscaled = 0x040;    // not enlarged with the large font
    static constexpr std::uint32_t kWindowMarked = 0x080;      // the alternate decide sound
    static constexpr std::uint32_t kWindowRebuilding = 0x100;
    // Modes named by the callers. 4 stays open after a decide; the facade opens mode 2 without
    // input, which the window itself answers as mode 0.
    static constexpr std::int32_t kModeTextOnly = 2;
    static constexpr std::int32_t kModeDecideOrCancel = 4;
    // The cancel choice's "use the default cursor" values.
    static constexpr std::int32_t kCancelToDefault = -256;
    static constexpr std::int32_t kCancelToDefaultDecides = -255;
    // The text's margins inside the frame unless a window sets its own.
    static constexpr std::int32_t kMarginX = 40, kMarginY = 20, kLeastWidth = 90;
    // Beyond the margin, each side of centred choices: the cursor's point stands 30 pixels
    // before a choice, and the cursor (up to the margin's width) left of it.
    static constexpr std::int32_t kCursorRoom = 30;
    static constexpr float kLargeScale = 1.3333334f;

    // Colour scheme 0-4 (others as 0).
    explicit GuiMessageWindow(std::int32_t scheme = 0);
    // The window's own text margins (before it is set up from a text).
    void setMargins(std::int32_t x, std::int32_t y) {
        marginX_ = x;
        marginY_ = y;
    }
    std::int32_t marginX() const { return marginX_; }
    std::int32_t marginY() const { return marginY_; }
    ~GuiMessageWindow() override;
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessMessageWindow ? this : nullptr; }
    void update(float ms) override;
    void draw(std::int32_t pass) override;
    // Only while opened with input.
    bool canTakeInput() override { return (flags() & kFlagInput) && GuiProduct::canTakeInput(); }
    // Only (null, value, 0) acts, and only on a field-menu window: it is built again in place.
    void onManagerNotify(std::int32_t first, std::int32_t value, std::int32_t third) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void updateOpening(float ms) override;
    void updateActive(float ms) override;

    // Set-up: the text split into the message and its choices, or the message and a list
    // (a negative count is taken as 0, said once), then build. False (nothing registered)
    // without a resource, said once; the creator then lets the window go.
    bool setupFromText(std::int32_t x, std::int32_t y, std::int32_t reserved, std::int32_t pageArgument,
                       const char* text, std::int32_t padIndex, std::int32_t plainText, std::int32_t mode,
                       std::int32_t defaultCursor, std::int32_t colourArgument);
    bool setupFromList(std::int32_t x, std::int32_t y, std::int32_t reserved, std::int32_t pageArgument,
                       const char* message, const char* const* choices, std::int32_t count, std::int32_t padIndex,
                       std::int32_t plainText, std::int32_t mode, std::int32_t defaultCursor,
                       std::int32_t colourArgument);
    // A negative page argument pages the choices that many at a time.
    void allocateChoices(std::int32_t count, std::int32_t pageArgument);
    bool build(std::int32_t x, std::int32_t y, std::int32_t reserved, std::int32_t pageArgument,
               std::int32_t padIndex, std::int32_t mode, std::int32_t defaultCursor, std::int32_t colourArgument);

    void setAutoCloseTime(float ms) { autoClose_ = ms; }
    float autoCloseTime() const { return autoClose_; }
    // Types per axis: 1 centre, 2 the left (top) edge of the centred 85 % safe frame, 3 its
    // right (bottom) edge, 4 centred on x 870 (16 above the safe frame's bottom); others keep
    // that axis.
    void setPlacement(std::int32_t typeX, std::int32_t typeY);
    // The message label's text; the window is not measured again.
    void setText(const char* text, std::int32_t plainText = 0);
    void setHelpText(const char* textId);
    void updateHelpText();
    void setKeyGuideText(const char* textId);
    void updateKeyGuide();
    void setChoiceDisabled(std::int32_t index, bool disabled);
    void refreshChoiceColours();

    // Mode 4: the decided flag (cleared when asked); other modes: closing or closed.
    bool isFinished(bool clear);
    void decide();
    void cancel();
    bool cursorUp() { return moveCursor(-1); }
    bool cursorDown() { return moveCursor(1); }
    bool pagePrev() { return changePage(-1); }
    bool pageNext() { return changePage(1); }
    bool moveCursor(std::int32_t step);
    bool changePage(std::int32_t direction);
    // Steps to the cancel choice inside the cursor's page; a target on another page is no move.
    bool jumpToCancelChoice();
    bool isCursorOnLast() const { return choiceCount_ == cursor_ + 1; }
    bool isChoiceEnabled() const;
    bool isChoiceDisabled(std::int32_t index) const;
    bool hasChoices() const { return (windowFlags & kWindowChoices) != 0; }
    bool isScaled() const;
    std::int32_t getScaledWidth() const;
    std::int32_t getScaledHeight() const;
    void playDecideSound();

    std::int32_t choiceCount() const { return choiceCount_; }
    std::int32_t choicesPerPage() const { return perPage_; }
    const char* message() const;
    const char* choice(std::int32_t i) const;
    std::int32_t cursorIndex() const { return cursor_; }
    void setCursorIndex(std::int32_t index) { cursor_ = index; }
    std::int32_t defaultCursor() const { return defaultCursor_; }
    std::int32_t cancelChoice() const { return cancelChoice_; }
    void setCancelChoice(std::int32_t choice) { cancelChoice_ = choice; }
    void setDecideSound(std::int32_t type) { decideSound_ = type; }
    std::int32_t mode() const { return mode_; }
    std::int32_t scheme() const { return scheme_; }
    std::int32_t windowWidth() const { return width_; }
    std::int32_t windowHeight() const { return height_; }
    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; }
    std::int32_t reserved() const { return reserved_; }
    std::int32_t pageArgument() const { return pageArgument_; }
    std::int32_t placementX() const { return placementX_; }
    std::int32_t placementY() const { return placementY_; }
    std::int32_t padIndex() const { return padIndex_; }
    GuiTextLabel* messageLabel() const { return messageLabel_; }
    GuiTextLabel* choiceLabel(std::int32_t slot) const {
        return slot >= 0 && slot < perPage_ && choiceLabels_ ? choiceLabels_[slot] : nullptr;
    }
    void* userData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }
    // Null gives the shared listener back (its slots do nothing).
    void setCommandListener(CommandListener* listener);
    // Null gives the shared input listener back.
    void setInputListener(HidListener* listener);

    std::uint32_t windowFlags = 0;
    // With kWindowWaitRelease: the buttons held when the window was made, which it takes no
    // press or repeat of until each is let go; other buttons it takes at once.
    std::uint32_t heldAtBuild = 0;

    // Five schemes of normal, cursor and disabled top and bottom colours (0xAARRGGBB).
    static const std::uint32_t kSchemeColours[5][6];
    static constexpr std::uint32_t kWarningColours[2] = {0xFFFFDCDCu, 0xFFDC6060u};

private:
    // GuiMessageWindowFrame.cpp: the body (text area) and the border parts stretched to the
    // window's size, and the enlargement.
    void buildBody(GuiFrame* root, std::int32_t colourArgument);
    void buildBorder(GuiFrame* root, std::int32_t colourArgument);
    void stretchBody(GuiFrame* root);
    void enlarge(GuiFrame* root);
    std::int32_t bodyPartsId(std::int32_t colourArgument) const;
    std::int32_t borderPartsId(std::int32_t colourArgument) const;
    bool isOnSystemResource() const;
    bool isFieldMenuHidden() const;

    void setLabelColours(GuiTextLabel* label, std::int32_t kind) const;  // 0 normal, 1 cursor, 2 disabled
    void releaseChoices();
    void releaseLabels();
    std::int32_t pageStart(std::int32_t index) const { return perPage_ > 0 ? perPage_ * (index / perPage_) : 0; }

    std::int32_t decideSound_ = -1;
    std::int32_t choiceCount_ = 0;
    std::int32_t perPage_ = 0;
    std::int32_t cursor_ = -1;
    std::int32_t defaultCursor_ = 0;
    std::int32_t cancelChoice_ = kCancelToDefault;
    std::int32_t width_ = 0, height_ = 0;
    std::int32_t x_ = 0, y_ = 0, reserved_ = 0, pageArgument_ = 0;
    std::int32_t placementX_ = 0, placementY_ = 0;
    std::int32_t mode_ = 0;
    float autoClose_ = 0.0f;
    std::int32_t padIndex_ = 0;
    GuiTextLabel* messageLabel_ = nullptr;
    GuiTextLabel** choiceLabels_ = nullptr;  // perPage_ slots; the labels are the tree's
    bool labelsInTree_ = false;              // false: no text area took them, they are ours
    std::uint32_t* disabled_ = nullptr;
    GuiString messageText_;
    GuiString* choiceTexts_ = nullptr;
    GuiString helpText_, keyGuideText_;
    void* userData_ = nullptr;
    std::int32_t scheme_ = 0;
    std::int32_t insetX_ = 0, insetY_ = 0;
    std::int32_t marginX_ = kMarginX, marginY_ = kMarginY;
    std::int32_t bodyWidth_ = 0, bodyHeight_ = 0;
    std::int32_t designWidth_ = 480, designHeight_ = 120;
    GuiActionObject* body_ = nullptr;  // the text area in the tree, or null
    std::uint8_t substitutes_[4][64] = {};  // image records of the substitute rectangles
    std::uint8_t seenState_ = kConstructed;
    CommandListener* commands_;
    HidListener* input_;
};

}  // namespace vireo::gui
