/*
 * Builds a framed message window sized to its measured text, with an optional list of choices that
 * may be split into pages, and runs it from pad input to its answer. A setup call fills the
 * message and choice strings and passes to build(), which makes the labels and registers the
 * window, still closed. While it is shown, the shared input listener moves cursor_ or calls
 * decide() and cancel(), which inform the command listener before they close the window. cursor_
 * is an index over the whole list, while choiceLabels_ holds just one page of rows, so a row is
 * cursor_ % perPage_.
 */
#include <app/common/gui/product/message/GuiMessageWindow.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vireo::gui {

// Each row is a scheme of three colour pairs, picked with 2 * kind: kind 0 is a plain choice, 1
// the one under the cursor, 2 a disabled one. The values are ARGB and pass through argbToRgba()
// before a label takes them.
const std::uint32_t GuiMessageWindow::kSchemeColours[5][6] = {
    {0xFFDCFFFFu, 0xFF80DCDCu, 0xFFFFF0DCu, 0xFFDCA000u, 0xFFDCDCDCu, 0xFF808080u},
    {0xFFDCFFFFu, 0xFF80DCDCu, 0xFFFFF0DCu, 0xFFDCA000u, 0xFFDCDCDCu, 0xFF808080u},
    {0xFFDCFFFFu, 0xFF80DCDCu, 0xFFFFF0DCu, 0xFFDCA000u, 0xFFDCDCDCu, 0xFF808080u},
    {0xFFDCFFFFu, 0xFF80DCDCu, 0xFFFFF0DCu, 0xFFDCA000u, 0xFFDCDCDCu, 0xFF808080u},
    {0xFFDCDCDCu, 0xFF909090u, 0xFFDCDCDCu, 0xFF909090u, 0xFFDCDCDCu, 0xFF909090u},
};

namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2;
constexpr std::int32_t kSystemFontSlot = 1;
constexpr std::int32_t kBattlePartsResource = 19;
// The share of the screen kept for content, centred: on a 1280 wide screen 1088 pixels are inside
// and 96 are left over on each side.
constexpr float kSafeFrame = 0.85f;
constexpr std::uint16_t kTextFlag08 = 0x08, kTextFlag10 = 0x10;

constexpr std::int32_t kSoundCursor = 5, kSoundDecide = 4, kSoundCancel = 3, kSoundBeep = 73;
constexpr std::int32_t kSoundShopBuy = 100, kSoundSaveLoadOpen = 105, kSoundSaveLoadAnswer = 106;
constexpr std::int32_t kSoundFieldOpen = 55, kSoundOpen = 49, kSoundClose = 50;

// The comparison is exact, including case, so renaming a window changes its sounds and its cancel
// behaviour.
bool named(const GuiProduct* window, const char* name) { return std::strcmp(window->getName().c_str(), name) == 0; }
bool isPauseWindow(const GuiProduct* window) { return named(window, "#PAUSERESTART") || named(window, "#PAUSECHOICE"); }

// The length of the character at text[i]: two bytes for a lead byte in the game's encoding
// (a lead byte before the end keeps its one byte).
std::size_t characterLength(const char* text, std::size_t i, std::int32_t plainText) {
    // The test of the next byte keeps a caller's loop from stepping over the terminator and
    // reading on past the text.
    if (plainText == 0 && (static_cast<unsigned char>(text[i]) & 0x80) && text[i + 1] != '\0') return 2;
    return 1;
}

// '|' outside 0x05 stretches; the second byte of a two-byte character is never one.
std::int32_t countChoiceSeparators(const char* text, std::int32_t plainText) {
    // "Save?|Yes|No" gives 2. A 0x05 that is never closed quotes the rest of the text, so later
    // bars count as ordinary characters.
    std::int32_t count = 0;
    bool quoted = false;
    for (std::size_t i = 0; text[i] != '\0'; i += characterLength(text, i, plainText)) {
        if (text[i] == 0x05) quoted = !quoted;
        else if (text[i] == '|' && !quoted) ++count;
    }
    return count;
}

// The segment has no terminator of its own inside the source text, so it is copied out before
// set() gets it as a C string.
void assignTextSegment(GuiString* out, const char* begin, std::size_t length, std::int32_t plainText) {
    const std::string part(begin, length);
    out->set(part.c_str(), plainText != 0);
}

// Stands in when no listener is given, so commands_ is never null and decide() and cancel() can
// call it without a test.
class SharedCommandListener final : public GuiProduct::CommandListener {
public:
    std::int32_t onDecide(GuiProduct*) override { return 0; }
    std::int32_t onCancel(GuiProduct*) override { return 0; }
    std::int32_t onThirdButton(GuiProduct*) override { return 0; }
};

// One instance serves all windows that have no listener of their own, so it must not keep anything
// about a single window.
SharedCommandListener& sharedCommands() {
    static SharedCommandListener listener;
    return listener;
}

