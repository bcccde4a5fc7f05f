// A doubly linked list that never allocates: each element embeds an IntrusiveLink at a fixed
// byte offset, given to Init; an element may sit in several lists through several links.
// Elements are named by their start address. No lock: the owner guards the list.
// To remove while walking, continue with the element Remove returns.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class IntrusiveList;

// Three nulls while the element is in no list.
struct IntrusiveLink {
    void* prev = nullptr;
    void* next = nullptr;
    IntrusiveList* owner = nullptr;
};

class IntrusiveList {
public:
    IntrusiveList() = default;
    explicit IntrusiveList(std::size_t linkOffset) { Init(linkOffset); }

    void Init(std::size_t linkOffset);  // empties the list (links of old elements untouched)
    void PushBack(void* element);
    // Unlinks an element of this list (another list's element is the caller's fault) and
    // returns the element that followed it, null when it was last.
    void* Remove(void* element);
    void* Next(const void* element) const;  // null: the first element
    void* Prev(const void* element) const;  // null: the last element
    void* At(std::int32_t index) const;     // null outside 0 .. count - 1
    bool Contains(const void* element) const;

    void* First() const { return first_; }
    void* Last() const { return last_; }
    std::int32_t Count() const { return count_; }
    std::size_t LinkOffset() const { return linkOffset_; }
    IntrusiveLink* LinkOf(const void* element) const {
        return reinterpret_cast<IntrusiveLink*>(static_cast<char*>(const_cast<void*>(element)) + linkOffset_);
    }

    // Typed views of the same operations.
    template <class T>
    T* NextOf(const T* element) const {
        return static_cast<T*>(Next(element));
    }
    template <class T>
    T* FirstOf() const {
        return static_cast<T*>(first_);
    }

private:
    void* first_ = nullptr;
    void* last_ = nullptr;
    std::int32_t count_ = 0;
    std::size_t linkOffset_ = 0;
};

namespace testing {
// Links followed by At since the last reset (on the calling thread).
std::int32_t AtSteps();
void ResetAtSteps();
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::Driver
