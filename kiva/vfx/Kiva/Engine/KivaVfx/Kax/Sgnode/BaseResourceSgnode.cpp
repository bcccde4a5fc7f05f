/*
 * Implements the nodes' life cycle: get a block, attach to it, create the runtime resource, name
 * the node, later swap the data, and finally let everything go. Both initialisers end in Attach_,
 * which calls the virtual CreateResource_ so that each subclass can make its own kind of resource,
 * and then Name_. Block moves come back through OnHandleMoved, which corrects the recorded address
 * and the effects handle that the resource was built over. Failures are kept as an error number in
 * the node, while broken preconditions stop the program. The leaf and texture subclasses do part
 * of their release in their own destructors, because virtual calls made from the base destructor
 * no longer reach them.
 */
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Sgnode {

namespace VM = ::Varn::Kiva::Engine::Vfx::Common::Memory;
namespace Io = ::Varn::Kiva::Engine::Vfx::Common::Io;
namespace X = ::Varn::Kiva::Engine::Vfx::Kax::ExResource;
using ::Varn::Kiva::Engine::Vfx::Kax::Manager;

// The second argument is the parent's type info and matches the base named in the class's
// NodeTrait. LeafinsResourceSgnode, for one, hangs under LeafResourceSgnode and not directly under
// the base node.
VIREO_REGISTER_NODE_TYPE(BaseResourceSgnode, &ResourceNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(EffectResourceSgnode, &BaseResourceSgnode::typeInfo);
VIREO_REGISTER_NODE_TYPE(RootResourceSgnode, &BaseResourceSgnode::typeInfo);
VIREO_REGISTER_NODE_TYPE(TextureResourceSgnode, &BaseResourceSgnode::typeInfo);
VIREO_REGISTER_NODE_TYPE(ModelResourceSgnode, &BaseResourceSgnode::typeInfo);
VIREO_REGISTER_NODE_TYPE(LeafResourceSgnode, &BaseResourceSgnode::typeInfo);
VIREO_REGISTER_NODE_TYPE(LeafinsResourceSgnode, &LeafResourceSgnode::typeInfo);

namespace {

struct ErrorRow {
    const char* message;
    std::uint32_t level;
};
// Row k - 1 belongs to Error value k, so the order here must follow the enum: kErrorZeroBinary is
// 3 and reads row 2, which has level 2.
const ErrorRow kErrors[] = {
    {"not supplied with memory. not create ExResource. (深刻なメモリ不足により一切何もできない)    ", 1},
    {"not supplied with memory. not create vfx handle. (深刻なメモリ不足により一切何もできない)    ", 1},
    {"zero byte binary.（この resource binary なんですか？）    ", 2},
};
constexpr std::uint32_t kErrorRows = sizeof kErrors / sizeof kErrors[0];

// Neither pointer is owned. The default reference is read when a node attaches, so setting another
// one later leaves nodes that are already attached with the one they took.
IReferenceResource* gDefaultReference = nullptr;
Alt::ISpace* gCopySpace = nullptr;

constexpr const char* kFile = "kiva/vfx/Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode";

// Reads a little-endian word byte by byte, so the address needs no alignment and the host's byte
// order does not matter. The bytes 10 01 00 00 (hex) give 0x110, which is 272.
std::uint32_t Load32(const void* at) {
    const auto* b = static_cast<const std::uint8_t*>(at);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// Without a manager the answer is false, and the callers then lock the block for as long as the
// node holds it.
bool DataMayMove() {
    const Manager* effects = Manager::GetInstance();
    return effects && effects->GetMovableData();
}

// A block of the copy space holding size bytes of data; null when there is none.
Alt::IHandle* CopyToBlock(const void* data, std::uint32_t size, std::uint32_t alignment) {
    Alt::ISpace* space = BaseResourceSgnode::GetCopySpace();
    if (!space || !data || size == 0) return nullptr;
    Alt::IHandle* block = space->AllocateHandle(size, alignment, BaseResourceSgnode::kCopyLabel);
    if (!block) return nullptr;
    void* address = block->GetAddress();
    // A block without an address is given back at once, so the caller sees either a filled block
    // or null and has nothing to free on failure.
    if (!address) {
        space->FreeHandle(block);
        return nullptr;
    }
    std::memcpy(address, data, size);
    return block;
}

// Placement new over the effects allocator. Such a handle must go through DeleteHandle, which runs
// the destructor and then frees the memory; a plain delete would use the wrong allocator.
VM::Handle* NewHandle(void* address) {
    void* at = VM::Malloc(sizeof(VM::Handle), BaseResourceSgnode::kHandleCategory, 16,
                          "Varn::Kiva::Engine::KivaVfx::Kax::Sgnode::BaseResourceSgnode::NewHandle", kFile, __LINE__);
    return at ? new (at) VM::Handle(std::uint8_t(BaseResourceSgnode::kHandleCategory), address, 0) : nullptr;
}

void DeleteHandle(VM::Handle* handle) {
    if (!handle) return;
    handle->~Handle();
    VM::Free(handle);
}

}  // namespace

void BaseResourceSgnode::SetDefaultReferenceResource(IReferenceResource* reference) { gDefaultReference = reference; }
IReferenceResource* BaseResourceSgnode::GetDefaultReferenceResource() { return gDefaultReference; }
void BaseResourceSgnode::SetCopySpace(Alt::ISpace* space) { gCopySpace = space; }
// The fallback is looked up on each call. Changing the copy space affects only later copies, since
// ReleaseData_ frees a block through the space that the block itself reports.
Alt::ISpace* BaseResourceSgnode::GetCopySpace() { return gCopySpace ? gCopySpace : Alt::GetResourceSeparateHeap(); }

// By now the subclass parts are gone, so ReleaseNode reaches the base versions of
// ReleaseExtraData_ and ObservesResource_. A subclass that overrides either one has to release in
// its own destructor. A second run is harmless, because the first leaves the pointers it tests
// null.
BaseResourceSgnode::~BaseResourceSgnode() {
    ReleaseNode();
}

void BaseResourceSgnode::InitializeFromData(const void* data, std::uint32_t size, IReferenceResource* reference,
                                            std::uint32_t alignment) {
    // Zero bytes are no resource: the node keeps error 3 instead of stopping the program.
    Alt::IHandle* block = CopyToBlock(data, size, alignment);
    // When the copy fails block_ stays null, and Attach_ turns that into kErrorZeroBinary, whether
    // the input was empty or the memory ran out.
    if (block) {
        block_ = block;
        ownsData_ = 1;
    }
    Attach_(reference);
}

void BaseResourceSgnode::InitializeFromBlock(Alt::IHandle* block, IReferenceResource* reference) {
    block_ = block;
    ownsData_ = 0;
    Attach_(reference);
}

// Shared end of both initialisers; expects block_ and ownsData_ to be set, and block_ may be null.
// Each step needs the one before it: address, handle, listeners, resource, name. A step that fails
// leaves its error, and the later steps are skipped except for Name_, which has to run in every
// case.
void BaseResourceSgnode::Attach_(IReferenceResource* reference) {
    // The lock comes before the address is read, so that the address stays valid for as long as
    // the lock is held. lockedForLife_ remembers that ReleaseData_ owes the matching Unlock.
    if (block_ && !DataMayMove()) {
        block_->Lock();
        lockedForLife_ = true;
    }
    address_ = block_ ? block_->GetAddress() : nullptr;
    if (address_) handle_ = NewHandle(address_);
    if (!address_)
        SetError(kErrorZeroBinary);
    else if (!handle_)
        SetError(kErrorNoHandle);
    if (address_ && handle_) {
        // Reached only with usable data, so a node that failed earlier needs no reference
        // resource. With data, having neither an argument nor a default stops the program.
        reference_ = reference ? reference : gDefaultReference;
        if (!reference_) Io::StopProgram("ReferenceResource がおかしい");
        reference_->AddListener(this);
        token_ = block_->AddListener(this, 0);
    }
    if (handle_) {
        // CreateResource_ runs after image, reference and listener are set up, because a subclass
        // may use the node's state while it makes the resource.
        resource_ = CreateResource_(handle_, block_->GetSize());
        if (!resource_) SetError(kErrorNoResource);
    }
    Name_();
}

// Used without a block or handle, so reference_ stays null and FindResource on such a node answers
// null.
void BaseResourceSgnode::AdoptResource_(Resource* resource) {
    resource_ = resource;
    if (!resource_) SetError(kErrorNoResource);
    Name_();
}

void BaseResourceSgnode::Name_() {
    // The error test also protects the other branch: Attach_ and AdoptResource_ set an error
    // whenever they leave resource_ null, so resource_ can be dereferenced below. A new path to
    // this method must keep that rule.
    if (HasError()) {
        char spaces[FixedName::kSize];
        std::memset(spaces, ' ', sizeof spaces);
        FixedName name{};
        std::memcpy(name.chars, spaces, sizeof spaces);
        SetResourceId(name);
        SetResourceType(0);
    } else {
        SetResourceType(TypeCode_());
        FixedName name{};
        std::memcpy(name.chars, resource_->GetResourceId(), FixedName::kSize);
        SetResourceId(name);
    }
    // Tested apart from the error, since a node may hold a resource as well as an error.
    // DestroyResource_ uses the same ObservesResource_ test, so that adding and removing the
    // observer stay paired.
    if (resource_ && ObservesResource_()) resource_->AddObserver(this);
}

bool BaseResourceSgnode::IsResourceActive() const { return resource_ && (resource_->GetFlags() & 1); }

// True also for a node whose creation failed and left no resource. A caller therefore has to ask
// HasBuildFailed as well to tell success from failure.
bool BaseResourceSgnode::IsBuilt() const { return !resource_ || IsResourceActive(); }

bool BaseResourceSgnode::HasBuildFailed() const {
    return HasError() || (resource_ && !IsResourceActive() && resource_->HasStatus());
}

// Does nothing when the resource is already active, so repeated calls do not build again. The
// result says only that the step is over; success or failure is read from IsBuilt and
// HasBuildFailed.
bool BaseResourceSgnode::Build() {
    if (resource_ && !IsResourceActive()) resource_->Build();
    return true;
}

// The node's own error hides the resource's status. The upper half of the code tells them apart:
// kErrorNoHandle gives 0x20000, whereas values below 0x10000 are treated as a resource status.
std::uint32_t BaseResourceSgnode::GetErrorCode() const {
    if (error_ != kErrorNone) return std::uint32_t(error_) << 16;
    return resource_ ? resource_->GetStatus() : 0;
}

std::uint32_t BaseResourceSgnode::GetErrorLevel(std::uint32_t code) const {
    if (code >= 0x10000) {
        const std::uint32_t k = code >> 16;
        // The range check guards the table index. For 0x30000, k is 3 and row 2 gives level 2; for
        // 0x40000, k is 4, beyond the three rows, and the answer is 100.
        return k >= 1 && k <= kErrorRows ? kErrors[k - 1].level : 100;
    }
    return resource_ ? resource_->GetStatusLevel(std::uint16_t(code)) : 100;
}

// Returns what snprintf returns for node errors: the length of the full text, which can be equal
// to or above size when the text was cut. A null buffer or a size of 0 gives 0.
int BaseResourceSgnode::FormatError(std::uint32_t code, char* buffer, std::size_t size) const {
    if (!buffer || size == 0) return 0;
    if (code < 0x10000) {
        if (resource_) return resource_->FormatStatus(std::uint16_t(code), buffer, size);
        // No resource can explain the status here, so the text shows the low 32 bits of the node's
        // address in place of an id.
        return std::snprintf(buffer, size, "[BaseResourceSgnode(x%08x)] %s\n",
                             std::uint32_t(reinterpret_cast<std::uintptr_t>(this)), kErrors[0].message);
    }
    const std::uint32_t k = code >> 16;
    const FixedName& id = GetResourceId();
    // One byte longer than the id and zeroed, because the id fills a fixed width and need not end
    // in a zero byte.
    char name[FixedName::kSize + 1] = {};
    std::memcpy(name, id.chars, FixedName::kSize);
    if (k >= 1 && k <= kErrorRows) return std::snprintf(buffer, size, "[rid(%s)] %s\n", name, kErrors[k - 1].message);
    return std::snprintf(buffer, size, "[rid(%s)] unknown error number.\n", name);
}

// Numbers outside the table are ignored, which keeps error_ - 1 a valid row. With error 3 (level
// 2) held, error 1 (level 1) replaces it; a later error 3 is then dropped because 2 is above 1. At
// equal levels the newer error wins.
void BaseResourceSgnode::SetError(std::uint8_t k) {
    if (k == kErrorNone || k > kErrorRows) return;
    // The lower level is the graver error: a lighter one never overwrites it.
    if (error_ == kErrorNone || kErrors[k - 1].level <= kErrors[error_ - 1].level) error_ = k;
}

void BaseResourceSgnode::PrintError() const {
    if (error_ == kErrorNone) {
        if (resource_) resource_->PrintStatus();
        return;
    }
    char text[1024];
    const std::uint32_t code = std::uint32_t(error_) << 16;
    FormatError(code, text, sizeof text);
    // The text goes in as an argument and not as the format, so a percent sign in a resource id is
    // printed as it is.
    Io::Printer::GetInstance()->Print(GetErrorLevel(code), "%s", text);
}

void BaseResourceSgnode::RebuildResource() {
    if (resource_) resource_->Rebuild();
}
void BaseResourceSgnode::BuildResource() {
    if (resource_) resource_->Build();
}
void BaseResourceSgnode::AsynchronousBuildResource() {
    if (resource_) resource_->AsynchronousBuild();
}
// A node without a resource counts as finished, so a caller that polls does not wait on it for
// ever.
bool BaseResourceSgnode::IsAsynchronousBuildFinished() const {
    return !resource_ || resource_->IsAsynchronousBuildFinished();
}

// The order matters: the listener goes and the lock is given back while the block still exists,
// and only then is an owned block freed. Freeing first would make the other two calls touch a dead
// block, and could call back into this node through OnHandleReleased.
void BaseResourceSgnode::ReleaseData_() {
    if (!block_) return;
    if (token_) block_->RemoveListener(token_);
    token_ = nullptr;
    if (lockedForLife_) block_->Unlock();
    lockedForLife_ = false;
    // A block handed in by the caller is only forgotten. The flag is cleared afterwards, so that a
    // block taken by ReplaceData starts out as not owned.
    if (ownsData_)
        if (Alt::ISpace* space = block_->GetSpace()) space->FreeHandle(block_);
    ownsData_ = 0;
    block_ = nullptr;
}

void BaseResourceSgnode::DestroyResource_() {
    if (!resource_) return;
    Resource* resource = resource_;
    // Cleared before the destructor runs, so a call that comes back into the node meanwhile finds
    // no resource and not a half-destroyed one.
    resource_ = nullptr;
    if (ObservesResource_()) resource->RemoveObserver(this);
    // The memory came from VM::Malloc with placement new in CreateResource_ or
    // InitializeFromTexture, so destruction and freeing are two separate steps.
    resource->~ExBaseResource();
    VM::Free(resource);
}

// The resource is destroyed before the handle it was built over. Pointers are cleared on the way,
// so the method can run again, as it does when a leaf node's destructor calls it and the base
// destructor follows.
void BaseResourceSgnode::ReleaseNode() {
    // Never reset. From here on the reference observer list is left alone, even if observers try
    // to add or remove themselves while the resource is being destroyed.
    releasing_ = true;
    ReleaseExtraData_();
    ReleaseData_();
    DestroyResource_();
    DeleteHandle(handle_);
    handle_ = nullptr;
    address_ = nullptr;
    if (reference_) reference_->RemoveListener(this);
    reference_ = nullptr;
}

// The caller keeps ownership of block, since ReleaseData_ leaves ownsData_ at 0. Without a
// resource or a block, the call changes nothing.
void BaseResourceSgnode::ReplaceData(Alt::IHandle* block) {
    if (!resource_ || !block) return;
    ReleaseData_();
    ReplaceCore_(block);
}

void BaseResourceSgnode::ReplaceDataFromBinary(const void* data, std::uint32_t size) {
    if (!resource_ || !data) return;
    // The size word comes from the file: never copy more than the data holds, nor a block too
    // short to hold the size word itself (the resource reads it again from the copy).
    const std::uint32_t word = size >= 20 ? Load32(static_cast<const std::uint8_t*>(data) + 16) : 0;
    // The word sits in bytes 16 to 19, hence the minimum of 20. With size 4096, a word of 4000
    // copies 4000 bytes and drops the tail, while a word of 5000 is refused. A size of 18 yields
    // word 0 and is refused too.
    if (word < 20 || word > size) {
        SetError(kErrorZeroBinary);
        return;
    }
    // The copy is made before the old data is released, so running out of memory leaves the node
    // with the data it had.
    Alt::IHandle* block = CopyToBlock(data, word, kCopyAlignment);
    if (!block) {
        SetError(kErrorZeroBinary);
        return;
    }
    ReleaseData_();
    ReplaceCore_(block);
    // Set only now, because ReleaseData_ above cleared it; from here the copy belongs to the node
    // and is freed with it.
    ownsData_ = 1;
}

// Expects ReleaseData_ to have run. A block still held would lose its listener token and its lock,
// so that case stops the program.
void BaseResourceSgnode::ReplaceCore_(Alt::IHandle* block) {
    if (block_) Io::StopProgram("[BaseResourceSgnode] ReplaceCore_ data still held.");
    block_ = block;
    // The address is read and the listener added under one lock, leaving no gap in which a move
    // could go unnoticed. After the Unlock a move is reported to OnHandleMoved.
    address_ = block_->Lock();
    token_ = block_->AddListener(this, 0);
    block_->Unlock();
    if (!DataMayMove()) {
        block_->Lock();
        lockedForLife_ = true;
    }
    // The old handle must live until ReplaceHandle returns, since the resource still refers to it
    // up to then.
    VM::Handle* old = handle_;
    handle_ = NewHandle(address_);
    if (!handle_) {
        handle_ = old;
        SetError(kErrorNoHandle);
        return;
    }
    // The resource leaves the old handle as it takes the new one.
    resource_->ReplaceHandle(handle_);
    DeleteHandle(old);
}

// Forgetting the pointer keeps ReleaseNode from calling RemoveListener on a reference resource
// that is gone.
void BaseResourceSgnode::OnReferenceResourceReleased(IReferenceResource* resource) {
    if (resource == reference_) reference_ = nullptr;
}

// Works out the displacement from its own recorded address and checks it against the reported one.
// A block going from 0x2000 to 0x1F00 must come with delta -256; anything else means that a move
// was missed or counted twice, and the program stops.
void BaseResourceSgnode::OnHandleMoved(Alt::IHandle* block, std::uint32_t, std::int32_t delta) {
    void* now = block->GetAddress();
    const std::intptr_t moved = static_cast<std::uint8_t*>(now) - static_cast<std::uint8_t*>(address_);
    address_ = now;
    if (!handle_) return;
    if (moved != delta) Io::StopProgram("[BaseResourceSgnode::OnMove] displacement differs.");
    if (moved != 0) handle_->Move(std::int32_t(moved));
}

// The block is going away by itself, so the node only forgets it. With block_ null, a later
// ReleaseData_ returns at once and neither unlocks nor frees it.
void BaseResourceSgnode::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    block_ = nullptr;
    token_ = nullptr;
    lockedForLife_ = false;
    ownsData_ = 0;
}

// Each referrer of the observed resource holds one reference on the node, which keeps the node
// alive while its resource is in use.
void BaseResourceSgnode::OnReferrerAdded(IV::IResource*, IV::IResource*) { AddRef(); }
void BaseResourceSgnode::OnReferrerRemoved(IV::IResource*, IV::IResource*) { Release(); }

// Pushes onto the front of a singly linked list whose links are stored in the observers, so no
// memory is needed. An observer must not be in this node's list already, as it has one next link
// per reference.
void BaseResourceSgnode::AddReferenceObserver(IV::IResourceReferenceObserver* observer) {
    if (!observer || releasing_) return;
    observer->SetNextReferenceObserver(this, firstObserver_);
    firstObserver_ = observer;
}

void BaseResourceSgnode::RemoveReferenceObserver(IV::IResourceReferenceObserver* observer) {
    if (!observer || releasing_) return;
    IV::IResourceReferenceObserver* previous = nullptr;
    for (IV::IResourceReferenceObserver* at = firstObserver_; at; at = at->GetNextReferenceObserver(this)) {
        if (at != observer) {
            previous = at;
            continue;
        }
        // The next link is read before it is cleared below; clearing it first would cut off the
        // rest of the list. An observer that is not found changes nothing.
        IV::IResourceReferenceObserver* next = at->GetNextReferenceObserver(this);
        if (previous)
            previous->SetNextReferenceObserver(this, next);
        else
            firstObserver_ = next;
        at->SetNextReferenceObserver(this, nullptr);
        return;
    }
}

// id must point to FixedName::kSize bytes. The look-up yields a node, and what is returned is that
// node's runtime resource, so null can mean no reference, no such node, a node of another kind, or
// a node without a resource.
IV::IResource* BaseResourceSgnode::FindResource(std::uint32_t type, const void* id) {
    if (!reference_ || !id) return nullptr;
    FixedName name{};
    std::memcpy(name.chars, id, FixedName::kSize);
    auto* node = ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<BaseResourceSgnode>(reference_->FindResource(type, name));
    return node && node->resource_ ? static_cast<IV::IResource*>(node->resource_) : nullptr;
}

void BaseResourceSgnode::ReservedOperation4(void*, void*, void*, void*) {
    Io::StopProgram("[BaseResourceSgnode] unsupported reference operation.");
}

// Nothing to do here: the class overrides neither ReleaseExtraData_ nor ObservesResource_, so the
// release in the base destructor is complete.
EffectResourceSgnode::~EffectResourceSgnode() = default;

BaseResourceSgnode::Resource* EffectResourceSgnode::CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) {
    void* at = VM::Malloc(sizeof(X::ExEffectResource), kHandleCategory, 16,
                          "Varn::Kiva::Engine::KivaVfx::Kax::Sgnode::EffectResourceSgnode::InitializeThis_", kFile,
                          __LINE__);
    if (!at) return nullptr;
    const Manager* effects = Manager::GetInstance();
    return new (at) X::ExEffectResource(std::uint8_t(kHandleCategory), handle, blockSize, this,
                                        effects ? effects->GetDefaultContext() : nullptr);
}

// The base destructor's release no longer reaches this class's part: let the image go here.
TextureResourceSgnode::~TextureResourceSgnode() { ReleaseExtraData_(); }

void TextureResourceSgnode::InitializeFromData(const void* data, std::uint32_t size, Alt::IHandle* image,
                                               IReferenceResource* reference) {
    // Must come before the base call, which runs CreateResource_ and reads image_ there.
    image_ = image;
    BaseResourceSgnode::InitializeFromData(data, size, reference);
}

void TextureResourceSgnode::InitializeFromBlock(Alt::IHandle* block, Alt::IHandle* image,
                                                IReferenceResource* reference) {
    image_ = image;
    BaseResourceSgnode::InitializeFromBlock(block, reference);
}

// Also called twice, by ReleaseNode and by the destructor. The image block is not freed because it
// belongs to the caller; the token is null when no separate listener was added.
void TextureResourceSgnode::ReleaseExtraData_() {
    if (image_ && imageToken_) image_->RemoveListener(imageToken_);
    imageToken_ = nullptr;
    image_ = nullptr;
}

void TextureResourceSgnode::OnHandleMoved(Alt::IHandle* block, std::uint32_t userValue, std::int32_t delta) {
    // The main block is tested first, so when image and data share one block a move is handled
    // once, by the base.
    if (block == GetDataBlock()) {
        BaseResourceSgnode::OnHandleMoved(block, userValue, delta);
        return;
    }
    if (!GetRuntimeResource()) return;
    if (block && block == image_) {
        static_cast<X::ExTextureResource*>(GetRuntimeResource())->OnImageMoved(block, delta);
        return;
    }
    Io::StopProgram("[TextureResourceSgnode::OnMove] unknown handle.");
}

void TextureResourceSgnode::OnHandleReleased(Alt::IHandle* block, std::uint32_t userValue) {
    if (block && block == image_ && block != GetDataBlock()) {
        image_ = nullptr;
        imageToken_ = nullptr;
        return;
    }
    BaseResourceSgnode::OnHandleReleased(block, userValue);
}

void TextureResourceSgnode::InitializeFromTexture(const std::uint8_t* id,
                                                  ::Varn::Kiva::Engine::Vfx::RenderInterface::EngineObject texture) {
    std::uint8_t name[16] = {};
    // A null id leaves a name of sixteen zero bytes.
    if (id) std::memcpy(name, id, sizeof name);
    void* at = VM::Malloc(sizeof(X::ExTextureResource), kHandleCategory, 16,
                          "Varn::Kiva::Engine::KivaVfx::Kax::Sgnode::TextureResourceSgnode::InitializeThisNonBinary_",
                          kFile, __LINE__);
    AdoptResource_(at ? new (at) X::ExTextureResource(std::uint8_t(kHandleCategory), name, texture) : nullptr);
}

BaseResourceSgnode::Resource* TextureResourceSgnode::CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) {
    void* at = VM::Malloc(sizeof(X::ExTextureResource), kHandleCategory, 16,
                          "Varn::Kiva::Engine::KivaVfx::Kax::Sgnode::TextureResourceSgnode::InitializeThis_", kFile,
                          __LINE__);
    if (!at) return nullptr;
    if (!image_) return new (at) X::ExTextureResource(std::uint8_t(kHandleCategory), handle, blockSize, this);
    // The texture reads the image while it is made: held still for that.
    void* source = image_->Lock();
    auto* resource = new (at) X::ExTextureResource(std::uint8_t(kHandleCategory), handle, blockSize, source, this);
    image_->Unlock();
    // The listener is added only for a separate block. For a shared one the node already listens
    // through token_, and a second listener would report each move twice.
    if (image_ != GetDataBlock()) imageToken_ = image_->AddListener(this, 0);
    return resource;
}