// Holds no state: the window comes in with each call, which lets one instance serve them all.
class MessageWindowHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override;
};

MessageWindowHidListener& sharedInput() {
    static MessageWindowHidListener listener;
    return listener;
}

void MessageWindowHidListener::onInput(std::uint32_t, GuiProduct* product) {
    auto* window = product ? static_cast<GuiMessageWindow*>(product->getAccessor(kAccessMessageWindow)) : nullptr;
    // The flag is only read here, not cleared. In kModeDecideOrCancel a decided window therefore
    // ignores input until its owner collects the answer with isFinished(true).
    if (!window || window->isFinished(false)) return;
    io::Hid* hid = io::getHid();
    const std::int32_t pad = window->padIndex();
    io::PadState* state = hid && pad >= 0 && pad < 2 ? hid->pads[pad] : nullptr;
    if (!state) return;
    GuiManager* manager = getGuiManager();
    // A button held over from before the window (the press that opened it, a direction still
    // repeating) counts only once let go; a press of another made meanwhile is the player's.
    const std::uint32_t held =
        (window->windowFlags & GuiMessageWindow::kWindowWaitRelease) ? window->heldAtBuild : 0u;
    const std::uint32_t pressed = manager->maskInput(state->pressed) & ~held;
    const std::uint32_t moves = manager->maskInput(state->repeated) & ~held;
    // The chain below acts on one command per call: a direction wins over decide, and decide over
    // cancel, when they arrive together.
    const bool decide = (pressed & io::confirmButtonMask) != 0;
    const bool cancel = (pressed & io::cancelButtonMask) != 0;
    const std::int32_t mode = window->mode();
    if (window->hasChoices()) {
        if (moves & io::pad::kLeftButtonUp) {
            if (window->cursorUp()) manager->playSE(kSoundCursor);
        } else if (moves & io::pad::kLeftButtonDown) {
            if (window->cursorDown()) manager->playSE(kSoundCursor);
        } else if (moves & io::pad::kLeftButtonLeft) {
            if (window->pagePrev()) manager->playSE(kSoundCursor);
        } else if (moves & io::pad::kLeftButtonRight) {
            if (window->pageNext()) manager->playSE(kSoundCursor);
        } else if (decide) {
            // The cursor may stand on a disabled choice; deciding there only beeps and leaves the
            // window open.
            if (!window->isChoiceEnabled()) {
                manager->playSE(kSoundBeep);
            } else if (!window->isCursorOnLast()) {
                window->playDecideSound();
                window->decide();
            } else {
                // The last choice is treated as the refusing one and sounds like a cancel, unless
                // cancelChoice() says that it decides. It still goes through decide(), so cursor_
                // keeps its index instead of becoming -2.
                if (!isPauseWindow(window))
                    manager->playSE(window->cancelChoice() == GuiMessageWindow::kCancelToDefaultDecides ? kSoundDecide
                                                                                                      : kSoundCancel);
                window->decide();
            }
        } else if (cancel) {
            // The first press moves the cursor to the cancel choice. Only when that moves nothing,
            // because the cursor is already there or the target cannot be reached, does the press
            // cancel the window, and in modes 1, 4 and 5 not even then.
            if (!isPauseWindow(window) && window->jumpToCancelChoice()) {
                manager->playSE(kSoundCursor);
            } else if (mode != 1 && mode != 4 && mode != 5) {
                manager->playSE(kSoundCancel);
                window->cancel();
            }
        }
        return;
    }
    // Without choices the mode limits the buttons: mode 3 takes neither, mode 6 ignores decide and
    // mode 1 ignores cancel.
    if (mode == 3 || named(window, "onsave")) return;
    const std::int32_t sound = named(window, "#SaveLoadMsg3") ? kSoundSaveLoadAnswer : kSoundClose;
    if (decide) {
        if (mode == 6) return;
        manager->playSE(sound);
        window->decide();
    } else if (cancel && mode != 1) {
        manager->playSE(sound);
        window->cancel();
    }
}

}  // namespace

GuiMessageWindow::GuiMessageWindow(std::int32_t scheme)
    : GuiProduct("#MessageWindow"), scheme_(scheme), commands_(&sharedCommands()), input_(&sharedInput()) {
    Printer::GetInstance()->Print(3, "GuiMessageWindow(): %08llx",
                                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    setFlags(kFlagAutoDestroy | kFlagFront, true);
    setDrawLayer(8);
}

GuiMessageWindow::~GuiMessageWindow() {
    Printer* printer = Printer::GetInstance();
    if (printer->GetLevelLimit() > 2)
        printer->Print(3, "~GuiMessageWindow(): %08llx %s\n",
                       static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)), message());
    // The labels must go first: releaseLabels() walks choiceLabels_ up to perPage_, and
    // releaseChoices() deletes that array and sets the count to 0.
    releaseLabels();
    releaseChoices();
}

