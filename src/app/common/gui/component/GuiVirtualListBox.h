// The scrolling list of the menu screens: a list of any length shown through V + 1 reused
// cells (one per visible row and a spare for the row partly shown while scrolling), refilled
// by the list's policy whenever the first shown item changes; between whole rows the content
// moves by shifting the container of the cells. The popup form grows the cursor row to 4/3
// of its height while its screen is active. The list reads no input: its screen calls the
// cursor moves. GUI thread, under the manager's lock.
//
// What an Impl supplies:
//   static constexpr std::uint32_t kVisibleRows;   // V
//   static constexpr std::int32_t kRowHeight;      // H, pixels
//   static constexpr float kListWidth;             // what getListWidth answers
//   GuiComponent* createCell(std::uint32_t slot);  // a new cell for slot 0..V
//   std::uint32_t getCount();                      // items (may be a constant)
//   void refreshCell(GuiComponent* cell, std::uint32_t index);  // index may be >= the count:
//                                                  // the cell then shows an empty row
//   Vector getCursorOffset(std::uint32_t index);   // the finger point inside a row (getRowRect)
// and for the popup form its cells offer setRowScale(float) and setScaleOrigin(int) (-1 the
// first row, +1 the last visible and the spare row, 0 the others), reached through
// Impl::setRowScale(GuiComponent*, float) and Impl::setScaleOrigin(GuiComponent*, int).
#pragma once
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <util/lib_gf/Ease.h>

#include <algorithm>
#include <cstdint>

namespace vireo::gui {

template <class Impl>
class GuiVirtualListBox : public GuiComponent {
public:
    static constexpr std::uint32_t V = Impl::kVisibleRows;
    static constexpr std::uint32_t C = V + 1;
    static constexpr std::int32_t H = Impl::kRowHeight;
    static constexpr float kScrollMs = 250.0f;
    static constexpr float kSlideMs = 200.0f;
    enum SlideMode : std::int32_t { kSlideIn = 0, kSlideOutHide = 1, kSlideOut = 2 };

    template <class... Args>
    explicit GuiVirtualListBox(Args&&... args) : impl(static_cast<Args&&>(args)...) {
        container = new GuiComponent();
        appendChild(container);
        for (std::uint32_t i = 0; i < C; ++i) {
            GuiComponent* cell = impl.createCell(i);
            if (!cell) cell = new GuiComponent();
            cell->position = Vector(0.0f, float(std::int32_t(i) * H), 0.0f, 1.0f);
            cell->flags |= kObjectDirty;
            container->appendChild(cell);
            cells[i] = cell;
        }
        refreshCells();
    }

    void draw(int layer) override {
        if (drawLayer != layer || (flags & kObjectHidden) || computedColor[3] == 0) return;
        GuiManager* manager = getGuiManager();
        GuiRenderContext* context = manager ? &manager->getRenderContext() : nullptr;
        if (context) context->beginScissor(worldMatrix, float(clipX), 0.0f, float(clipWidth), float(clipHeight));
        drawBeforeChildren(0);
        for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
            child->draw(layer);
        drawAfterChildren(0);
        if (context) context->endScissor();
    }

    void onActionsUpdated(float ms) override { onUpdate(ms); }

    virtual void onUpdate(float dt) {
        if (slideFlags & 1) updateSlide(dt);
        if (scrolling) updateScroll(dt);
    }

    virtual bool moveCursorUp(bool noWrap) {
        const std::uint32_t count = impl.getCount();
        if (count <= 1) return false;
        if (scrolling && wrapJump) return false;
        if (noWrap && cursor == 0) return false;
        const std::uint32_t old = cursor;
        const std::uint32_t next = (cursor + count - 1) % count;
        setCursor(next, shownTop());
        if (cursor == old) return false;
        wrapJump = old < next;
        return true;
    }