ModelResourceSgnode::~ModelResourceSgnode() = default;

// The model's vertex and index data come from the node's own block: no engine allocator.
BaseResourceSgnode::Resource* ModelResourceSgnode::CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) {
    void* at = VM::Malloc(sizeof(X::ExModelResource), kHandleCategory, 16,
                          "Varn::Kiva::Engine::KivaVfx::Kax::Sgnode::ModelResourceSgnode::InitializeThis_", kFile,
                          __LINE__);
    if (!at) return nullptr;
    return new (at) X::ExModelResource(std::uint8_t(kHandleCategory), handle, blockSize, nullptr, this);
}

namespace {

// The text lies in one static buffer and lasts only until the next call, so use at most one call
// in a single print.
const char* NodeIdText(const ResourceNode& node) {
    static char text[FixedName::kSize + 1];
    std::memcpy(text, node.GetResourceId().chars, FixedName::kSize);
    text[FixedName::kSize] = 0;
    return text;
}

}  // namespace

void LeafResourceSgnode::ReleaseLogged_(const char* className) {
    // Both leaf destructors call this for a leaf-instance node. The flag lets the most derived one
    // do the work and log its name, and makes the second call return.
    if (released_) return;
    released_ = true;
    Io::Printer::GetInstance()->Print(4, "[%s(x%016llx)(%s)] destruct ... start.", className,
                                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                                      NodeIdText(*this));
    ReleaseNode();
    // The id can still be printed after the release because Name_ copied it into the node.
    Io::Printer::GetInstance()->Print(4, "[%s(%s)] destruct ... end.", className, NodeIdText(*this));
}

