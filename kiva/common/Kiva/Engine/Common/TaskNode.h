// A task node: a call (invoker, object, method) with the row and thread slot it runs at.
// Nodes are embedded in their owners and linked into the task table's circular lists;
// the table never allocates or frees them. An unlinked node points to itself.
#pragma once
#include <cstdint>
#include <type_traits>

namespace Varn::Kiva::Engine::Common {

// The two links of a circular doubly linked list; list heads are bare links.
struct TaskLink {
    TaskLink() : next(this), prev(this) {}
    TaskLink(const TaskLink&) = delete;
    TaskLink& operator=(const TaskLink&) = delete;

    bool IsLinked() const { return next != this; }
    // Links the neighbours to each other and makes this link point to itself. Call it under
    // the table's lock (TaskTable::Lock) while the table may run.
    void Unlink() {
        next->prev = prev;
        prev->next = next;
        next = this;
        prev = this;
    }
    // Inserts this (unlinked) link just before position; before a head means at the tail.
    void InsertBefore(TaskLink* position) {
        next = position;
        prev = position->prev;
        prev->next = this;
        position->prev = this;
    }

    TaskLink* next;
    TaskLink* prev;
};

// The method of a node: a thunk that calls the member function, and the adjustment added
// to the object before the call (0 for the engine's nodes).
struct TaskMethod {
    void (*function)() = nullptr;
    std::intptr_t adjustment = 0;
};

// Calls method on object, with or without the argument pointer.
using TaskInvoker = void (*)(void* object, const TaskMethod* method, std::int32_t* argument);

// method.function is a void (*)(void* object, std::int32_t* argument).
void InvokeWithArgument(void* object, const TaskMethod* method, std::int32_t* argument);
// method.function is a void (*)(void* object); the argument is not passed on.
void InvokeWithoutArgument(void* object, const TaskMethod* method, std::int32_t* argument);

// Thread slots of a node: -1 any thread, 0 the main thread, 1 to n-1 task thread i.
constexpr std::int32_t kSharedSlot = -1;
constexpr std::int32_t kMainThreadSlot = 0;

struct TaskNode : TaskLink {
    TaskNode() = default;
    // Unlinks, so a destroyed owner never leaves a dangling node in a list; owners whose
    // node may still be in a live table unlink under the table's lock first.
    ~TaskNode() { Unlink(); }

    // Fills the call for a member function of T taking either no argument or a pointer
    // (const int*, int*, void* ...) to the band's argument; the node keeps its links.
    template <auto Method, class T>
    void Set(T* owner, std::int32_t taskRow, std::int32_t slot, const char* taskName) {
        if constexpr (std::is_invocable_v<decltype(Method), T*>) {
            invoker = &InvokeWithoutArgument;
            method.function = reinterpret_cast<void (*)()>(&NoArgumentThunk<T, Method>);
        } else {
            invoker = &InvokeWithArgument;
            method.function = reinterpret_cast<void (*)()>(&ArgumentThunk<T, Method>);
        }
        method.adjustment = 0;
        object = static_cast<void*>(owner);
        row = taskRow;
        threadSlot = slot;
        name = taskName;
    }

    // Runs the call with the argument pointer (which may be null).
    void Invoke(std::int32_t* argument) const { invoker(object, &method, argument); }

    TaskInvoker invoker = nullptr;
    void* object = nullptr;
    TaskMethod method;
    std::int32_t row = 0;
    std::int32_t threadSlot = kMainThreadSlot;
    const char* name = nullptr;  // constant text, recorded by the profiler

private:
    template <class T, auto Method>
    static void NoArgumentThunk(void* self) {
        (static_cast<T*>(self)->*Method)();
    }
    template <class T, auto Method>
    static void ArgumentThunk(void* self, std::int32_t* argument) {
        (static_cast<T*>(self)->*Method)(argument);
    }
};

}  // namespace Varn::Kiva::Engine::Common
