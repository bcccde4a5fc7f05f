/*
 * Runs two sliding menu lists, one with bars above and below its rows and one without. Rows live
 * in parallel arrays indexed by row number, so an item's frame, text, mark, value and slide share
 * one index. mode_ steers both: in 0 new rows start parked off to the side, in 1 the full list
 * shows, and in 2 the cursor row alone stands at the top. setCursor and animate only start slides;
 * update steps them, and in large-font mode also grows the cursor row and shrinks the others.
 */
#include <app/common/gui/component/GuiMainMenuList.h>

#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <plat/os/Process.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>

namespace vireo::gui {
namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;

constexpr std::int32_t kFontSlotNormal = 0;  // the 18-pixel font
constexpr std::int32_t kFontSlotBig = 2;     // the 28-pixel font
constexpr std::uint32_t kActionLoop = 2;

bool bigFont() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isLargeFont();
}

// The unscaled width of the text behind textId, or 0 when the label, manager or text is missing.
// Font slot 0 is the manager's font 1.
std::int32_t measure(const GuiTextLabel* label) {
    GuiManager* manager = getGuiManager();
    if (!label || !manager || !label->textId || !*label->textId) return 0;
    return GuiFont::textWidth(manager->getFont(label->fontSlot + 1), 0, label->textId, false, 0);
}

void setPosition(GuiActionObject* object, float x, float y) {
    if (!object) return;
    object->position = Vector{x, y, 0.0f, 1.0f};
    object->flags |= kObjectDirty;
}

void setScale(GuiActionObject* object, float x, float y) {
    if (!object) return;
    object->scaleX = x;
    object->scaleY = y;
    object->flags |= kObjectDirty;
}

// A common part as a component, or a plain component when the resource or part is missing.
GuiComponent* commonComponent(std::int32_t partsId) {
    GuiActionObject* made = util::createCommonParts(partsId);
    if (made && made->asComponent()) return made->asComponent();
    // Reached with null or with an object that is no component; deleting null does nothing.
    delete made;
    return new GuiComponent();
}

// The mark goes before the text in the child list, so the text draws above it.
GuiComponent* attachMark(GuiComponent* frame, GuiActionObject* text) {
    GuiComponent* mark = util::createNewMarkTag();
    const float x = text ? text->position.x : 0.0f, y = text ? text->position.y : 0.0f;
    // The mark stands 22 left of the text: a label at x 136 gets its mark at 114.
    mark->position = Vector{x - 22.0f, y, 0.0f, 1.0f};
    frame->appendChild(mark);
    // The text may already be a child of the frame; it is appended again to come after the mark.
    if (text) frame->appendChild(text);
    return mark;
}

void setMarkTime(GuiComponent* mark, float time) {
    if (!mark) return;
    GuiActionObject* first = mark->getFirstChild();
    // The time is applied only when the mark's first child is a label.
    if (first && util::asLabel(first)) first->setActionTime(kActionLoop, time);
}

}  // namespace

// Moves the object along its slide by ms. A null object is allowed: the time still advances, so
// the slide can finish.
void GuiMenuRowSlide::step(GuiActionObject* object, float ms) {
    if (!running()) return;
    float e = elapsed + ms;
    // A start delay is stored as negative elapsed time. Until it has passed, the object stays
    // where it is.
    if (e < 0.0f) {
        elapsed = e;
        return;
    }
    if (e < duration) {
        const float t = Gf::easeSineIn(e / duration);
        if (object) {
            object->position = Vector{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                                      from.z + (to.z - from.z) * t, from.w + (to.w - from.w) * t};
            object->flags |= kObjectDirty;
        }
    } else {
        if (object) {
            // The finish uses end, not to. A row leaving in mode 2 slides out along the top line
            // and is then put on its own line while parked.
            object->position = end;
            object->flags |= kObjectDirty;
        }
        // Held at the duration, so a long frame does not push elapsed past it.
        e = duration;
    }
    elapsed = e;
}

void GuiMenuRowSlide::start(const GuiActionObject* object, float x, float y, float delay) {
    // Starts from the present place, so a slide begun during another one continues without a jump.
    from = object ? object->position : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    to = end = Vector{x, y, 0.0f, 1.0f};
    elapsed = -delay;
    duration = GuiMainMenuList::kSlideMs;
}