LeafResourceSgnode::~LeafResourceSgnode() { ReleaseLogged_("LeafResourceSgnode"); }

X::ExLeafResource* LeafResourceSgnode::GetLeafResource() const {
    // The cast relies on CreateResource_ returning a leaf resource, here and in subclasses; a new
    // override must keep to that.
    return static_cast<X::ExLeafResource*>(GetRuntimeResource());
}

void LeafResourceSgnode::BuildFor(const std::uint8_t* id) {
    if (X::ExLeafResource* resource = GetLeafResource()) resource->BuildFor(id);
}

std::uint32_t LeafResourceSgnode::GetActorIdCount(std::uint32_t binaryId) const {
    X::ExLeafResource* resource = GetLeafResource();
    return resource ? resource->GetActorIdCount(binaryId) : 0;
}

std::uint32_t LeafResourceSgnode::GetActorIdInfo(std::uint32_t binaryId, std::uint32_t index,
                                                 const char** outName) const {
    // Cleared first, so the caller finds null and not an old pointer when there is no resource.
    if (outName) *outName = nullptr;
    X::ExLeafResource* resource = GetLeafResource();
    return resource ? resource->GetActorIdInfo(binaryId, index, outName) : 0;
}

bool LeafResourceSgnode::InvalidateLeaf(std::uint32_t binaryId) {
    X::ExLeafResource* resource = GetLeafResource();
    return resource && resource->InvalidateLeaf(binaryId);
}

