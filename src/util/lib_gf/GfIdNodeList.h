// A fixed list of id nodes: slot indices handed out from a free list, each with a generation
// counter so that a slot given back and handed out again can be told apart. No locking: the
// owner guards it.
#pragma once
#include <cstdint>
#include <vector>

namespace Gf {

class GfIdNodeList {
public:
    struct Node {
        Node* nextFree = nullptr;
        std::uint16_t index = 0;
        std::uint16_t generation = 0;
        bool inUse = false;
    };

    explicit GfIdNodeList(std::uint16_t capacity) : nodes_(capacity) {
        // Free list in index order, so the first allocations take slots 0, 1, 2 ...
        for (std::uint16_t i = capacity; i > 0; --i) {
            Node& node = nodes_[i - 1];
            node.index = static_cast<std::uint16_t>(i - 1);
            node.nextFree = freeHead_;
            freeHead_ = &node;
        }
    }
    GfIdNodeList(const GfIdNodeList&) = delete;
    GfIdNodeList& operator=(const GfIdNodeList&) = delete;

    // The first free node, now in use; null when every slot is taken. The caller reads the
    // generation and then advances it (advanceGeneration).
    Node* allocate() {
        Node* node = freeHead_;
        if (node == nullptr) return nullptr;
        freeHead_ = node->nextFree;
        node->nextFree = nullptr;
        node->inUse = true;
        ++used_;
        return node;
    }
    static void advanceGeneration(Node* node) { ++node->generation; }

    // Gives a slot back (it is handed out first next time) and advances its generation.
    // False for an index outside the list or a slot that is not in use.
    bool removeAt(std::uint32_t index) {
        if (index >= nodes_.size() || !nodes_[index].inUse) return false;
        Node& node = nodes_[index];
        node.inUse = false;
        ++node.generation;
        node.nextFree = freeHead_;
        freeHead_ = &node;
        --used_;
        return true;
    }

    // Every slot free again, the free list back in index order; generations are kept.
    void releaseAll() {
        freeHead_ = nullptr;
        for (std::size_t i = nodes_.size(); i > 0; --i) {
            Node& node = nodes_[i - 1];
            node.inUse = false;
            node.nextFree = freeHead_;
            freeHead_ = &node;
        }
        used_ = 0;
    }
    // Takes the free slot index that a handle of that generation names (a restored handle);
    // the next allocation of the slot gets a later generation. False for an index outside
    // the list or a slot in use.
    bool claim(std::uint32_t index, std::uint16_t generation) {
        if (index >= nodes_.size() || nodes_[index].inUse) return false;
        Node** link = &freeHead_;
        while (*link != &nodes_[index]) link = &(*link)->nextFree;
        *link = nodes_[index].nextFree;
        Node& node = nodes_[index];
        node.nextFree = nullptr;
        node.inUse = true;
        node.generation = static_cast<std::uint16_t>(generation + 1);
        ++used_;
        return true;
    }

    std::uint32_t capacity() const { return static_cast<std::uint32_t>(nodes_.size()); }
    std::uint32_t usedCount() const { return used_; }

private:
    std::vector<Node> nodes_;
    Node* freeHead_ = nullptr;
    std::uint32_t used_ = 0;
};

}  // namespace Gf