// Moves the scale by 1.333 per 500 ms, so 30 ms changes it by 0.08, and stops at kMenuRowGrowth or
// at 1. At the limit the value comes back unchanged, which lets the callers skip work by comparing
// it with the old one.
float growMenuRowScale(float scale, float ms, bool growing) {
    const double step = double(ms) / 500.0 * 1.3333333730697632;
    if (growing) return scale < kMenuRowGrowth ? float(std::min(double(scale) + step, double(kMenuRowGrowth))) : scale;
    return scale > 1.0f ? float(std::max(double(scale) - step, 1.0)) : scale;
}

// --- GuiMainMenuList ---

GuiMainMenuList::GuiMainMenuList(std::int32_t mode) : mode_(mode) {
    std::fill(std::begin(scales_), std::end(scales_), 1.0f);
    // A bar whose part is missing stays null, so the code below tests bars_ before using it.
    for (GuiComponent*& bar : bars_) {
        GuiActionObject* made = util::createCommonParts(kBarPart);
        bar = made ? made->asComponent() : nullptr;
        if (made && !bar) delete made;
        if (!bar) continue;
        bar->setHidden(true);
        appendChild(bar);
    }
    ::vireo::gui::setPosition(bars_[1], 0.0f, 3.0f);
    // Has to follow the loop, because it sets the width on the bars created there.
    setBarWidth(400);
}

GuiMainMenuList::~GuiMainMenuList() = default;

// Resizes the two bars; rows take barWidth_ when they are added, so existing rows keep their
// width.
void GuiMainMenuList::setBarWidth(std::int32_t width) {
    if (width == barWidth_) return;
    for (GuiComponent* bar : bars_) {
        GuiActionObject* first = bar ? bar->getFirstChild() : nullptr;
        GuiPrimitive* primitive = first ? first->asPrimitive() : nullptr;
        if (auto* rect = util::asRectangle(primitive)) {
            rect->width = width;
            rect->flags |= kObjectDirty;
        }
    }
    barWidth_ = width;
}

// Appends a row and returns its index, or -1 when the list is full. The text is copied, and a null
// text becomes an empty one.
std::int32_t GuiMainMenuList::addItem(const char* text, std::int32_t value) {
    // The arrays hold 16 rows: a further row would write past them.
    if (count_ >= kCapacity) {
        debugPrintf("[GUI] GuiMainMenuList: a row beyond %d refused\n", kCapacity);
        return -1;
    }
    for (GuiComponent* bar : bars_)
        if (bar) bar->setHidden(mode_ == 0);
    const std::int32_t row = count_;
    GuiComponent* frame = commonComponent(kRowPart);
    // The row part's first child is its background; it is resized only if it is a rectangle.
    if (GuiActionObject* first = frame->getFirstChild())
        if (auto* rect = util::asRectangle(first)) rect->width = barWidth_;
    const float y = kRowPitch * float(row) + kTopRowY;
    ::vireo::gui::setPosition(frame, mode_ == 0 ? kParkedX : 0.0f, y);
    appendChild(frame);

    auto* label = new GuiTextLabel();
    if (bigFont()) {
        label->fontSlot = kFontSlotBig;
        setScale(label, kBigFontScale, kBigFontScale);
        label->textOptions |= GuiPrimitiveText::kDrawSwitch;
        // The pivot x equals the label's x of 136, so the text keeps its left edge while the row
        // grows.
        frame->scalePivotX = 136.0f;
        frame->scalePivotY = 16.0f;
    } else {
        label->fontSlot = kFontSlotNormal;
    }
    ::vireo::gui::setPosition(label, 136.0f, 7.0f);
    util::setLabelColours(label, 0xFFFFFFFFu, 0xC0C0C0FFu);
    strings_[row].set(text ? text : "");
    // The label borrows this pointer, so the row's string has to be set first and must outlive the
    // label's use of it.
    label->textId = strings_[row].text();
    frame->appendChild(label);

    // The lower bar moves below the new row and is appended again to stay last among the children.
    if (bars_[1]) {
        ::vireo::gui::setPosition(bars_[1], 0.0f, y + kRowPitch);
        appendChild(bars_[1]);
    }
    frames_[row] = frame;
    texts_[row] = label;
    marks_[row] = nullptr;
    values_[row] = value;
    slides_[row] = GuiMenuRowSlide{};
    itemFlags_[row] = 0;
    ++count_;
    return row;
}

