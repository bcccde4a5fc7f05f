/*
 * Hands out pinned blocks of one space and remembers the handle behind each address, so that a
 * caller can free by address alone. Allocate and Free share the map under lock_, while the one
 * current instance sits in an atomic pointer that Create fills and Destroy empties. The static
 * hooks look that pointer up on each call, so a hook called after Destroy finds no instance and
 * does nothing.
 */
#include <Kiva/Engine/Fw/Framework/Movie/MovieMemory.h>

#include <algorithm>
#include <atomic>

#include <Kiva/Engine/Fw/Assert.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

namespace Varn::Kiva::Engine::Fw::Framework::Movie {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {
std::atomic<MovieMemory*> current{nullptr};
constexpr const char* kLabel = "Kiva.Fw.Framework.Movie.Player";
}  // namespace

void MovieMemory::Create(Alt::ISpace* space) {
    if (current.load())
        AssertFatalHandler("MovieMemory::Get() == nullptr", "the movie memory exists already", __FILE__, __LINE__,
                           "Movie");
    if (!space)
        AssertFatalHandler("space != nullptr", "the movie memory needs a space", __FILE__, __LINE__, "Movie");
    auto* memory = new (Mem::MakeTag(kLabel)) MovieMemory(space);
    if (!memory)
        AssertFatalHandler("memory != nullptr", "no memory for the movie memory", __FILE__, __LINE__, "Movie");
    current.store(memory);
}

void MovieMemory::Destroy() {
    MovieMemory* memory = current.exchange(nullptr);
    if (!memory)
        AssertFatalHandler("MovieMemory::Get() != nullptr", "there is no movie memory to destroy", __FILE__, __LINE__,
                           "Movie");
    delete memory;
}

MovieMemory* MovieMemory::Get() { return current.load(); }

MovieMemory::~MovieMemory() {
    // Blocks not freed by their users are unpinned and returned here; addresses still held
    // elsewhere are dead after this.
    for (auto& [address, handle] : blocks_) {
        handle->Unlock();
        space_->FreeHandle(handle);
    }
}

void* MovieMemory::Allocate(std::uint32_t size, std::uint32_t alignment) {
    alignment = std::max<std::uint32_t>(alignment, 128);
    // A request for 0 bytes asks for 1; the hooks' alignment of 16 has become 128 by here.
    Alt::IHandle* handle = space_->AllocateHandle(size ? size : 1, alignment, kLabel);
    if (!handle) return nullptr;
    void* address = handle->Lock();
    plat::os::ScopedCriticalSection guard(lock_);
    blocks_[address] = handle;
    return address;
}

void MovieMemory::Free(void* address) {
    Alt::IHandle* handle = nullptr;
    {
        plat::os::ScopedCriticalSection guard(lock_);
        auto it = blocks_.find(address);
        if (it == blocks_.end()) return;
        handle = it->second;
        // The entry goes before the block does. The other way round, another thread could be given
        // the same address and have its new entry erased here.
        blocks_.erase(it);
    }
    handle->Unlock();
    space_->FreeHandle(handle);
}

std::uint32_t MovieMemory::BlockCount() {
    plat::os::ScopedCriticalSection guard(lock_);
    return std::uint32_t(blocks_.size());
}

void* MovieMemory::AllocateHook(std::uint32_t size) {
    MovieMemory* memory = Get();
    return memory ? memory->Allocate(size, 16) : nullptr;
}

void MovieMemory::FreeHook(void* address) {
    if (MovieMemory* memory = Get()) memory->Free(address);
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie
