/*
 * Gives a resource its checked binary, its links to other resources and its place in the manager's
 * type list and build queue. Data enters through SetResourceData, SetResourceDataCopy or the
 * Replace methods, has to pass CheckBinary, and leaves through DetachData, which undoes the lock,
 * the observer and any owned copy. Links are kept on both sides in the manager's UsIntPool:
 * AddReference files the other resource under referencesKey_ and this one under the other's
 * referrersKey_. While kFlagUnlinking is set, removals of referrers wait under pendingKey_ so that
 * the list can be walked. The link methods do nothing without a manager.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Map/ResourceMap.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Common/Pool/UsIntPool.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

namespace {

namespace Res = KivaVfx::Resource;
using Common::Io::StopProgram;
using Common::Pool::UsIntPool;

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Reads the low byte first, whatever the host's byte order or the pointer's alignment: the bytes
// 10 02 00 00 (hex) give 0x210, which is 528.
std::uint32_t Load32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Bytes of the main record the id read needs, by type; 0 for types without an id.
std::uint32_t IdOffset(std::uint32_t type, std::uint32_t* need) {
    switch (type) {
    case IVfxObject::kResourceTypeVmdl:
    case IVfxObject::kResourceTypeVtex: *need = 16; return 0;
    case IVfxObject::kResourceTypeVeff: *need = 20; return 4;
    case IVfxObject::kResourceTypeLeaf:
    case IVfxObject::kResourceTypeVins: *need = 36; return 32;
    default: *need = 0; return 0;
    }
}

// Always returns false, so that a check can refuse and leave in one statement; why may be null.
bool Refuse(Res::ChunkRefusal* why, const char* text) {
    if (why) std::snprintf(why->text, sizeof why->text, "%s", text);
    return false;
}

ExBaseResource* AsResource(UsIntPool::Value v) { return reinterpret_cast<ExBaseResource*>(v); }
UsIntPool::Value AsValue(const ExBaseResource* r) { return reinterpret_cast<UsIntPool::Value>(r); }

}  // namespace

ExBaseResource::ExBaseResource(std::uint8_t category)
    : typeTag_(this), queueTag_(this), manager_(ExResourceManager::GetDefault()), category_(category) {
    // Three lists per resource: what it refers to, who refers to it, and the referrer removals put
    // off during a walk. Without a manager no keys exist, which is why each use of the pool tests
    // manager_ first.
    if (manager_) {
        UsIntPool* pool = manager_->GetReferencePool();
        referencesKey_ = pool->CreateRootKey();
        referrersKey_ = pool->CreateRootKey();
        pendingKey_ = pool->CreateRootKey();
    }
}

ExBaseResource::~ExBaseResource() {
    // An unregistered resource leaves the type list and the queue alone.
    if (!(flags_ & kFlagUnregistered) && manager_) {
        // Only what Register filed: a resource whose data never came is in no list.
        if (typeTag_.IsListed()) manager_->RemoveFromTypeList(type_, this);
        CancelAsynchronousBuild();
    }
    if (manager_) {
        // First this resource drops out of the referrer lists of everything it refers to. That
        // changes the lists of the others, so its own can be walked meanwhile and freed
        // afterwards.
        UsIntPool* pool = manager_->GetReferencePool();
        for (std::uint32_t link = pool->GetLinkKeyHead(referencesKey_); link; link = pool->GetNextLinkKey(link))
            AsResource(pool->GetLinkValue(link))->RemoveReferrer(this);
        pool->FreeLinkKeysTolerant(referencesKey_);
        pool->FreeRootKeyTolerant(referencesKey_);
    }
    ReleaseResourceData();
    if (manager_) {
        UsIntPool* pool = manager_->GetReferencePool();
        // A referrer told of the destruction may call RemoveReferrer on this object. The flag
        // sends those calls to the pending list, since freeing a link under this loop would break
        // the walk.
        flags_ |= kFlagUnlinking;
        for (std::uint32_t link = pool->GetLinkKeyHead(referrersKey_); link; link = pool->GetNextLinkKey(link))
            AsResource(pool->GetLinkValue(link))->OnReferenceDestroyed(this);
        // The flag has to be cleared before the pending removals run, or RemoveReferrer would only
        // queue them again.
        flags_ &= std::uint16_t(~kFlagUnlinking);
        // Pending removals of this walk.
        for (std::uint32_t link = pool->GetLinkKeyHead(pendingKey_); link; link = pool->GetNextLinkKey(link))
            RemoveReferrer(AsResource(pool->GetLinkValue(link)));
        pool->FreeLinkKeysTolerant(pendingKey_);
        // Checked after the pending removals have lowered the count; in this mode a referrer that
        // did not let go stops the program.
        if ((manager_->GetMode() & ExResourceManager::kModeCheckCounters) && referencedCount_ != 0)
            StopProgram("referenced counter not zero.");
        pool->FreeLinkKeysTolerant(referrersKey_);
        pool->FreeRootKeyTolerant(referrersKey_);
        pool->FreeRootKeyTolerant(pendingKey_);
    }
}

ExBaseResource* ExBaseResource::FromResource(IResource* resource) { return static_cast<ExBaseResource*>(resource); }

void ExBaseResource::SetId_(const std::uint8_t* id) { std::memcpy(id_, id, sizeof id_); }

// Observers of the resource.
void ExBaseResource::AddObserver(IResourceObserver* observer) {
    // The list runs through the observers themselves: the new one takes the old head as its next
    // and then becomes the head.
    observer->SetNextObserver(this, firstObserver_);
    firstObserver_ = observer;
    // In this mode a late observer is told of the referrers that already exist, so it sees the
    // same set as one that was there from the start.
    if (manager_ && (manager_->GetMode() & ExResourceManager::kModeNotifyObservers))
        for (std::uint32_t n = 0, count = ReferrerCount(); n < count; ++n) observer->OnReferrerAdded(this, ReferrerAt(n));
}

void ExBaseResource::RemoveObserver(IResourceObserver* observer) {
    IResourceObserver* previous = nullptr;
    for (IResourceObserver* o = firstObserver_; o; previous = o, o = o->GetNextObserver(this)) {
        if (o != observer) continue;
        IResourceObserver* next = o->GetNextObserver(this);
        if (previous) previous->SetNextObserver(this, next);
        else firstObserver_ = next;
        return;
    }
}

std::uint32_t ExBaseResource::GetStatusLevel(std::uint16_t) const { return 100; }

int ExBaseResource::FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const {
    char id[17] = {};
    // The id has 16 bytes and need not end in a zero; the 17th byte of the cleared buffer ends the
    // string.
    std::memcpy(id, id_, 16);
    if (code == 0) return std::snprintf(buffer, size, "[ExBaseResource(%s)]normal end. (正常終了)    \n", id);
    return std::snprintf(buffer, size, "[ExBaseResource(%s)] %d\n", id, code);
}

void ExBaseResource::PrintStatus(const char* asset) {
    char text[1024];
    FormatStatus(status_, text, sizeof text);
    const std::uint32_t level = GetStatusLevel(status_);
    Out()->Print(level, "%s", text);
    // Lower levels are the graver ones: only 2 and below also go out as a result. The base class
    // gives every code level 100, so a derived class has to override GetStatusLevel to get there.
    if (level <= 2) {
        if (asset) {
            const std::size_t length = std::strlen(text);
            // Cuts the closing newline, so that the asset name lands on the same line as the
            // status.
            if (length) text[length - 1] = 0;
            const std::size_t at = std::strlen(text);
            std::snprintf(text + at, sizeof text - at, "(Asset: %s)\n", asset);
        }
        Out()->PrintResult(this, 0x10004, "ExBaseResource: %s", text);
    }
}

std::uint32_t ExBaseResource::SetStatus(std::uint16_t code) {
    const std::uint32_t level = GetStatusLevel(code);
    // Keeps the gravest code, and the newer one on a tie. With a stored code of level 2, a new one
    // of level 3 is dropped, while one of level 2 or 1 replaces it. Status 0 gives way to
    // anything.
    if (status_ == 0 || GetStatusLevel(status_) >= level) status_ = code;
    // Returns the level of the code passed in, even when the stored one was kept.
    return level;
}

std::uint32_t ExBaseResource::GetDataSize() const { return handle_ ? binary_.size : 0; }

// This and the operations below have no base behaviour: calling one on a class that does not
// override it stops the program.
void ExBaseResource::Rebuild() { StopProgram("[ExBaseResource] non impl Rebuild()"); }
void ExBaseResource::Build() { StopProgram("[ExBaseResource] non impl Build()"); }
void ExBaseResource::AsynchronousBuild() { StopProgram("[ExBaseResource] non impl AsynchronousBuild()"); }
void ExBaseResource::StopAsynchronousBuild() { StopProgram("[ExBaseResource] non impl StopAsynchronousBuild()"); }
bool ExBaseResource::AsynchronousUpdate(IVfxObject::IResourceManager*) {
    StopProgram("[ExBaseResource] non impl AsynchronousUpdate()");
}
bool ExBaseResource::SetupReferenceTable() { StopProgram("[ExBaseResource] non impl SetupReferenceTable()"); }
void ExBaseResource::AddReferenceObserver(IResourceReferenceObserver*) { StopProgram("non impl"); }
void ExBaseResource::RemoveReferenceObserver(IResourceReferenceObserver*) { StopProgram("non impl"); }
void ExBaseResource::ReservedOperation4(void*, void*, void*, void*) { StopProgram("non impl"); }
void ExBaseResource::ReservedOperation5(void*) { StopProgram("non impl"); }
void ExBaseResource::ReservedOperation6(void*) { StopProgram("non impl"); }
void ExBaseResource::ReservedOperation8(void*, void*) { StopProgram("non impl"); }

IResourceReferenceObserver* ExBaseResource::GetNextReferenceObserver(IResourceReference* reference) {
    // There is room for one next pointer only, so a resource can be in the observer list of one
    // finder at a time, the one in finder_.
    if (reference != finder_) StopProgram("[ExBaseResource] reference observer of a foreign finder.");
    return nextReferenceObserver_;
}

void ExBaseResource::SetNextReferenceObserver(IResourceReference* reference, IResourceReferenceObserver* next) {
    if (reference != finder_) StopProgram("[ExBaseResource] reference observer of a foreign finder.");
    nextReferenceObserver_ = next;
}

// The finder is going away, so it is forgotten without a RemoveReferenceObserver call. From then
// on FindResource_ can answer only from the cache.
void ExBaseResource::OnReferenceReleased(IResourceReference* reference) {
    if (reference != finder_) StopProgram("[ExBaseResource] reference observer of a foreign finder.");
    finder_ = nullptr;
    nextReferenceObserver_ = nullptr;
}

ILinkHandleObserver* ExBaseResource::GetNextObserver(ILinkHandle* handle) {
    if (handle != handle_) StopProgram("[ExBaseResource] link observer of a foreign handle.");
    return nextLinkObserver_;
}

void ExBaseResource::SetNextObserver(ILinkHandle* handle, ILinkHandleObserver* next) {
    if (handle != handle_) StopProgram("[ExBaseResource] link observer of a foreign handle.");
    nextLinkObserver_ = next;
}

// DetachData takes this observer off the handle before it lets go, so a call here means the handle
// went while the resource still used it.
void ExBaseResource::OnLinkHandleDestroying(ILinkHandle*) {
    StopProgram("[ExBaseResource] data handle destroyed under its resource.");
}
void ExBaseResource::OnLinkHandleReleased(ILinkHandle*) {
    StopProgram("[ExBaseResource] data handle released under its resource.");
}

// The binary.
bool ExBaseResource::CheckBinary(const std::uint8_t* binary, std::uint32_t blockSize, ResourceBinary* out,
                                 Res::ChunkRefusal* why) {
    // The null and length tests must come first, because the fields below are read straight from
    // the header.
    if (!binary || blockSize < kBinaryHeaderSize) return Refuse(why, "binary header past the block");
    ResourceBinary b;
    // The type is stored high byte first, unlike the offset and the size: the bytes 41 42 43 44
    // (hex) give 0x41424344.
    b.type = std::uint32_t(binary[4]) << 24 | std::uint32_t(binary[5]) << 16 | std::uint32_t(binary[6]) << 8 | binary[7];
    b.imageOffset = std::uint32_t(binary[14] | binary[15] << 8);
    b.size = Load32(binary + 16);
    if (b.size > blockSize) return Refuse(why, "size word larger than the block");
    // The first two tests guarantee that the offset is below the size, so the subtraction in the
    // third cannot wrap around.
    if (b.imageOffset < kBinaryHeaderSize || b.imageOffset >= b.size ||
        b.size - b.imageOffset < Res::kChunkHeaderSize)
        return Refuse(why, "image offset past the binary");
    b.image = Res::ChunkView(binary + b.imageOffset, b.size - b.imageOffset);
    bool checked = false;
    // From here on the image is read through the view; a refusal by the relocator has already
    // filled in why.
    if (!Res::Relocator::RelocateOnce(b.image.Base(), b.image.Length(), &checked, why)) return false;
    std::uint16_t roots = 0;
    b.image.U16(10, &roots);
    if (roots == 0) return Refuse(why, "address list count 0");
    // The first root is taken as the main record; an offset of 0 or less means there is none.
    const std::int64_t record = Res::Relocator::RootOffset(b.image, 0);
    if (record <= 0) return Refuse(why, "main record absent");
    std::uint32_t need = 0;
    IdOffset(b.type, &need);
    if (need && !b.image.Contains(std::uint64_t(record), need)) return Refuse(why, "main record too short for its id");
    b.mainRecord = std::uint32_t(record);
    // Written only after every check has passed, so a refused binary leaves the caller's struct as
    // it was.
    if (out) *out = b;
    return true;
}

void ExBaseResource::GetResourceIdOfBinary(const ResourceBinary& binary, std::uint8_t* id) {
    // Cleared first, so a type without an id, or a range that At does not grant, yields an id of
    // zeros.
    std::memset(id, 0, IVfxObject::kResourceIdSize);
    std::uint32_t need = 0;
    const std::uint32_t offset = IdOffset(binary.type, &need);
    if (need == 0) return;
    const std::uint8_t* at = binary.image.At(binary.mainRecord + offset, IVfxObject::kResourceIdSize);
    if (at) std::memcpy(id, at, IVfxObject::kResourceIdSize);
}

// Attaches a checked binary and starts watching its handle and finder. It overwrites handle_
// without detaching, so earlier data must have gone through DetachData before. On refusal the
// resource has no data, the status holds the error and nothing has been registered.
bool ExBaseResource::SetResourceData(ILinkHandle* handle, std::uint32_t blockSize, IResourceReference* finder) {
    handle_ = nullptr;
    binary_ = ResourceBinary();
    imageChecked_ = false;
    flags_ &= std::uint16_t(~kFlagOwnsData);
    // Without a finder from the caller, the one of the default context serves; if that is missing
    // too, the program stops.
    if (!finder) {
        Manager* effects = Manager::GetInstance();
        const Context* context = effects ? effects->GetDefaultContext() : nullptr;
        finder = context ? context->GetResourceReference() : nullptr;
    }
    if (!finder) StopProgram("[ExBaseResource] ResourceReference がおかしい");
    Res::ChunkRefusal why;
    ResourceBinary binary;
    if (!handle || !CheckBinary(static_cast<const std::uint8_t*>(handle->GetAddress()), blockSize, &binary, &why)) {
        if (!handle) std::snprintf(why.text, sizeof why.text, "no handle");
        SetStatus(BinaryErrorStatus_());
        Out()->Print(1, "[ExBaseResource(x%016llx)] binary refused: %s",
                     static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)), why.text);
        return false;
    }
    handle_ = handle;
    binary_ = binary;
    imageChecked_ = true;
    Manager* manager = Manager::GetInstance();
    // Data that is not movable is locked in place once. lockedByUs_ remembers it, so that
    // DetachData unlocks only what was locked here.
    if (manager && !manager->GetMovableData() && !lockedByUs_) {
        handle_->Lock();
        lockedByUs_ = true;
    }
    finder_ = finder;
    // finder_ and handle_ must be set before the two registrations: the next-pointer accessors
    // stop the program for any finder or handle other than the stored ones.
    finder_->AddReferenceObserver(this);
    handle_->AddObserver(this);
    return true;
}

// Makes two blocks, one for the copy and one for the handle object that points to it. The caller
// has to release both, the handle through its destructor and Free, the copy through Free.
ILinkHandle* ExBaseResource::CloneResourceData_Static_(const void* binary, std::uint32_t size, std::uint32_t alignment) {
    if (!Manager::GetInstance()) StopProgram("[ExBaseResource] CloneResourceData_Static_ without an effects manager.");
    void* block = Common::Memory::Malloc(size, kCloneCategory, alignment,
                                         "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExBaseResource::CloneResourceData_Static_",
                                         "kiva/vfx/Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource", __LINE__);
    void* at = Common::Memory::Malloc(sizeof(Common::Memory::Handle), kHandleCategory, 16,
                                      "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExBaseResource::CloneResourceData_Static_",
                                      "kiva/vfx/Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource", __LINE__);
    if (!block || !at) StopProgram("[ExBaseResource] CloneResourceData_Static_ no memory.");
    std::memcpy(block, binary, size);
    // The copy is checked when a resource takes it; the image is never rewritten.
    return new (at) Common::Memory::Handle(std::uint8_t(kHandleCategory), block, 0);
}

bool ExBaseResource::SetResourceDataCopy(const void* binary, std::uint32_t size, IResourceReference* finder,
                                         std::uint32_t alignment) {
    if (size == 0) StopProgram("[ExBaseResource] size zero には対応できません");
    ILinkHandle* handle = CloneResourceData_Static_(binary, size, alignment);
    if (!handle->GetAddress()) return false;
    copiedBlock_ = handle->GetAddress();
    // A refusal leaves ownership here, so both blocks are released at once and copiedBlock_ is
    // cleared.
    if (!SetResourceData(handle, size, finder)) {
        handle->~ILinkHandle();
        Common::Memory::Free(handle);
        Common::Memory::Free(copiedBlock_);
        copiedBlock_ = nullptr;
        return false;
    }
    // Set only after SetResourceData, which clears this flag at its start.
    flags_ |= kFlagOwnsData;
    return true;
}

void ExBaseResource::DetachData() {
    if (!handle_) return;
    // Comes first, while handle_ is still set and alive: destroying a handle that is still
    // observed would end in OnLinkHandleDestroying, which stops the program.
    handle_->RemoveObserver(this);
    if (lockedByUs_) {
        handle_->Unlock();
        lockedByUs_ = false;
    }
    // A handle from outside is only unlocked and no longer observed; it stays with its owner.
    if (flags_ & kFlagOwnsData) {
        handle_->~ILinkHandle();
        Common::Memory::Free(handle_);
        // Only the block this resource copied is freed.
        Common::Memory::Free(copiedBlock_);
        copiedBlock_ = nullptr;
    }
    flags_ &= std::uint16_t(~kFlagOwnsData);
    handle_ = nullptr;
    binary_ = ResourceBinary();
    imageChecked_ = false;
}

// Takes over a new binary after the caller has detached the old one. On refusal handle_ stays
// null, which is how ReplaceData learns of the failure. The finder is kept, since only the data
// changes.
void ExBaseResource::ReplaceCore_(ILinkHandle* handle, std::uint32_t blockSize) {
    Res::ChunkRefusal why;
    ResourceBinary binary;
    if (!CheckBinary(static_cast<const std::uint8_t*>(handle->GetAddress()), blockSize, &binary, &why)) {
        SetStatus(BinaryErrorStatus_());
        Out()->Print(1, "[ExBaseResource] replacement binary refused: %s", why.text);
        return;
    }
    handle_ = handle;
    binary_ = binary;
    imageChecked_ = true;
    handle_->AddObserver(this);
    Manager* manager = Manager::GetInstance();
    if (manager && !manager->GetMovableData()) {
        handle_->Lock();
        lockedByUs_ = true;
    }
    // The old tables must go first, because AllocateReferenceTables stops the program if it finds
    // a set still in place.
    FreeReferenceTables();
    if (!SetupReferenceTable()) StopProgram("[ReplaceCore_] alloc error.");
}

void ExBaseResource::ReplaceWithUnknownHandle(ILinkHandle* handle, void*) { ReplaceHandle(handle); }

void ExBaseResource::ReplaceHandle(ILinkHandle* handle) {
    DetachData();
    // The size word of the new binary bounds it; the handle's owner vouches for the block.
    const auto* bytes = static_cast<const std::uint8_t*>(handle->GetAddress());
    // A null address gives size 0 and is then refused by CheckBinary.
    ReplaceCore_(handle, bytes ? Load32(bytes + 16) : 0);
}

// The binary must not lie in the block this resource copied earlier, because DetachData frees that
// block before the new copy is made.
void ExBaseResource::ReplaceData(const void* binary) {
    DetachData();
    const std::uint32_t size = Load32(static_cast<const std::uint8_t*>(binary) + 16);
    ILinkHandle* handle = CloneResourceData_Static_(binary, size, 16);
    copiedBlock_ = handle->GetAddress();
    flags_ |= kFlagOwnsData;
    ReplaceCore_(handle, size);
    // The core refused the copy, so nobody else holds it; both blocks and the ownership flag are
    // undone here.
    if (!handle_) {
        handle->~ILinkHandle();
        Common::Memory::Free(handle);
        Common::Memory::Free(copiedBlock_);
        copiedBlock_ = nullptr;
        flags_ &= std::uint16_t(~kFlagOwnsData);
    }
}

void ExBaseResource::ReleaseResourceData() {
    DetachData();
    resourceObject_ = nullptr;  // the derived class deletes its object first
    if (finder_) {
        IResourceReference* finder = finder_;
        // finder_ is cleared only after this call, since the finder may ask for the next observer,
        // and that accessor compares against finder_.
        finder->RemoveReferenceObserver(this);
        finder_ = nullptr;
    }
    FreeReferenceTables();
    // Everything tied to the data is cleared; the two kept flags concern the manager's lists,
    // which the release does not touch.
    flags_ = std::uint16_t(flags_ & (kFlagUnregistered | kFlagQueued));
}

// Registration and the build queue.
void ExBaseResource::Register() {
    if (manager_) manager_->AddToTypeList(type_, this);
}

void ExBaseResource::RequestAsynchronousBuild() {
    if (!manager_) return;
    // A resource that is already queued is taken out and put in again, so it stands in the queue
    // once, at the place QueueUpdate gives it.
    if (flags_ & kFlagQueued) manager_->Dequeue(this);
    else flags_ |= kFlagQueued;
    manager_->QueueUpdate(this);
}

void ExBaseResource::CancelAsynchronousBuild() {
    if (!(flags_ & kFlagQueued) || !manager_) return;
    manager_->Dequeue(this);
    flags_ &= std::uint16_t(~kFlagQueued);
}

// For a resource that has already been taken off the queue: only the flag follows, with no second
// Dequeue. Without the flag the two sides disagree, and the program stops.
void ExBaseResource::OnAsynchronousBuildDequeued() {
    if (!(flags_ & kFlagQueued)) StopProgram("[ExBaseResource] dequeued without being queued.");
    flags_ &= std::uint16_t(~kFlagQueued);
}

void ExBaseResource::MarkMoved() {
    flags_ |= kFlagMoved;
    // The manager notes the type as well as the resource's own flag.
    if (manager_) manager_->MarkMovedType(type_);
}

// Reference tables and the cache: ids, types, then the cache object and its storage.
bool ExBaseResource::AllocateReferenceTables(std::uint16_t count) {
    if (flags_ & kFlagReferenceTables) StopProgram("[ExBaseResource] reference tables allocated twice.");
    if (count == 0) return true;
    const std::size_t ids = std::size_t(count) * IVfxObject::kResourceIdSize;
    // Rounded up to 16 so that the cache object behind it stays aligned. For 5 references the ids
    // take 80 bytes and the types 20, rounded to 32, so the cache starts at byte 112.
    const std::size_t types = (std::size_t(count) * 4 + 15) & ~std::size_t(15);
    const std::size_t cache = sizeof(Common::Map::ResourceMap) + std::size_t(count) * (Common::Map::ResourceMap::kKeySize + 8) + 16;
    void* block = Common::Memory::Malloc(ids + types + cache, category_, 16,
                                         "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExBaseResource::AllocateReferenceTables",
                                         __FILE__, __LINE__);
    if (!block) return false;
    std::memset(block, 0, ids + types);
    referenceBlock_ = block;
    referenceIds_ = static_cast<std::uint8_t*>(block);
    referenceTypes_ = reinterpret_cast<std::uint32_t*>(referenceIds_ + ids);
    cache_ = new (referenceIds_ + ids + types) Common::Map::ResourceMap(count, true);
    referenceCount_ = count;
    flags_ |= kFlagReferenceTables;
    return true;
}

void ExBaseResource::FreeReferenceTables() {
    flags_ &= std::uint16_t(~kFlagReferenceTables);
    if (!referenceBlock_) return;
    // The cache was built inside the block, so its destructor is called by hand before the block
    // goes.
    cache_->~ResourceMap();
    Common::Memory::Free(referenceBlock_);
    referenceBlock_ = nullptr;
    referenceIds_ = nullptr;
    referenceTypes_ = nullptr;
    cache_ = nullptr;
    referenceCount_ = 0;
}

// Empties the cache, enters each id again without a value and looks them all up afresh. The result
// is 1 whenever a cache exists, even if no resource was found.
std::uint32_t ExBaseResource::RefreshReferenceCache() {
    if (!cache_) return 0;
    cache_->Clear();
    for (std::uint16_t i = 0; i < referenceCount_; ++i)
        cache_->Insert(referenceIds_ + 16 * i, referenceTypes_[i], nullptr);
    ResolveReferences();
    return 1;
}

void ExBaseResource::ResolveReferences() {
    int cached = 0, found = 0, none = 0;
    for (std::uint16_t i = 0; i < referenceCount_; ++i) {
        Common::Map::ResourceMap::Value* slot = cache_ ? cache_->Find(referenceIds_ + 16 * i, referenceTypes_[i]) : nullptr;
        // A slot that is already filled is trusted and not looked up again; RefreshReferenceCache
        // clears the slots first when fresh answers are needed.
        if (slot && *slot) {
            ++cached;
            continue;
        }
        IResource* resource = finder_ ? finder_->FindResource(referenceTypes_[i], referenceIds_ + 16 * i) : nullptr;
        if (resource) {
            if (slot) *slot = resource;
            ++found;
        } else {
            ++none;
        }
    }
    Out()->Print(4, "[ExBaseResource] check reference resource %d-usec. cache(%d), find(%d), non(%d), total(%d)", 0,
                 cached, found, none, int(referenceCount_));
}

// Asks the cache first, then the finder unless cacheOnly is set. A hit is written back to its
// slot; a miss is not recorded, so the next call asks the finder again.
IResource* ExBaseResource::FindResource_(std::uint32_t type, const void* id, bool cacheOnly) {
    Common::Map::ResourceMap::Value* slot = nullptr;
    if (cache_) {
        // Once a cache exists, only the ids and types of the reference table may be asked for;
        // another pair counts as an error.
        slot = cache_->Find(id, type);
        if (!slot) {
            Out()->Print(0, "[FindResource_(x%016llx)] cache error. unknown resource %s.",
                         static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                         DescribeText(nullptr, static_cast<const std::uint8_t*>(id), type));
            StopProgram("[FindResource_] cache error.", false);
        }
        if (*slot) return static_cast<IResource*>(*slot);
    }
    if (cacheOnly || !finder_) return nullptr;
    IResource* resource = finder_->FindResource(type, id);
    if (resource && slot) *slot = resource;
    return resource;
}

void ExBaseResource::LinkReferences() {
    if (!(flags_ & kFlagReferenceTables)) return;
    for (std::uint16_t i = 0; i < referenceCount_; ++i)
        if (IResource* r = FindResource_(referenceTypes_[i], referenceIds_ + 16 * i, false)) AddReference(r);
}

// References and referrers.
void ExBaseResource::AddReference(IResource* resource) {
    if (!manager_ || !resource) return;
    ExBaseResource* other = FromResource(resource);
    UsIntPool* pool = manager_->GetReferencePool();
    // One link per pair: a second AddReference for the same resource changes neither side.
    if (pool->FindValue(referencesKey_, AsValue(other))) return;
    pool->AddValue(referencesKey_, AsValue(other));
    other->AddReferrer(this);
}

void ExBaseResource::RemoveReference(IResource* resource) {
    if (!manager_ || !resource) return;
    ExBaseResource* other = FromResource(resource);
    UsIntPool* pool = manager_->GetReferencePool();
    const std::uint32_t link = pool->FindValue(referencesKey_, AsValue(other));
    if (!link) return;
    pool->FreeLinkKey_(referencesKey_, link);
    // Both directions are undone together, but if the other resource is walking its referrers, it
    // only notes this removal for later.
    other->RemoveReferrer(this);
    if (cache_)
        for (std::uint32_t i = 0; i < cache_->Count(); ++i) {
            auto* value = static_cast<Common::Map::ResourceMap::Value*>(cache_->ValueOf(cache_->GetEntry(i)));
            // The slots hold the IResource pointer, so that one is compared and not the
            // ExBaseResource one. Clearing them keeps FindResource_ from handing out the removed
            // resource.
            if (*value == static_cast<void*>(resource)) *value = nullptr;
        }
}

bool ExBaseResource::IsReferencing(const ExBaseResource* resource) const {
    return manager_ && manager_->GetReferencePool()->FindValue(referencesKey_, AsValue(resource)) != 0;
}

void ExBaseResource::AddReferrer(ExBaseResource* referrer) {
    if (!manager_) return;
    UsIntPool* pool = manager_->GetReferencePool();
    // A referrer already in the list is not counted twice; referencedCount_ has to match the
    // number of links.
    if (pool->FindValue(referrersKey_, AsValue(referrer))) return;
    if (referencedCount_ >= kMaxReferrers) StopProgram("limit over.");
    pool->AddValue(referrersKey_, AsValue(referrer));
    ++referencedCount_;
    if (manager_->GetMode() & ExResourceManager::kModeNotifyObservers)
        for (IResourceObserver* o = firstObserver_; o; o = o->GetNextObserver(this)) o->OnReferrerAdded(this, referrer);
}

void ExBaseResource::RemoveReferrer(ExBaseResource* referrer) {
    if (!manager_) return;
    UsIntPool* pool = manager_->GetReferencePool();
    // During a walk the link stays where it is and the request is noted once. Whoever set the flag
    // carries out the removals after clearing it.
    if (flags_ & kFlagUnlinking) {
        if (!pool->FindValue(pendingKey_, AsValue(referrer))) pool->AddValue(pendingKey_, AsValue(referrer));
        return;
    }
    const std::uint32_t link = pool->FindValue(referrersKey_, AsValue(referrer));
    // A referrer that is not in the list is ignored, so the count drops only when a link was
    // really there.
    if (!link) return;
    if (referencedCount_ == 0) StopProgram("limit under.");
    pool->FreeLinkKey_(referrersKey_, link);
    --referencedCount_;
    if (manager_->GetMode() & ExResourceManager::kModeNotifyObservers)
        for (IResourceObserver* o = firstObserver_; o; o = o->GetNextObserver(this)) o->OnReferrerRemoved(this, referrer);
}

std::uint32_t ExBaseResource::ReferrerCount() const {
    if (!manager_) return 0;
    UsIntPool* pool = manager_->GetReferencePool();
    std::uint32_t n = 0;
    // Counts the links themselves rather than returning referencedCount_.
    for (std::uint32_t link = pool->GetLinkKeyHead(referrersKey_); link; link = pool->GetNextLinkKey(link)) ++n;
    return n;
}

ExBaseResource* ExBaseResource::ReferrerAt(std::uint32_t n) const {
    if (!manager_) return nullptr;
    UsIntPool* pool = manager_->GetReferencePool();
    const std::uint32_t link = pool->GetLinkKeyAt(referrersKey_, n);
    // Link key 0 means no such entry, which gives null.
    return link ? AsResource(pool->GetLinkValue(link)) : nullptr;
}

void ExBaseResource::UnlinkReferrers() {
    if (!manager_) return;
    UsIntPool* pool = manager_->GetReferencePool();
    // Each UnlinkReference may come back to RemoveReferrer on this object; with the flag set the
    // list stays whole until the loop is through.
    flags_ |= kFlagUnlinking;
    Common::Io::Printer* out = Out();
    if (pool->GetLinkKeyHead(referrersKey_))
        out->Print(2, "[ExBaseResource(x%016llx)(%s)] exist referenced me.",
                   static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)), IdText(id_));
    out->IncreaseIndent();
    for (std::uint32_t link = pool->GetLinkKeyHead(referrersKey_); link; link = pool->GetNextLinkKey(link)) {
        ExBaseResource* referrer = AsResource(pool->GetLinkValue(link));
        out->Print(2, "unlink resource(x%016llx). %s",
                   static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                   DescribeText(nullptr, referrer->id_, referrer->type_));
        referrer->UnlinkReference(this);
    }
    out->DecreaseIndent();
    flags_ &= std::uint16_t(~kFlagUnlinking);
    // The removals noted during the loop are made now that nobody walks the referrer list.
    for (std::uint32_t link = pool->GetLinkKeyHead(pendingKey_); link; link = pool->GetNextLinkKey(link))
        RemoveReferrer(AsResource(pool->GetLinkValue(link)));
    pool->FreeLinkKeysTolerant(pendingKey_);
}

void ExBaseResource::RefreshReferrers() {
    if (!manager_) return;
    UsIntPool* pool = manager_->GetReferencePool();
    std::uint32_t link = pool->GetLinkKeyHead(referrersKey_);
    if (!link) return;
    auto** batch = static_cast<ExBaseResource**>(Common::Memory::Malloc(
        kRefreshBatch * sizeof(ExBaseResource*), Common::Memory::kCategoryMustTemporary, 16,
        "ExBaseResource::RefreshReferrers"));
    if (!batch) StopProgram("[ExBaseResource] RefreshReferrers alloc error.");
    // The walk may already be running inside another one. Then the flag was set before, and
    // clearing it and working off the pending list stay with the outer walk.
    const bool unlinking = flags_ & kFlagUnlinking;
    flags_ |= kFlagUnlinking;
    while (link) {
        std::uint32_t n = 0;
        // Each batch is copied out before any referrer is called, and link already stands on the
        // first one of the next batch.
        for (; link && n < kRefreshBatch; link = pool->GetNextLinkKey(link)) batch[n++] = AsResource(pool->GetLinkValue(link));
        for (std::uint32_t i = 0; i < n; ++i) batch[i]->OnReferenceReplaced(this);
    }
    Common::Memory::Free(batch);
    if (unlinking) return;
    flags_ &= std::uint16_t(~kFlagUnlinking);
    for (std::uint32_t pending = pool->GetLinkKeyHead(pendingKey_); pending; pending = pool->GetNextLinkKey(pending))
        RemoveReferrer(AsResource(pool->GetLinkValue(pending)));
    pool->FreeLinkKeysTolerant(pendingKey_);
}

// Collects the resources exactly depth steps up the chain of referrers, not those in between. If B
// and C refer to this one and D refers to both, depth 1 gives B and C, and depth 2 gives D once.
std::int32_t ExBaseResource::GetPosterityResourceReferenceList_(std::int32_t depth, ExBaseResource** out,
                                                                std::uint32_t capacity, std::uint32_t first) {
    if (depth <= 0) return 0;
    const std::size_t bytes = kPosterityScratch * sizeof(ExBaseResource*);
    auto** current = static_cast<ExBaseResource**>(Common::Memory::Malloc(
        bytes, Common::Memory::kCategoryMustTemporary, 16, "ExBaseResource::GetPosterityResourceReferenceList_"));
    auto** next = static_cast<ExBaseResource**>(Common::Memory::Malloc(
        bytes, Common::Memory::kCategoryMustTemporary, 16, "ExBaseResource::GetPosterityResourceReferenceList_"));
    if (!current || !next) StopProgram("[ExBaseResource] GetPosterityResourceReferenceList_ buffer error.");
    std::uint32_t count = 1;
    current[0] = this;
    for (std::int32_t level = 0; level < depth; ++level) {
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < count; ++i)
            for (std::uint32_t r = 0, c = current[i]->ReferrerCount(); r < c; ++r) {
                ExBaseResource* referrer = current[i]->ReferrerAt(r);
                bool seen = false;
                // Duplicates are sought within the new level only, so a resource reachable at
                // different distances can appear on several levels.
                for (std::uint32_t k = 0; k < n && !seen; ++k) seen = next[k] == referrer;
                if (seen) continue;
                if (n >= kPosterityScratch) StopProgram("[ExBaseResource] GetPosterityResourceReferenceList_ buffer over.");
                next[n++] = referrer;
            }
        ExBaseResource** swap = current;
        // The two buffers change roles after each level, so the finished level is in current when
        // the loop ends, and both are still freed below.
        current = next;
        next = swap;
        count = n;
    }
    std::int32_t result = 0;
    if (count <= capacity) {
        // first skips entries at the start of the level: with 5 found, first 2 and capacity 8, 3
        // are copied and 3 is returned.
        if (count > first) {
            std::memcpy(out, current + first, (count - first) * sizeof *out);
            result = std::int32_t(count - first);
        }
    } else {
        const std::uint32_t n = count > first ? std::min(count - first, capacity) : 0;
        if (n) std::memcpy(out, current + first, n * sizeof *out);
    }
    Common::Memory::Free(current);
    Common::Memory::Free(next);
    return result;
}

// Texts.
const char* ExBaseResource::TypeText(std::uint32_t type) {
    // The text lives in a static buffer that the next call overwrites, so it must be used or
    // copied before then; IdText and DescribeText have the same rule.
    static char text[256];
    const char c[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
    // Type 0x41424344 reads rtype(ABCD[41,42,43,44]); the hex part keeps types with unprintable
    // bytes readable.
    std::snprintf(text, sizeof text, "rtype(%s[%02x,%02x,%02x,%02x])", c, unsigned(type >> 24) & 0xFF,
                  unsigned(type >> 16) & 0xFF, unsigned(type >> 8) & 0xFF, unsigned(type) & 0xFF);
    return text;
}

const char* ExBaseResource::IdText(const std::uint8_t* id) {
    static char text[64];
    char name[17] = {};
    if (id) std::memcpy(name, id, 16);
    std::snprintf(text, sizeof text, "rid(%s)", name);
    return text;
}

const char* ExBaseResource::DescribeText(const char* message, const std::uint8_t* id, std::uint32_t type) {
    static char text[1024];
    char idText[64];
    // Copied to a local buffer, so the id text no longer depends on IdText's static one.
    std::snprintf(idText, sizeof idText, "%s", IdText(id));
    if (message) std::snprintf(text, sizeof text, "%s %s, %s", message, idText, TypeText(type));
    else std::snprintf(text, sizeof text, "%s, %s", idText, TypeText(type));
    return text;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