void GuiMainMenuList::setTextColours(std::int32_t row, std::uint32_t top, std::uint32_t bottom) {
    if (inRange(row)) util::setLabelColours(texts_[row], top, bottom);
}

// Either way both label colours are replaced, including those set by setTextColours. The flag is
// merely stored here; cursor movement does not skip disabled rows.
void GuiMainMenuList::setItemEnabled(std::int32_t row, bool on) {
    if (!inRange(row)) return;
    const std::uint32_t colour = on ? 0xFFFFFFFFu : 0x808080FFu;
    util::setLabelColours(texts_[row], colour, colour);
    itemFlags_[row] = on ? itemFlags_[row] & ~kFlagDisabled : itemFlags_[row] | kFlagDisabled;
}

void GuiMainMenuList::setItemMark(std::int32_t row, bool on) {
    if (!inRange(row)) return;
    if (on) {
        itemFlags_[row] |= kFlagMark;
        // A second call with the mark on keeps the existing one, so its action is not restarted.
        if (!marks_[row]) marks_[row] = attachMark(frames_[row], texts_[row]);
        return;
    }
    itemFlags_[row] &= ~kFlagMark;
    if (marks_[row]) {
        // Detached before it is freed, and the pointer is cleared so the mark can be created again
        // later.
        marks_[row]->detach();
        delete marks_[row];
        marks_[row] = nullptr;
    }
}

void GuiMainMenuList::setItemMarkTime(std::int32_t row, float time) {
    if (inRange(row)) setMarkTime(marks_[row], time);
}

// Outside mode 2 this stores the row unchecked, -1 included. In mode 2 one row is visible, so the
// old row slides out and the new one slides in after it.
void GuiMainMenuList::setCursor(std::int32_t row) {
    if (mode_ != 2) {
        cursor_ = row;
        return;
    }
    // Mode 2 needs a row to show, so -1 is ignored and the present row stays.
    if (row == -1 || count_ == 0) return;
    if (inRange(cursor_)) {
        GuiMenuRowSlide& old = slides_[cursor_];
        old.from = frames_[cursor_]->position;
        // The row leaves along the top line; end then puts it on its own line, ready for the full
        // list.
        old.to = Vector{kParkedX, kTopRowY, 0.0f, 1.0f};
        old.end = Vector{kParkedX, kRowPitch * float(cursor_) + kTopRowY, 0.0f, 1.0f};
        old.elapsed = -0.0f;
        old.duration = kSlideMs;
    }
    if (inRange(row)) {
        // The row may still be hidden from the time it was parked.
        frames_[row]->setHidden(false);
        GuiMenuRowSlide& s = slides_[row];
        s.from = Vector{kParkedX, kTopRowY, 0.0f, 1.0f};
        s.to = s.end = Vector{0.0f, kTopRowY, 0.0f, 1.0f};
        // Waits one full slide, so the old row is out before this one enters on the same line.
        s.elapsed = -kSlideMs;
        s.duration = kSlideMs;
    }
    cursor_ = row;
}

// Without a valid cursor the result is 0, which looks the same as a row whose value is 0.
std::int32_t GuiMainMenuList::getCursorId() const { return inRange(cursor_) ? values_[cursor_] : 0; }

void GuiMainMenuList::cursorUpWrap() {
    // Adding count_ keeps the left side of % from going negative: from row 0 of 5 it gives (0 + 5
    // - 1) % 5 = 4.
    if (count_ > 0) setCursor((cursor_ + count_ - 1) % count_);
}

void GuiMainMenuList::cursorDownWrap() {
    if (count_ > 0) setCursor((cursor_ + 1) % count_);
}

// Relative to the list, unlike getItemRect, which adds the list's position. A w of 0 means there
// is no cursor; in mode 2 the row stands at the top, so its index does not count.
GuiMainMenuList::Vector GuiMainMenuList::getCursorPosition() const {
    if (cursor_ == -1) return Vector{0.0f, 0.0f, 0.0f, 0.0f};
    const float y = mode_ == 2 ? 18.0f : 18.0f + kRowPitch * float(cursor_);
    return Vector{112.0f, y, 0.0f, 1.0f};
}