bool LeafResourceSgnode::ValidateLeaf(std::uint32_t binaryId) {
    X::ExLeafResource* resource = GetLeafResource();
    return resource && resource->ValidateLeaf(binaryId);
}

BaseResourceSgnode::Resource* LeafResourceSgnode::CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) {
    void* at = VM::Malloc(sizeof(X::ExLeafResource), kHandleCategory, 16,
                          "Varn::Kiva::Engine::KivaVfx::Kax::Sgnode::LeafResourceSgnode::InitializeThis_", kFile,
                          __LINE__);
    if (!at) return nullptr;
    return new (at) X::ExLeafResource(std::uint8_t(kHandleCategory), handle, blockSize, this, nullptr);
}

// The release has to start here, while ObservesResource_ still answers false. One level further
// down it would answer true, and the node would be removed as an observer it never was.
LeafinsResourceSgnode::~LeafinsResourceSgnode() { ReleaseLogged_("LeafinsResourceSgnode"); }

BaseResourceSgnode::Resource* LeafinsResourceSgnode::CreateResource_(IV::ILinkHandle* handle, std::uint32_t blockSize) {
    void* at = VM::Malloc(sizeof(X::ExLeafinsResource), kHandleCategory, 16,
                          "Varn::Kiva::Engine::KivaVfx::Kax::Sgnode::LeafinsResourceSgnode::InitializeThis_", kFile,
                          __LINE__);
    if (!at) return nullptr;
    return new (at) X::ExLeafinsResource(std::uint8_t(kHandleCategory), handle, blockSize, this, nullptr);
}

// This node does not pass through Name_, which gives other nodes their type, and it does not
// override TypeCode_, so the type is set directly.
RootResourceSgnode::RootResourceSgnode() { SetResourceType(kTypeRootResource); }

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Sgnode
