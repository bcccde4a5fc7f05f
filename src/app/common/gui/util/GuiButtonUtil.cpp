/*
 * Turns one pad event into calls of a menu's button handlers. buildButtonStates fills a table of
 * records from the event, dispatchButtons walks it in index order and passes firing records to the
 * listener's onEvent, and onEvent picks the handler. The walk ends at the first call that answers
 * true, after which the focus decorations are refreshed.
 */
#include <app/common/gui/util/GuiButtonUtil.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/io/Hid.h>
#include <plat/os/Process.h>

#include <cstring>

namespace vireo::gui {

// Answers true even when the handler is an empty default, so with this version one dispatch
// reaches a single button: if indices 0 and 4 both fire, onButton1 runs and onButton5 does not. An
// override that answers false lets the walk go on.
bool IButtonEvent::onEvent(const ButtonEvent& event) {
    const bool repeated = event.record != nullptr && event.record->repeated != 0;
    switch (event.index) {
        case 0: onButton1(repeated); break;
        case 1: onButton2(repeated); break;
        case 2: onButton3(repeated); break;
        case 3: onButton4(repeated); break;
        case 4: onButton5(); break;
        case 5: onButton6(); break;
        // Bit 0x10 before 0x40 in the table, but their handlers the other way round.
        case 6: onButton8(); break;
        case 7: onButton7(); break;
        case 8: onButton9(); break;
        case 9: onButton10(); break;
        case 10: onButton11(); break;
        case 11: onButton12(); break;
        case 12: onButton13(); break;
        case 13: onButton14(); break;
        case 14: onButton15(); break;
        case 15: onButton16(); break;
        default: return false;
    }
    return true;
}

namespace util {

std::uint32_t buttonBitOf(std::int32_t index) {
    // Entries 4 and 5 are placeholders, because confirm and cancel come from the current
    // assignment below.
    static constexpr std::uint32_t kBits[kMenuButtonCount] = {0x1,    0x2,    0x4,   0x8,   0,     0,     0x10,   0x40,
                                                              0x4000, 0x8000, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
    if (index == 4) return io::confirmButtonMask;
    if (index == 5) return io::cancelButtonMask;
    // An index out of range gives 0, a bit that matches no input.
    return index >= 0 && index < kMenuButtonCount ? kBits[index] : 0;
}

void buildButtonStates(ButtonRecord table[kMenuButtonCount], const io::PadState* event, std::uint32_t mask) {
    if (event == nullptr) plat::os::fatal("[GUI] buildButtonStates: no pad event");
    std::memset(table, 0, sizeof(ButtonRecord) * kMenuButtonCount);
    const GuiManager* manager = getGuiManager();
    const std::uint32_t held = manager->maskInput(event->buttons);
    const std::uint32_t pressed = event->pressed;
    const std::uint32_t repeated = manager->maskInput(event->repeated);
    // One flag for the whole table: a single held button inside mask enables all sixteen records,
    // and a mask of 0 enables none.
    const bool enabled = (mask & held) != 0;
    for (std::int32_t i = 0; i < kMenuButtonCount; ++i) {
        const std::uint32_t bit = buttonBitOf(i);
        const bool isPressed = enabled && (pressed & bit) != 0;
        table[i] = {std::uint8_t(enabled), std::uint8_t(isPressed),
                    std::uint8_t(enabled && !isPressed && (repeated & bit) != 0)};
    }
}

void dispatchButtons(const ButtonRecord table[kMenuButtonCount], IButtonEvent* listener) {
    if (listener == nullptr) return;
    for (std::int32_t i = 0; i < kMenuButtonCount; ++i) {
        const ButtonRecord& r = table[i];
        // Indices 0 to 3 also fire on auto-repeat, so holding a direction keeps moving. The other
        // buttons need a new press.
        const bool fires = i < 4 ? r.enabled && (r.pressed || r.repeated) : r.pressed != 0;
        if (fires && listener->onEvent(ButtonEvent{&r, i})) break;
    }
    // Runs after the handlers, so it sees the focus as they left it, and also when no record
    // fired.
    refreshFocusDecorations();
}

void refreshFocusDecorations() {
    GuiManager* manager = getGuiManager();
    manager->updateFingerCursor();
    manager->refreshFocusHelp();
    manager->refreshFocusKeyGuide();
}

}  // namespace util
}  // namespace vireo::gui