// Unscaled, so in large-font mode it is wider than what appears on screen.
std::int32_t GuiMainMenuList::textWidth(std::int32_t row) const { return inRange(row) ? measure(texts_[row]) : 0; }

GuiMainMenuList::Vector GuiMainMenuList::getItemRect(std::int32_t row) const {
    const float x = position.x + 112.0f + 12.0f;
    if (row == -1) {
        // The whole list is as wide as its widest row text.
        std::int32_t widest = 0;
        for (std::int32_t i = 0; i < count_; ++i) widest = std::max(widest, textWidth(i));
        // Three rows with a widest text of 100 give a width of 136 and a height of 3 * 28 + 8 =
        // 92.
        return Vector{x, position.y, float(widest + 36), 28.0f * float(count_) + 8.0f};
    }
    return Vector{x, position.y + 28.0f * float(row) + 8.0f, float(textWidth(row) + 36), 28.0f + 8.0f};
}

// With duplicate values the first row wins; -1 means none was found.
std::int32_t GuiMainMenuList::findIndexByValue(std::int32_t value) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (values_[i] == value) return i;
    return -1;
}

// Looks at the row slides; the bars' slides are not counted.
bool GuiMainMenuList::isAnimating() const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (slides_[i].running()) return true;
    return false;
}

void GuiMainMenuList::sendRow(std::int32_t row, float x, float y, float delay) {
    slides_[row].start(frames_[row], x, y, delay);
}

void GuiMainMenuList::sendBar(std::int32_t bar, float x, float y, float delay) {
    if (!bars_[bar]) return;
    barSlides_[bar].start(bars_[bar], x, y, delay);
}

// Kind 1 shows the full list, kind 0 sends it out to the side, and kind 2 folds it to the cursor
// row. Slides start from the present positions, so a call during a movement takes over smoothly.
void GuiMainMenuList::animate(std::int32_t kind, float delay) {
    const float n = float(count_);
    auto rowY = [](std::int32_t i) { return kRowPitch * float(i) + kTopRowY; };
    if (kind == 1 && mode_ == 2) {
        // The frame belongs to the folded state and has to go before the list opens.
        hideCursorFrame();
        if (count_ > 0) {
            for (std::int32_t i = 0; i < count_; ++i) {
                if (i == cursor_) continue;
                frames_[i]->setHidden(false);
                // The others wait one slide, until the cursor row has moved down from the top to
                // its own line.
                sendRow(i, 0.0f, rowY(i), delay + kSlideMs);
            }
            // Row 0 already stands on the top line and needs no slide; the test also keeps -1 out
            // of the arrays.
            if (cursor_ > 0) sendRow(cursor_, 0.0f, rowY(cursor_), delay);
            sendBar(1, 0.0f, kTopRowY + kRowPitch * n, delay);
        }
        mode_ = 1;
    } else if (kind == 1) {
        if (count_ > 0) {
            if (bars_[0]) bars_[0]->setHidden(false);
            sendBar(0, 0.0f, 0.0f, delay);
            for (std::int32_t i = 0; i < count_; ++i) {
                frames_[i]->setHidden(false);
                sendRow(i, 0.0f, rowY(i), delay);
            }
            if (bars_[1]) bars_[1]->setHidden(false);
            sendBar(1, 0.0f, kTopRowY + kRowPitch * n, delay);
        }
        mode_ = 1;
    } else if (kind == 0) {
        if (count_ == 0) return;
        sendBar(0, kParkedX, 0.0f, delay);
        for (std::int32_t i = 0; i < count_; ++i) sendRow(i, kParkedX, rowY(i), delay);
        sendBar(1, kParkedX, kTopRowY + kRowPitch * n, delay);
    } else if (kind == 2) {
        if (count_ == 0) return;
        for (std::int32_t i = 0; i < count_; ++i)
            if (i != cursor_) sendRow(i, kParkedX, rowY(i), delay);
        // Moves up only after the other rows have left; for row 0 the top line is its own place.
        if (cursor_ > 0) sendRow(cursor_, 0.0f, kTopRowY, delay + kSlideMs);
        sendBar(1, 0.0f, 32.0f, delay + kSlideMs);
        mode_ = 2;
        // Needs a valid cursor; without one no frame appears.
        showCursorFrame();
    }
}

