/*
 * Cuts the given texts into pages while the window opens and lays out one page at a time in the
 * body label. The constructor stores the texts and builds the labels; updateOpening later fills
 * pages_ through buildPages and puts page_ on the first page. Pad input arrives in onInput and
 * becomes a page turn or a close. page_ and pageIndex_ name the same page and must move together,
 * after which refreshPage and onRefreshKeyGuide bring the labels up to date.
 */
#include <app/common/gui/GuiFont.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiTipsWindow.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kTipsDrawLayer = 6;
constexpr std::int32_t kSoundOpen = 82, kSoundClose = 83, kSoundPage = 29;
constexpr std::uint32_t kLeft = io::pad::kLeftButtonLeft, kRight = io::pad::kLeftButtonRight;
constexpr std::uint32_t kBodyColour = 0xFFDCDCDCu;
constexpr float kLargeBodyScale = 1.3333334f;
constexpr std::int32_t kLinePitch = 26;

// Characters per line and lines per page by picture count, normal and large font.
struct PageShape {
    std::int32_t characters, lines, largeCharacters, largeLines;
};
constexpr PageShape kShapes[3] = {{32, 15, 32, 11}, {27, 15, 20, 11}, {54, 5, 40, 4}};

// Where the body text stands by picture count.
struct Placement {
    float bodyX, largeBodyX, textTop;
};
// Without pictures the large font keeps 32 characters a line, so its body starts further left, at
// 235 instead of 354.
constexpr Placement kPlacements[3] = {{354, 235, 184}, {642, 642, 184}, {110, 110, 188}};

// In these languages refreshPage places the text by its line count and never uses the fixed
// height.
bool isDoubleByteLanguage(std::int32_t language) {
    return language == 0 || language == 8 || language == 9 || language == 10;
}

bool largeFont() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isLargeFont();
}

// Clamps the count into the table: -1 gives the first shape and 5 the last.
const PageShape& shapeFor(std::int32_t pictures) { return kShapes[pictures < 0 ? 0 : pictures > 2 ? 2 : pictures]; }

}  // namespace

GuiTipsWindow::GuiTipsWindow(const char* tipsName, const char* texts, std::int32_t listFlag)
    : GuiProduct("#TipsWin"), tipsName_(FixedName::fromText(tipsName ? tipsName : "")) {
    // This name replaces whatever texts and list flag the caller passed, and turns conversion off.
    // It must happen before build, which reads convert_ as it stores the text.
    if (tipsName && std::strcmp(tipsName, "_sns_rule") == 0) {
        tipsName_ = FixedName{};
        convert_ = false;
        texts = "$g_sns_rule_p1";
        listFlag = 0;
    }
    build(texts, listFlag);
}

GuiTipsWindow::~GuiTipsWindow() = default;

void GuiTipsWindow::build(const char* texts, std::int32_t listFlag) {
    setDrawLayer(kTipsDrawLayer);
    if (texts && listFlag) {
        // Each step jumps past one zero byte, so "ab", "cd" and then an empty string give two
        // texts. An entry of a single character ends the list too, even if longer ones follow it.
        for (const char* at = texts; textCount_ < kMaxTexts && at[0] && at[1]; at += std::strlen(at) + 1)
            texts_[textCount_++].set(at, convert_);
    } else if (texts) {
        texts_[textCount_++].set(texts, convert_);
    }
    auto* root = new GuiFrame();
    guide_ = new GuiTextLabel();
    guide_->position = GuiActionObject::Vector{500.0f, 642.0f, 0.0f, 1.0f};
    guide_->boxWidth = 684;
    guide_->boxHeight = 18;
    guide_->alignmentKind = 4;  // right-aligned in the box
    for (int c = 0; c < 4; ++c) guide_->colors[0][c] = 0xFF;
    guide_->flags |= kObjectDirty;
    root->appendChild(guide_);
    body_ = new GuiTextLabel();
    argbToRgba(kBodyColour, body_->colors[0]);
    argbToRgba(kBodyColour, body_->colors[1]);
    // The 4/3 scale goes with the large shapes and positions that buildPages and refreshPage pick
    // by the same largeFont() test.
    if (largeFont()) body_->scaleX = body_->scaleY = kLargeBodyScale;
    body_->flags |= kObjectDirty;
    root->appendChild(body_);
    setRoot(root);
}

const char* GuiTipsWindow::text(std::int32_t index) const {
    return index >= 0 && index < textCount_ ? texts_[index].text() : nullptr;
}

