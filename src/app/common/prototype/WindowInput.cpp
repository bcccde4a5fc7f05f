// The window's input: the pad's button words become key indices dispatched on the focused
// item. Everything here runs with the manager's menuLock held by the caller (the input pass,
// or setFocus under a flat function), so the window-opening actions use the manager's
// lock-held forms and callbacks are only posted for the drain after the pass.
#include <app/common/prototype/Window.h>

#include <app/common/io/Hid.h>
#include <app/common/prototype/MenuValue.h>
#include <app/common/prototype/PrototypeMenuManager.h>

namespace vireo::PrototypeMenu {
namespace {

// The 32-bit content of a value: an int, a float's bits, a text pointer's low word.
std::int32_t payload32(const MenuValue& v) { return std::int32_t(std::uint32_t(std::uintptr_t(v.payload))); }

// Null for a pad other than 0 or 1, or when there is no input device object.
const io::PadState* padOf(std::int32_t pad) {
    io::Hid* hid = io::getHid();
    if (hid == nullptr || pad < 0 || pad > 1) return nullptr;
    return hid->pads[pad];
}

// Among the non-zero codes the lower one wins: 3 and 1 give 1, while 0 and 3 give 3.
std::int32_t strongest(std::int32_t a, std::int32_t b) {
    // 1 beats 2 beats 3 beats 0.
    if (a == kFeedbackNone) return b;
    if (b == kFeedbackNone) return a;
    return a < b ? a : b;
}

// Open (and reset) the named window on pad, first moved to at when given.
std::int32_t openNamed(const char* name, std::int32_t pad, const Vector* at) {
    Window* target = name != nullptr ? findWindow(name, false) : nullptr;
    if (target == nullptr) return kFeedbackNone;
    if (at != nullptr) target->position = *at;
    // A result left from an earlier showing would make the window look finished as soon as it
    // opens.
    target->resetResult();
    openWindowLocked(name, pad, false);
    return kFeedbackDecided;
}

}  // namespace

// Turns one key into an action and carries it out. A function bound to the item wins over the
// item's default action, and the returned code tells pollInput what kind of feedback the key
// earned.
std::int32_t Window::handleKey(std::int32_t key, Item* item) {
    Item* target = item != nullptr ? item : this;
    const KeyFunc* bound = target->findKeyFunc(key);
    const std::int32_t action = bound != nullptr ? bound->action() : target->getDefaultKeyAction(key);
    // Static, so the references below stay valid when no function is bound.
    static const MenuValue none;
    const MenuValue& value1 = bound != nullptr ? bound->value1 : none;
    const MenuValue& value2 = bound != nullptr ? bound->value2 : none;
    auto postChange = [this] { postEvent(kEventChange); };
    std::int32_t code = kFeedbackNone;

    switch (action) {
    case kActionMoveFocus: {
        // Keys 0 to 3 double as direction numbers; another key bound to this action searches in
        // direction 0.
        const std::int32_t direction = key >= 0 && key <= 3 ? key : 0;
        if (Item* next = target->findSelectable(direction)) {
            setFocus(next);
            code = kFeedbackMoved;
        }
        break;
    }
    case kActionDecide:
    case kActionDecideQuietly:
        decide(target, payload32(value1));
        // The quiet form stores the same result but posts no change event.
        if (action == kActionDecide) postChange();
        code = kFeedbackDecided;
        break;
    case kActionCancel:
        cancel();
        postChange();
        code = kFeedbackCancelled;
        break;
    case kActionIncrement:
    case kActionDecrement: {
        const std::int32_t changed =
            action == kActionIncrement ? target->incrementValue() : target->decrementValue();
        // The change event goes out even when the value did not change; only the feedback code
        // depends on that.
        postChange();
        if (changed != 0) code = kFeedbackMoved;
        break;
    }
    case kActionOpenWindow:
        code = openNamed(value1.asString(), pad, nullptr);
        break;
    case kActionOpenWindowAtFocus: {
        Vector at;
        // Stays null when nothing has the focus, and the window then opens at the position it
        // already has. Otherwise it opens 5 right of and 5 below the focused item's point, so
        // (100, 80) gives (105, 85).
        const Vector* where = nullptr;
        if (focusedItem != nullptr) {
            focusedItem->getAbsoluteRect(at);
            at.x += 5.0f;
            at.y += 5.0f;
            where = &at;
        }
        code = openNamed(value1.asString(), pad, where);
        break;
    }
    case kActionCloseWindow:
        if (const char* name = value1.asString()) hideWindowTree(findWindow(name, false), false);
        code = kFeedbackCancelled;
        break;
    case kActionCloseOwnWindow:
        hideWindowTree(this, false);
        code = kFeedbackCancelled;
        break;
    case kActionFocusItem:
        if (const char* name = value1.asString()) {
            // A name that finds nothing leaves the focus where it is and gives no feedback.
            if (Item* named = findItem(name)) {
                setFocus(named);
                code = kFeedbackMoved;
            }
        }
        break;
    case kActionPassToParent:
        // The parent is searched for its own binding and default action, and may pass the key on
        // again; the climb ends at an item without a parent.
        if (Item* parent = target->getParent()) code = handleKey(key, parent);
        break;
    case kActionNotifyCallBack:
        // Posted, not called, since menuLock is held here. The code stays 0, so the callback's own
        // answer does not reach this step's feedback.
        if (CallBack* callback = target->findCallBack())
            postCallBackEvent(callback, kEventKey, key, value1.payload, value2.payload);
        postChange();
        break;
    // Jumps several items in one go, stopping early when the search finds nothing more or turns
    // back on itself.
    case kActionMoveFocusBy: {
        std::int32_t steps = payload32(value1);
        // Zero steps stands for the usual jump of four.
        if (steps == 0) steps = 4;
        const std::int32_t direction = payload32(value2);
        Item* current = focusedItem;
        if (current == nullptr) break;
        Vector previous = current->position;
        Vector previousStep(1.0f, 0.0f, 0.0f, 1.0f);
        for (std::int32_t i = 0; i < steps; ++i) {
            Item* next = current->findSelectable(direction);
            if (next == nullptr) break;
            const Vector step(next->position.x - previous.x, next->position.y - previous.y,
                              next->position.z - previous.z, 1.0f);
            const float dot = previousStep.x * step.x + previousStep.y * step.y + previousStep.z * step.z;
            // A negative dot product means the step goes against the one before, as when the
            // search wraps round. With items at y 0, 20 and 40 and then 0 again, the steps are 20,
            // 20 and -40; 20 * -40 is below zero, so the walk stops at 40. The first step has
            // nothing to be compared with.
            if (i > 0 && dot < 0.0f) break;
            current = next;
            previous = next->position;
            previousStep = step;
        }
        // The focus is set once, at the end, so the items passed over get no focus keys.
        if (current != nullptr && current != target) {
            setFocus(current);
            code = kFeedbackMoved;
        }
        break;
    }
    default: break;
    }

    // Only a bound function carries these two options; a default action skips them.
    if (item != nullptr && bound != nullptr) {
        if (bound->callsHook()) item->onDecide();
        if (bound->marksItem()) {
            // The mark is cleared throughout the window first, so it moves to this item and does
            // not pile up.
            setFlagRecursive(2, false);  // Marked
            item->setMarked();
        }
    }
    return code;
}

// Collects at most one key from each of the four groups, so the eight places are enough, then
// dispatches them in group order and the releases last.
std::int32_t Window::pollInput() {
    // Keys need a target; this falls back to the window itself when nothing in it can be selected.
    if (focusedItem == nullptr) focusFirst();
    const io::PadState* state = padOf(pad);
    if (state == nullptr) return kFeedbackNone;
    const std::uint32_t pressed = state->pressed, released = state->released, held = state->repeated;
    const std::uint32_t decideBit = io::confirmButtonMask, cancelBit = io::cancelButtonMask;

    std::int32_t keys[8];
    std::int32_t count = 0;
    // A: the centre buttons.
    if (pressed & 0x4000)
        keys[count++] = 14;
    else if (pressed & 0x8000)
        keys[count++] = 15;
    // B: decide (only on an enabled item, and then nothing else of the group), 0x10, cancel, 0x40.
    if (pressed & decideBit) {
        if (focusedItem != nullptr && focusedItem->hasFlag(ItemFlags::Enabled)) keys[count++] = kKeyDecide;
    } else if (pressed & 0x10) {
        keys[count++] = 4;
    } else if (pressed & cancelBit) {
        keys[count++] = kKeyCancel;
    } else if (pressed & 0x40) {
        keys[count++] = 5;
    }
    // C: directions with repeat.
    if (held & 0x2)
        keys[count++] = kKeyDown;
    else if (held & 0x1)
        keys[count++] = kKeyUp;
    else if (held & 0x4)
        keys[count++] = kKeyLeft;
    else if (held & 0x8)
        keys[count++] = kKeyRight;
    // D: the shoulder buttons.
    static constexpr std::uint32_t kGroupD[6][2] = {{0x100, 8}, {0x800, 11}, {0x200, 9},
                                                    {0x1000, 12}, {0x400, 10}, {0x2000, 13}};
    // The table's order is the priority: with 0x100 and 0x800 pressed together, only key 8 is
    // sent.
    for (const auto& [bit, key] : kGroupD)
        if (pressed & bit) {
            keys[count++] = std::int32_t(key);
            break;
        }

    std::int32_t code = kFeedbackNone;
    // focusedItem is read afresh for each key, so a shoulder key in the same step goes to the item
    // a direction has just moved to. A decision does not stop the keys after it.
    for (std::int32_t i = 0; i < count; ++i) code = strongest(code, handleKey(keys[i], focusedItem));
    // Releases, each on its own.
    if (released & 0x100) code = strongest(code, handleKey(16, focusedItem));
    if (released & 0x800) code = strongest(code, handleKey(17, focusedItem));
    // Unlike the press, the release of the decide button is sent even when the focused item is not
    // enabled.
    if (released & decideBit) code = strongest(code, handleKey(19, focusedItem));
    if (released & 0x10) code = strongest(code, handleKey(18, focusedItem));
    return code;
}

}  // namespace vireo::PrototypeMenu
