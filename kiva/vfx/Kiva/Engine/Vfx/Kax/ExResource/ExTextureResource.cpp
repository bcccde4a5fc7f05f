/*
 * Turns texture data into one KaxTexture per resource and keeps that texture in step when the data
 * is replaced or moved. The binary constructor loads the data, takes the id from it, registers and
 * then calls CreateTexture_, which either stores a texture of its own or borrows the one held by
 * gDummy through UseDummy_. The replace methods swap the data in the base class first and then go
 * through Reload_, which repeats CreateTexture_. The field fellBack_ records whether texture_ is
 * borrowed, and the destructor, Reload_ and the move handler consult it before they touch the
 * texture.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Widened to unsigned long long to match the %016llx in the log formats.
unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

// Owns the texture that UseDummy_ lends out; null before the create call and again after the
// delete call.
ExTextureResource* gDummy = nullptr;

}  // namespace

using Resource::BaseResource;
using Resource::KaxDummyTexture;
using Resource::KaxTexture;

ExTextureResource::ExTextureResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize,
                                     IResourceReference* finder)
    : ExTextureResource(category, handle, blockSize, nullptr, finder) {}

ExTextureResource::ExTextureResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize,
                                     void* imageAllocator, IResourceReference* finder)
    : ExBaseResource(category), imageAllocator_(imageAllocator) {
    SetType_(IVfxObject::kResourceTypeVtex);
    // A refusal returns before SetId_, Register and kFlagBuilt, and before ClearStatus could wipe
    // the reason.
    if (!SetResourceData(handle, blockSize, finder)) {
        // The refused binary leaves its status; drawing still finds a texture.
        UseDummy_("[ExModelResource] alloc error. use dummy Texture. %s.");
        return;
    }
    std::uint8_t id[16];
    // Reads binary_, which SetResourceData has filled by now; the id must be in place for the log
    // lines here and in UseDummy_.
    GetResourceIdOfBinary(binary_, id);
    SetId_(id);
    Out()->Print(4, "[ExTextureResource(x%016llx)(%s)] construct ... start.", Address(this), IdText(id_));
    Register();
    CreateTexture_();
    // Also reached when CreateTexture_ fell back to the dummy, so such a resource still counts as
    // built.
    ClearStatus();
    flags_ |= kFlagBuilt;
    Out()->Print(4, "[ExTextureResource(x%016llx)(%s)] construct ... succeed. %d-usec", Address(this), IdText(id_), 0);
}

ExTextureResource::ExTextureResource(std::uint8_t category, const std::uint8_t* id,
                                     RenderInterface::EngineObject engineTexture)
    : ExBaseResource(category) {
    SetId_(id);
    Out()->Print(4, "[ExTextureResource(x%016llx)(%s)] non binary construct.", Address(this), IdText(id_));
    SetType_(IVfxObject::kResourceTypeVtex);
    Register();
    texture_ = Common::NewObject<KaxTexture>(category_, "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExTextureResource",
                                             __FILE__, __LINE__, category_);
    texture_->SetupFromEngineTexture(id_, engineTexture);
    texture_->SetOwner(this);
    // GetMemorySize adds this figure to the size of the resource object itself.
    extraMemorySize_ = texture_->GetMemorySize();
    ClearStatus();
    flags_ |= kFlagBuilt;
    // Marks the resource as one whose device texture ReplaceEngineTexture may swap.
    flags2_ |= kFlag2NoBinary;
}

// Sets kFlagUnregistered and makes no Register call. Here fellBack_ stays false, because this
// resource owns the texture that others borrow.
ExTextureResource::ExTextureResource(DummyTag, std::uint8_t category) : ExBaseResource(category), dummy_(true) {
    flags_ |= kFlagUnregistered;
    SetType_(IVfxObject::kResourceTypeVtex);
    Out()->Print(4, "[ExTextureResource] create dummy texture.");
    void* block = Common::Memory::Malloc(sizeof(KaxDummyTexture), category_, 16,
                                         "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExTextureResource", __FILE__,
                                         __LINE__);
    // The placement new below needs a real block, so a failed allocation ends the program.
    if (!block) Common::Io::StopProgram("god knows !");
    texture_ = new (block) KaxDummyTexture(category_);
    texture_->SetOwner(this);
    texture_->SetShared(true);
    flags_ |= kFlagBuilt;
}

ExTextureResource::~ExTextureResource() {
    Out()->Print(4, "[ExTextureResource(x%016llx)(%s)] destruct ... start.", Address(this), IdText(id_));
    UnlinkReferrers();
    // The shared mark set by the dummy's constructor is lifted before Destroy gets the texture.
    if (dummy_ && texture_) texture_->SetShared(false);
    // A borrowed texture belongs to gDummy, so its pointer is merely dropped; destroying it here
    // would take it from the other borrowers.
    if (texture_ && !fellBack_) BaseResource::Destroy(texture_);
    texture_ = nullptr;
    ReleaseResourceData();
    Out()->Print(4, "[ExTextureResource(x%016llx)(%s)] destruct ... succeed. %d-usec", Address(this), IdText(id_), 0);
}

void ExTextureResource::CreateDummyExTextureResource_Static() {
    // A repeated call keeps the existing dummy, whose texture may already be lent out.
    if (gDummy) return;
    void* block = Common::Memory::Malloc(sizeof(ExTextureResource), 1, 16, "CreateDummyExTextureResource_Static",
                                         "kiva/vfx/Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource", __LINE__);
    if (!block) Common::Io::StopProgram("god knows !");
    gDummy = new (block) ExTextureResource(DummyTag{}, 1);
}

void ExTextureResource::DeleteDummyExTextureResource() {
    Common::DeleteObject(gDummy);
    // With the pointer reset, a later create call builds a new dummy.
    gDummy = nullptr;
}

ExTextureResource* ExTextureResource::GetDummy() { return gDummy; }

// The message must hold exactly one %s, which receives the id text. Without a dummy texture_
// becomes null, yet fellBack_ is still set, so callers must allow for a null texture.
void ExTextureResource::UseDummy_(const char* message) {
    Out()->Print(2, message, IdText(id_));
    texture_ = gDummy ? gDummy->texture_ : nullptr;
    fellBack_ = true;
}

// The record is read only after its whole 40 bytes and its descriptor check.
void ExTextureResource::CreateTexture_() {
    // Cleared first, so a resource that ends on the dummy does not count the lent texture as its
    // own memory.
    extraMemorySize_ = 0;
    std::uint32_t kind = 0, zero = 0;
    const KivaVfx::Resource::ChunkView& image = binary_.image;
    const std::uint32_t record = binary_.mainRecord;
    const bool whole = image.At(record, KaxTexture::kRecordSize) != nullptr;
    // Both words are fetched before whole is tested, so their values count only in conditions that
    // also ask for whole. The second word covers bytes 36 to 39, the end of a 40-byte record.
    image.U32(record + 24, &kind);
    image.U32(record + 36, &zero);
    // With kind 1 and 0 at offset 36 the code goes on to build a texture; kind 1 with 5 there
    // stops here, and kind 2 passes both tests and reaches the last UseDummy_.
    if (whole && kind == 1 && zero != 0) {
        UseDummy_("[ExModelResource] alloc error. use dummy Texture. %s.");
        return;
    }
    if (whole && kind == 1) {
        auto* texture = Common::NewObject<KaxTexture>(
            category_, "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExTextureResource", __FILE__, __LINE__, category_);
        // The new texture stays in a local until setup succeeds. On failure it is destroyed below,
        // and texture_ never points at a half-made object.
        if (texture->SetupFromRecord(image, record, imageSource_ ? imageSource_ : imageAllocator_)) {
            texture_ = texture;
            fellBack_ = false;
            texture_->SetOwner(this);
            extraMemorySize_ = texture_->GetMemorySize();
            return;
        }
        BaseResource::Destroy(texture);
    }
    UseDummy_("[ExModelResource] alloc error. use dummy Texture. %s.");
}

// Texture work happens in the constructors and Reload_, so these three only log.
void ExTextureResource::Rebuild() { Out()->Print(4, "[ExTextureResource] non impl Rebuild()"); }
void ExTextureResource::Build() { Out()->Print(4, "[ExTextureResource] non impl Build()"); }
void ExTextureResource::AsynchronousBuild() { Out()->Print(4, "[ExTextureResource] non impl AsynchronousBuild()"); }

// A texture of its own is set up again from the new record; one that fell back to the dummy
// keeps it. A new record that cannot be built falls back to the dummy too.
void ExTextureResource::Reload_() {
    if (!texture_ || fellBack_) {
        flags_ |= kFlagBuilt;
        return;
    }
    // Kind 0 is the one kind this path knows how to tear down and build again.
    if (texture_->GetTextureKind() != 0) Common::Io::StopProgram("[ExTextureResource] unknown type.");
    Resource::KaxTexture* own = texture_;
    // Cleared before the old texture is released, so the resource does not point at an object
    // being destroyed.
    texture_ = nullptr;
    own->ReleaseEffectTexture();
    BaseResource::Destroy(own);
    // Without a handle_ no record is read and the dummy takes over.
    if (handle_) CreateTexture_();
    else UseDummy_("[ExModelResource] alloc error. use dummy Texture. %s.");
    flags_ |= kFlagBuilt;
}

void ExTextureResource::ReplaceWithUnknownHandle(ILinkHandle* handle, void* allocator) {
    Out()->Print(4, "[ExTextureResource(%s)] replace with unknown handle.", IdText(id_));
    ExBaseResource::ReplaceHandle(handle);
    // Must be stored before Reload_, since CreateTexture_ hands it to SetupFromRecord.
    imageAllocator_ = allocator;
    Reload_();
}

void ExTextureResource::ReplaceHandle(ILinkHandle* handle) {
    Out()->Print(4, "[ExTextureResource(%s)] replace.", IdText(id_));
    // Drops the allocator of an earlier ReplaceWithUnknownHandle, so the new record is not set up
    // with it.
    imageAllocator_ = nullptr;
    ExBaseResource::ReplaceHandle(handle);
    Reload_();
}

void ExTextureResource::ReplaceData(const void* binary) {
    Out()->Print(4, "[ExTextureResource(%s)] replace.", IdText(id_));
    imageAllocator_ = nullptr;
    ExBaseResource::ReplaceData(binary);
    Reload_();
}

void ExTextureResource::OnLinkHandleMoved(ILinkHandle* handle, std::int32_t displacement) {
    // The handle already gives the new address, and the old one is found by subtracting: data now
    // at 0x1400 with displacement 0x400 came from 0x1000.
    const std::uint8_t* now = static_cast<const std::uint8_t*>(handle->GetAddress());
    Out()->Print(4, "[ExTextureResource(x%016llx)(%s)] gc. src(x%016llx), dst(x%016llx)", Address(this), IdText(id_),
                 Address(now - displacement), Address(now));
    // The image keeps its offsets: the view takes the new base.
    binary_.image = KivaVfx::Resource::ChunkView(now + binary_.imageOffset, binary_.image.Length());
    // The dummy's texture was not built from this binary, so a move of this data must not shift
    // it.
    if (texture_ && !fellBack_) texture_->OnDataMoved(displacement, true);
}

void ExTextureResource::OnImageMoved(void* handle, std::int32_t displacement) {
    if (!texture_) return;
    Out()->Print(4, "[ExTextureResource(x%016llx)(%s)] gc.(image).", Address(this), IdText(id_));
    texture_->OnImageMoved(handle, displacement);
}

void ExTextureResource::ReplaceEngineTexture(RenderInterface::EngineObject texture) {
    if (!(flags2_ & kFlag2NoBinary)) Common::Io::StopProgram("non type.");
    // The dummy's own device texture is never swapped.
    if (texture_ && !fellBack_ && texture_->GetEffectTexture())
        texture_->GetEffectTexture()->ReplaceDeviceTexture(texture);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
