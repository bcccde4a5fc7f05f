#include <kiva/util/chervil/Component.h>

#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Draw.h>
#include <kiva/util/chervil/Layout.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Util::Chervil {

namespace Memory = ::Varn::Kiva::Engine::Memory;

namespace Detail {

void ReportNoMemory(const char* what) {
    char line[128];
    std::snprintf(line, sizeof line, "[Chervil] %s: no memory\n", what);
    ::Varn::Kiva::Engine::EngineLog(line, 3);
}

void* Allocate(std::size_t bytes, const char* what) {
    Memory::Space* space = Memory::CurrentSpace();
    void* block = space ? space->Allocate(bytes, kTag) : nullptr;
    if (!block) ReportNoMemory(what);
    return block;
}

void Free(void* block) { Memory::FreeBlock(block); }

void* BaseAllocator::operator new(std::size_t size) noexcept { return Allocate(size, "object"); }
void BaseAllocator::operator delete(void* block) noexcept { Memory::FreeBlock(block); }

String::String() {
    data_ = static_cast<char*>(Allocate(1, "text"));
    if (data_) {
        data_[0] = 0;
        capacity_ = 1;
    }
}

String::~String() { Free(data_); }

bool String::Assign(const char* text) {
    if (!text) text = "";
    const std::size_t length = std::strlen(text);
    if (std::size_t(capacity_) < length + 1) {
        char* bigger = static_cast<char*>(Allocate(length + 1, "text"));
        if (!bigger) return false;
        Free(data_);
        data_ = bigger;
        capacity_ = std::int32_t(length + 1);
    }
    std::memcpy(data_, text, length + 1);
    return true;
}

std::int32_t String::Length() const { return data_ ? std::int32_t(std::strlen(data_)) : 0; }

bool String::Equals(const char* text) const { return std::strcmp(Data(), text ? text : "") == 0; }

PointerArray::~PointerArray() { Free(items_); }

bool PointerArray::Append(void* pointer, const char* what) {
    if (count_ == capacity_) {
        const std::int32_t more = capacity_ ? capacity_ * 2 : 4;
        void** bigger = static_cast<void**>(Allocate(sizeof(void*) * std::size_t(more), what));
        if (!bigger) return false;
        if (count_) std::memcpy(bigger, items_, sizeof(void*) * std::size_t(count_));
        Free(items_);
        items_ = bigger;
        capacity_ = more;
    }
    items_[count_++] = pointer;
    return true;
}

bool PointerArray::Insert(std::int32_t index, void* pointer, const char* what) {
    index = std::clamp(index, std::int32_t(0), count_);
    if (!Append(pointer, what)) return false;
    std::memmove(items_ + index + 1, items_ + index, sizeof(void*) * std::size_t(count_ - 1 - index));
    items_[index] = pointer;
    return true;
}

void PointerArray::EraseAt(std::int32_t index) {
    if (index < 0 || index >= count_) return;
    std::memmove(items_ + index, items_ + index + 1, sizeof(void*) * std::size_t(count_ - index - 1));
    --count_;
}

std::int32_t PointerArray::Find(const void* pointer) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[i] == pointer) return i;
    return -1;
}

}  // namespace Detail

// ---- Component ----

Component::~Component() {
    if (capture == this) capture = nullptr;
    if (focus == this) focus = nullptr;
    if (parent) {
        owned = false;
        parent->Remove(this);
    }
}

std::int32_t Component::GetAbsoluteX() const {
    std::int32_t sum = 0;
    for (const Component* c = this; c; c = c->parent) sum += c->x;
    return sum;
}

std::int32_t Component::GetAbsoluteY() const {
    std::int32_t sum = 0;
    for (const Component* c = this; c; c = c->parent) sum += c->y;
    return sum;
}

bool Component::IsShown() const {
    for (const Component* c = this; c; c = c->parent)
        if (!c->visible) return false;
    return true;
}

void Component::RequestFocus() {
    Component* top = this;
    while (top->parent && top->parent->parent) top = top->parent;
    if (top->parent) top->parent->BringToFront(top);
    focus = this;
}

void Component::DrawFocus() {
    if (IsShown()) DrawFocusFrame(GetAbsoluteX(), GetAbsoluteY(), width, height);
}

void Component::OnCancelRepeat() {
    if (parent) parent->OnCancelRepeat();
}

