/*
 * Supplies the parts a row list is made of: labels that hold their own text, a stepwise request
 * for the "book" text, and a cursor with a scrolling window. The request is polled through step();
 * the cursor's moves report whether anything changed and end in follow(), which keeps the cursor's
 * row in view.
 */
#include <app/common/gui/product/GuiMainArchiveRows.h>

#include <app/common/gui/GuiLoadManager.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>

namespace vireo::gui {
namespace {
constexpr std::int32_t kRequestLoaded = 2, kRequestEnded = 3;
}

void GuiTitleLabel::setText(const char* text) {
    text_.set(text ? text : "");
    // textId refers to text_'s own string, so it is taken again after each set.
    textId = text_.text();
    flags |= kObjectDirty;
}

GuiTitleLabel* makeTitleLabel(const char* text, float x, float y) {
    auto* label = new GuiTitleLabel();
    label->setText(text);
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
    for (auto& c : label->colors) c[0] = c[1] = c[2] = c[3] = 255;
    return label;
}

GuiBookRequest::Outcome GuiBookRequest::step() {
    GuiManager* manager = getGuiManager();
    switch (stage_) {
    case 0:
        request_ = manager->requestGuiText("book");
        stage_ = 1;
        // Without a load manager there is nothing to wait for: it counts as ended.
        if (!request_) {
            stage_ = 3;
            return kEnded;
        }
        return kWaiting;
    case 1:
        if (request_->state == kRequestEnded) {
            release();
            stage_ = 3;
            return kEnded;
        }
        // kLoaded is reported once; the following calls return kOpen. The request stays held until
        // release().
        if (request_->state == kRequestLoaded) {
            stage_ = 2;
            return kLoaded;
        }
        return kWaiting;
    case 2: stage_ = 3; return kOpen;
    default: return kOpen;
    }
}

void GuiBookRequest::release() {
    if (!request_) return;
    if (GuiManager* manager = api::getGuiManager()) manager->releaseGuiText(request_);
    request_ = nullptr;
}

void GuiRowCursor::follow() {
    if (cursor < top) top = cursor;
    // With 10 visible rows and top 0, cursor 12 moves top to 3. The clamp to 0 comes last and so
    // wins over lastTop().
    if (cursor >= top + visible) top = cursor - visible + 1;
    if (top > lastTop()) top = lastTop();
    if (top < 0) top = 0;
}

bool GuiRowCursor::up(bool noWrap) {
    if (count <= 0) return false;
    if (cursor > 0) {
        --cursor;
    } else {
        // A single row has nowhere to wrap to, so it counts as no move.
        if (noWrap || count < 2) return false;
        cursor = count - 1;
    }
    follow();
    return true;
}

bool GuiRowCursor::down(bool noWrap) {
    if (count <= 0) return false;
    if (cursor < count - 1) {
        ++cursor;
    } else {
        if (noWrap || count < 2) return false;
        cursor = 0;
    }
    follow();
    return true;
}

bool GuiRowCursor::pageUp() {
    if (count <= 0 || cursor == 0) return false;
    // Cursor and top step back by the same amount, each stopping at 0: cursor 4 with 10 visible
    // rows goes to 0.
    cursor = cursor - visible < 0 ? 0 : cursor - visible;
    top = top - visible < 0 ? 0 : top - visible;
    follow();
    return true;
}

bool GuiRowCursor::pageDown() {
    if (count <= 0 || cursor >= count - 1) return false;
    cursor = cursor + visible > count - 1 ? count - 1 : cursor + visible;
    // top may run past the end here; follow() brings it back.
    top += visible;
    follow();
    return true;
}

}  // namespace vireo::gui
