// A fixed list of id nodes: slot indices handed out from a free list, each with a generation
// counter so that a slot given back and handed out again can be told apart. Used slots also
// form a chain in order of hand-out, walked with a cursor that survives removing the node under
// it. No locking: the owner guards it.
#pragma once
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <cstdint>
#include <vector>

namespace Gf {

class GfIdNodeList {
public:
    struct Node {
        Node* nextFree = nullptr;
        Node* prevFree = nullptr;
        Node* nextUsed = nullptr;
        Node* prevUsed = nullptr;
        std::uint16_t index = 0;
        std::uint16_t generation = 0;
        bool inUse = false;
    };

    // A handed-out slot and the generation its handle carries; {-1, -1} when none.
    struct Slot {
        std::int32_t slot = -1;
        std::int32_t generation = -1;
    };

    explicit GfIdNodeList(std::uint16_t capacity) : nodes_(capacity) {
        // Free list in index order, so the first allocations take slots 0, 1, 2 ...
        for (std::uint16_t i = capacity; i > 0; --i) {
            Node& node = nodes_[i - 1];
            node.index = static_cast<std::uint16_t>(i - 1);
            pushFree(node);
        }
    }
    GfIdNodeList(const GfIdNodeList&) = delete;
    GfIdNodeList& operator=(const GfIdNodeList&) = delete;

    // The first free node, now in use; null when every slot is taken. The caller reads the
    // generation and then advances it (advanceGeneration).
    Node* allocate() {
        Node* node = freeHead_;
        if (node == nullptr) return nullptr;
        unlinkFree(*node);
        markUsed(*node);
        return node;
    }
    static void advanceGeneration(Node* node) { ++node->generation; }

    // The free node at that index, now in use; null when it is in use already (the chains are
    // left alone). An index outside the list stops the program.
    Node* takeAt(std::uint32_t index) {
        if (index >= nodes_.size())
            plat::os::fatal("GfIdNodeList::takeAt: index %u outside the list of %u", unsigned(index), capacity());
        Node& node = nodes_[index];
        if (node.inUse) return nullptr;
        unlinkFree(node);
        markUsed(node);
        return &node;
    }

    // Hands out the slot at index (the first free one for -1). With generation -1 the slot's
    // own counter is returned and advanced; otherwise the given generation is stored and
    // returned. {-1, -1} when no slot is free, and, with a report, for a slot already in use.
    Slot add(std::int32_t index = -1, std::int32_t generation = -1) {
        Node* node = nullptr;
        if (index < 0) {
            node = allocate();
        } else {
            node = takeAt(std::uint32_t(index));
            if (node == nullptr) {
                vireo::reportDebugError(nullptr, __FILE__, __LINE__, 14, "GfIdNodeList: slot %d is already in use",
                                        int(index));
                return Slot{};
            }
        }
        if (node == nullptr) return Slot{};
        Slot slot;
        slot.slot = node->index;
        if (generation == -1) {
            slot.generation = node->generation;
            ++node->generation;
        } else {
            node->generation = static_cast<std::uint16_t>(generation);
            slot.generation = node->generation;
        }
        return slot;
    }

    // Gives a slot back (it is handed out first next time) and advances its generation. The
    // cursor on it moves to the following used node. False for an index outside the list or a
    // slot that is not in use (nothing changes).
    bool removeAt(std::uint32_t index) {
        if (index >= nodes_.size() || !nodes_[index].inUse) return false;
        Node& node = nodes_[index];
        if (cursor_ == &node) cursor_ = node.nextUsed;
        if (node.prevUsed != nullptr) node.prevUsed->nextUsed = node.nextUsed;
        else firstUsed_ = node.nextUsed;
        if (node.nextUsed != nullptr) node.nextUsed->prevUsed = node.prevUsed;
        else lastUsed_ = node.prevUsed;
        node.nextUsed = node.prevUsed = nullptr;
        node.inUse = false;
        ++node.generation;
        pushFree(node);
        --used_;
        return true;
    }

    // Every slot free again, the free list back in index order; generations are kept.
    void releaseAll() {
        freeHead_ = nullptr;
        for (std::size_t i = nodes_.size(); i > 0; --i) {
            Node& node = nodes_[i - 1];
            node.inUse = false;
            node.nextUsed = node.prevUsed = nullptr;
            pushFree(node);
        }
        firstUsed_ = lastUsed_ = cursor_ = nullptr;
        used_ = 0;
    }
    // Takes the free slot index that a handle of that generation names (a restored handle);
    // the next allocation of the slot gets a later generation. False for an index outside
    // the list or a slot in use.
    bool claim(std::uint32_t index, std::uint16_t generation) {
        if (index >= nodes_.size() || nodes_[index].inUse) return false;
        Node& node = nodes_[index];
        unlinkFree(node);
        markUsed(node);
        node.generation = static_cast<std::uint16_t>(generation + 1);
        return true;
    }

    // Walking the used slots in hand-out order: begin puts the cursor on the first, next
    // returns the node under the cursor and moves it on; null at the end.
    void beginIteration() { cursor_ = firstUsed_; }
    Node* next() {
        Node* node = cursor_;
        if (node != nullptr) cursor_ = node->nextUsed;
        return node;
    }
    const Node* cursor() const { return cursor_; }
    const Node* firstUsed() const { return firstUsed_; }
    const Node* lastUsed() const { return lastUsed_; }

    std::uint32_t capacity() const { return static_cast<std::uint32_t>(nodes_.size()); }
    std::uint32_t usedCount() const { return used_; }
    bool inUse(std::uint32_t index) const { return index < nodes_.size() && nodes_[index].inUse; }

private:
    // The free chain is doubly linked, so taking any free slot is constant time.
    void pushFree(Node& node) {
        node.prevFree = nullptr;
        node.nextFree = freeHead_;
        if (freeHead_ != nullptr) freeHead_->prevFree = &node;
        freeHead_ = &node;
    }
    void unlinkFree(Node& node) {
        if (node.prevFree != nullptr) node.prevFree->nextFree = node.nextFree;
        else freeHead_ = node.nextFree;
        if (node.nextFree != nullptr) node.nextFree->prevFree = node.prevFree;
        node.nextFree = node.prevFree = nullptr;
    }
    void markUsed(Node& node) {
        node.nextFree = nullptr;
        node.inUse = true;
        node.nextUsed = nullptr;
        node.prevUsed = lastUsed_;
        if (lastUsed_ != nullptr) lastUsed_->nextUsed = &node;
        else firstUsed_ = &node;
        lastUsed_ = &node;
        ++used_;
    }

    std::vector<Node> nodes_;
    Node* freeHead_ = nullptr;
    Node* firstUsed_ = nullptr;
    Node* lastUsed_ = nullptr;
    Node* cursor_ = nullptr;
    std::uint32_t used_ = 0;
};

}  // namespace Gf