void GuiTipsWindow::update(float ms) {
    GuiProduct::update(ms);
    // Copied first because onStateChanged is handed the address of seenState_, and the closing
    // test below needs the value from before this update.
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, this);
    seenState_ = stateByte();
    // Runs only on the update that finds the state newly kClosed, so a window that stays closed
    // does not report again.
    if (previous != kClosed && seenState_ == kClosed) onClosed();
}

void GuiTipsWindow::open(bool immediate, bool withInput) {
    getGuiManager()->playSE(kSoundOpen);
    GuiProduct::open(immediate, withInput);
}

void GuiTipsWindow::activate() {
    GuiProduct::activate();
    onRefreshKeyGuide();
}

void GuiTipsWindow::deactivate() {
    setKeyGuideText("");
    GuiProduct::deactivate();
}

void GuiTipsWindow::updateOpening(float ms) {
    // No tip brings a picture pack yet (the database holds no tips records), so the picture
    // request stays empty and the pages are cut at once.
    if (openingStep_ < 2) openingStep_ = 2;
    // Step 3 marks the pages as cut. Nothing sets the step back, so later calls, also after a
    // reopening, keep the same pages and the page last shown.
    if (openingStep_ == 2) {
        pages_.clear();
        for (std::int32_t i = 0; i < textCount_; ++i) buildPages(1, texts_[i].text());
        // With no texts one empty page is still made and the counter reads "1/1". onDecide returns
        // early while page_ is null, so without this page decide could not close the window.
        if (pages_.count == 0) {
            if (auto* page = new TipsPage()) {
                page->text.set("");
                pages_.append(page);
            }
        }
        pageIndex_ = 0;
        page_ = pages_.first;
        refreshPage();
        onRefreshKeyGuide();
        openingStep_ = 3;
    }
    GuiProduct::updateOpening(ms);
}

void GuiTipsWindow::buildPages(std::int32_t pictureSet, const char* text) {
    // Without a picture pack no page has pictures.
    const std::int32_t pictures = 0;
    const PageShape& shape = shapeFor(pictures);
    const bool large = largeFont();
    const std::int32_t language = main::getLanguageIndex();
    const std::int32_t spacing = language == 0 ? 1 : 2;
    const GuiFont& font = getGuiManager()->getFont(1);
    const std::int32_t characters = large ? shape.largeCharacters : shape.characters;
    // The glossary tip lays its terms and descriptions out in two columns first.
    char* glossary = nullptr;
    if (std::strcmp(tipsName_.c_str(), "atps_000") == 0 && text) {
        // The width is that of a full line in font units: with a cell of 18 and language 0 it
        // would be (18 + 1) * 32 = 608.
        glossary = formatGlossaryText(font, text, (std::int32_t(font.cell) + spacing) * characters, spacing, language);
        // A null result leaves the plain text to be paginated.
        if (glossary) text = glossary;
    }
    paginateTipsText(pages_, font, pictureSet, pictures, characters, large ? shape.largeLines : shape.lines, spacing,
                     text, language);
    // Freed only now, because text may point into this buffer until pagination is done.
    GuiMemoryAllocator::free(glossary);
}

void GuiTipsWindow::refreshPage() {
    const std::int32_t count = pages_.count;
    // From ten pages on the page number gets two digits: the third page of 5 reads "3/5", the
    // third of 12 "03/12".
    std::snprintf(counter_, sizeof counter_, count < 10 ? "%d/%d" : "%02d/%d", pageIndex_ + 1, count);
    if (!page_) {
        body_->textId = nullptr;
        return;
    }
    const std::int32_t pictures = page_->pictureCount < 0 ? 0 : page_->pictureCount > 2 ? 2 : page_->pictureCount;
    const bool large = largeFont();
    const std::int32_t language = main::getLanguageIndex();
    const PageShape& shape = shapeFor(pictures);
    const Placement& place = kPlacements[pictures];
    const std::int32_t characters = large ? shape.largeCharacters : shape.characters;
    const std::int32_t lines = large ? shape.largeLines : shape.lines;
    // A 32-character line is 608 wide in language 0 and 640 in the others. The width must be set
    // before countTextLines, which takes it to count the lines.
    body_->boxWidth = characters * (language == 0 ? 19 : 20);
    body_->textId = page_->text.text();
    const std::int32_t textLines =
        countTextLines(getGuiManager()->getFont(1), body_->textId, body_->boxWidth, language);
    float y;
    // Short texts, up to eight lines, start at one fixed height here, so the first line does not
    // jump between such pages.
    if (!isDoubleByteLanguage(language) && pictures != 2 && textLines < 9) {
        y = 238.0f;
    } else {
        // Puts half of the unused height above the text. Four lines of 15 in the normal font give
        // 184 + (390 - 104) * 0.5 = 327. The large factor is that half times the 4/3 scale, since
        // kLinePitch is unscaled: four lines of 11 give 184 + 182 * 0.667, about 305.
        y = place.textTop + float(lines * kLinePitch - textLines * kLinePitch) * (large ? 0.6666667f : 0.5f);
    }
    body_->position = GuiActionObject::Vector{large ? place.largeBodyX : place.bodyX, y, 0.0f, 1.0f};
    body_->flags |= kObjectDirty;
}