    virtual bool moveCursorDown(bool noWrap) {
        const std::uint32_t count = impl.getCount();
        const std::uint32_t n = count == 0 ? 1 : count;
        if (scrolling && wrapJump) return false;
        if (noWrap && cursor + 1 >= n) return false;
        const std::uint32_t old = cursor;
        const std::uint32_t next = (cursor + 1) % n;
        setCursor(next, shownTop());
        if (cursor == old) return false;
        wrapJump = next < old;
        return true;
    }

    virtual bool pageUp() {
        if (impl.getCount() < 2) return false;
        const std::uint32_t t = shownTop(), c = cursor;
        std::uint32_t newTop, newCursor;
        if (t >= V) {
            cursorRow = c - t;
            newTop = t - V;
            newCursor = c - V;
            pageJump = true;
        } else {
            newTop = 0;
            newCursor = c >= V ? c - V : 0;
            if (newCursor == c) return false;
            if (c >= V) {
                cursorRow = newCursor;
                pageJump = true;
            } else {
                pageJump = false;
            }
        }
        cursor = newCursor;
        startScroll(newTop);
        return true;
    }

    virtual bool pageDown() {
        const std::uint32_t count = impl.getCount();
        const std::uint32_t n = count == 0 ? 1 : count;
        const std::uint32_t t = shownTop(), c = cursor;
        std::uint32_t newTop, newCursor;
        if (std::uint64_t(t) + 2 * V <= n) {
            cursorRow = c - t;
            newTop = t + V;
            newCursor = c + V;
            pageJump = true;
        } else {
            newTop = n >= V ? n - V : 0;
            newCursor = std::uint64_t(c) + V < n ? c + V : n - 1;
            if (newCursor == c) return false;
            if (std::uint64_t(c) + V >= n) {
                pageJump = false;
            } else {
                cursorRow = newCursor - newTop;
                pageJump = true;
            }
        }
        cursor = newCursor;
        startScroll(newTop);
        return true;
    }

    // Plain virtual functions of the interface; the list itself never calls them.
    virtual void onHook(std::int32_t) {}
    virtual float getListWidth() { return Impl::kListWidth; }

    // Moves the cursor to item a with b shown on top, scrolling when a is outside the window.
    void setCursor(std::uint32_t a, std::uint32_t b) {
        if (a < b)
            startScroll(a);
        else if (std::uint64_t(a) >= std::uint64_t(b) + V)
            startScroll(a - (V - 1));
        else if (a != b + cursorRow)
            cursorRow = a - b;
        cursor = a;
    }

    void refreshCells() {
        container->position = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        container->flags |= kObjectDirty;
        for (std::uint32_t i = 0; i < C; ++i) impl.refreshCell(cells[i], top + i);
        if (scrollBar) {
            const std::uint32_t n = std::max<std::uint32_t>(impl.getCount(), 1);
            scrollBar->setHidden(n <= V);
            scrollBar->setItemCount(std::int32_t(n));
        }
    }

    void setScrollPosition(float p, std::uint32_t newTop) {
        if (newTop != top) {
            top = newTop;
            refreshCells();
        }
        scrollPos = p;
        container->position = Vector(0.0f, float(std::int64_t(top) * H) - p, 0.0f, 1.0f);
        container->flags |= kObjectDirty;
        if (scrollBar) scrollBar->setPositionFloat(p / float(H));
    }

    void resetToTop() {
        container->position = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        container->flags |= kObjectDirty;
        scrolling = wrapJump = pageJump = false;
        scrollPos = 0.0f;
        top = cursor = 0;
        refreshCells();
        if (scrollBar) scrollBar->setPosition(0);
        update(0.0f);
    }

    // Ends a running scroll at once (a screen rebuilding its data does so before resetToTop).
    void finishScroll() {
        if (!scrolling) return;
        scrollElapsed = scrollDuration;
        onUpdate(0.0f);
    }

    // The base rectangle of a row inside the first row's place: the policy's point in it (x, y),
    // w 0; the row's own offset is the caller's.
    void getRowRect(Vector& out, std::uint32_t index) { out = impl.getCursorOffset(index); }

