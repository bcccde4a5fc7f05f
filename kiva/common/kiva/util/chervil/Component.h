// The debug UI toolkit's component tree: the component base, containers, panels and frames,
// the input interfaces, the listener interfaces and the toolkit's string. Positions and sizes
// are pixels relative to the parent; mouse points are relative to the receiving component.
// Every toolkit object and buffer comes from the current memory space under
// "Kiva.Util.Chervil". No locks: everything runs on the thread that steps the desktop.
#pragma once
#include <Kiva/Engine/Memory/Object.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Util::Chervil {

class Component;
class Container;
class LayoutManager;

struct Colour {
    std::uint8_t r, g, b, a;
    bool operator==(const Colour&) const = default;
};

namespace Detail {

constexpr const char* kLabel = "Kiva.Util.Chervil";
constexpr ::Varn::Kiva::Engine::Memory::AllocTag kTag{16, 0, kLabel};

// A block from the current space; null (one log line naming what) when the space has none.
void* Allocate(std::size_t bytes, const char* what);
void Free(void* block);
// "[Chervil] <what>: no memory" once per call.
void ReportNoMemory(const char* what);

// Base of every toolkit object: `new T(...)` takes the block from the current space and
// answers null when it has none.
class BaseAllocator : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

// The toolkit's text: a buffer from the current space that never shrinks.
class String {
public:
    String();
    ~String();
    String(const String&) = delete;
    String& operator=(const String&) = delete;
    // False (text and buffer unchanged) when a longer buffer cannot be had.
    bool Assign(const char* text);
    std::int32_t Length() const;
    bool Equals(const char* text) const;
    const char* Data() const { return data_ ? data_ : ""; }
    std::int32_t Capacity() const { return capacity_; }

private:
    char* data_ = nullptr;
    std::int32_t capacity_ = 0;
};

// Pointers (not owned) in a buffer from the current space, doubled as it fills.
class PointerArray {
public:
    PointerArray() = default;
    ~PointerArray();
    PointerArray(const PointerArray&) = delete;
    PointerArray& operator=(const PointerArray&) = delete;
    bool Append(void* pointer, const char* what);  // false when the buffer cannot grow
    // index is clamped to 0..Count(); false when the buffer cannot grow.
    bool Insert(std::int32_t index, void* pointer, const char* what);
    void EraseAt(std::int32_t index);
    std::int32_t Find(const void* pointer) const;  // -1 when absent
    std::int32_t Count() const { return count_; }
    void* At(std::int32_t index) const { return items_[index]; }

private:
    void** items_ = nullptr;
    std::int32_t count_ = 0, capacity_ = 0;
};

// A list of listener pointers, called in the order added.
template <class T>
class ListenerList {
public:
    bool Add(T* listener) { return listener && items_.Append(listener, "listener list"); }
    // The first entry equal to listener; nothing when absent. The freed slot lets a later Add
    // of the same listener succeed whatever the memory space holds.
    void Remove(T* listener) { items_.EraseAt(items_.Find(listener)); }
    std::int32_t Count() const { return items_.Count(); }
    T* At(std::int32_t index) const { return static_cast<T*>(items_.At(index)); }

private:
    PointerArray items_;
};

}  // namespace Detail

// Mouse input; true when consumed.
class MouseEvent {
public:
    virtual ~MouseEvent() = default;
    virtual bool OnLeftButtonDown(std::int32_t, std::int32_t) { return false; }
    virtual bool OnMiddleButtonDown(std::int32_t, std::int32_t) { return false; }
    virtual bool OnRightButtonDown(std::int32_t, std::int32_t) { return false; }
    virtual bool OnLeftButtonUp(std::int32_t, std::int32_t) { return false; }
    virtual bool OnMiddleButtonUp(std::int32_t, std::int32_t) { return false; }
    virtual bool OnRightButtonUp(std::int32_t, std::int32_t) { return false; }
    virtual bool OnMouseMove(std::int32_t, std::int32_t) { return false; }
    virtual bool OnMouseWheel(std::int32_t, std::int32_t, std::int32_t) { return false; }
};

// Pad input of the focused component; direction 0 left, 1 up, 2 right, 3 down.
class PadEvent {
public:
    virtual ~PadEvent() = default;
    virtual void OnDirectionHold(std::int32_t) {}
    virtual void OnDirectionRepeat(std::int32_t) {}
    virtual void OnDecidePress() {}
    virtual void OnDecideRelease() {}
    virtual void OnDecideRepeat() {}
    virtual void OnCancelPress() {}
    virtual void OnCancelRelease() {}
    virtual void OnCancelRepeat() {}
};

class ClickEvent {
public:
    virtual ~ClickEvent() = default;
    virtual void OnClick(Component*) {}
    virtual void OnCancel(Component*) {}
};

class ActionEvent {
public:
    virtual ~ActionEvent() = default;
    virtual void OnAction(Component* source, std::int32_t value) = 0;
};

class Window;
class WindowEvent {
public:
    virtual ~WindowEvent() = default;
    virtual void OnWindowEvent(Window* window, std::int32_t code, std::int32_t id) = 0;
};

// Placement under BorderLayout.
enum Region : std::int32_t { kCentre = 0, kNorth = 1, kSouth = 2, kWest = 3, kEast = 4 };

class Component : public Detail::BaseAllocator, public MouseEvent, public PadEvent {
public:
    Component() = default;
    // Gives up the capture and the focus, and leaves the parent (which does not delete it).
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Update() {}
    // (x, y) the absolute position; the clip rectangle is already on the device.
    virtual void Draw(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
    virtual void SetSize(std::int32_t w, std::int32_t h) {
        width = w;
        height = h;
    }
    // Brings the top-level window to the front and takes the focus.
    virtual void RequestFocus();
    virtual bool IsFocusable() { return focusable; }
    virtual bool FillsWidth() { return false; }
    virtual bool FillsHeight() { return false; }
    virtual void DrawFocus();

    // Spatial focus navigation; climbs to the parent when no sibling lies that way.
    void OnDirectionRepeat(std::int32_t direction) override;
    // Bubbles to the parent.
    void OnCancelRepeat() override;

    std::int32_t GetAbsoluteX() const;
    std::int32_t GetAbsoluteY() const;
    // The component and every ancestor are visible.
    bool IsShown() const;

    Container* parent = nullptr;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t region = kCentre;
    Colour colour{0x20, 0x20, 0x20, 0xB0};
    bool owned = false;
    bool closed = false;
    bool visible = true;
    bool focusable = false;
    std::int32_t id = 0;
};

class Container : public Component {
public:
    Container() = default;
    // Removes every child (deleting the owned ones).
    ~Container() override;

    // False (nothing changed, the caller keeps the child) when the child list cannot grow.
    bool Add(Component* child);
    bool AddOwned(Component* child);
    // A pointer that is no child changes nothing.
    void Remove(Component* child);
    void BringToFront(Component* child);
    std::int32_t GetChildCount() const { return children_.Count(); }
    Component* GetChild(std::int32_t index) const {
        return index >= 0 && index < children_.Count() ? static_cast<Component*>(children_.At(index)) : nullptr;
    }

    bool OnLeftButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnMiddleButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnRightButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnLeftButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnMiddleButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnRightButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnMouseMove(std::int32_t x, std::int32_t y) override;
    bool OnMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
    void Update() override;
    void Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
              std::int32_t clipHeight) override;
    void RequestFocus() override;
    bool IsFocusable() override;

private:
    bool AddChild(Component* child, bool own);
    template <class F>
    bool Route(std::int32_t x, std::int32_t y, F call);
    Detail::PointerArray children_;
};

class Panel : public Container {
public:
    Panel() = default;
    ~Panel() override;
    // Add or AddOwned, then grows to hold the child.
    bool AddChild(Component* child);
    bool AddChildOwned(Component* child);
    // Keeps a clone of layout (the caller keeps layout); the old layout stays when no clone
    // can be made.
    virtual void SetLayout(const LayoutManager& layout);
    LayoutManager* GetLayout() const { return layout; }

    void Update() override;
    bool FillsWidth() override;
    bool FillsHeight() override;

protected:
    void Grow(const Component* child);
    LayoutManager* layout = nullptr;
};

// A plain shaded box; style: bit 0 sunken, bit 1 no outline, bit 2 no darkened lower edge.
class Frame : public Component {
public:
    void Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
              std::int32_t clipHeight) override;
    std::int32_t style = 0;
};

}  // namespace Varn::Kiva::Util::Chervil
