/*
 * Makes a node's type-erased call. Each invoker casts the function back to the signature of the
 * thunk that TaskNode::Set stored, so invoker and thunk must be chosen as a pair.
 */
#include <Kiva/Engine/Common/TaskNode.h>

namespace Varn::Kiva::Engine::Common {
namespace {

void* Adjusted(void* object, const TaskMethod* method) { return static_cast<char*>(object) + method->adjustment; }

}  // namespace

void InvokeWithArgument(void* object, const TaskMethod* method, std::int32_t* argument) {
    reinterpret_cast<void (*)(void*, std::int32_t*)>(method->function)(Adjusted(object, method), argument);
}

void InvokeWithoutArgument(void* object, const TaskMethod* method, std::int32_t*) {
    reinterpret_cast<void (*)(void*)>(method->function)(Adjusted(object, method));
}

}  // namespace Varn::Kiva::Engine::Common
