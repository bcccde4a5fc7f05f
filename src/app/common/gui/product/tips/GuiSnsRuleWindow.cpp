/*
 * Builds a scrolling text window and runs it from pad input. The constructor lays the text out
 * into stand-alone lines once; after that sixteen label cells are re-pointed at those lines as the
 * view moves. Input changes the target line top_ at once, update() eases shownTop_ towards it, and
 * scrollPosition_ is then taken from shownTop_, so the three can differ during a move. endReached_
 * is tested against scrollPosition_, and in rules mode it gates both the extra key guide entry and
 * the decision that sets the static flag ruleConfirmed.
 */
#include <app/common/gui/product/tips/GuiSnsRuleWindow.h>

#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tips/GuiTipsText.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/Ease.h>

#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kRuleDrawLayer = 2;
constexpr std::int32_t kSoundOpen = 82, kSoundClose = 83, kSoundMove = 5;
constexpr std::uint32_t kUp = io::pad::kLeftButtonUp, kDown = io::pad::kLeftButtonDown;
constexpr std::uint32_t kLeft = io::pad::kLeftButtonLeft, kRight = io::pad::kLeftButtonRight;
constexpr std::uint32_t kLineColour = 0xFFDCDCDCu;
constexpr std::int32_t kModeLicence = 0, kModeRules = 1;
constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr float kListX = 305.0f, kListY = 208.0f;

void placeAt(GuiActionObject* object, float x, float y) {
    object->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
    object->flags |= kObjectDirty;
}

void addSlowFades(GuiActionObject* object) {
    object->addAction(GuiAction::createSlowFadeIn(kActionIn));
    object->addAction(GuiAction::createSlowFadeOut(kActionOut));
}

}  // namespace

std::int32_t GuiSnsRuleWindow::ruleConfirmed = 0;

// The flag is static, so the answer can still be read after the window is gone.
std::int32_t isSnsRuleAccepted() { return GuiSnsRuleWindow::ruleConfirmed; }

// Leaves an empty list that can be built again; build() starts with it and the destructor ends
// with it. Deleting a null array is harmless, so it may run twice.
void GuiSnsRuleListImpl::clear() {
    delete[] lines_;
    lines_ = nullptr;
    count_ = 0;
}

const char* GuiSnsRuleListImpl::line(std::int32_t index) const {
    // showLines() asks for sixteen rows whatever the text's length, so an index past the last line
    // is normal and gives an empty row.
    const char* text = index >= 0 && index < count_ ? lines_[index].text() : nullptr;
    return text ? text : "";
}

void GuiSnsRuleListImpl::build(std::int32_t contentKind) {
    clear();
    const char* base = contentKind == 1 ? "$g_oss_lic_p1" : contentKind == 2 ? "$g_sns_n_ru_p1" : "$g_sns_rule_p1";
    GuiString pages[kPageCount];
    for (std::int32_t i = 0; i < kPageCount; ++i) {
        char id[24];
        std::strncpy(id, base, sizeof id - 1);
        // strncpy writes no terminator when the source fills the buffer, and the strlen below
        // needs one.
        id[sizeof id - 1] = 0;
        // Steps the final digit of the id: with i = 2, "$g_sns_rule_p1" becomes "$g_sns_rule_p3".
        // This holds for nine pages at most, since a tenth would step past '9'.
        id[std::strlen(id) - 1] = char(id[std::strlen(id) - 1] + i);
        pages[i].set(id, false);
        // Pages after the first that the table lacks are left out (their id stays as it was).
        const char* text = pages[i].text();
        if (i > 0 && text && text[0] == '$') pages[i].set("");
    }
    GuiManager* manager = getGuiManager();
    const GuiFont& font = manager->getFont(1);
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
    const std::int32_t spacing = language == 0 ? 1 : 2;
    // Two passes over the same layout: the count, then the lines.
    auto walk = [&](auto&& take) {
        for (const GuiString& page : pages) {
            TextRunState state;
            for (const char* at = page.text(); at && *at;) {
                // Kept because state is overwritten after the layout: the second pass needs the
                // colour and italic state from before the line to reopen them at its start.
                const TextRunState before = state;
                const LineLayout laid = GuiFont::layoutText(font, false, at, kLineWidth, spacing, state, language);
                state = laid.state;
                take(laid, before);
                // A layout that does not move on would loop here forever, so the rest of that page
                // is dropped.
                if (laid.next <= at) break;
                at = laid.next;
            }
        }
    };
    std::int32_t count = 0;
    walk([&](const LineLayout&, const TextRunState&) { ++count; });
    if (count == 0) return;
    lines_ = new GuiString[std::size_t(count)];
    walk([&](const LineLayout& laid, const TextRunState& before) {
        // count_ grows as lines are filled in, and this test keeps the second pass inside the
        // array sized by the first.
        if (count_ >= count) return;
        makeStateWrappedText(lines_[count_++], laid.start, laid.end, before.colourCode, before.italic,
                             laid.state.colourCode, laid.state.italic, language);
    });
}

