// The faces of a runtime resource: IResource (primary), IResourceReference (a finder of
// other resources by type code and 16-byte id), IResourceReferenceObserver (a resource
// watching its finder) and IResourceObserver (what the scene-graph nodes implement to hear
// of referrers). Observer lists are threaded through the observers themselves. Type codes
// are four characters, the first in the most significant byte ("leaf" = 0x6C656166).
#pragma once
#include <Kiva/Engine/Vfx/IVfxObject/ILinkHandle.h>
#include <Kiva/Engine/Vfx/IVfxObject/IObject.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class IResource;
class IResourceReference;

// Packs four characters into one number that compares and switches as a plain integer.
// MakeResourceType('v', 't', 'e', 'x') gives 0x76746578. A little-endian machine stores those
// bytes in reverse, so compare codes as numbers, not as text in memory.
constexpr std::uint32_t MakeResourceType(char a, char b, char c, char d) {
    // Each character passes through uint8_t before it is widened. Where char is signed, a value
    // above 0x7F would otherwise sign-extend and set all the bytes above its own.
    return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
           std::uint32_t(std::uint8_t(c)) << 8 | std::uint8_t(d);
}
inline constexpr std::uint32_t kResourceTypeVins = MakeResourceType('v', 'i', 'n', 's');
inline constexpr std::uint32_t kResourceTypeLeaf = MakeResourceType('l', 'e', 'a', 'f');
inline constexpr std::uint32_t kResourceTypeVeff = MakeResourceType('v', 'e', 'f', 'f');
inline constexpr std::uint32_t kResourceTypeVmdl = MakeResourceType('v', 'm', 'd', 'l');
inline constexpr std::uint32_t kResourceTypeVtex = MakeResourceType('v', 't', 'e', 'x');
// FindResource takes the id as an untyped pointer, so the compiler cannot check that a caller
// really supplies this many bytes.
inline constexpr std::uint32_t kResourceIdSize = 16;

// The next link is asked for per resource, so one observer can sit in the lists of several
// resources at once. An implementer must keep a separate link for each resource it watches; a
// single shared link would join two lists together.
class IResourceObserver : public IObject {
public:
    virtual IResourceObserver* GetNextObserver(IResource* resource) = 0;
    virtual void SetNextObserver(IResource* resource, IResourceObserver* next) = 0;
    virtual void OnReferrerAdded(IResource* resource, IResource* referrer) = 0;
    virtual void OnReferrerRemoved(IResource* resource, IResource* referrer) = 0;
};

// Works like IResourceObserver, with the link keyed by the finder instead. The method names
// differ, so a class that implements both faces overrides each set on its own.
class IResourceReferenceObserver : public IObject {
public:
    virtual IResourceReferenceObserver* GetNextReferenceObserver(IResourceReference* reference) = 0;
    virtual void SetNextReferenceObserver(IResourceReference* reference, IResourceReferenceObserver* next) = 0;
    virtual void OnReferenceUpdated(IResourceReference* reference) = 0;
    virtual void OnReferenceReleased(IResourceReference* reference) = 0;
};

class IResourceReference : public IObject {
public:
    virtual void AddReferenceObserver(IResourceReferenceObserver* observer) = 0;
    virtual void RemoveReferenceObserver(IResourceReferenceObserver* observer) = 0;
    // The resource of a type code and id, or null.
    virtual IResource* FindResource(std::uint32_t type, const void* id) = 0;
    // The reserved operations are pure, so a concrete finder must define them before it can be
    // created. Dropping or reordering one changes the virtual table that callers were built
    // against.
    virtual void ReservedOperation4(void*, void*, void*, void*) = 0;
    virtual void ReservedOperation5(void*) = 0;
    virtual void ReservedOperation6(void*) = 0;
    virtual void* ReservedOperation7(void*) = 0;
    virtual void ReservedOperation8(void*, void*) = 0;
};

class IResourceManager;

class IResource : public IObject {
public:
    virtual void AddObserver(IResourceObserver* observer) = 0;
    virtual void RemoveObserver(IResourceObserver* observer) = 0;
    virtual const std::uint32_t* GetResourceType() const = 0;
    virtual const std::uint8_t* GetResourceId() const = 0;
    virtual IResourceReference* GetResourceReference() = 0;
    virtual ILinkHandle* GetLinkHandle() const = 0;
    virtual std::uint16_t GetStatus() const = 0;
    virtual std::uint32_t GetStatusLevel(std::uint16_t code) const = 0;
    // The caller owns the buffer and passes its full size along with it.
    virtual int FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const = 0;
    virtual void PrintStatus() = 0;
    virtual std::uint32_t GetMemorySize() const = 0;
    virtual std::uint32_t GetDataSize() const = 0;
    virtual void Rebuild() = 0;
    virtual void Build() = 0;
    virtual void AsynchronousBuild() = 0;
    virtual void StopAsynchronousBuild() = 0;
    virtual bool IsAsynchronousBuildFinished() const = 0;
    // The ids, their types and the count describe one table together. Neither pointer carries a
    // length, so GetReferenceCount is the bound for walking both.
    virtual const std::uint8_t* GetReferenceIds() const = 0;
    virtual const std::uint32_t* GetReferenceTypes() const = 0;
    virtual std::uint16_t GetReferenceCount() const = 0;
    virtual void OnEndedGC() = 0;
    virtual bool IsIdle() const = 0;
    virtual void ReplaceWithUnknownHandle(ILinkHandle* handle, void* allocator) = 0;
    virtual void ReplaceHandle(ILinkHandle* handle) = 0;
    virtual void ReplaceData(const void* binary) = 0;
    virtual void ReleaseResourceData() = 0;
    virtual bool AsynchronousUpdate(IResourceManager* manager) = 0;
    // Overloads the PrintStatus without arguments. A class that overrides just one of the two
    // hides the other from calls made through its own type, unless it adds a using declaration.
    virtual void PrintStatus(const char* asset) = 0;
    virtual void AddReference(IResource* resource) = 0;
    virtual void RemoveReference(IResource* resource) = 0;
    virtual void UnlinkReference(IResource* resource) = 0;
    virtual void OnReferenceDestroyed(IResource* resource) = 0;
    virtual void OnReferenceReplaced(IResource* resource) = 0;
    virtual std::uint32_t SetStatus(std::uint16_t code) = 0;
    virtual void ClearStatus() = 0;
    virtual bool HasStatus() const = 0;
    virtual bool SetupReferenceTable() = 0;
    virtual void ReservedOperation(void*, void*, void*) {}
};

class IResourceManager : public IObject {
public:
    virtual bool ManualUpdate() = 0;
    virtual void SetLimitMode(std::uint32_t limitLow, std::uint32_t limitHigh) = 0;
    // The callback is a plain function pointer and cannot carry captured state; the manager it
    // concerns arrives as its argument.
    virtual void SetCheckerMode(bool (*callback)(IResourceManager* manager)) = 0;
    virtual bool IsQueueEmpty() const = 0;
    virtual bool IsAllIdle() const = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
