// Intrusive circular doubly linked list link. A bare link is a list head; an empty head
// and an unlinked link point to themselves. Owners that embed a link as a base class get
// back to themselves with a static_cast, so records stay free of extra pointers.
#pragma once

namespace Varn::Kiva::Engine::Memory::Alternative {

struct Link {
    Link() : next(this), prev(this) {}
    ~Link() { Unlink(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool IsLinked() const { return next != this; }
    bool IsEmpty() const { return next == this; }

    void Unlink() {
        next->prev = prev;
        prev->next = next;
        next = this;
        prev = this;
    }
    // Inserts this unlinked link just before position (before a head: at the tail).
    void InsertBefore(Link* position) {
        next = position;
        prev = position->prev;
        prev->next = this;
        position->prev = this;
    }
    // Inserts this unlinked link just after position (after a head: at the front).
    void InsertAfter(Link* position) { InsertBefore(position->next); }

    Link* next;
    Link* prev;
};

}  // namespace Varn::Kiva::Engine::Memory::Alternative