// Null brings back the shared listener. The window does not delete the one it is given, so that
// object must live as long as the window may call it.
void GuiMessageWindow::setCommandListener(CommandListener* listener) {
    commands_ = listener ? listener : &sharedCommands();
}

void GuiMessageWindow::setInputListener(HidListener* listener) { input_ = listener ? listener : &sharedInput(); }

const char* GuiMessageWindow::message() const { return messageText_.text() ? messageText_.text() : ""; }

// An index outside the list and an unset text both give "", so callers can measure or show the
// result without a null test.
const char* GuiMessageWindow::choice(std::int32_t i) const {
    if (i < 0 || i >= choiceCount_ || !choiceTexts_) return "";
    return choiceTexts_[i].text() ? choiceTexts_[i].text() : "";
}

void GuiMessageWindow::releaseLabels() {
    // Labels no text area took are the window's own; the others go with the tree.
    if (!labelsInTree_) {
        delete messageLabel_;
        for (std::int32_t i = 0; choiceLabels_ && i < perPage_; ++i) delete choiceLabels_[i];
    }
    messageLabel_ = nullptr;
    // Only the slots are cleared. The array stays because build() calls this after
    // allocateChoices() and then fills the same slots again.
    for (std::int32_t i = 0; choiceLabels_ && i < perPage_; ++i) choiceLabels_[i] = nullptr;
    labelsInTree_ = false;
}

void GuiMessageWindow::releaseChoices() {
    delete[] choiceLabels_;
    choiceLabels_ = nullptr;
    delete[] disabled_;
    disabled_ = nullptr;
    delete[] choiceTexts_;
    choiceTexts_ = nullptr;
    choiceCount_ = perPage_ = 0;
}

// Drops the old labels, texts and disabled bits and makes empty ones. It has to run before the
// choice texts are set, and both setup methods do it in that order.
void GuiMessageWindow::allocateChoices(std::int32_t count, std::int32_t pageArgument) {
    releaseLabels();
    releaseChoices();
    if (count < 0) count = 0;
    // A negative argument is the page size: 10 choices with -4 give pages of 4, 4 and 2. Otherwise
    // all choices share one page. With no choices a negative argument still leaves perPage_ above
    // 0, so perPage_ alone does not show that there are choices.
    if (pageArgument < 0) {
        windowFlags |= kWindowPaged;
        perPage_ = -pageArgument;
    } else {
        windowFlags &= ~kWindowPaged;
        perPage_ = count;
    }
    choiceCount_ = count;
    choiceLabels_ = perPage_ > 0 ? new GuiTextLabel*[std::size_t(perPage_)]() : nullptr;
    // One bit per choice, rounded up to whole words: 32 choices need 1 word and 33 need 2. The
    // words start at zero, so every choice begins enabled.
    const std::int32_t words = (count + 31) / 32;
    disabled_ = words > 0 ? new std::uint32_t[std::size_t(words)]() : nullptr;
    choiceTexts_ = count > 0 ? new GuiString[std::size_t(count)] : nullptr;
}

// Takes message and choices from a single string. The separators are counted first because the
// choice array must have its size before the second walk fills it.
bool GuiMessageWindow::setupFromText(std::int32_t x, std::int32_t y, std::int32_t reserved,
                                     std::int32_t pageArgument, const char* text, std::int32_t padIndex,
                                     std::int32_t plainText, std::int32_t mode, std::int32_t defaultCursor,
                                     std::int32_t colourArgument) {
    if (!text) text = "";
    const std::int32_t separators = countChoiceSeparators(text, plainText);
    if (separators > 0) {
        windowFlags |= kWindowChoices;
        allocateChoices(separators, pageArgument);
    } else {
        windowFlags &= ~kWindowChoices;
        allocateChoices(0, pageArgument);
    }
    // The parts between the separators: the message, then the choices in order.
    std::int32_t part = -1;
    std::size_t begin = 0;
    bool quoted = false;
    // This walk must step and quote exactly as countChoiceSeparators() does, or part could run
    // past choiceTexts_. For "Save?|Yes|No" part -1 takes "Save?", part 0 takes "Yes" at the
    // second bar, and the terminator closes part 1 with "No".
    for (std::size_t i = 0;; i += characterLength(text, i, plainText)) {
        const bool end = text[i] == '\0';
        if (!end && text[i] == 0x05) quoted = !quoted;
        if (end || (text[i] == '|' && !quoted && separators > 0)) {
            GuiString* out = part < 0 ? &messageText_ : &choiceTexts_[part];
            assignTextSegment(out, text + begin, i - begin, plainText);
            ++part;
            begin = i + 1;
            if (end) break;
        }
    }
    return build(x, y, reserved, pageArgument, padIndex, mode, defaultCursor, colourArgument);
}

