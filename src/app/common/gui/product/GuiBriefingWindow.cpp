/*
 * Keeps two separate ways of scrolling one text. In the first, setText, scroll and canScrollDown
 * work on a line index that placeLabel turns into the label's height, so the whole text moves by
 * whole lines. In the second, scrollUp and scrollDown only set the start and target of a glide
 * over the Line rows, and advanceScrollStep runs its clock. The two share no position: moving one
 * leaves the other where it was.
 */
#include <app/common/gui/product/GuiBriefingWindow.h>

#include <app/common/gui/GuiFont.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>

namespace vireo::gui {

GuiBriefingWindow::GuiBriefingWindow(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
    label_ = new GuiTextLabel();
    label_->fontSlot = 0;
    label_->boxWidth = width;
    label_->boxHeight = height;
    for (auto& colour : label_->colors) colour[0] = colour[1] = colour[2] = colour[3] = 0xff;
    appendChild(label_);
    placeLabel();
}

GuiBriefingWindow::~GuiBriefingWindow() {
    // Unlinking comes before the delete, so that the list never points at a freed line and head
    // reaches the next one.
    for (Gf::GfList* list : {&viewLines, &aboveLines})
        while (Gf::GfListNode* node = list->head) {
            list->remove(node);
            delete static_cast<Line*>(node);
        }
}

GuiBriefingWindow::Line::Line(const char* start, const char* end, std::int32_t row) : row(row) {
    // A null or reversed range counts as 0 bytes; without the test a negative difference would
    // become a huge size.
    const std::size_t n = start && end && end > start ? std::size_t(end - start) : 0;
    auto* block = static_cast<char*>(GuiMemoryAllocator::allocate(n + 1));
    if (!block) {
        // Both spaces are exhausted: the line shows nothing rather than hold no text.
        text = const_cast<char*>(GuiString::emptyText());
        return;
    }
    if (n) std::memcpy(block, start, n);
    block[n] = '\0';
    text = block;
}

GuiBriefingWindow::Line::~Line() {
    // The address decides, not the content: the shared empty text is not this line's to free,
    // while an empty line with its own block is.
    if (text != GuiString::emptyText()) GuiMemoryAllocator::free(text);
}

void GuiBriefingWindow::scrollUp() {
    if (!scrollMode || firstVisibleLine <= 0 || scrollStepTimeMs < kScrollRepeatMs) return;
    // Starting from the current offset keeps the view from jumping when a step comes halfway
    // through the last glide.
    scrollStartOffset = scrollCurrentOffset;
    --firstVisibleLine;
    scrollTargetOffset = float(double(linePitch) * double(firstVisibleLine));
    scrollStepTimeMs = 0.0f;
}

std::int32_t GuiBriefingWindow::scrollDown() {
    // 10 lines with 4 visible give 6 as the last index to stop at; 2 lines give -2, so no step is
    // taken.
    const std::int32_t last = std::int32_t(aboveLines.count + viewLines.count) - visibleLineCount;
    if (!scrollMode || firstVisibleLine >= last || scrollStepTimeMs < kScrollRepeatMs) return firstVisibleLine;
    scrollStartOffset = scrollCurrentOffset;
    ++firstVisibleLine;
    scrollTargetOffset = float(double(linePitch) * double(firstVisibleLine));
    scrollStepTimeMs = 0.0f;
    return firstVisibleLine;
}

void GuiBriefingWindow::advanceLineRows() {
    for (Gf::GfListNode* node = viewLines.head; node; node = node->next) {
        Line* line = static_cast<Line*>(node);
        if (!line->textPrimitive) break;
        --line->row;
    }
    lineTimerMs = lineIntervalMs;
}

void GuiBriefingWindow::advanceScrollStep(float ms) {
    scrollStepTimeMs = scrollStepTimeMs + ms < kScrollStepMs ? scrollStepTimeMs + ms : kScrollStepMs;
}

void GuiBriefingWindow::setText(const char* text) {
    label_->setText(text);
    line_ = 0;
    lines_ = -1;
    revealed_ = false;
    placeLabel();
}

const char* GuiBriefingWindow::text() const {
    const GuiString& value = label_->value();
    if (value.source()) return value.source();
    return value.text() ? value.text() : "";
}

void GuiBriefingWindow::scroll(std::int32_t direction) {
    if (direction > 0) ++line_;
    if (direction < 0 && line_ > 0) --line_;
    placeLabel();
}

std::int32_t GuiBriefingWindow::lineCount() {
    if (lines_ >= 0) return lines_;
    lines_ = 0;
    GuiManager* manager = getGuiManager();
    const char* at = label_->value().text();
    if (!manager || !at) return lines_;
    const GuiFont& font = manager->getFont(label_->fontSlot);
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
    TextRunState state;
    while (*at) {
        const LineLayout laid = GuiFont::layoutText(font, false, at, width_, language == 0 ? 1 : 2, state, language);
        state = laid.state;
        ++lines_;
        // A layout that takes no bytes would loop forever; its line is still counted.
        if (laid.next <= at) break;
        at = laid.next;
    }
    return lines_;
}

bool GuiBriefingWindow::canScrollDown() {
    // A height of 100 holds 3 whole lines, so 10 lines scroll until line_ is 7; a box lower than
    // one line counts as 1.
    const std::int32_t shown = std::int32_t(float(height_) / kLineHeight);
    return line_ + (shown > 0 ? shown : 1) < lineCount();
}

void GuiBriefingWindow::setVisible(bool on) { setHidden(!on); }

void GuiBriefingWindow::placeLabel() {
    label_->position = Vector(0.0f, -kLineHeight * float(line_), 0.0f, 1.0f);
    label_->flags |= kObjectDirty;
}

}  // namespace vireo::gui
