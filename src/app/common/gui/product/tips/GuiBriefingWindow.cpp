/*
 * Cuts a text into measured lines and moves them between three lists as they are typed and
 * scrolled. layOut() fills running_, or fixed_ when the fixed layout is on and the text fits;
 * lines that leave the top of the box go to above_, without their primitive. Each update() then
 * runs one of three modes, typing, fixed or review, and the first two end in enterReview(). From
 * there scrollUp() and scrollDown() only set a target, and reviewUpdate() carries lines between
 * above_ and running_ until it is reached.
 */
#include <app/common/gui/product/tips/GuiBriefingWindow.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_gf/FormatString.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kMarkerSlot = 19;  // "gr_btlparts01"
constexpr std::int32_t kMainFont = 1;
constexpr std::uint32_t kIn = 1, kLoop = 2, kOut = 3;
constexpr float kLargeScale = 1.3333334f;

std::int32_t language() { return main::isRegionSettingsReady() ? main::getLanguage() : 0; }

// Decides both the suffix of the interval row and how long a line's reveal takes.
bool doubleByteLanguage(std::int32_t value) { return value == 0 || value == 8 || value == 9 || value == 10; }

// The interval row of the area and language ("mn_bri_scr_" + e/j + a/n).
float intervalFromSheet(float fallback) {
    const std::int32_t area = main::isRegionSettingsReady() ? main::getAreaRaw() : 0;
    const bool western = area == 1 || area == 3 || area == 4 || area == 6;
    char name[24];
    formatString(name, sizeof name, "mn_bri_scr_%c%c", western ? 'e' : 'j', doubleByteLanguage(language()) ? 'a' : 'n');
    // Zero or a negative value gives the fallback, so interval_ stays positive; the update code
    // divides by it.
    const float value = db::getVireoFloat(FixedName::fromText(name), 0.0f);
    return value > 0.0f ? value : fallback;
}

// Below 1 the factor replaces the colour's alpha, so 0.5 gives 127 and a negative one 0. From 1
// upwards the colour keeps its own alpha.
void colourBytes(std::uint32_t argb, float factor, std::uint8_t out[4]) {
    argbToRgba(argb, out);
    if (factor < 1.0f) {
        const float alpha = std::max(factor, 0.0f) * 255.0f;
        out[3] = std::uint8_t(std::min(alpha, 255.0f));
    }
}

}  // namespace

BriefingLine::BriefingLine(const char* source, std::size_t length, std::int32_t row) : row(row) {
    text = static_cast<char*>(GuiMemoryAllocator::allocate(length + 1));
    if (!text) {
        // The GUI heap is exhausted: the line shows nothing rather than hold no text.
        text = const_cast<char*>(GuiString::emptyText());
        return;
    }
    if (length) std::memcpy(text, source, length);
    text[length] = 0;
}

BriefingLine::~BriefingLine() {
    // The shared empty text marks a failed allocation and does not belong to the line, so it must
    // not reach free().
    if (text != GuiString::emptyText()) GuiMemoryAllocator::free(text);
}

// Being noexcept, this makes a new expression yield null without running the constructor when the
// heap is full. Code that creates lines therefore tests the result.
void* BriefingLine::operator new(std::size_t size) noexcept { return GuiMemoryAllocator::allocate(size); }
void BriefingLine::operator delete(void* block) noexcept { GuiMemoryAllocator::free(block); }

void BriefingLineList::pushBack(BriefingLine* line) {
    line->next = nullptr;
    line->previous = last;
    (last ? last->next : first) = line;
    last = line;
    ++count;
}

void BriefingLineList::pushFront(BriefingLine* line) {
    line->previous = nullptr;
    line->next = first;
    (first ? first->previous : last) = line;
    first = line;
    ++count;
}

BriefingLine* BriefingLineList::popFront() {
    BriefingLine* line = first;
    if (!line) return nullptr;
    first = line->next;
    (first ? first->previous : last) = nullptr;
    // The links are cleared so that the line can be pushed onto another list; from here the caller
    // owns it.
    line->next = line->previous = nullptr;
    --count;
    return line;
}

