/*
 * Turns a numbered field command into changes of the field's disable counter, its flags, the
 * application's pause and the screen fade. Counter and flag changes are made directly on the
 * FieldInterface, while the pause and the mode refresh are handed to callMainWork as functions
 * taking three words. Those functions and the fade reach the application through the host hooks,
 * and a hook that is not set is reported through sayAbsentOnce.
 */
#include "FieldInterface.h"

#include <app/common/field/FieldApiFrame.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

namespace vireo::field {
namespace {

// The pause of the field commands: no pause flags.
constexpr std::uint32_t kCommandPause = 0;
constexpr float kCommandFadeSeconds = 0.5f;

// The hooks are fetched when this work runs, not when pause asks for it. The third word only fills
// the signature.
DelegateQueue::Word setApplicationPause(DelegateQueue::Word on, DelegateQueue::Word flags, DelegateQueue::Word) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.setPause)
        hooks.setPause(on != 0, static_cast<std::uint32_t>(flags));
    else
        api::sayAbsentOnce("the application's pause");
    return 0;
}

// The application's pause belongs to the main thread; a script asks from its own.
void pause(bool on) { scene::SceneDataSheet::callMainWork(setApplicationPause, on ? 1 : 0, kCommandPause, 0); }

void screenFade(bool fadeIn) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.screenFade)
        hooks.screenFade(fadeIn, kCommandFadeSeconds);
    else
        api::sayAbsentOnce("the GUI's screen fade");
}

}  // namespace

void FieldInterface::command(std::int32_t command) {
    switch (command) {
    case 0:
    case 1:
        // Commands 0 and 2 add one to the disable counter, 1 and 3 take one off, so the two pairs
        // share one count.
        addDisableCounter(command == 0 ? 1 : -1);
        api::sayAbsentOnce("the field mode of commands 0 and 1");
        break;
    case 2:
        addDisableCounter(1);
        api::sayAbsentOnce("field action 39");
        break;
    case 3:
        addDisableCounter(-1);
        setFlag(7, false);
        break;
    case 4:
    case 5:
        pause(command == 4);
        break;
    case 6:
        api::sayAbsentOnce("the scene words and field action 41 of command 6");
        break;
    case 7:
        api::sayAbsentOnce("the scene word of command 7");
        setFlag(9, false);
        break;
    case 8:
    case 9:
        for (std::int32_t bit = 1; bit <= 3; ++bit) setFlag(bit, command == 8);
        break;
    case 10:
    case 11:
        // Command 10 fades out and pauses, 11 fades in and lifts the pause. The fade hook is
        // called right here, while the pause goes through callMainWork.
        screenFade(command == 11);
        pause(command == 10);
        break;
    case 12:
    case 13:
        api::sayAbsentOnce("the save creator's mode of commands 12 and 13");
        break;
    case 14:
    case 15:
        api::sayAbsentOnce("the field battle switch of commands 14 and 15");
        break;
    case 16:
        api::sayAbsentOnce("field action 44");
        break;
    case 17:
        setFlag(12, false);
        break;
    default:
        break;
    }
}

namespace {

DelegateQueue::Word refreshApplicationMode(DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.refreshAppMode)
        hooks.refreshAppMode();
    else
        api::sayAbsentOnce("the application's mode refresh");
    return 0;
}

}  // namespace

// The mode, like the pause, is the main thread's.
void FieldInterface::refreshAppMode() { scene::SceneDataSheet::callMainWork(refreshApplicationMode); }

}  // namespace vireo::field