// Takes the choices ready split, so a '|' in them is ordinary text. A null array counts as no
// choices, and a null entry becomes an empty choice that keeps its index.
bool GuiMessageWindow::setupFromList(std::int32_t x, std::int32_t y, std::int32_t reserved,
                                     std::int32_t pageArgument, const char* message, const char* const* choices,
                                     std::int32_t count, std::int32_t padIndex, std::int32_t plainText,
                                     std::int32_t mode, std::int32_t defaultCursor, std::int32_t colourArgument) {
    if (count < 0) {
        debugPrintf("[GUI] system message list of %d choices: taken as none\n", count);
        count = 0;
    }
    if (!choices) count = 0;
    if (count > 0)
        windowFlags |= kWindowChoices;
    else
        windowFlags &= ~kWindowChoices;
    allocateChoices(count, pageArgument);
    messageText_.set(message ? message : "", plainText != 0);
    for (std::int32_t i = 0; i < count; ++i) choiceTexts_[i].set(choices[i] ? choices[i] : "", plainText != 0);
    return build(x, y, reserved, pageArgument, padIndex, mode, defaultCursor, colourArgument);
}

// Measures the texts, makes a new tree and places it. It also runs again on a live window, when
// kWindowRebuilding is set, and then must leave the window's state and registration alone.
bool GuiMessageWindow::build(std::int32_t x, std::int32_t y, std::int32_t reserved, std::int32_t pageArgument,
                             std::int32_t padIndex, std::int32_t mode, std::int32_t defaultCursor,
                             std::int32_t colourArgument) {
    GuiManager* manager = getGuiManager();
    if (!getProvider()) {
        // A missing GUI resource is data: the window is not made, its creator answers -1.
        debugPrintf("[VIREO-GUI] システムウインドウ用のresourceがありません。\n");
        return false;
    }
    // This flag silences the opening sound in open().
    if (getProvider() == manager->getProvider(kBattlePartsResource)) windowFlags |= kWindowBattleParts;
    mode_ = mode;
    defaultCursor_ = defaultCursor;
    // The arguments are kept so that onManagerNotify() can build the window again at the same
    // place and with the same paging.
    x_ = x;
    y_ = y;
    reserved_ = reserved;
    pageArgument_ = pageArgument;
    padIndex_ = padIndex;
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid && padIndex >= 0 && padIndex < 2 ? hid->pads[padIndex] : nullptr;
    // Remembers which buttons are already down; update() takes each one out as it is let go, and
    // onInput() masks what remains.
    if (hasChoices() && pad && pad->buttons != 0) {
        windowFlags |= kWindowWaitRelease;
        heldAtBuild = pad->buttons;
    }

    // Measures in the system font.
    const GuiFont& font = manager->getFont(kSystemFontSlot);
    const std::int32_t s = std::int32_t(font.cell), pitch = s + 8;
    // Before the region settings are read the texts measure as language 0.
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
    auto widthOf = [&](const char* text) { return GuiFont::textWidth(font, s, text, true, 0, language); };
    auto heightOf = [&](const char* text) { return GuiFont::textHeight(font, s, text, 0, language); };
    const std::int32_t messageWidth = widthOf(message());
    std::int32_t widest = messageWidth, widestChoice = 0;
    // All choices are measured, not just the first page, because changePage() only swaps the label
    // texts and the frame keeps its width.
    if (hasChoices())
        for (std::int32_t i = 0; i < choiceCount_; ++i) widestChoice = std::max(widestChoice, widthOf(choice(i)));
    widest = std::max(widest, widestChoice);
    const std::int32_t messageHeight = heightOf(message());
    // Room is kept for a full page of rows even if fewer are filled, so a short last page does not
    // change the height.
    const std::int32_t textHeight = messageHeight + (hasChoices() ? pitch * perPage_ : 0);
    const std::int32_t lines = pitch > 0 ? textHeight / pitch : 0;

    std::int32_t width = widest + 2 * marginX_;
    const std::int32_t height = textHeight + 2 * marginY_ - 8;
    // A block of two or more lines that is too narrow for its height gets a second pair of side
    // margins: 300 by 200 is 1.5 and is widened. The height test keeps the division from a zero or
    // negative divisor.
    if (lines >= 2 && height > 0 && float(width) / float(height) < 1.6f) width += 2 * marginX_;
    // The finger cursor stands left of a point 30 pixels before the choice: centred choices keep
    // room for it inside the window.
    if (hasChoices()) width = std::max(width, widestChoice + 2 * (marginX_ + kCursorRoom));
    // Set only when the least width takes over. The message is then centred in the spare room;
    // otherwise it starts at the margin.
    bool centred = false;
    if (width < kLeastWidth) {
        width = kLeastWidth;
        centred = true;
    }
    width_ = width;
    height_ = height;

    // The label pointers are dropped before setRoot() replaces the tree that holds the old labels.
    releaseLabels();
    auto* root = new GuiFrame();
    setRoot(root);
    // Label positions are relative to the body, so the inset is subtracted below, and
    // getCursorRect() adds it again to get back to the root.
    insetX_ = insetY_ = 0;
    buildBody(root, colourArgument);
    GuiActionObject* body = body_;
    // Decides who frees the labels: without a body they are never appended, and releaseLabels()
    // has to delete them.
    labelsInTree_ = body != nullptr;

    messageLabel_ = new GuiTextLabel();
    messageLabel_->fontSlot = kSystemFontSlot;
    messageLabel_->textPrimitive().textFlags &= std::uint16_t(~kTextFlag08);
    if (colourArgument == 1) {
        argbToRgba(kWarningColours[0], messageLabel_->colors[0]);
        argbToRgba(kWarningColours[1], messageLabel_->colors[1]);
    } else {
        setLabelColours(messageLabel_, 0);
    }
    messageLabel_->setTextData(message(), false);
    messageLabel_->boxWidth = width - 2 * marginX_;
    messageLabel_->position = Vector(float((centred ? (width - messageWidth) >> 1 : marginX_) - insetX_),
                                     float(marginY_ - insetY_), 0.0f, 1.0f);
    messageLabel_->flags |= kObjectDirty;
    if (body) body->appendChild(messageLabel_);

    if (hasChoices()) {
        // Starts at the page holding the default choice: with 4 per page, default 5 gives 4 * (5 /
        // 4) = 4. The division is reached only when a choice exists, and then perPage_ is above 0.
        const std::int32_t first =
            defaultCursor >= 0 && defaultCursor < choiceCount_ ? perPage_ * (defaultCursor / perPage_) : 0;
        const float labelX = float(((width - widestChoice) >> 1) - insetX_);
        std::int32_t labelY = messageHeight + marginY_;
        for (std::int32_t i = 0; i < perPage_; ++i) {
            auto* label = new GuiTextLabel();
            choiceLabels_[i] = label;
            label->fontSlot = kSystemFontSlot;
            label->textPrimitive().textFlags &= std::uint16_t(~(kTextFlag08 | kTextFlag10));
            setLabelColours(label, 0);
            // Rows past the last choice still get a label, with empty text, so that changePage()
            // can fill them later.
            const bool exists = first + i < choiceCount_;
            label->setTextData(exists ? choice(first + i) : "", false);
            label->position = Vector(labelX, float(labelY - insetY_), 0.0f, 1.0f);
            label->flags |= kObjectDirty;
            if (body) body->appendChild(label);
            labelY += heightOf(exists ? choice(first + i) : "");
        }
        if (defaultCursor >= 0 && defaultCursor < choiceCount_) {
            cursor_ = defaultCursor;
            refreshChoiceColours();
        }
    }

    buildBorder(root, colourArgument);
    stretchBody(root);

    const std::int32_t screenW = util::getScreenWidth(), screenH = util::getScreenHeight();
    const std::int32_t left = (screenW - std::int32_t(float(screenW) * kSafeFrame)) >> 1;
    const std::int32_t top = (screenH - std::int32_t(float(screenH) * kSafeFrame)) >> 1;
    // The position is raised to the safe frame less the margin, so the text starts inside the
    // frame while the border may lie outside it.
    root->position = Vector(float(std::max(x, left - marginX_)), float(std::max(y, top - marginY_)), 0.0f, 1.0f);
    root->flags |= kObjectDirty;
    if (isScaled()) enlarge(root);
    adoptRootTree();

    // Only the first build closes and registers the window. Doing so in a rebuild would shut a
    // window in use and add it to the manager twice.
    if (!(windowFlags & kWindowRebuilding)) {
        close(true);
        setState(kCreatedClosed);
        update(0.0f);
        manager->addProduct(this);
    }
    return true;
}