BriefingLine* BriefingLineList::popBack() {
    BriefingLine* line = last;
    if (!line) return nullptr;
    last = line->previous;
    (last ? last->next : first) = nullptr;
    line->next = line->previous = nullptr;
    --count;
    return line;
}

// Gives null for a negative index and for one past the end.
BriefingLine* BriefingLineList::at(std::int32_t index) const {
    BriefingLine* line = index >= 0 ? first : nullptr;
    for (; line && index > 0; --index) line = line->next;
    return line;
}

GuiBriefingWindow::GuiBriefingWindow(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
    interval_ = intervalFromSheet(kDefaultIntervalMs);
    GuiManager* manager = getGuiManager();
    // Sets the line height and rows_, which layOut() relies on. hasText_ is still false, so
    // nothing is laid out yet.
    setLargeFont(manager && manager->isLargeFont());
    content_ = new GuiComponent();
    content_->addAction(GuiAction::createDefaultOut(kOut));
    appendChild(content_);
    if (GuiResourceProvider* parts = manager ? manager->getProvider(kMarkerSlot) : nullptr) {
        const float half = float(width) * 0.5f;
        top_ = parts->createParts(kTopMarkerPart);
        bottom_ = parts->createParts(kBottomMarkerPart);
        // The markers become children of the window and not of content_, which lets draw() leave
        // them outside the clipping. Either may be null, and later uses check for that.
        for (GuiActionObject* marker : {top_, bottom_}) {
            if (!marker) continue;
            marker->position = Vector(half, marker == top_ ? -5.0f : float(height) + 5.0f, 0.0f, 1.0f);
            marker->flags |= kObjectDirty;
            // They start hidden: their out action played to its end.
            marker->addAction(GuiAction::createDefaultOut(kOut));
            marker->playAction(kOut);
            marker->finishAction(kOut);
            appendChild(marker);
        }
    }
}

GuiBriefingWindow::~GuiBriefingWindow() { freeLines(); }

void GuiBriefingWindow::freeLines() {
    for (BriefingLineList* list : {&running_, &above_, &fixed_}) {
        while (BriefingLine* line = list->popFront()) {
            // A line's destructor does not touch its primitive, so it has to be dropped first or
            // it would stay behind in content_.
            dropPrimitive(line);
            delete line;
        }
    }
}

void GuiBriefingWindow::dropPrimitive(BriefingLine* line) {
    if (!line->primitive) return;
    line->primitive->detach();
    delete line->primitive;
    line->primitive = nullptr;
}

const char* GuiBriefingWindow::text() const {
    if (text_.source()) return text_.source();
    return text_.text() ? text_.text() : "";
}

void GuiBriefingWindow::setLargeFont(bool on) {
    largeFont_ = on;
    lineHeight_ = on ? 34.0f : 26.0f;
    // Whole rows only: a height of 200 gives 7 rows of 26, or 5 rows of 34 with the large font.
    rows_ = height_ / std::int32_t(lineHeight_);
    // Changing the font discards the lines and types the text from its start again, even out of
    // review mode.
    if (hasText_) layOut();
}

void GuiBriefingWindow::setText(const char* text) {
    text_.set(text ? text : "");
    hasText_ = true;
    layOut();
}

