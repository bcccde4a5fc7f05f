/*
 * Hands two script requests, playing an action and changing state, to the scene's actor functions
 * and pushes their yes or no. Arguments come off the stack last first, so the id, which the script
 * passes first, is popped last.
 */
#include "JavaNativeInterfaceFsm.h"

#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/scene/actor/SceneActorFsm.h>

namespace vireo::lang::java::natives {
namespace {

using window::popBool;
using window::popInt;
using window::popName;
using window::pushBool;

void playAction(VmContext* c) {
    const bool loop = popBool(c);
    const FixedName action = popName(c);
    const std::int32_t id = popInt(c);
    pushBool(c, scene::fsmScriptPlayAction(id, action, loop));
}

void requestState(VmContext* c) {
    const std::int32_t argument = popInt(c);
    const std::int32_t state = popInt(c);
    const std::int32_t id = popInt(c);
    pushBool(c, scene::fsmScriptRequestState(id, state, argument));
}

// A row's function must match its script method's arguments and result.
const NativeRow kRows[] = {
    {"Fsm", "playAction", &playAction},
    {"Fsm", "requestState", &requestState},
};

}  // namespace

const NativeRow* fsmRows() { return kRows; }
std::size_t fsmRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