// The caller passes a neighbour of page_ with its matching index. Both are stored before the
// refresh, which prints the index and lays out the page.
void GuiTipsWindow::turnTo(TipsPage* page, std::int32_t index) {
    page_ = page;
    pageIndex_ = index;
    refreshPage();
    onRefreshKeyGuide();
    getGuiManager()->playSE(kSoundPage);
}

void GuiTipsWindow::previousPage() {
    if (pages_.count >= 2 && pageIndex_ > 0 && page_ && page_->previous) turnTo(page_->previous, pageIndex_ - 1);
}

void GuiTipsWindow::nextPage() {
    if (pages_.count >= 2 && page_ && page_->next) turnTo(page_->next, pageIndex_ + 1);
}

// Virtual, so a derived window such as GuiSnsRuleWindow can answer at once instead of paging.
void GuiTipsWindow::onDecide() {
    if (!page_) return;
    if (pages_.count > 1 && !onLastPage()) return nextPage();
    close(false);
    getGuiManager()->playSE(kSoundClose);
}

void GuiTipsWindow::onCancel() {
    // Without an owning menu an earlier page keeps the window: the player reads on first.
    if (pages_.count > 1 && !onLastPage()) return;
    close(false);
    getGuiManager()->playSE(kSoundClose);
}

void GuiTipsWindow::onRefreshKeyGuide() {
    keyGuide_.clear();
    if (page_) {
        if (pages_.count > 1) keyGuide_.append(GuiFont::keyboardGlyphMode() ? "$m_fltu_btn_03" : "$m_fltu_btn_02");
        // The last page gets a different decide hint, because decide closes there instead of
        // turning the page.
        keyGuide_.append(onLastPage() ? "$m_fltu_btn_01" : "$m_fltu_btn_00");
    }
    setKeyGuideText(keyGuide_.text());
}

void GuiTipsWindow::setKeyGuideText(const char* text) {
    // Compares pointers, not contents. onRefreshKeyGuide passes the buffer's own text, which is
    // kept; any other pointer empties the buffer, as deactivate does.
    if (text != keyGuide_.text()) keyGuide_.clear();
    guide_->textId = keyGuide_.text();
    guide_->flags |= kObjectDirty;
}

void GuiTipsWindow::onInput(std::uint32_t hidId, GuiProduct*) {
    io::Hid* hid = io::getHid();
    // Pad ids start at kFirstPadHidId, so that id maps to pads[0]; lower ids belong to no pad and
    // are ignored.
    io::PadState* pad = hid && hidId >= kFirstPadHidId ? hid->pads[hidId - kFirstPadHidId] : nullptr;
    if (!pad) return;
    const std::uint32_t pressed = getGuiManager()->maskInput(pad->pressed);
    // One action at most per call: confirm wins over cancel, and both win over the page keys when
    // pressed together.
    if (pressed & io::confirmButtonMask) {
        onDecide();
    } else if (pressed & io::cancelButtonMask) {
        onCancel();
    } else if (pressed & kLeft) {
        previousPage();
    } else if (pressed & kRight) {
        nextPage();
    }
}

std::int32_t GuiSnsRuleWindow::ruleConfirmed = 0;

GuiSnsRuleWindow::GuiSnsRuleWindow(std::int32_t value) : GuiTipsWindow("_sns_rule"), value_(value) {
    ruleConfirmed = 0;
}

// Only the first answer counts, so a second press while the window is closing neither changes the
// choice nor plays a sound. confirmed_ is set before the close because onClosed reads it to raise
// ruleConfirmed.
void GuiSnsRuleWindow::answer(bool confirmed) {
    if (answered_) return;
    answered_ = true;
    confirmed_ = confirmed;
    getGuiManager()->playSE(confirmed ? 4 : 3);
    close(false);
}

}  // namespace vireo::gui