    // The finger point of the cursor row in screen space, w 1.
    void getCursorPosition(Vector& out) {
        const std::uint32_t row = cursorScreenRow();
        Vector p;
        getRowRect(p, cursor);
        worldMatrix.transformVector(out, Vector(p.x, p.y + float(std::int64_t(row) * H), p.z, p.w + 1.0f));
    }

    void setSlideMode(std::int32_t mode, float startProgress) {
        if (mode == slideMode) return;
        const std::uint32_t kept = cursorScreenRow();
        slideProgress = startProgress;
        slideFlags = (slideFlags & 0x2u) | 0x1u | ((kept & 0x3Fu) << 2);
        if (scrollBar) scrollBar->setHidden(mode == kSlideOutHide);
        slideMode = mode;
    }
    void setSlideLeftwards(bool on) { slideFlags = on ? (slideFlags | 0x2u) : (slideFlags & ~0x2u); }

    void attachScrollBar() {
        if (scrollBar) return;
        scrollBar = new GuiMainScrollBar(std::int32_t(V) * H, std::int32_t(V));
        scrollBar->position = Vector(float(listWidth - GuiMainScrollBar::kWidth), 0.0f, 0.0f, 1.0f);
        scrollBar->flags |= kObjectDirty;
        scrollBar->setItemCount(std::int32_t(impl.getCount()));
        scrollBar->setPosition(0);
        scrollBar->addAction(GuiAction::createDefaultIn(1));
        scrollBar->addAction(GuiAction::createDefaultOut(3));
        appendChild(scrollBar);
    }

    std::uint32_t count() { return impl.getCount(); }
    GuiComponent* cellAt(std::uint32_t slot) const { return slot < C ? cells[slot] : nullptr; }

    Impl impl;
    GuiComponent* container = nullptr;
    float scrollPos = 0.0f;
    float scrollStart = 0.0f;
    float scrollTarget = 0.0f;
    float scrollElapsed = 0.0f;
    float scrollDuration = kScrollMs;
    bool scrolling = false;
    bool wrapJump = false;
    bool pageJump = false;
    std::uint32_t top = 0;
    std::uint32_t targetTop = 0;
    std::uint32_t cursor = 0;
    GuiComponent* cells[C] = {};
    std::int32_t clipX = -40;
    std::int32_t clipWidth = 1360;
    std::int32_t clipHeight = std::int32_t(V) * H;
    std::uint32_t cursorRow = 0;
    GuiMainScrollBar* scrollBar = nullptr;
    std::int32_t listWidth = 1280;
    std::int32_t slideMode = kSlideOut;
    float slideProgress = 0.0f;
    std::uint32_t slideFlags = 0;  // bit 0 running, bit 1 leftwards, bits 2-7 the kept row

protected:
    std::uint32_t shownTop() const { return scrolling ? targetTop : top; }
    std::uint32_t cursorScreenRow() const {
        if (pageJump) return cursorRow;
        const std::int64_t row = std::int64_t(cursor) - std::int64_t(top);
        return std::uint32_t(std::clamp<std::int64_t>(row, 0, std::int64_t(V) - 1));
    }

    void startScroll(std::uint32_t newTop) {
        scrollStart = scrollPos;
        scrollTarget = float(std::int64_t(newTop) * H);
        targetTop = newTop;
        scrollElapsed = 0.0f;
        scrolling = true;
    }

private:
    void updateSlide(float dt) {
        slideProgress = std::min(slideProgress + dt, kSlideMs);
        const float t = slideProgress / kSlideMs;
        const float dx = (slideFlags & 0x2u) ? -1280.0f : 1280.0f;
        const std::uint32_t kept = (slideFlags >> 2) & 0x3Fu;
        const float f = slideMode == kSlideIn ? 1.0f - t : t;
        for (std::uint32_t i = 0; i < V; ++i) {
            const float startY = float(std::int32_t(i) * H);
            const float endX = i == kept ? 0.0f : dx;
            const float endY = i == kept ? 0.0f : startY;
            cells[i]->position = Vector(endX * f, startY + (endY - startY) * f, 0.0f, 1.0f);
            cells[i]->flags |= kObjectDirty;
            cells[i]->setHidden(slideMode == kSlideOutHide && t >= 1.0f && i != kept);
        }
        if (scrollBar) scrollBar->setHidden(std::max<std::uint32_t>(impl.getCount(), 1) <= V || slideMode == kSlideOutHide);
        if (t >= 1.0f) slideFlags &= ~0x1u;
    }