GuiSnsRuleWindow::GuiSnsRuleWindow(std::int32_t mode) : GuiProduct("#SnsRuleWin"), mode_(mode) {
    setDrawLayer(kRuleDrawLayer);
    // Tools and tests may make the window before the region is known: the rules of area 0 then.
    const bool area1 = main::isRegionSettingsReady() && main::getAreaRaw() == 1;
    title_ = mode_ == kModeLicence ? "$g_oss_lic_t" : area1 ? "$g_sns_n_ru_t" : "$g_sns_rule_t";
    GuiManager* manager = getGuiManager();
    auto* root = new GuiFrame();
    // The menus' background takes the fades of the frame's row; the frame's title label names
    // the window.
    frame_ = util::createCommonParts(kFramePart);
    // Each common part may be null, and the window is then built without it.
    if (GuiActionObject* background = util::createCommonParts(kBackgroundPart)) {
        placeAt(background, 0.0f, 142.0f);
        if (GuiActionObject* row = frame_ ? GuiActionObject::findById(frame_, kFrameRowPart) : nullptr)
            GuiActionObject::copyActions(background, row);
        root->appendChild(background);
    }
    if (frame_) {
        if (GuiLabel* title = util::asLabel(GuiActionObject::findById(frame_, kTitlePart))) {
            title->textId = title_;
            title->flags |= kObjectDirty;
        }
        root->appendChild(frame_);
    }
    if (GuiActionObject* plate = util::createCommonParts(kGuidePlatePart)) {
        placeAt(plate, 1536.0f, 638.0f);
        plate->scaleX = -1.25f;
        plate->scaleY = 1.0f;
        addSlowFades(plate);
        root->appendChild(plate);
    }
    // guide_ stays null when a main menu exists at this point; setKeyGuideText() checks for that.
    if (!manager->getMainMenu()) {
        guide_ = new GuiTextLabel();
        guide_->position = GuiActionObject::Vector{500.0f, 642.0f, 0.0f, 1.0f};
        guide_->boxWidth = 684;
        guide_->boxHeight = 18;
        guide_->alignmentKind = 4;  // right-aligned in the box
        for (int c = 0; c < 4; ++c) guide_->colors[0][c] = 0xFF;
        guide_->flags |= kObjectDirty;
        addSlowFades(guide_);
        root->appendChild(guide_);
    }
    auto* list = new GuiFrame();
    placeAt(list, kListX, kListY);
    list->addAction(GuiAction::createDelayedFadeIn(kActionIn));
    list->addAction(GuiAction::createSlowFadeOut(kActionOut));
    list_ = list;
    // Cell positions are relative to the list, so moving the list alone scrolls every row. The
    // sixteenth cell sits at 15 * 23 = 345, directly below the fifteen visible rows.
    for (std::int32_t i = 0; i < kCellCount; ++i) {
        auto* cell = new GuiTextLabel();
        cell->position = GuiActionObject::Vector{0.0f, float(i * kLinePitch), 0.0f, 1.0f};
        cell->boxWidth = 720;
        cell->boxHeight = kLinePitch;
        argbToRgba(kLineColour, cell->colors[0]);
        argbToRgba(kLineColour, cell->colors[1]);
        // The sixteenth row only stands in while a line scrolls in.
        if (i >= kVisibleLines) cell->setHidden(true);
        cell->flags |= kObjectDirty;
        list->appendChild(cell);
        cells_[i] = cell;
    }
    root->appendChild(list);
    // The lines must exist before the scroll bar's item count, the cursor, the end test and
    // showLines() below, which all read them.
    lines_.build(mode_ == kModeLicence ? 1 : area1 ? 2 : 0);
    scrollBar_ = new GuiMainScrollBar(kVisibleLines * kLinePitch, kVisibleLines);
    scrollBar_->position = GuiActionObject::Vector{975.0f, 208.0f, 0.0f, 1.0f};
    scrollBar_->addAction(GuiAction::createDefaultIn(1));
    scrollBar_->addAction(GuiAction::createDefaultOut(3));
    scrollBar_->setItemCount(lines_.lineCount());
    scrollBar_->setPosition(0);
    scrollBar_->flags |= kObjectDirty;
    root->appendChild(scrollBar_);
    // With more than 14 lines the cursor starts on the bottom visible row, so the first down
    // scrolls at once.
    if (lines_.lineCount() > kVisibleLines - 1) cursor_ = kVisibleLines - 1;
    // A text of up to 16 lines counts as read from the start, because 15 + 0 + 1 >= 16.
    endReached_ = isEndReached();
    // A licence window leaves the answer of an earlier rules window alone.
    if (mode_ == kModeRules) ruleConfirmed = 0;
    showLines();
    setRoot(root);
}

