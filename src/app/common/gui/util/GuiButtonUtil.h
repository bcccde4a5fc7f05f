// Pad input of the menus as calls of a button listener: a table of sixteen button records
// built from one pad event, then walked in order.
#pragma once
#include <cstdint>

namespace vireo::io {
struct PadState;
}

namespace vireo::gui {

constexpr std::int32_t kMenuButtonCount = 16;

struct ButtonRecord {
    std::uint8_t enabled;
    std::uint8_t pressed;
    std::uint8_t repeated;
};

struct ButtonEvent {
    const ButtonRecord* record;
    std::int32_t index;  // 0-15
};

// A menu that takes pad buttons. Indices 0-3 (bits 0x1, 0x2, 0x4, 0x8) reach handlers 1-4 with
// the repeated flag; 4 (confirm) handler 5; 5 (cancel) handler 6; 6 (0x10) handler 8; 7
// (0x40) handler 7; 8-15 handlers 9-16. Handlers a menu does not take stay empty.
class IButtonEvent {
public:
    virtual ~IButtonEvent() = default;
    // Calls the handler of the event's index: true; false for an index outside 0-15. A
    // handler's own answer is the override's to give.
    virtual bool onEvent(const ButtonEvent& event);
    virtual void onButton1(bool /*repeated*/) {}
    virtual void onButton2(bool /*repeated*/) {}
    virtual void onButton3(bool /*repeated*/) {}
    virtual void onButton4(bool /*repeated*/) {}
    virtual void onButton5() {}
    virtual void onButton6() {}
    virtual void onButton7() {}
    virtual void onButton8() {}
    virtual void onButton9() {}
    virtual void onButton10() {}
    virtual void onButton11() {}
    virtual void onButton12() {}
    virtual void onButton13() {}
    virtual void onButton14() {}
    virtual void onButton15() {}
    virtual void onButton16() {}
};

namespace util {

// The pad bit of each table index, with the current confirm and cancel assignment.
std::uint32_t buttonBitOf(std::int32_t index);
// Fills the table from the pad event through the GuiManager's input mask: every record is
// enabled when a held button is in mask; pressed when newly pressed; repeated when repeating
// and not newly pressed. A null event stops the program.
void buildButtonStates(ButtonRecord table[kMenuButtonCount], const io::PadState* event, std::uint32_t mask);
// Calls the listener for every firing record in order (a direction when pressed or repeated,
// any other button when pressed) until one call answers true, then refreshes the focus
// decorations. Nothing for a null listener.
void dispatchButtons(const ButtonRecord table[kMenuButtonCount], IButtonEvent* listener);
// The finger cursor, the focus screen's help and its key guide.
void refreshFocusDecorations();

}  // namespace util
}  // namespace vireo::gui