void GuiBriefingWindow::layOut() {
    freeLines();
    review_ = false;
    // A timer of zero makes the first line due at once when the start delay is over. The delay
    // itself is not renewed here.
    lineTimer_ = 0.0f;
    progress_ = kReviewScrollMs;
    // A width of 600 gives 30 characters, or 22 with the large font. Language 0 then loses one
    // more.
    charactersPerLine_ = largeFont_ ? std::int32_t(float(width_) / 26.666666f) : width_ / 20;
    if (language() == 0) --charactersPerLine_;
    GuiManager* manager = getGuiManager();
    const char* at = text_.text();
    if (manager && at) {
        const GuiFont& font = manager->getFont(kMainFont);
        // Measured at 20 per character even for the large font, whose primitives are scaled by 4/3
        // when shown: 22 characters measure 440 and are drawn about 587 wide, inside 600.
        const std::int32_t maxWidth = std::max(charactersPerLine_, 1) * 20;
        while (*at) {
            const LineLayout laid = GuiFont::measureText(font, false, at, maxWidth, 2);
            const char* end = laid.end && laid.end >= at ? laid.end : at;
            // Every line starts at row rows_, one below the last visible row. advanceRows() moves
            // it up once it is shown.
            auto* line = new BriefingLine(at, std::size_t(end - at), rows_);
            if (!line) break;
            line->width = laid.width;
            running_.pushBack(line);
            // A layout that does not move on ends the text.
            if (!laid.next || laid.next <= at) break;
            at = laid.next;
        }
    }
    // Emptying running_ into fixed_ is what makes update() choose the fixed mode. An empty text
    // leaves both lists empty, and typingUpdate() then has nothing to do.
    if (fixedLayout && running_.count <= rows_) {
        while (BriefingLine* line = running_.popFront()) fixed_.pushBack(line);
        playOut(bottom_);
        if (top_) top_->setHidden(true);
    } else if (running_.count > 0) {
        showMarker(bottom_);
    } else {
        playOut(bottom_);
    }
    playOut(top_);
    // In a hidden window the out action is ended at once instead of being left to play.
    if (top_ && !visible()) top_->finishAction(kOut);
}

std::int32_t GuiBriefingWindow::shownCount() const {
    // Relies on the shown lines forming an unbroken run from the head of running_. The fixed
    // layout keeps that list empty while typing, so the count is 0 there.
    std::int32_t c = 0;
    for (const BriefingLine* line = running_.first; line && line->primitive; line = line->next) ++c;
    return c;
}

void GuiBriefingWindow::playOut(GuiActionObject* marker) {
    if (!marker || marker->isActionPlaying(kOut)) return;
    marker->stopAction(kIn);
    marker->stopAction(kLoop);
    marker->playAction(kOut);
}

void GuiBriefingWindow::showMarker(GuiActionObject* marker) {
    if (!marker || !marker->getFirstChild()) return;
    // Typing asks for the top marker again with each new line, so one that is already coming in or
    // looping must not be restarted.
    if (marker->isActionPlaying(kIn) || marker->getFirstChild()->isActionPlaying(kLoop)) return;
    marker->setHidden(false);
    marker->stopAction(kOut);
    marker->stopAction(kLoop);
    marker->playAction(kIn);
}

void GuiBriefingWindow::updateMarker(GuiActionObject* marker) {
    // Once the in action has run, the marker loops.
    if (!marker || !marker->isActionPlaying(kIn) || marker->isAnyActionPlaying(0)) return;
    marker->stopAction(kIn);
    marker->playAction(kLoop);
}

void GuiBriefingWindow::advanceRows() {
    // Taking one from the row while refilling the timer keeps the position steady: row 7 with an
    // empty timer and row 6 with a full one are the same height.
    for (BriefingLine* line = running_.first; line && line->primitive; line = line->next) --line->row;
    lineTimer_ = interval_;
}

void GuiBriefingWindow::colourLine(BriefingLine* line, float factor) {
    if (!line->primitive) return;
    std::uint8_t top[4], bottom[4];
    colourBytes(textColour, factor, top);
    colourBytes(secondColour, factor, bottom);
    line->primitive->setColors(top, bottom);
}