// A scheme outside 0 to 4 falls back to row 0, and a null label is skipped, which lets callers
// pass choiceLabel() results straight in.
void GuiMessageWindow::setLabelColours(GuiTextLabel* label, std::int32_t kind) const {
    if (!label) return;
    const std::uint32_t* colours = kSchemeColours[scheme_ >= 0 && scheme_ < 5 ? scheme_ : 0] + 2 * kind;
    argbToRgba(colours[0], label->colors[0]);
    argbToRgba(colours[1], label->colors[1]);
    label->flags |= kObjectDirty;
}

// Only the label's text changes: the frame keeps the size measured in build().
void GuiMessageWindow::setText(const char* text, std::int32_t plainText) {
    messageText_.set(text ? text : "", plainText != 0);
    if (messageLabel_) messageLabel_->setTextData(message(), false);
}

void GuiMessageWindow::setHelpText(const char* textId) {
    helpText_.set(textId ? textId : "");
    if (flags() & kFlagActive) updateHelpText();
}

void GuiMessageWindow::updateHelpText() {
    if (helpText_.text() && *helpText_.text()) getGuiManager()->setHelpText(helpText_.text(), nullptr, false);
}

// On an inactive window the text is just stored, and activate() shows it later.
void GuiMessageWindow::setKeyGuideText(const char* textId) {
    keyGuideText_.set(textId ? textId : "");
    if (flags() & kFlagActive) updateKeyGuide();
}

