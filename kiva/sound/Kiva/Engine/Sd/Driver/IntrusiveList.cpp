/*
 * Links and unlinks elements through the IntrusiveLink found linkOffset_ bytes into each, so
 * PushBack and Remove take a few fixed steps at any length. Both keep count_ and the link's owner
 * in step with the chain, because At bounds its walk by count_ and Contains looks at nothing but
 * the owner.
 */
#include <Kiva/Engine/Sd/Driver/IntrusiveList.h>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {
thread_local std::int32_t tAtSteps = 0;
}

void IntrusiveList::Init(std::size_t linkOffset) {
    first_ = last_ = nullptr;
    count_ = 0;
    linkOffset_ = linkOffset;
}

void IntrusiveList::PushBack(void* element) {
    IntrusiveLink* link = LinkOf(element);
    if (!last_) {
        first_ = last_ = element;
        link->prev = link->next = nullptr;
    } else {
        link->prev = last_;
        link->next = nullptr;
        LinkOf(last_)->next = element;
        last_ = element;
    }
    link->owner = this;
    ++count_;
}

void* IntrusiveList::Remove(void* element) {
    IntrusiveLink* link = LinkOf(element);
    // Read before the links are cleared below. After the last element it is null, and a null given
    // to Next starts again at first_, so a removing walk must stop there.
    void* next = link->next;
    if (link->prev)
        LinkOf(link->prev)->next = link->next;
    else
        first_ = link->next;
    if (link->next)
        LinkOf(link->next)->prev = link->prev;
    else
        last_ = link->prev;
    link->prev = link->next = nullptr;
    link->owner = nullptr;
    --count_;
    return next;
}

void* IntrusiveList::Next(const void* element) const {
    return element ? LinkOf(element)->next : first_;
}

void* IntrusiveList::Prev(const void* element) const {
    return element ? LinkOf(element)->prev : last_;
}

void* IntrusiveList::At(std::int32_t index) const {
    if (index < 0 || index >= count_) return nullptr;
    // The walk starts from the nearer end: of 5 elements, index 1 is one step from first_ and
    // index 3 one step back from last_.
    if (index < count_ / 2) {
        void* element = first_;
        for (std::int32_t i = 0; i < index; ++i, ++tAtSteps) element = LinkOf(element)->next;
        return element;
    }
    void* element = last_;
    for (std::int32_t i = count_ - 1; i > index; --i, ++tAtSteps) element = LinkOf(element)->prev;
    return element;
}

bool IntrusiveList::Contains(const void* element) const {
    return LinkOf(element)->owner == this;
}

namespace testing {
std::int32_t AtSteps() {
    return tAtSteps;
}
void ResetAtSteps() {
    tAtSteps = 0;
}
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::Driver