void GuiBriefingWindow::showLine(BriefingLine* line, float y, bool reveal) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    auto* text = new GuiPrimitiveText();
    if (!text) return;
    // Stays null if the manager or the allocation failed above, which is why callers test it after
    // this call.
    line->primitive = text;
    text->setFont(&manager->getFont(kMainFont));
    colourLine(line, 1.0f);
    if (largeFont_) {
        text->textFlags |= GuiPrimitiveText::kDrawSwitch;
        text->scaleX = text->scaleY = kLargeScale;
    }
    text->setText(line->text, false);
    text->position = Vector(0.0f, y, 0.0f, 1.0f);
    text->flags |= kObjectDirty;
    if (reveal)
        text->startCharacterReveal(0.0f, float(line->width) * (doubleByteLanguage(language()) ? 4.0f : 2.0f));
    content_->appendChild(text);
}

bool GuiBriefingWindow::lastShownRevealed(const BriefingLineList& list) const {
    // A last line that is not shown yet gives false, so review cannot begin before the whole list
    // is on screen.
    const GuiPrimitiveText* text = list.last ? list.last->primitive : nullptr;
    return text && (!text->isRevealRunning() || text->revealTime() >= text->revealDuration());
}

void GuiBriefingWindow::update(float ms) {
    // A paused game freezes the box, its children too, unless its owner keeps it running.
    GuiManager* manager = getGuiManager();
    if (manager && manager->isPaused() && !keepRunning) return;
    // Review is tested first because fixed_ keeps its lines after a fixed text has entered review.
    if (review_)
        reviewUpdate(ms);
    else if (fixed_.count > 0)
        fixedUpdate(ms);
    else
        typingUpdate(ms);
    GuiComponent::update(ms);
    updateMarker(top_);
    updateMarker(bottom_);
}

void GuiBriefingWindow::typingUpdate(float ms) {
    const bool fast = fastForward != 0;
    // Taken before the early returns, so a request made during a pause or the start delay is used
    // up and not saved.
    fastForward = 0;
    if (paused) return;
    if (startDelay_ > 0.0f) {
        startDelay_ = std::max(startDelay_ - ms, 0.0f);
        return;
    }
    if (running_.count == 0) return;
    // With the last line on screen the timer stops and the lines hold still; only the end of its
    // reveal is awaited.
    if (running_.last->primitive) {
        if (lastShownRevealed(running_)) enterReview();
        return;
    }
    lineTimer_ -= fast ? 8.0f * ms : ms;
    bool due = false;
    if (lineTimer_ <= 0.0f) {
        lineTimer_ = 0.0f;
        due = true;
    }
    // Runs from 1 just after a line came in down to 0 when the next is due, and slides every shown
    // line up by one line height.
    const float e = lineTimer_ / interval_;
    const std::int32_t half = std::max(rows_ / 2, 1);
    for (BriefingLine* line = running_.first; line && line->primitive; line = line->next) {
        // With 8 rows of 26, a line at row 7 starts at 182 and reaches 156 when the timer runs
        // out.
        line->primitive->position = Vector(0.0f, float(line->row) * lineHeight_ + lineHeight_ * e - lineHeight_, 0.0f, 1.0f);
        line->primitive->flags |= kObjectDirty;
        // Lines in the lower half are at full strength and fade above it: with 8 rows, row 1 with
        // an empty timer gets 1/4.
        colourLine(line, (float(line->row) + e) / float(half));
        if (fast && line->primitive->isRevealRunning()) line->primitive->startCharacterReveal(0.0f, 0.0f);
    }
    if (!due) return;
    std::int32_t i = 0;
    for (BriefingLine* line = running_.first; line; line = line->next) {
        ++i;
        if (line->primitive) {
            // With 8 rows the top marker is called for once seven lines are already on screen as
            // another comes in.
            if (rows_ - i < rows_ / 4) showMarker(top_);
            continue;
        }
        showLine(line, lineHeight_ * float(rows_) - lineHeight_, true);
        if (fast && line->primitive) line->primitive->startCharacterReveal(0.0f, 0.0f);
        break;
    }
    // i counts the new line too, so with 8 rows the ninth pushes out the first, which has by then
    // slid wholly above the box.
    if (i > rows_) {
        BriefingLine* gone = running_.popFront();
        dropPrimitive(gone);
        above_.pushBack(gone);
    }
    advanceRows();
}