void GuiMessageWindow::updateKeyGuide() {
    if (!keyGuideText_.text() || !*keyGuideText_.text()) return;
    // The cast gives null when there is no main menu or it is of another type; the header is then
    // left alone.
    if (auto* menu = dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()))
        menu->setHeaderText(keyGuideText_.text());
}

void GuiMessageWindow::activate() {
    GuiProduct::activate();
    updateKeyGuide();
}

void GuiMessageWindow::deactivate() {
    // Only a window that is active and has a key guide clears the header, so one without a guide
    // does not blank a text it never set.
    if ((flags() & kFlagActive) && keyGuideText_.text() && *keyGuideText_.text())
        if (auto* menu = dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu())) menu->setHeaderText("");
    GuiProduct::deactivate();
}

void GuiMessageWindow::setChoiceDisabled(std::int32_t index, bool disabled) {
    if (hasChoices() && index >= 0 && index < choiceCount_) {
        // Index 37 is bit 5 of word 1. An index outside the list changes no bit.
        const std::uint32_t bit = 1u << (index % 32);
        disabled_[index / 32] = disabled ? disabled_[index / 32] | bit : disabled_[index / 32] & ~bit;
    }
    refreshChoiceColours();
}

bool GuiMessageWindow::isChoiceDisabled(std::int32_t index) const {
    return index >= 0 && index < choiceCount_ && disabled_ && (disabled_[index / 32] >> (index % 32) & 1u);
}

// Answers for the choice under the cursor; with no choices or no cursor nothing blocks a decision.
bool GuiMessageWindow::isChoiceEnabled() const { return !hasChoices() || cursor_ < 0 || !isChoiceDisabled(cursor_); }

void GuiMessageWindow::refreshChoiceColours() {
    if (!hasChoices() || !choiceLabels_) return;
    const std::int32_t start = pageStart(cursor_ < 0 ? 0 : cursor_);
    for (std::int32_t i = 0; i < perPage_; ++i) {
        const std::int32_t c = start + i;
        // Disabled wins over the cursor colour, and rows past the last choice are plain.
        const std::int32_t kind = c >= choiceCount_ ? 0 : isChoiceDisabled(c) ? 2 : c == cursor_ ? 1 : 0;
        setLabelColours(choiceLabels_[i], kind);
    }
}

// Steps inside the current page and wraps at its ends. With 10 choices, 4 per page and the cursor
// on 9, the page is 8 to 9, so a step down gives 10 and wraps to 8.
bool GuiMessageWindow::moveCursor(std::int32_t step) {
    if (!hasChoices() || perPage_ <= 0) return false;
    const std::int32_t old = cursor_;
    if (old >= 0) setLabelColours(choiceLabel(old % perPage_), isChoiceDisabled(old) ? 2 : 0);
    const std::int32_t start = pageStart(old < 0 ? 0 : old);
    const std::int32_t last = std::min(start + perPage_ - 1, choiceCount_ - 1);
    std::int32_t next = old + step;
    if (next < start) next = last;
    if (next > last) next = start;
    cursor_ = next;
    setLabelColours(choiceLabel(next % perPage_), isChoiceDisabled(next) ? 2 : 1);
    // On a page with a single choice the step wraps back to it; false keeps the caller from
    // playing the cursor sound.
    if (next == old) return false;
    if (stateByte() == kActive) getGuiManager()->updateFingerCursor();
    return true;
}

bool GuiMessageWindow::changePage(std::int32_t direction) {
    if (!hasChoices() || perPage_ <= 0) return false;
    const std::int32_t n = perPage_, c = choiceCount_;
    // Counts the slots of all pages, filled or not: 10 choices at 4 per page give 12. Adding this
    // total to the cursor keeps the sum positive before the remainder when turning left.
    const std::int32_t total = n * ((c + n - 1) / n);
    const std::int32_t start = cursor_ >= 0 ? cursor_ + total : 2 * total - n;
    std::int32_t next = (start + n * direction) % total;
    // The new slot may be an empty one on the last page. With 10 choices, right from 6 reaches
    // slot 10 and settles on 9, the last choice; left from 2 also reaches 10 but settles on 8, the
    // page's first.
    if (next >= c) next = direction < 0 ? pageStart(next) : c - 1;
    const std::int32_t old = cursor_;
    if (next == old) return false;
    cursor_ = next;
    const std::int32_t page = pageStart(next);
    for (std::int32_t i = 0; i < n; ++i)
        if (GuiTextLabel* label = choiceLabel(i)) label->setTextData(page + i < c ? choice(page + i) : "", false);
    refreshChoiceColours();
    // The finger moves only if the row changes: from 1 to 5, at 4 per page, it stays in row 1.
    if (stateByte() == kActive && (old % n) != (next % n)) getGuiManager()->updateFingerCursor();
    return true;
}