void Component::OnDirectionRepeat(std::int32_t direction) {
    const std::int32_t ax = GetAbsoluteX(), ay = GetAbsoluteY(), w = width, h = height;
    const std::int32_t right = ax + w, bottom = ay + h;
    const std::int32_t cx = (ax + right) / 2, cy = (ay + bottom) / 2;
    if (!parent) return;
    Container* p = parent;
    Component* best = nullptr;
    std::int32_t bestScore = 32768;
    for (std::int32_t i = 0; i < p->GetChildCount(); ++i) {
        Component* c = p->GetChild(i);
        if (!c || c == focus || !c->IsFocusable() || !c->IsShown()) continue;
        const std::int32_t bx = c->GetAbsoluteX(), by = c->GetAbsoluteY(), bw = c->width, bh = c->height;
        const std::int32_t dx = bx + w / 2 - cx, dy = by + h / 2 - cy;
        const std::int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        bool accepted = false;
        std::int32_t score = 0;
        switch (direction) {
        case 0:
            accepted = bx + bw <= ax || (dx < 0 && 2 * -dx >= ady);
            score = ady - dx;
            break;
        case 1:
            accepted = by + bh <= ay || (dy < 0 && 2 * -dy >= adx);
            score = adx - dy;
            break;
        case 2:
            accepted = right <= bx || (dx > 0 && 2 * dx >= ady);
            score = ady + dx;
            break;
        case 3:
            accepted = bottom <= by || (dy > 0 && 2 * dy >= adx);
            score = adx + dy;
            break;
        default:
            break;
        }
        if (accepted && score < bestScore) {
            best = c;
            bestScore = score;
        }
    }
    if (best) {
        best->RequestFocus();
        WarpPointerTo(nullptr);
        return;
    }
    p->OnDirectionRepeat(direction);
}

// ---- Container ----

Container::~Container() {
    while (children_.Count()) Remove(GetChild(0));
}

bool Container::AddChild(Component* child, bool own) {
    if (!child) return false;
    if (!children_.Append(child, "child list")) return false;
    child->owned = own;
    child->parent = this;
    return true;
}

bool Container::Add(Component* child) { return AddChild(child, false); }
bool Container::AddOwned(Component* child) { return AddChild(child, true); }

void Container::Remove(Component* child) {
    const std::int32_t index = children_.Find(child);
    if (index < 0) return;
    children_.EraseAt(index);
    child->parent = nullptr;
    if (child->owned) delete child;
}

void Container::BringToFront(Component* child) {
    const std::int32_t index = children_.Find(child);
    if (index < 0) return;
    // The erased slot is free again, so the append cannot fail.
    children_.EraseAt(index);
    children_.Append(child, "child list");
}

template <class F>
bool Container::Route(std::int32_t x, std::int32_t y, F call) {
    // A handler may reorder, add or remove children (a window comes to the front, a listener
    // closes a child): each step reads the array afresh and never goes past its end.
    for (std::int32_t i = children_.Count() - 1; i >= 0; i = std::min(i - 1, children_.Count() - 1)) {
        Component* c = GetChild(i);
        if (!c || c->closed || !c->visible) continue;
        const std::int32_t px = x - c->x, py = y - c->y;
        if (px < 0 || py < 0 || px >= c->width || py >= c->height) continue;
        if (call(c, px, py)) return true;
    }
    return false;
}

bool Container::OnLeftButtonDown(std::int32_t x, std::int32_t y) {
    return Route(x, y, [](Component* c, std::int32_t px, std::int32_t py) { return c->OnLeftButtonDown(px, py); });
}
bool Container::OnMiddleButtonDown(std::int32_t x, std::int32_t y) {
    return Route(x, y, [](Component* c, std::int32_t px, std::int32_t py) { return c->OnMiddleButtonDown(px, py); });
}
bool Container::OnRightButtonDown(std::int32_t x, std::int32_t y) {
    return Route(x, y, [](Component* c, std::int32_t px, std::int32_t py) { return c->OnRightButtonDown(px, py); });
}
bool Container::OnLeftButtonUp(std::int32_t x, std::int32_t y) {
    return Route(x, y, [](Component* c, std::int32_t px, std::int32_t py) { return c->OnLeftButtonUp(px, py); });
}
bool Container::OnMiddleButtonUp(std::int32_t x, std::int32_t y) {
    return Route(x, y, [](Component* c, std::int32_t px, std::int32_t py) { return c->OnMiddleButtonUp(px, py); });
}
bool Container::OnRightButtonUp(std::int32_t x, std::int32_t y) {
    return Route(x, y, [](Component* c, std::int32_t px, std::int32_t py) { return c->OnRightButtonUp(px, py); });
}
bool Container::OnMouseMove(std::int32_t x, std::int32_t y) {
    return Route(x, y, [](Component* c, std::int32_t px, std::int32_t py) { return c->OnMouseMove(px, py); });
}
bool Container::OnMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
    return Route(x, y,
                 [delta](Component* c, std::int32_t px, std::int32_t py) { return c->OnMouseWheel(px, py, delta); });
}