GuiSnsRuleWindow::~GuiSnsRuleWindow() = default;

// With 40 lines this turns true at position 24 (15 + 24 + 1 = 40), one line before the last
// possible top line, 25.
bool GuiSnsRuleWindow::isEndReached() const { return kVisibleLines + scrollPosition_ + 1 >= lines_.lineCount(); }

// The cells show the lines from where the view stands: a view between two lines moves the
// list up by the part of a line it has passed and shows the sixteenth row coming in.
void GuiSnsRuleWindow::showLines() {
    const float first = std::floor(shownTop_);
    const float part = shownTop_ - first;
    for (std::int32_t i = 0; i < kCellCount; ++i) {
        cells_[i]->textId = lines_.line(std::int32_t(first) + i);
        if (i >= kVisibleLines) cells_[i]->setHidden(part <= 0.0f);
        cells_[i]->flags |= kObjectDirty;
    }
    if (list_) placeAt(list_, kListX, kListY - part * float(kLinePitch));
}

void GuiSnsRuleWindow::scrollTo() {
    scrollFrom_ = shownTop_;
    // Resetting the time is what makes stepScroll() run again after it has come to rest.
    scrollElapsed_ = 0.0f;
}

void GuiSnsRuleWindow::stepScroll(float ms) {
    // At rest only when the time is used up and the view stands exactly on top_; the exact float
    // comparison works because the last step assigns top_ itself.
    if (scrollElapsed_ >= kScrollMs && shownTop_ == float(top_)) return;
    scrollElapsed_ += ms;
    const float t = scrollElapsed_ >= kScrollMs ? 1.0f : scrollElapsed_ / kScrollMs;
    shownTop_ = t >= 1.0f ? float(top_) : scrollFrom_ + (float(top_) - scrollFrom_) * Gf::easeSineIn(t);
    showLines();
}

void GuiSnsRuleWindow::update(float ms) {
    GuiProduct::update(ms);
    // seenState_ still holds the state seen by the previous update here, and is refreshed only
    // after the call.
    onStateChanged(&seenState_, this);
    seenState_ = stateByte();
    stepScroll(ms);
    // The scroll bar's thumb follows the view once a frame, so the end tests of a move read
    // where the view stood before it.
    scrollPosition_ = std::int32_t(std::floor(shownTop_));
    if (shownTop_ != thumbAt_) {
        thumbAt_ = shownTop_;
        scrollBar_->setPositionFloat(shownTop_);
    }
}

void GuiSnsRuleWindow::open(bool immediate, bool withInput) {
    getGuiManager()->playSE(kSoundOpen);
    GuiProduct::open(immediate, withInput);
}

void GuiSnsRuleWindow::activate() {
    GuiProduct::activate();
    onRefreshKeyGuide();
}

void GuiSnsRuleWindow::deactivate() {
    setKeyGuideText("");
    GuiProduct::deactivate();
}

void GuiSnsRuleWindow::onRefreshKeyGuide() {
    keyGuide_.clear();
    keyGuide_.append("$m_fltu_btn_02");
    keyGuide_.append("$m_fltu_btn_01");
    if (mode_ == kModeRules && endReached_) keyGuide_.append("$m_fltu_btn_00");
    setKeyGuideText(keyGuide_.text());
}

