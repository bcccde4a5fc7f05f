// Test helpers for the movable-memory spaces: a separate heap over test memory with its own
// record pools, a text picture of the heap's blocks, and a listener that records moves.
#pragma once
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace memtest {

namespace alt = Varn::Kiva::Engine::Memory::Alternative;
namespace mem = Varn::Kiva::Engine::Memory;

struct Move {
    alt::IHandle* handle;
    std::uint32_t userValue;
    std::int32_t delta;
    bool operator==(const Move&) const = default;
};

class RecordingListener : public alt::IHandleListener {
public:
    void OnHandleMoved(alt::IHandle* handle, std::uint32_t userValue, std::int32_t delta) override {
        moves.push_back({handle, userValue, delta});
    }
    std::vector<Move> moves;
};

// A separate heap of regionSize bytes at offset bytes past a 4,096-byte boundary, with pools
// of the given record counts taken from a system-heap parent space.
class SeparateHeap {
public:
    explicit SeparateHeap(std::size_t regionSize = 1024, std::size_t offset = 0,
                          std::uint32_t blockRecords = 64, std::uint32_t listenerRecords = 32)
        : memory_(regionSize, offset),
          parent_(mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "TestParent")),
          blockPool_(std::make_unique<alt::FixedAllocatorCompound>(
              parent_, mem::kBlockRecordSize, std::size_t{blockRecords + 1} * mem::kBlockRecordSize)),
          listenerPool_(std::make_unique<alt::FixedAllocatorCompound>(
              parent_, mem::kListenerRecordSize,
              std::size_t{listenerRecords + 1} * mem::kListenerRecordSize)),
          space_(alt::createSeparateHeapSpace(regionSize, memory_.Get(), parent_, blockPool_.get(),
                                              listenerPool_.get(), "TestHeap")) {}
    ~SeparateHeap() {
        alt::destroyAlternativeSpace(space_);
        blockPool_.reset();
        listenerPool_.reset();
        mem::DestroySpace(parent_);
    }
    SeparateHeap(const SeparateHeap&) = delete;
    SeparateHeap& operator=(const SeparateHeap&) = delete;

    alt::SeparateHeapSpace* operator->() const { return space_; }
    alt::SeparateHeapSpace* Get() const { return space_; }
    unsigned char* Base() const { return static_cast<unsigned char*>(memory_.Get()); }
    std::size_t OffsetOf(alt::IHandle* h) const {
        return static_cast<unsigned char*>(h->GetAddress()) - Base();
    }
    alt::FixedAllocatorCompound& BlockPool() { return *blockPool_; }
    alt::FixedAllocatorCompound& ListenerPool() { return *listenerPool_; }
    mem::Space* Parent() const { return parent_; }

    // "a0:64 -64:32 c*96:128": label (or "-" for free, "?" unlabelled), "*" when pinned,
    // offset from the region start, size; ascending addresses.
    std::string Picture() const {
        std::string out;
        alt::IDebugSpace* walk = space_->GetDebugSpace();
        for (alt::IDebugBlock* b = walk->First(); b; b = walk->Next()) {
            if (!out.empty()) out += ' ';
            out += b->IsUsed() ? (b->GetLabel() ? b->GetLabel() : "?") : "-";
            if (b->IsPinned()) out += '*';
            out += std::to_string(static_cast<unsigned char*>(b->GetAddress()) - Base()) + ":" +
                   std::to_string(b->GetSize());
        }
        return out;
    }

private:
    AlignedMemory memory_;
    mem::Space* parent_;
    std::unique_ptr<alt::FixedAllocatorCompound> blockPool_;
    std::unique_ptr<alt::FixedAllocatorCompound> listenerPool_;
    alt::SeparateHeapSpace* space_;
};

// Fills a block with a pattern derived from seed, and checks it.
inline void Paint(alt::IHandle* h, unsigned seed) {
    auto* p = static_cast<unsigned char*>(h->Lock());
    for (std::uint32_t i = 0; i < h->GetSize(); ++i) p[i] = static_cast<unsigned char>(seed * 31 + i * 7);
    h->Unlock();
}
inline bool Painted(alt::IHandle* h, unsigned seed) {
    auto* p = static_cast<unsigned char*>(h->Lock());
    bool ok = true;
    for (std::uint32_t i = 0; i < h->GetSize() && ok; ++i)
        ok = p[i] == static_cast<unsigned char>(seed * 31 + i * 7);
    h->Unlock();
    return ok;
}

}  // namespace memtest