// Switches between the full and the folded list. Asking for the present style does nothing, and
// style 1 does not open a list still in mode 0.
void GuiMainMenuList::setActiveStyle(std::int32_t style) {
    if (style == 2 && mode_ != 2)
        animate(2, 0.0f);
    else if (style == 1 && mode_ == 2)
        animate(1, 0.0f);
}

void GuiMainMenuList::showCursorFrame() {
    if (!inRange(cursor_)) return;
    // One frame is reused: it leaves its old row before it is attached to the present one.
    if (cursorFrame_)
        cursorFrame_->detach();
    else
        cursorFrame_ = util::createCursorPartsOrMarker();
    ::vireo::gui::setPosition(cursorFrame_, 112.0f, 20.0f);
    cursorFrame_->playAction(kActionLoop);
    // As a child of the row, the frame moves and scales with it.
    frames_[cursor_]->appendChild(cursorFrame_);
}

void GuiMainMenuList::hideCursorFrame() {
    if (!cursorFrame_) return;
    cursorFrame_->detach();
    delete cursorFrame_;
    cursorFrame_ = nullptr;
}

// Advances scales, slides and bars by ms, then the base component. The scaling part runs only with
// the large font.
void GuiMainMenuList::update(float ms) {
    const bool big = bigFont();
    for (std::int32_t i = 0; i < count_; ++i) {
        if (big) {
            // The cursor row grows while no cursor frame is shown; once there is one, the row
            // shrinks back like the others.
            const bool growing = i == cursor_ && !cursorFrame_;
            const float before = scales_[i];
            scales_[i] = growMenuRowScale(scales_[i], ms, growing);
            if (scales_[i] != before) {
                setScale(frames_[i], scales_[i], scales_[i]);
                // Cancels the row's scale for its child: at 1.25 the frame gets 0.8 and keeps its
                // size on screen.
                if (!growing && i == cursor_ && cursorFrame_) setScale(cursorFrame_, 1.0f / scales_[i], 1.0f / scales_[i]);
            }
            // The text never exceeds maxTextWidth on screen.
            const float w = float(textWidth(i)) * scales_[i] * 0.6428571343421936f;
            // The factor 0.6428571 is 18/28, so a 280-pixel width measured in the 28-pixel font
            // shows as 180 at row scale 1. A text twice as wide as the limit gets k 0.5, which
            // narrows x and leaves the height.
            const float k = w > maxTextWidth ? maxTextWidth / w : 1.0f;
            setScale(texts_[i], kBigFontScale * k, kBigFontScale);
        }
        // Slides run with either font.
        slides_[i].step(frames_[i], ms);
    }
    for (std::int32_t b = 0; b < 2; ++b) barSlides_[b].step(bars_[b], ms);
    GuiComponent::update(ms);
}

// --- GuiMainMenuFrameList ---

GuiMainMenuFrameList::GuiMainMenuFrameList(std::int32_t mode) : mode_(mode) {
    std::fill(std::begin(scales_), std::end(scales_), 1.0f);
}

GuiMainMenuFrameList::~GuiMainMenuFrameList() = default;

void GuiMainMenuFrameList::setWidth(float width) {
    // Used by later addItem calls; rows already added keep their width.
    if (width != width_) width_ = width;
}

// Appends a row with the label found in its part and returns the index.
std::int32_t GuiMainMenuFrameList::addItem(const char* text, std::int32_t value) {
    const std::int32_t row = count();
    GuiComponent* frame = commonComponent(kRowPart);
    if (GuiActionObject* first = frame->getFirstChild())
        if (auto* rect = util::asRectangle(first)) rect->width = std::int32_t(width_) + 41;
    frame->scalePivotY = 28.0f;
    // The cast gives null both when the id is not found and when the object is of another class.
    auto* label = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(frame, kLabelPart));
    if (!label) {
        // Without the part the row still shows its text.
        label = new GuiTextLabel();
        frame->appendChild(label);
    }
    label->textOptions &= ~0x10u;
    label->alignmentKind = 1;
    label->boxWidth = 198;
    label->boxHeight = 18;
    util::setLabelColours(label, 0xFFFFFFFFu, 0xFFFFFFFFu);
    if (bigFont()) label->textOptions |= GuiPrimitiveText::kDrawSwitch;
    // The pivots decide where a growing row expands: the first downward from 0, the last upward
    // from 28, and those between both ways from 14. A new row 2 or later therefore turns the row
    // before it from last to middle; row 0 keeps its pivot.
    if (row == 0) {
        frame->scalePivotY = 0.0f;
    } else if (row >= 2) {
        frames_[row - 1]->scalePivotY = 14.0f;
        frames_[row - 1]->flags |= kObjectDirty;
    }
    strings_[row].set(text ? text : "");
    // Points into the row's own string, which therefore has to be filled first.
    label->textId = strings_[row].text();
    ::vireo::gui::setPosition(frame, mode_ == 0 ? kParkedX : 0.0f, kRowPitch * float(row));
    appendChild(frame);
    frames_[row] = frame;
    labels_[row] = label;
    marks_[row] = nullptr;
    itemFlags_[row] = 0;
    slides_[row] = GuiMenuRowSlide{};
    values_[row] = value;
    // The word holds the row count and the kGrowWithCursorFrame flag, so the flag is carried over
    // when the count changes.
    countWord = (countWord & kGrowWithCursorFrame) | std::uint32_t(row + 1);
    // Eleven rows are the list's own limit; the twelfth slot stays a stop.
    if (row + 1 >= kSlots) plat::os::fatal("[GUI] GuiMainMenuFrameList: more than %d rows", kCapacity);
    return row;
}

// Repeating a state changes nothing: the mark is created once and freed once.
void GuiMainMenuFrameList::setItemMark(std::int32_t row, bool on) {
    if (!inRange(row)) return;
    if (on) {
        itemFlags_[row] |= 0x1;
        if (!marks_[row]) marks_[row] = attachMark(frames_[row], labels_[row]);
        return;
    }
    itemFlags_[row] &= ~0x1u;
    if (marks_[row]) {
        marks_[row]->detach();
        delete marks_[row];
        marks_[row] = nullptr;
    }
}

void GuiMainMenuFrameList::setItemMarkTime(std::int32_t row, float time) {
    if (inRange(row)) setMarkTime(marks_[row], time);
}

void GuiMainMenuFrameList::setCursor(std::int32_t row) {
    if (mode_ != 2) {
        cursor_ = row;
        return;
    }
    // Unlike the other list, -1 is accepted in mode 2: the old row slides out and no row replaces
    // it.
    if (count() == 0) return;
    if (inRange(cursor_)) {
        GuiMenuRowSlide& old = slides_[cursor_];
        old.from = frames_[cursor_]->position;
        old.to = Vector{kParkedX, 0.0f, 0.0f, 1.0f};
        // Once out of view, the row is put back on its own line.
        old.end = Vector{kParkedX, kRowPitch * float(cursor_), 0.0f, 1.0f};
        old.elapsed = -0.0f;
        old.duration = kSlideMs;
    }
    if (inRange(row)) {
        frames_[row]->setHidden(false);
        GuiMenuRowSlide& s = slides_[row];
        s.from = Vector{kParkedX, 0.0f, 0.0f, 1.0f};
        s.to = s.end = Vector{0.0f, 0.0f, 0.0f, 1.0f};
        // Enters after the old row has finished leaving.
        s.elapsed = -kSlideMs;
        s.duration = kSlideMs;
    }
    cursor_ = row;
}

GuiMainMenuFrameList::Vector GuiMainMenuFrameList::getCursorPosition() const {
    if (cursor_ == -1) return Vector{0.0f, 0.0f, 0.0f, 0.0f};
    const float y = mode_ == 2 ? 12.0f : 12.0f + kRowPitch * float(cursor_);
    return Vector{cursorX(), y, 0.0f, 1.0f};
}

GuiMainMenuFrameList::Vector GuiMainMenuFrameList::getItemRect(std::int32_t row) const {
    const float x = position.x + cursorX();
    if (row == -1) {
        std::int32_t widest = 0;
        for (std::int32_t i = 0; i < count(); ++i) widest = std::max(widest, measure(labels_[i]));
        // Two rows with a widest text of 100 give a width of 148 and a height of 64.
        return Vector{x, position.y, float(widest + 48), 28.0f * float(count()) + 8.0f};
    }
    return Vector{x, position.y + 28.0f * float(row) + 4.0f, float(measure(itemLabel(row)) + 48), 28.0f + 8.0f};
}

bool GuiMainMenuFrameList::isAnimating() const {
    for (std::int32_t i = 0; i < count(); ++i)
        if (slides_[i].running()) return true;
    return false;
}

void GuiMainMenuFrameList::sendRow(std::int32_t row, float x, float y, float delay) {
    slides_[row].start(frames_[row], x, y, delay);
}

// The same three kinds as in the other list, without bars to move.
void GuiMainMenuFrameList::animate(std::int32_t kind, float delay) {
    const std::int32_t n = count();
    if (kind == 1 && mode_ == 2) {
        hideCursorFrame();
        for (std::int32_t i = 0; i < n; ++i) {
            if (i == cursor_) continue;
            frames_[i]->setHidden(false);
            // Delayed so that the cursor row reaches its own line first.
            sendRow(i, 0.0f, kRowPitch * float(i), delay + kSlideMs);
        }
        if (cursor_ > 0) sendRow(cursor_, 0.0f, kRowPitch * float(cursor_), delay);
        mode_ = 1;
    } else if (kind == 1) {
        for (std::int32_t i = 0; i < n; ++i) {
            frames_[i]->setHidden(false);
            sendRow(i, 0.0f, kRowPitch * float(i), delay);
        }
        mode_ = 1;
    } else if (kind == 0) {
        for (std::int32_t i = 0; i < n; ++i) sendRow(i, kParkedX, kRowPitch * float(i), delay);
        // Rows added from now on start parked, like those just sent out.
        mode_ = 0;
    } else if (kind == 2) {
        for (std::int32_t i = 0; i < n; ++i)
            if (i != cursor_) sendRow(i, kParkedX, kRowPitch * float(i), delay);
        // Row 0 is already at the top, and a cursor of -1 has no row to move.
        if (cursor_ > 0) sendRow(cursor_, 0.0f, 0.0f, delay + kSlideMs);
        mode_ = 2;
        showCursorFrame();
    }
}

void GuiMainMenuFrameList::showCursorFrame() {
    // Without a valid cursor row there is no parent for the frame.
    if (!inRange(cursor_)) return;
    if (cursorFrame_)
        cursorFrame_->detach();
    else
        cursorFrame_ = util::createCursorPartsOrMarker();
    ::vireo::gui::setPosition(cursorFrame_, cursorX(), 17.0f);
    cursorFrame_->playAction(kActionLoop);
    frames_[cursor_]->appendChild(cursorFrame_);
}

void GuiMainMenuFrameList::hideCursorFrame() {
    if (!cursorFrame_) return;
    cursorFrame_->detach();
    delete cursorFrame_;
    cursorFrame_ = nullptr;
}

void GuiMainMenuFrameList::update(float ms) {
    const bool big = bigFont();
    for (std::int32_t i = 0; i < count(); ++i) {
        if (big) {
            // Growth needs the full list and either no cursor frame or the flag that allows
            // growing with one.
            const bool growing =
                i == cursor_ && mode_ == 1 && (!cursorFrame_ || (countWord & kGrowWithCursorFrame) != 0);
            const float before = scales_[i];
            scales_[i] = growMenuRowScale(scales_[i], ms, growing);
            if (scales_[i] != before) {
                // Only the height changes, so scalePivotY alone decides which way the row expands.
                setScale(frames_[i], 1.0f, scales_[i]);
                // The growing row draws over its neighbours.
                if (growing) appendChild(frames_[i]);
                // Undoes the row's height for the frame inside it, whose width was not scaled.
                if (!growing && i == cursor_ && cursorFrame_) setScale(cursorFrame_, 1.0f, 1.0f / scales_[i]);
            }
        }
        slides_[i].step(frames_[i], ms);
    }
    GuiComponent::update(ms);
}

}  // namespace vireo::gui