void GuiSnsRuleWindow::setKeyGuideText(const char* text) {
    // Looked up on every call, as the menu may come or go during the window's life; the cast gives
    // null when there is none.
    if (auto* menu = dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu())) {
        menu->setHeaderText(text);
        return;
    }
    if (!guide_) return;
    // Compares addresses, not letters: onRefreshKeyGuide() passes the buffer's own text, which
    // must not be cleared, while the "" from deactivate() empties the buffer and so the label.
    if (text != keyGuide_.text()) keyGuide_.clear();
    guide_->textId = keyGuide_.text();
    guide_->flags |= kObjectDirty;
}

void GuiSnsRuleWindow::onDecide() {
    // The rules are accepted only once they have been read to the end.
    if (mode_ == kModeRules) {
        // Too early a decision does nothing at all: no sound, and the window stays open.
        if (!endReached_) return;
        // Set before close(), so anything that runs during the close already sees the acceptance.
        ruleConfirmed = 1;
    }
    close(false);
    getGuiManager()->playSE(kSoundClose);
}

void GuiSnsRuleWindow::onCancel() {
    close(false);
    getGuiManager()->playSE(kSoundClose);
}

// A latch: once set, endReached_ survives scrolling back up, and the guide is rebuilt for it only
// once.
void GuiSnsRuleWindow::testEnd() {
    if (endReached_ || !isEndReached()) return;
    endReached_ = true;
    onRefreshKeyGuide();
}

bool GuiSnsRuleWindow::toBottomRow() {
    // With 40 lines this stops at top_ = 25 (25 + 14 = 39). It also stops for any text of 15 lines
    // or fewer, and leaves the cursor where it was.
    if (top_ + kVisibleLines - 1 >= lines_.lineCount() - 1) return false;
    cursor_ = top_ + kVisibleLines - 1;
    testEnd();
    return true;
}

void GuiSnsRuleWindow::lineUp() {
    // The cursor jumps to the top visible row even when the view cannot move.
    cursor_ = top_;
    if (cursor_ == 0) return;
    --cursor_;
    --top_;
    scrollTo();
    getGuiManager()->playSE(kSoundMove);
}

void GuiSnsRuleWindow::lineDown() {
    if (!toBottomRow()) return;
    ++cursor_;
    ++top_;
    scrollTo();
    testEnd();
    getGuiManager()->playSE(kSoundMove);
}

void GuiSnsRuleWindow::pageUp() {
    cursor_ = top_;
    if (top_ == 0) return;
    // Clamps at the start: from 20 the view goes to 5, from 7 to 0.
    top_ = top_ < kVisibleLines ? 0 : top_ - kVisibleLines;
    cursor_ = top_;
    scrollTo();
    getGuiManager()->playSE(kSoundMove);
}

void GuiSnsRuleWindow::pageDown() {
    if (!toBottomRow()) return;
    const std::int32_t count = lines_.lineCount();
    // Less than two full pages left means the last page is shown whole. With 40 lines the top goes
    // 0, 15, then 25 rather than 30. The result cannot be negative, since toBottomRow() has ruled
    // out texts of 15 lines or fewer.
    if (count - top_ < 2 * kVisibleLines) {
        top_ = count - kVisibleLines;
    } else {
        top_ += kVisibleLines;
    }
    // The cursor moves a full page but stops on the last line: with 40 lines it goes 14, 29, 39.
    cursor_ = cursor_ + kVisibleLines < count ? cursor_ + kVisibleLines : count - 1;
    scrollTo();
    testEnd();
    getGuiManager()->playSE(kSoundMove);
}

void GuiSnsRuleWindow::onInput(std::uint32_t hidId, GuiProduct*) {
    io::Hid* hid = io::getHid();
    // The id is unsigned, so it is compared before the subtraction, which would wrap for ids below
    // the first pad's.
    io::PadState* pad = hid && hidId >= kFirstPadHidId ? hid->pads[hidId - kFirstPadHidId] : nullptr;
    if (!pad) return;
    GuiManager* manager = getGuiManager();
    const std::uint32_t pressed = manager->maskInput(pad->pressed);
    const std::uint32_t repeated = manager->maskInput(pad->repeated);
    // One action per call, the earlier test winning when several buttons are down. Decide and
    // cancel read the fresh press, the moves read the repeated input.
    if (pressed & io::confirmButtonMask) {
        onDecide();
    } else if (pressed & io::cancelButtonMask) {
        onCancel();
    } else if (repeated & kUp) {
        lineUp();
    } else if (repeated & kDown) {
        lineDown();
    } else if (repeated & kLeft) {
        pageUp();
    } else if (repeated & kRight) {
        pageDown();
    }
}

}  // namespace vireo::gui