void GuiBriefingWindow::fixedUpdate(float ms) {
    if (top_) {
        playOut(top_);
        top_->finishAction(kOut);
    }
    const bool fast = fastForward != 0;
    fastForward = 0;
    if (paused) return;
    if (startDelay_ > 0.0f) {
        startDelay_ = std::max(startDelay_ - ms, 0.0f);
        return;
    }
    // update() comes here only while fixed_ has lines, so last is not null.
    if (fixed_.last->primitive) {
        if (lastShownRevealed(fixed_)) enterReview();
        return;
    }
    lineTimer_ -= fast ? 8.0f * ms : ms;
    bool due = false;
    if (lineTimer_ <= 0.0f) {
        lineTimer_ = 0.0f;
        due = true;
    }
    // d ends as the index of the first line not shown yet, which is also the row it is typed on;
    // nothing slides in this layout.
    std::int32_t d = 0;
    BriefingLine* line = fixed_.first;
    for (; line && line->primitive; line = line->next, ++d) {
        line->primitive->position = Vector(0.0f, float(d) * lineHeight_, 0.0f, 1.0f);
        line->primitive->flags |= kObjectDirty;
        if (fast && line->primitive->isRevealRunning()) line->primitive->startCharacterReveal(0.0f, 0.0f);
    }
    if (!due || !line) return;
    showLine(line, float(d) * lineHeight_, true);
    if (fast && line->primitive) line->primitive->startCharacterReveal(0.0f, 0.0f);
    lineTimer_ = interval_;
}

void GuiBriefingWindow::enterReview() {
    const std::int32_t c = shownCount();
    const std::int32_t n = running_.count;
    const std::int32_t q = rows_ / 4;
    // Blank lines that let the text scroll down out of the faded top rows. With 8 rows the quarter
    // is 2: six shown lines give 0, seven give 1 and eight give 2.
    const std::int32_t extra = rows_ - c < q ? std::min(q, q - rows_ + c) : 0;
    const std::int32_t emptyRunning = std::max(rows_ - c, 0);
    // Blanks in front of running_ fill the box, so the shown lines keep their place at the bottom.
    // n and c were read before this and do not include them.
    for (std::int32_t k = 0; k < emptyRunning; ++k)
        if (auto* line = new BriefingLine("", 0, rows_)) running_.pushFront(line);
    // A negative count puts none.
    const std::int32_t emptyAbove = std::max(rows_ - n, 0) + extra - emptyRunning;
    for (std::int32_t k = 0; k < emptyAbove; ++k)
        if (auto* line = new BriefingLine("", 0, rows_)) above_.pushFront(line);
    target_ = float(above_.count) * lineHeight_;
    reviewIndex_ = above_.count;
    // When typing has run to its end the timer is still full, so the start equals the target.
    start_ = current_ = (float(above_.count) - (1.0f - lineTimer_ / interval_)) * lineHeight_;
    // Without extra lines the scroll counts as finished, and reviewUpdate() leaves the lines where
    // typing put them. A fixed text takes this path and stays in place.
    progress_ = extra == 0 ? kReviewScrollMs : 0.0f;
    if (extra == 0) {
        playOut(top_);
        playOut(bottom_);
        if (bottom_) bottom_->setHidden(true);
    } else {
        showMarker(top_);
    }
    review_ = true;
}

