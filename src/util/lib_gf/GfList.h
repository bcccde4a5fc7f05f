// Intrusive doubly linked lists and the hashed-node base of the Gf containers. Nodes are not
// owned by a list; a node belongs to at most one list at a time. No locking: the owner of a
// list guards it.
#pragma once
#include <cstdint>

namespace Gf {

struct GfListNode {
    GfListNode* next = nullptr;
    GfListNode* prev = nullptr;
};

// {head, tail, count}.
struct GfList {
    GfListNode* head = nullptr;
    GfListNode* tail = nullptr;
    std::uint32_t count = 0;

    void pushBack(GfListNode* node) {
        if (node == nullptr) return;
        node->next = nullptr;
        node->prev = tail;
        if (tail != nullptr)
            tail->next = node;
        else
            head = node;
        tail = node;
        ++count;
    }
    void pushFront(GfListNode* node) {
        if (node == nullptr) return;
        node->prev = nullptr;
        node->next = head;
        if (head != nullptr)
            head->prev = node;
        else
            tail = node;
        head = node;
        ++count;
    }
    // The node must be in this list (not checked). Returns the node; null does nothing.
    GfListNode* remove(GfListNode* node) {
        if (node == nullptr) return nullptr;
        if (node->prev != nullptr)
            node->prev->next = node->next;
        else
            head = node->next;
        if (node->next != nullptr)
            node->next->prev = node->prev;
        else
            tail = node->prev;
        node->next = node->prev = nullptr;
        --count;
        return node;
    }
};

// A list node that lives in a hash table of T: equality against a key node of the same class,
// a 32-bit hash that picks the bucket, and a debug print.
template <class T>
class GfHashedNodeBase : public GfListNode {
public:
    GfHashedNodeBase() = default;
    GfHashedNodeBase(const GfHashedNodeBase&) = delete;
    GfHashedNodeBase& operator=(const GfHashedNodeBase&) = delete;
    virtual bool isEqual(const T* key) const = 0;
    virtual std::uint32_t getHash() const = 0;
    virtual void debugPrint() const {}
    virtual ~GfHashedNodeBase() = default;

    T* nextNode() const { return static_cast<T*>(static_cast<GfHashedNodeBase*>(next)); }
};

// Walks one bucket for a node equal to key; null when none.
template <class T>
T* findInBucket(const GfList& bucket, const T* key) {
    for (GfListNode* n = bucket.head; n != nullptr; n = n->next) {
        T* node = static_cast<T*>(static_cast<GfHashedNodeBase<T>*>(n));
        if (node->isEqual(key)) return node;
    }
    return nullptr;
}

}  // namespace Gf