void Container::Update() {
    // A child's update may reorder its siblings (a menu brings its sub-menu to the front of
    // the desktop), add or remove them: walking the live array would then skip one child and
    // update another twice. The children of this moment are updated once each, in order,
    // those that are still children when their turn comes.
    constexpr std::int32_t kLocal = 64;
    Component* local[kLocal];
    const std::int32_t n = children_.Count();
    Component** order = local;
    if (n > kLocal)
        order = static_cast<Component**>(Detail::Allocate(sizeof(Component*) * std::size_t(n), "update order"));
    if (order) {
        for (std::int32_t i = 0; i < n; ++i) order[i] = GetChild(i);
        for (std::int32_t i = 0; i < n; ++i) {
            Component* c = order[i];
            if (children_.Find(c) >= 0 && !c->closed) c->Update();
        }
        if (order != local) Detail::Free(order);
    } else {
        for (std::int32_t i = 0; i < children_.Count(); ++i) {
            Component* c = GetChild(i);
            if (!c->closed) c->Update();
        }
    }
    for (std::int32_t i = 0; i < children_.Count();) {
        Component* c = GetChild(i);
        if (c->closed)
            Remove(c);
        else
            ++i;
    }
}

void Container::Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
                     std::int32_t clipHeight) {
    for (std::int32_t i = 0; i < children_.Count(); ++i) {
        Component* c = GetChild(i);
        if (c->closed || !c->visible) continue;
        const std::int32_t cx = x + c->x, cy = y + c->y;
        const std::int32_t left = std::max({cx, clipX, 0});
        const std::int32_t top = std::max({cy, clipY, 0});
        const std::int32_t right = std::min({cx + c->width, clipX + clipWidth, screenWidth});
        const std::int32_t bottom = std::min({cy + c->height, clipY + clipHeight, screenHeight});
        if (right <= left || bottom <= top) continue;
        SetClipRect(left, top, right - left, bottom - top);
        c->Draw(cx, cy, left, top, right - left, bottom - top);
    }
}

void Container::RequestFocus() {
    if (focusable && !closed && visible) {
        Component::RequestFocus();
        return;
    }
    for (std::int32_t i = 0; i < children_.Count(); ++i) {
        Component* c = GetChild(i);
        if (!c->closed && c->visible && c->IsFocusable()) {
            c->RequestFocus();
            return;
        }
    }
}

bool Container::IsFocusable() {
    if (focusable) return true;
    for (std::int32_t i = 0; i < children_.Count(); ++i) {
        Component* c = GetChild(i);
        if (!c->closed && c->visible && c->IsFocusable()) return true;
    }
    return false;
}

// ---- Panel ----

Panel::~Panel() { delete layout; }

void Panel::Grow(const Component* child) {
    const std::int32_t w = std::max(width, child->x + child->width);
    const std::int32_t h = std::max(height, child->y + child->height);
    if (w != width || h != height) SetSize(w, h);
}

bool Panel::AddChild(Component* child) {
    if (!Add(child)) return false;
    Grow(child);
    return true;
}

bool Panel::AddChildOwned(Component* child) {
    if (!AddOwned(child)) return false;
    Grow(child);
    return true;
}

void Panel::SetLayout(const LayoutManager& manager) {
    LayoutManager* clone = manager.Clone();
    if (!clone) return;
    delete layout;
    layout = clone;
    layout->SetTarget(this);
}

void Panel::Update() {
    if (layout) layout->Layout();
    Container::Update();
}

bool Panel::FillsWidth() { return layout && layout->FillsWidth(); }
bool Panel::FillsHeight() { return layout && layout->FillsHeight(); }

// ---- Frame ----

void Frame::Draw(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    DrawBevelBox(style, x, y, width, height, colour.r, colour.g, colour.b, colour.a);
}

}  // namespace Varn::Kiva::Util::Chervil