void GuiBriefingWindow::reviewUpdate(float ms) {
    // At rest nothing is recomputed until a scroll sets progress_ back to 0.
    if (paused || progress_ >= kReviewScrollMs) return;
    progress_ = std::min(progress_ + ms, kReviewScrollMs);
    const float s = Gf::easeSineIn(progress_ / kReviewScrollMs);
    current_ = (1.0f - s) * start_ + s * target_;
    std::int32_t first = std::int32_t(std::floor(current_ / lineHeight_));
    float offset = float(first) * lineHeight_ - current_;
    const bool atRest = progress_ >= kReviewScrollMs;
    if (atRest) {
        // The last step takes the exact index, so that rounding in current_ cannot leave the lines
        // a row or a fraction off.
        first = reviewIndex_;
        offset = 0.0f;
        current_ = target_;
    }
    // Moves lines until above_ holds as many as lie before the top edge. Those leaving lose their
    // primitive, so a line in above_ never has one.
    for (std::int32_t k = above_.count - first; k < 0 && running_.count > 0; ++k) {
        BriefingLine* line = running_.popFront();
        dropPrimitive(line);
        above_.pushBack(line);
    }
    // Lines coming back get a new primitive in the loop below, without a reveal.
    for (std::int32_t k = above_.count - first; k > 0 && above_.count > 0; --k) running_.pushFront(above_.popBack());
    // Between two rests a part of one line shows at each edge, so one more is needed than the box
    // has rows.
    const std::int32_t shown = atRest ? rows_ : rows_ + 1;
    const float half = float(std::max(rows_ / 2, 1)) * lineHeight_;
    const float lowest = float(rows_ - 1) * lineHeight_;
    std::int32_t j = 0;
    // Walks the whole list rather than stopping at the last shown row, because lines pushed down
    // by a scroll still hold a primitive to drop.
    for (BriefingLine* line = running_.first; line; line = line->next, ++j) {
        if (j >= shown) {
            dropPrimitive(line);
            continue;
        }
        const float y = offset + float(j) * lineHeight_;
        if (!line->primitive) showLine(line, y, false);
        if (!line->primitive) continue;
        line->primitive->position = Vector(0.0f, y, 0.0f, 1.0f);
        line->primitive->flags |= kObjectDirty;
        // The same fade towards the top as in typing, plus one for the line at the bottom edge:
        // with 8 rows of 26, y = 0 gives 1/4 and y = 195 gives 1/2.
        const float u = y > lowest ? 1.0f - (y - lowest) / lineHeight_ : (lineHeight_ + y) / half;
        colourLine(line, u);
    }
}

void GuiBriefingWindow::scrollUp() {
    if (!review_ || progress_ < kReviewScrollMs * 0.5f || reviewIndex_ <= 0) return;
    --reviewIndex_;
    // Starting from the current offset lets a new scroll take over from one still under way
    // without a jump.
    start_ = current_;
    target_ = float(reviewIndex_) * lineHeight_;
    progress_ = 0.0f;
}

void GuiBriefingWindow::scrollDown() {
    if (!review_ || progress_ < kReviewScrollMs * 0.5f) return;
    // The last index leaves a full box: 30 lines in 8 rows stop at 22. Review only moves lines
    // between the two lists, so their sum stays the same.
    if (reviewIndex_ >= running_.count + above_.count - rows_) return;
    ++reviewIndex_;
    start_ = current_;
    target_ = float(reviewIndex_) * lineHeight_;
    progress_ = 0.0f;
}

void GuiBriefingWindow::finishTyping() {
    // With 8 rows this takes effect from seven shown lines. Lines not typed yet stay in running_
    // and can be reached by scrolling.
    if (!review_ && rows_ - shownCount() < rows_ / 4) enterReview();
}

void GuiBriefingWindow::draw(int layer) {
    if (drawLayer != layer || (flags & kObjectHidden) || computedColor[3] == 0) return;
    GuiManager* manager = getGuiManager();
    GuiRenderContext* context = manager ? &manager->getRenderContext() : nullptr;
    // The lines are clipped to the box; the markers stand outside it.
    if (context) {
        // Flushed before the clip begins, so that it applies to the lines and not to what was
        // queued earlier.
        context->flush();
        const float extra = language() == 10 ? 16.0f : 8.0f;
        context->beginScissor(worldMatrix, -4.0f, 0.0f, float(width_) + extra, float(height_));
    }
    if (content_) content_->draw(layer);
    if (context) context->endScissor();
    if (top_) top_->draw(layer);
    if (bottom_) bottom_->draw(layer);
}

}  // namespace vireo::gui
