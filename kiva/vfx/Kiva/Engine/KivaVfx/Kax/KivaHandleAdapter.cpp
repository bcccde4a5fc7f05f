/*
 * Implements a handle that hands out memory blocks from an engine space, and the adapter the
 * effects engine uses to reach it. Every request ends in Grow, which checks the limit, takes one
 * block from the space and links it into the handle's list. Free searches that list for the data
 * pointer, so a block must be freed on the handle that gave it. Destroying a handle returns
 * whatever is still linked.
 */
#include <Kiva/Engine/KivaVfx/Kax/KivaHandleAdapter.h>

#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <new>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Io = ::Varn::Kiva::Engine::Vfx::Common::Io;

// Each block carries its list record in front of the data, padded to the block's alignment.
struct KivaBlockHandle::Block {
    Block* next;
    void* data;
    std::uint32_t size;
};

namespace {

// Alignments of 16 or less, and values that are no power of two, become 16: 0 and 24 give 16,
// while 64 stays 64. Grow's mask arithmetic relies on a power of two.
std::uint32_t Alignment(std::uint32_t alignment) {
    const bool power = alignment && !(alignment & (alignment - 1));
    return power && alignment > 16 ? alignment : 16;
}

}  // namespace

KivaBlockHandle::KivaBlockHandle(Mem::Space* space, std::uint32_t limit, std::uint32_t alignment,
                                 std::uint32_t userWord)
    : space_(space), limit_(limit), alignment_(alignment), userWord_(userWord) {}

KivaBlockHandle::~KivaBlockHandle() {
    while (first_) {
        // The link lies inside the block being freed, so it has to be read first.
        Block* next = first_->next;
        space_->Free(first_);
        first_ = next;
    }
}

void* KivaBlockHandle::Grow(std::uint32_t size, std::uint32_t alignment, const char* label) {
    // size_ never exceeds limit_, so the subtraction cannot wrap; testing size_ + size against the
    // limit could overflow.
    if (!space_ || size == 0 || size > limit_ - size_) return nullptr;
    const std::uint32_t align = Alignment(alignment);
    // Rounds the record up to a multiple of align, so the data is aligned whenever the block's
    // base is. With a 24-byte record, align 16 gives a header of 32 and align 64 one of 64.
    const std::uint32_t header = (std::uint32_t(sizeof(Block)) + align - 1) & ~(align - 1);
    auto* base = static_cast<unsigned char*>(space_->Allocate(std::size_t(header) + size, Mem::MakeTag(label, align)));
    if (!base) return nullptr;
    auto* block = new (base) Block{first_, base + header, size};
    first_ = block;
    // Only the bytes asked for count towards the limit; the header does not.
    size_ += size;
    ++count_;
    return block->data;
}

void KivaBlockHandle::Free(void* data) {
    // Walks the links rather than the blocks, so the first block is unlinked like any other. A
    // pointer not in the list changes nothing.
    for (Block** at = &first_; *at; at = &(*at)->next) {
        if ((*at)->data != data) continue;
        Block* block = *at;
        *at = block->next;
        size_ -= block->size;
        --count_;
        space_->Free(block);
        return;
    }
}

KivaHandleAdapter::KivaHandleAdapter() : handle_(Mem::GetGlobalSpace(), kLimit, 16, 0) {}

// The size asked for is the handle's new total: it grows by the difference, in one block.
void* KivaHandleAdapter::AllocateOnHandle(Handle* handle, std::uint32_t size, std::uint32_t alignment) {
    if (!handle || size == 0) Io::StopProgram("[KivaHandleAdapter] allocation on no handle or of no size.", false);
    const std::uint32_t current = handle->GetSize();
    // With 100 bytes held, asking for 160 adds a block of 60. A total of 100 or less allocates
    // nothing and gives null, which callers must not read as lack of memory alone.
    if (size <= current) return nullptr;
    return handle->Grow(size - current, alignment, kLabel);
}

void* KivaHandleAdapter::Allocate(std::uint32_t size, std::uint32_t alignment) {
    return AllocateOnHandle(&handle_, size, alignment);
}

void KivaHandleAdapter::Free(Handle* handle, void* block) {
    if (handle && block) handle->Free(block);
}

// Takes only handles created with new. The adapter's own handle is a member and must not be passed
// here.
void KivaHandleAdapter::DestroyHandle(Handle* handle) { delete handle; }

std::uint32_t KivaHandleAdapter::GetSize(Handle* handle) { return handle ? handle->GetSize() : 0; }

std::uint32_t KivaHandleAdapter::GetLimit(Handle* handle) { return handle ? handle->GetLimit() : 0; }

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