// Returns true only if the cursor moved, which is how onInput() tells a jump from a real cancel.
// Outside mode 5 the target is the last choice.
bool GuiMessageWindow::jumpToCancelChoice() {
    const std::int32_t c = choiceCount_;
    std::int32_t target = c - 1;
    if (mode_ == 5) {
        if (cancelChoice_ >= 0)
            target = cancelChoice_;
        else if (cancelChoice_ == kCancelToDefault || cancelChoice_ == kCancelToDefaultDecides)
            target = defaultCursor_;
    }
    if (!hasChoices() || perPage_ <= 0 || target < 0 || target >= c) return false;
    // The cursor only steps inside its page: a target on another page is never reached.
    const std::int32_t page = pageStart(cursor_ < 0 ? 0 : cursor_);
    if (target < page || target >= page + perPage_) return false;
    bool moved = false;
    // Wrapping steps reach any row of the page: on 0 to 3, from 1 to 0 the cursor passes 2 and 3.
    // The step limit ends the loop in any case.
    for (std::int32_t steps = 0; cursor_ != target && steps <= perPage_; ++steps) moved = moveCursor(1) || moved;
    return moved;
}

bool GuiMessageWindow::isFinished(bool clear) {
    // In this mode the window stays open after an answer, so a flag reports it instead of the
    // state. It stays set until a call with clear takes it.
    if (mode_ == kModeDecideOrCancel) {
        const bool decided = (windowFlags & kWindowDecided) != 0;
        if (clear) windowFlags &= ~kWindowDecided;
        return decided;
    }
    return stateByte() == kClosing || stateByte() == kClosed;
}

void GuiMessageWindow::decide() {
    // The listener runs while the window is still open. Members are used after it returns, so it
    // must not delete the window.
    commands_->onDecide(this);
    if (mode_ == kModeDecideOrCancel)
        windowFlags |= kWindowDecided;
    else
        close(false);
}

void GuiMessageWindow::cancel() {
    commands_->onCancel(this);
    if (mode_ == kModeDecideOrCancel) return;
    close(false);
    // Marks a cancelled window, as no choice has a negative index. In kModeDecideOrCancel the
    // cursor keeps its value and only the listener hears of the cancel.
    cursor_ = -2;
}

void GuiMessageWindow::playDecideSound() {
    GuiManager* manager = getGuiManager();
    // -1 means that the window has no decide sound of its own.
    if (decideSound_ != -1)
        manager->playSE(decideSound_);
    else
        manager->playSE((windowFlags & kWindowMarked) ? kSoundShopBuy : kSoundDecide);
}

bool GuiMessageWindow::isScaled() const {
    GuiManager* manager = getGuiManager();
    return manager && manager->isLargeFont() && !(windowFlags & kWindowUnscaled);
}

std::int32_t GuiMessageWindow::getScaledWidth() const {
    GuiComponent* root = getRoot();
    return isScaled() && root ? std::int32_t(float(width_) * root->scaleX) : width_;
}

std::int32_t GuiMessageWindow::getScaledHeight() const {
    GuiComponent* root = getRoot();
    return isScaled() && root ? std::int32_t(float(height_) * root->scaleY) : height_;
}

// Types without a case leave that coordinate as it is. The types are stored even without a root,
// since a rebuild applies them again.
void GuiMessageWindow::setPlacement(std::int32_t typeX, std::int32_t typeY) {
    placementX_ = typeX;
    placementY_ = typeY;
    GuiComponent* root = getRoot();
    if (!root) return;
    const std::int32_t w = getScaledWidth(), h = getScaledHeight();
    const std::int32_t sw = util::getScreenWidth(), sh = util::getScreenHeight();
    const std::int32_t sw85 = std::int32_t(float(sw) * kSafeFrame), sh85 = std::int32_t(float(sh) * kSafeFrame);
    float x = root->position.x, y = root->position.y;
    switch (typeX) {
    case 1: x = float((sw >> 1) - (w >> 1)); break;
    case 2: x = float((sw - sw85) >> 1); break;
    // Puts the right edge on the safe frame: on a 1280 wide screen a 400 wide window gets (1088 +
    // 1280) / 2 - 400 = 784 and ends at 1184.
    case 3: x = float(((sw85 + sw) >> 1) - w); break;
    // Centres the window on x = 870, whatever the screen width.
    case 4: x = float(870 - w / 2); break;
    default: break;
    }
    switch (typeY) {
    case 1: y = float((sh >> 1) - (h >> 1)); break;
    case 2: y = float((sh - sh85) >> 1); break;
    case 3: y = float(((sh85 + sh) >> 1) - h); break;
    case 4: y = float(((sh85 + sh) >> 1) - h - 16); break;
    default: break;
    }
    root->position = Vector(x, y, 0.0f, 1.0f);
    root->flags |= kObjectDirty;
}

