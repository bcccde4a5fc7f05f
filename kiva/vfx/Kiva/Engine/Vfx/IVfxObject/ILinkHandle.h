// Handles to data in movable memory. A chain starts at a Handle (the block) and goes on with
// LinkHandles (places inside or tied to the block); when the block moves the head is told
// the displacement and passes it down the chain, and every element tells its observers.
// Observers keep the list themselves: one "next" per observed element, so one observer may
// watch several elements. No lock: used under the owner's lock.
#pragma once
#include <Kiva/Engine/Vfx/IVfxObject/IObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class ILinkHandle;

class ILinkHandleObserver : public IObject {
public:
    // The observer after this one in element's list (null at the end).
    virtual ILinkHandleObserver* GetNextObserver(ILinkHandle* element) = 0;
    virtual void SetNextObserver(ILinkHandle* element, ILinkHandleObserver* next) = 0;
    // element is being destroyed; it still answers its queries.
    virtual void OnLinkHandleDestroying(ILinkHandle* element) = 0;
    // element has let this observer go; it must not be used afterwards.
    virtual void OnLinkHandleReleased(ILinkHandle* element) = 0;
    // element's address moved by displacement bytes.
    virtual void OnLinkHandleMoved(ILinkHandle* element, std::int32_t displacement) = 0;
};

class ILinkHandle : public IObject {
public:
    // Both do nothing while the element is being destroyed.
    virtual void AddObserver(ILinkHandleObserver* observer) = 0;
    virtual void RemoveObserver(ILinkHandleObserver* observer) = 0;
    // A new independent link; the chain owns it until its creator (or the head) destroys it.
    virtual ILinkHandle* CreateLinkHandle(void* address, std::uint32_t userWord) = 0;
    // A new link that shares GetBase of this element.
    virtual ILinkHandle* CreateDerivedLinkHandle(void* address, std::uint32_t userWord) = 0;
    virtual std::uint8_t GetCategory() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ILinkHandle* GetHandle() = 0;
    virtual ILinkHandle* GetBase() = 0;
    virtual bool IsIndependent() const = 0;
    virtual void* GetAddress() const = 0;
    virtual std::uint32_t GetUserWord() const = 0;
    virtual ILinkHandle* GetNext() const = 0;
    virtual ILinkHandle* GetPrevious() const = 0;
    virtual void SetNext(ILinkHandle* element) = 0;
    virtual void SetPrevious(ILinkHandle* element) = 0;
    virtual void Move(std::int32_t displacement) = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
