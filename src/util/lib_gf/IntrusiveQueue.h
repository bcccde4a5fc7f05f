// A singly linked queue {head, tail, count} over nodes whose first word links to the next
// node. It never allocates; the link word is a whole pointer.
#pragma once
#include <cstdint>

namespace Gf {

struct IntrusiveQueueNode {
    IntrusiveQueueNode* next = nullptr;
};

class IntrusiveQueue {
public:
    IntrusiveQueueNode* head() const { return head_; }
    IntrusiveQueueNode* tail() const { return tail_; }
    std::int32_t count() const { return count_; }

    // Null does nothing; the node becomes the head (and the tail of an empty queue).
    void pushFront(IntrusiveQueueNode* node) {
        if (!node) return;
        node->next = head_;
        head_ = node;
        if (!tail_) tail_ = node;
        ++count_;
    }

    // Null, an empty queue or a node not in the queue change nothing; otherwise the node is
    // unlinked, its link cleared and the count lowered.
    void remove(IntrusiveQueueNode* node) {
        if (!node || !head_) return;
        if (node == head_) {
            head_ = node->next;
            if (tail_ == node) tail_ = head_;
        } else {
            IntrusiveQueueNode* prev = head_;
            while (prev->next && prev->next != node) prev = prev->next;
            if (prev->next != node) return;
            prev->next = node->next;
            if (tail_ == node) tail_ = prev;
        }
        node->next = nullptr;
        --count_;
    }

private:
    IntrusiveQueueNode* head_ = nullptr;
    IntrusiveQueueNode* tail_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace Gf
