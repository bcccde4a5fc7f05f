/*
 * Cuts one block of a space into equal records and chains the free ones through a link kept in the
 * first bytes of each. The first record is never handed out: its link is the head of the chain, so
 * Take and Return only rewrite links under the lock, and the record returned last is the next one
 * taken.
 */
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>

#include <cstring>

namespace Varn::Kiva::Engine::Memory::Alternative {

namespace {

// Records need not be pointer-aligned, so the link word is copied, never dereferenced.
unsigned char* LinkOf(const unsigned char* record) {
    unsigned char* next;
    std::memcpy(&next, record, sizeof next);
    return next;
}
void SetLink(unsigned char* record, unsigned char* next) {
    std::memcpy(record, &next, sizeof next);
}

}  // namespace

FixedAllocatorCompound::FixedAllocatorCompound(Space* space, std::uint32_t recordSize, std::size_t totalSize)
    : space_(space), recordSize_(recordSize) {
    if (recordSize < sizeof(void*))
        plat::os::fatal("FixedAllocatorCompound: records of %u bytes cannot hold the free-chain link",
                        recordSize);
    // With 48-byte records this is (2^64 + 32) / 48 and products wrap at 2^64: offset 96 gives 64,
    // which is below it and passes, while offset 50 gives twice this value plus 32 and fails.
    multipleTest_ = ~std::uint64_t{0} / recordSize + 1;
    const std::size_t count = totalSize / recordSize;
    // Leaving early keeps anchor_ null and capacity_ 0, which Take, Contains and the destructor
    // treat as an empty pool.
    if (count == 0 || count > 0xFFFFFFFFu || !space_) return;
    auto* buffer =
        static_cast<unsigned char*>(space_->Allocate(totalSize, "Kiva.Memory.Alternative.FixedAllocator"));
    if (!buffer) return;
    capacity_ = static_cast<std::uint32_t>(count);
    for (std::size_t i = 0; i + 1 < count; ++i)
        SetLink(buffer + i * recordSize, buffer + (i + 1) * recordSize);
    SetLink(buffer + (count - 1) * recordSize, nullptr);
    anchor_ = buffer;
}

FixedAllocatorCompound::~FixedAllocatorCompound() {
    if (anchor_) space_->Free(anchor_);
}

void* FixedAllocatorCompound::Take() {
    plat::os::ScopedTurnLock guard(lock_);
    if (!anchor_) return nullptr;
    unsigned char* record = LinkOf(anchor_);
    if (!record) return nullptr;  // the count only moves for records really handed out
    SetLink(anchor_, LinkOf(record));
    ++inUse_;
    return record;
}

void FixedAllocatorCompound::Return(void* record) {
    if (!record) return;
    // The anchor fails this test too, since Contains wants an address above it. The test reads
    // only members fixed at construction, so it needs no lock.
    if (!Contains(record))
        plat::os::fatal("FixedAllocatorCompound: record %p does not belong to this pool", record);
    plat::os::ScopedTurnLock guard(lock_);
    auto* r = static_cast<unsigned char*>(record);
    SetLink(r, LinkOf(anchor_));
    SetLink(anchor_, r);
    --inUse_;
}

std::uint32_t FixedAllocatorCompound::GetInUse() const {
    plat::os::ScopedTurnLock guard(lock_);
    return inUse_;
}

bool FixedAllocatorCompound::Contains(const void* record) const {
    const auto* r = static_cast<const unsigned char*>(record);
    // The buffer is one space block, so offsets within it fit in 32 bits.
    return anchor_ && r > anchor_ && r < anchor_ + std::size_t{capacity_} * recordSize_ &&
           static_cast<std::uint64_t>(r - anchor_) * multipleTest_ < multipleTest_;
}

}  // namespace Varn::Kiva::Engine::Memory::Alternative
