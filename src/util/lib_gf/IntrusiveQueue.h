// A singly linked queue {head, tail, count} over nodes whose first member `next` links to the
// next node. It never allocates; the link word is a whole pointer. Node is any type with a
// `Node* next` member (IntrusiveQueueNode by default). No locking: the owner guards it.
#pragma once
#include <cstdint>

namespace Gf {

struct IntrusiveQueueNode {
    IntrusiveQueueNode* next = nullptr;
};

template <class Node = IntrusiveQueueNode>
class IntrusiveQueue {
public:
    Node* head() const { return head_; }
    Node* tail() const { return tail_; }
    std::int32_t count() const { return count_; }

    // Null does nothing; the node becomes the head (and the tail of an empty queue).
    void pushFront(Node* node) {
        if (!node) return;
        node->next = head_;
        head_ = node;
        if (!tail_) tail_ = node;
        ++count_;
    }

    // Null does nothing; the node becomes the tail (and the head of an empty queue).
    void pushBack(Node* node) {
        if (!node) return;
        node->next = nullptr;
        if (tail_)
            tail_->next = node;
        else
            head_ = node;
        tail_ = node;
        ++count_;
    }

    // The unlinked head; null for an empty queue.
    Node* popFront() {
        Node* node = head_;
        if (node) remove(node);
        return node;
    }

    // Null, an empty queue or a node not in the queue change nothing; otherwise the node is
    // unlinked, its link cleared and the count lowered.
    void remove(Node* node) {
        if (!node || !head_) return;
        if (node == head_) {
            head_ = node->next;
            if (tail_ == node) tail_ = head_;
        } else {
            Node* prev = head_;
            while (prev->next && prev->next != node) prev = prev->next;
            if (prev->next != node) return;
            prev->next = node->next;
            if (tail_ == node) tail_ = prev;
        }
        node->next = nullptr;
        --count_;
    }

private:
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace Gf
