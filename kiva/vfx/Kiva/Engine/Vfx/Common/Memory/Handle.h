// Handles to effect data in movable memory. A Handle heads the chain of one block; its
// LinkHandles are places inside the block (or data hanging off it). Move, run once the block
// has moved, shifts every address of the chain and tells every observer. Lock counts nest
// from 0 to kMaxLockCount; whoever moves blocks reads GetLockCount through the head and
// leaves a locked block where it is. Links are allocated in the head's memory category and
// destroyed with delete (by their creator, or by the destruction of what they derive from).
// No lock: used under the owner's lock.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/ILinkHandle.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Memory {

using IVfxObject::ILinkHandle;
using IVfxObject::ILinkHandleObserver;

inline constexpr std::uint32_t kMaxLockCount = 4096;

// What heads and links share: the address, the user word, the observers and the flags.
class LinkHandleElement : public ILinkHandle {
public:
    void AddObserver(ILinkHandleObserver* observer) override;
    void RemoveObserver(ILinkHandleObserver* observer) override;
    std::uint8_t GetCategory() const override { return category_; }
    void* GetAddress() const override { return address_; }
    std::uint32_t GetUserWord() const override { return userWord_; }
    bool IsBeingDestroyed() const { return flags_ & kBeingDestroyed; }

protected:
    static constexpr std::uint8_t kBeingDestroyed = 0x01;

    LinkHandleElement(std::uint8_t category, void* address, std::uint32_t userWord)
        : address_(address), userWord_(userWord), category_(category) {}
    // Allocates a link (alignment 16, this element's category); stops when that fails.
    ILinkHandle* NewLink_(ILinkHandle* parent, void* address, std::uint32_t userWord);
    void Shift_(std::int32_t displacement);  // address and observers
    void BeginDestroy_();                    // the flag, then OnLinkHandleDestroying to each
    void ReleaseObservers_();                // unlinked, then OnLinkHandleReleased to each
    void CountLock_();                       // the two stops of Lock and Unlock
    void CountUnlock_();

    std::uint32_t lockCount_ = 0;

    void* address_ = nullptr;
    ILinkHandleObserver* firstObserver_ = nullptr;
    std::uint32_t userWord_ = 0;
    std::uint8_t flags_ = 0;
    std::uint8_t category_ = 0;
};

class Handle : public LinkHandleElement {
public:
    Handle(std::uint8_t category, void* address, std::uint32_t userWord);
    // Destroys the derived links at the front of the chain; the first independent link
    // survives as the head of a chain of its own (its own derived links stay behind it).
    ~Handle() override;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    ILinkHandle* CreateLinkHandle(void* address, std::uint32_t userWord) override;  // appended
    ILinkHandle* CreateDerivedLinkHandle(void* address, std::uint32_t userWord) override;
    void Lock() override;    // at kMaxLockCount: stops with "lock handle error."
    void Unlock() override;  // at 0: stops with "unlock handle error."
    ILinkHandle* GetHandle() override { return this; }
    ILinkHandle* GetBase() override { return this; }
    bool IsIndependent() const override { return true; }
    ILinkHandle* GetNext() const override { return firstLink_; }
    ILinkHandle* GetPrevious() const override { return nullptr; }
    void SetNext(ILinkHandle* element) override { firstLink_ = element; }
    void SetPrevious(ILinkHandle*) override {}
    void Move(std::int32_t displacement) override;  // the whole chain, first to last

    std::uint32_t GetLockCount() const { return lockCount_; }

private:
    ILinkHandle* firstLink_ = nullptr;
};

class LinkHandle : public LinkHandleElement {
public:
    LinkHandle(ILinkHandle* parent, std::uint8_t category, void* address, std::uint32_t userWord);
    // Destroys every later link of the same base, then leaves the chain.
    ~LinkHandle() override;
    LinkHandle(const LinkHandle&) = delete;
    LinkHandle& operator=(const LinkHandle&) = delete;
    static void operator delete(void* block);

    ILinkHandle* CreateLinkHandle(void* address, std::uint32_t userWord) override;  // right after this
    ILinkHandle* CreateDerivedLinkHandle(void* address, std::uint32_t userWord) override;
    // Forwarded to the chain's head; a link left heading a chain of its own counts itself.
    void Lock() override;
    void Unlock() override;
    ILinkHandle* GetHandle() override;  // the element at the front of the chain
    ILinkHandle* GetBase() override { return parent_ ? parent_ : this; }
    bool IsIndependent() const override { return parent_ == nullptr; }
    ILinkHandle* GetNext() const override { return next_; }
    ILinkHandle* GetPrevious() const override { return previous_; }
    void SetNext(ILinkHandle* element) override { next_ = element; }
    void SetPrevious(ILinkHandle* element) override { previous_ = element; }
    void Move(std::int32_t displacement) override;  // this link only

private:
    ILinkHandle* parent_ = nullptr;
    ILinkHandle* previous_ = nullptr;
    ILinkHandle* next_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Vfx::Common::Memory