    void updateScroll(float dt) {
        scrollElapsed += dt;
        if (scrollElapsed >= scrollDuration) {
            scrollElapsed = scrollDuration;
            scrolling = wrapJump = pageJump = false;
            setScrollPosition(scrollTarget, targetTop);
        } else if (scrollStart == scrollTarget) {
            setScrollPosition(scrollTarget, targetTop);
        } else {
            const float e = Gf::easeSineIn(scrollElapsed / scrollDuration);
            const float p = (1.0f - e) * scrollStart + e * scrollTarget;
            setScrollPosition(p, std::uint32_t(std::int64_t(p) / H));
        }
    }
};

template <class Impl>
class GuiVirtualPopupListBox : public GuiVirtualListBox<Impl> {
    using Base = GuiVirtualListBox<Impl>;

public:
    static constexpr float kGrownScale = 1.3333334f;
    // A row grows whole in 125 ms.
    static constexpr float kGrowthPerMs = 1.3333333730697632f / 500.0f;

    template <class... Args>
    explicit GuiVirtualPopupListBox(Args&&... args) : Base(static_cast<Args&&>(args)...) {
        for (float& s : rowScale) s = 1.0f;
    }

    void onUpdate(float dt) override {
        const std::uint32_t oldTop = this->top;
        Base::onUpdate(dt);
        if (!popupEnabled) return;
        constexpr std::uint32_t C = Base::C;
        if (this->top < oldTop) {
            const std::uint32_t d = oldTop - this->top;
            const std::uint32_t keep = std::min(d, C);
            for (std::uint32_t i = C; i-- > keep;) apply(i, rowScale[i - d]);
            for (std::uint32_t i = 0; i < keep; ++i) apply(i, 1.0f);
        } else if (this->top > oldTop) {
            const std::uint32_t d = this->top - oldTop;
            for (std::uint32_t i = 0; d < C && i < C - d; ++i) apply(i, rowScale[i + d]);
            for (std::uint32_t i = d < C ? C - d : 0; i < C; ++i) apply(i, 1.0f);
        }
        const float r = dt * kGrowthPerMs;
        for (std::uint32_t i = 0; i < C; ++i) {
            const float s = rowScale[i];
            float next = s;
            if (highlight && this->top + i == this->cursor && this->slideMode != Base::kSlideOutHide) {
                if (s < kGrownScale) next = std::min(s + r, kGrownScale);
            } else if (s > 1.0f) {
                next = std::max(s - r, 1.0f);
            }
            if (next != s) apply(i, next);
        }
        const std::int64_t cursorRow = std::int64_t(this->cursor) - std::int64_t(this->top);
        // Drawn last, above the neighbours it overlaps.
        if (cursorRow >= 0 && cursorRow < std::int64_t(C)) this->container->appendChild(this->cells[cursorRow]);
    }

    float rowScale[Base::C] = {};
    bool highlight = false;
    bool popupEnabled = false;

private:
    static std::int32_t originKind(std::uint32_t row) {
        if (row == 0) return -1;
        return row >= Base::V - 1 ? 1 : 0;
    }
    void apply(std::uint32_t row, float scale) {
        rowScale[row] = scale;
        Impl::setRowScale(this->cells[row], scale);
        Impl::setScaleOrigin(this->cells[row], originKind(row));
    }
};

}  // namespace vireo::gui
