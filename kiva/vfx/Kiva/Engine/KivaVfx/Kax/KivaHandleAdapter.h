// The bridge's handle adapter: one handle of its own over "GlobalSpace" (no blocks, size 0,
// limit the largest i32, alignment 16, user word 0). A handle's blocks come from its engine
// memory space and go back there when freed or when the handle is destroyed.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/IHandleAdapter.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {

// A growing set of blocks under one byte limit. The space is borrowed and must outlive the handle,
// because both Free and the destructor give blocks back to it.
class KivaBlockHandle final : public ::Varn::Kiva::Engine::Vfx::IVfxObject::IAdapterHandle {
public:
    KivaBlockHandle(::Varn::Kiva::Engine::Memory::Space* space, std::uint32_t limit, std::uint32_t alignment,
                    std::uint32_t userWord);
    ~KivaBlockHandle() override;
    // A copy would share the block list, and both destructors would then free the same blocks.
    KivaBlockHandle(const KivaBlockHandle&) = delete;
    KivaBlockHandle& operator=(const KivaBlockHandle&) = delete;

    void* Grow(std::uint32_t size, std::uint32_t alignment, const char* label) override;
    // Takes the data pointer Grow returned, not the start of the underlying block, which lies a
    // header earlier.
    void Free(void* block) override;
    std::uint32_t GetSize() const override { return size_; }
    std::uint32_t GetLimit() const override { return limit_; }
    std::uint32_t GetBlockCount() const { return count_; }
    // Reports the value given at construction. Grow aligns by its own argument and does not
    // consult this one.
    std::uint32_t GetAlignment() const { return alignment_; }
    std::uint32_t GetUserWord() const { return userWord_; }
    ::Varn::Kiva::Engine::Memory::Space* GetSpace() const { return space_; }

private:
    struct Block;
    ::Varn::Kiva::Engine::Memory::Space* space_;
    // Newest block first; null when the handle holds none.
    Block* first_ = nullptr;
    // Sum of the data sizes of the linked blocks. Grow and Free change it together with count_ and
    // the list, and all three must stay in step.
    std::uint32_t size_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t limit_;
    std::uint32_t alignment_;
    std::uint32_t userWord_;
};

// Forwards the effects engine's requests to a handle, either one passed in or its own. It keeps no
// list of foreign handles, so their lifetime is the caller's matter until DestroyHandle.
class KivaHandleAdapter final : public ::Varn::Kiva::Engine::Vfx::IVfxObject::IHandleAdapter,
                                public ::Varn::Kiva::Engine::Vfx::Common::Object {
public:
    using Handle = ::Varn::Kiva::Engine::Vfx::IVfxObject::IAdapterHandle;
    static constexpr std::uint32_t kLimit = 2147483647u;
    static constexpr const char* kLabel = "Kiva.Vfx.Kax";

    KivaHandleAdapter();
    ~KivaHandleAdapter() override = default;

    void* AllocateOnHandle(Handle* handle, std::uint32_t size, std::uint32_t alignment) override;
    // The same growth rule applied to the adapter's own handle: size is the new total, not an
    // extra amount.
    void* Allocate(std::uint32_t size, std::uint32_t alignment) override;
    void Free(Handle* handle, void* block) override;
    void DestroyHandle(Handle* handle) override;
    std::uint32_t GetSize(Handle* handle) override;
    std::uint32_t GetLimit(Handle* handle) override;

    KivaBlockHandle& GetOwnHandle() { return handle_; }

private:
    // Held by value, so its remaining blocks go back to the space when the adapter is destroyed.
    KivaBlockHandle handle_;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
