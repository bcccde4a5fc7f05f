// The concrete items of a prototype menu. Each changes only its first flags and colours, the
// default action of a few keys, its per-frame update and its drawing; everything else is the
// Item interface. Made by the item factory (createItemOfKind) or directly, in debug memory.
#pragma once
#include <app/common/prototype/Item.h>

#include <cstdint>

namespace vireo::PrototypeMenu {

// Four one-pixel lines: black on the left and top, the colour on the bottom and right.
class Frame : public Item {
public:
    Frame();
    std::int32_t draw(const Vector& p) override;
};

// Filled, in the pulsing highlight while focused.
class Rect : public Item {
public:
    Rect();
    std::int32_t draw(const Vector& p) override;
};

// Its label only.
class Text : public Item {
public:
    Text();
    std::int32_t draw(const Vector& p) override;
};

// A one-pixel rule across its middle; 8 high.
class Separator : public Item {
public:
    Separator();
    std::int32_t draw(const Vector& p) override;
};

// Shadow and face; focused, the face lifts by 2 and pulses; decided, it flashes for a little
// over 83 ms. Nothing is drawn while it lies wholly outside the debug viewport.
class Button : public Item {
public:
    static constexpr std::uint32_t kPressedLookMs = 83;
    Button();
    std::int32_t draw(const Vector& p) override;
    std::int32_t update(std::int32_t elapsedMs) override;
    void onDecide() override;

    std::uint32_t pressTime;
    std::uint8_t pressed = 0;
};

// Toggles 0/1 on left, right and decide; its value is not drawn.
class CheckButton : public Item {
public:
    CheckButton();
    std::int32_t getDefaultKeyAction(std::int32_t key) const override;
    std::int32_t draw(const Vector& p) override;
};

// Body only.
class Counter : public Item {
public:
    Counter() : Item(kKindCounter) {}
};

// Body only.
class TableSelection : public Item {
public:
    TableSelection() : Item(kKindTableSelection) {}
};

// A bar up to the value's place between min and max, with the value text on the right; 50 in
// 0-100, steps by 1 and wraps on left and right.
class Slider : public Item {
public:
    Slider();
    std::int32_t getDefaultKeyAction(std::int32_t key) const override;
    std::int32_t draw(const Vector& p) override;
};

// A line from its position to its far corner, lineWidth wide.
class Line : public Item {
public:
    Line();
    std::int32_t draw(const Vector& p) override;
};

// Nests items; draws nothing itself.
class Group : public Item {
public:
    Group();
    std::int32_t draw(const Vector&) override { return 0; }
    Group* asGroup() override { return this; }

protected:
    explicit Group(std::uint8_t kind);
};

// A group with a frame and thumbs for the directions its content overflows.
class GroupWithScrollBar : public Group {
public:
    GroupWithScrollBar();
    std::int32_t draw(const Vector& p) override;
    virtual GroupWithScrollBar* asGroupWithScrollBar() { return this; }
};

}  // namespace vireo::PrototypeMenu