bool GuiMessageWindow::isFieldMenuHidden() const {
    return (windowFlags & kWindowSaveData) && getGuiManager()->getFieldMenuVisibleWord() == 0;
}

void GuiMessageWindow::open(bool immediate, bool withInput) {
    GuiManager* manager = getGuiManager();
    if (!(windowFlags & kWindowBattleParts) && !isFieldMenuHidden()) {
        if (named(this, "#SaveLoadMsg3"))
            manager->playSE(kSoundSaveLoadOpen);
        else
            manager->playSE((windowFlags & kWindowSaveData) ? kSoundFieldOpen : kSoundOpen);
    }
    refreshChoiceColours();
    GuiProduct::open(immediate, withInput);
}

void GuiMessageWindow::updateOpening(float) {
    GuiComponent* root = getRoot();
    // The window becomes active only after its opening actions have ended; without a root it does
    // so at once.
    if (root && root->isAnyActionPlaying(0)) return;
    // The loop action, the listener and the finger cursor follow with the state change.
    if (root) root->stopAction(kActionIn);
    setState(kActive);
}

void GuiMessageWindow::updateActive(float ms) {
    // Zero or less means no timer. From 100 ms at 33 ms a frame the rest is 67, 34, 1 and then
    // -32, so the fourth frame closes the window, without a call to the command listener.
    if (autoClose_ <= 0.0f) return;
    autoClose_ -= ms;
    if (autoClose_ <= 0.0f) close(false);
}

void GuiMessageWindow::close(bool immediate) {
    if (GuiComponent* root = getRoot()) root->stopAction(kActionLoop);
    GuiProduct::close(immediate);
}

void GuiMessageWindow::update(float ms) {
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid && padIndex_ >= 0 && padIndex_ < 2 ? hid->pads[padIndex_] : nullptr;
    if (windowFlags & kWindowWaitRelease) {
        // Bits can only be dropped here, so a button let go and pressed again counts as new.
        // Without a pad the whole mask is cleared and the wait ends.
        heldAtBuild = pad ? heldAtBuild & pad->buttons : 0u;
        if (heldAtBuild == 0) windowFlags &= ~kWindowWaitRelease;
    }
    GuiProduct::update(ms);
    // Comes after the base update, so a state set during that update is handed on in the same
    // frame; seenState_ then becomes the base for the next one.
    onStateChanged(&seenState_, input_);
    seenState_ = stateByte();
}

void GuiMessageWindow::draw(std::int32_t pass) {
    if (!getRoot() || stateByte() == kClosed || isFieldMenuHidden()) return;
    GuiProduct::draw(pass);
}

void GuiMessageWindow::onManagerNotify(std::int32_t first, std::int32_t, std::int32_t) {
    if (first != 0 || !(windowFlags & kWindowSaveData)) return;
    // The flag must surround build() so that it skips closing and registering. The texts and
    // disabled bits survive because allocateChoices() is not called, and the placement is applied
    // again because build() positions from x_ and y_.
    windowFlags |= kWindowRebuilding;
    build(x_, y_, reserved_, pageArgument_, 0, mode_, defaultCursor_, 0);
    setPlacement(placementX_, placementY_);
    windowFlags &= ~kWindowRebuilding;
}

void GuiMessageWindow::getCursorRect(Vector* out) {
    GuiComponent* root = getRoot();
    // Without a cursor, as after a cancel, there is no label, and the result is all zero.
    GuiTextLabel* label = hasChoices() && cursor_ >= 0 && perPage_ > 0 ? choiceLabel(cursor_ % perPage_) : nullptr;
    if (!root || !label) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const Vector& r = root->position;
    // The labels stand in the body, placed back by its inset: the point is the root's.
    const Vector l(label->position.x + float(insetX_), label->position.y + float(insetY_), label->position.z,
                   label->position.w);
    Vector b(r.x + l.x - 30.0f, r.y + l.y + 12.0f, r.z + l.z, r.w + l.w + 1.0f);
    if (isScaled()) {
        // The labels keep unscaled positions, so the root's scaling about its pivot is repeated by
        // hand. With the root at 100, pivot 50 and scale 1.25, a point at 110 becomes 150 + (110 -
        // 150) * 1.25 = 100.
        const Vector q(r.x + root->scalePivotX, r.y + root->scalePivotY, r.z, r.w + 1.0f);
        b = Vector(q.x + (b.x - q.x) * root->scaleX, q.y + (b.y - q.y) * root->scaleY, b.z, b.w);
    }
    *out = b;
}

}  // namespace vireo::gui
