// The renderer's intrusive circular doubly linked list node. A new node points to itself both
// ways: an empty ring (a list head) or an unlinked node. Destruction leaves the ring.
#pragma once

namespace Varn::Kiva::Engine::Dw::Renderer {

class LinkTag {
public:
    LinkTag() = default;
    LinkTag(const LinkTag&) = delete;
    LinkTag& operator=(const LinkTag&) = delete;
    virtual ~LinkTag() { Unlink(); }
    // The enclosing object; derived kinds answer theirs.
    virtual void* GetObject() { return this; }

    // Joins the ring of position, right after it (leaving its own ring first).
    void InsertAfter(LinkTag* position) {
        Unlink();
        next = position->next;
        prev = position;
        position->next->prev = this;
        position->next = this;
    }
    // Leaves its ring and points to itself again.
    void Unlink() {
        next->prev = prev;
        prev->next = next;
        next = prev = this;
    }
    bool IsAlone() const { return next == this; }

    LinkTag* next = this;
    LinkTag* prev = this;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
