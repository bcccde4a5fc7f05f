/*
 * Turns a binary model record into a model object, and lends out one shared dummy model when the
 * record cannot be used. Construction takes in the data and lists the textures the record refers
 * to; Build later resolves those references and makes the model. The replace methods swap the data
 * and rebuild an existing model in place, while the move handler only rebases pointers.
 * Throughout, fellBack_ tells whether model_ is owned or borrowed from the dummy, and so whether
 * it may be destroyed, rebuilt or moved.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Widened to match the %016llx in the log formats whatever the pointer size.
unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

// Lends its model to resources that fall back; they hold a plain pointer to it.
ExModelResource* gDummy = nullptr;

// Indexed by status code, so the entries must stay in code order.
const char* const kStatusText[] = {
    "normal end. (正常終了)    ",
    // One entry, split over two lines.
    ("not supplied with memory. not create reference resource wlist. (深刻なメモリ不足により reference resource list "
     "が生成できないので何もできない)    "),
};

}  // namespace

using Resource::BaseResource;
using Resource::KaxDummyModel;

ExModelResource::ExModelResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize, void* allocator,
                                 IResourceReference* finder)
    : ExBaseResource(category), allocator_(allocator) {
    SetType_(IVfxObject::kResourceTypeVmdl);
    // On failure the object still exists, but without an id from the data, a registration or a
    // reference table.
    if (!SetResourceData(handle, blockSize, finder)) return;
    std::uint8_t id[16];
    GetResourceIdOfBinary(binary_, id);
    SetId_(id);
    Out()->Print(4, "[ExModelResource(x%016llx)(%s)] construct ... start.", Address(this), IdText(id_));
    Register();
    ClearStatus();
    SetupReferenceTable();
    LinkReferences();
    Out()->Print(4, "[ExModelResource(x%016llx)(%s)] construct ... succeed. %d-usec", Address(this), IdText(id_), 0);
}

ExModelResource::ExModelResource(DummyTag, std::uint8_t category) : ExBaseResource(category), dummy_(true) {
    flags_ |= kFlagUnregistered;
    SetType_(IVfxObject::kResourceTypeVmdl);
    Out()->Print(4, "[ExModelResource] create dummy model.");
    void* block = Common::Memory::Malloc(sizeof(KaxDummyModel), category_, 16,
                                         "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExModelResource", __FILE__,
                                         __LINE__);
    if (!block) Common::Io::StopProgram("god knows !");
    model_ = new (block) KaxDummyModel(category_);
    model_->SetOwner(this);
    model_->SetShared(true);
    // Marked as built so that Build returns early and does not replace this model from a record
    // the dummy does not have.
    flags_ |= kFlagBuilt;
}

ExModelResource::~ExModelResource() {
    Out()->Print(4, "[ExModelResource(x%016llx)(%s)] destruct ... start.", Address(this), IdText(id_));
    UnlinkReferrers();
    if (dummy_ && model_) model_->SetShared(false);
    // A borrowed model belongs to the dummy and may be in use by other resources, so only an owned
    // one is destroyed.
    if (model_ && !fellBack_) BaseResource::Destroy(model_);
    model_ = nullptr;
    Out()->Print(4, "[ExModelResource(x%016llx)(%s)] destruct ... succeed. %d-usec", Address(this), IdText(id_), 0);
    // Comes last because the model was built from this data.
    ReleaseResourceData();
}

void ExModelResource::CreateDummyExModelResource_Static() {
    // Repeated calls keep the first dummy. Create it before any build that may fall back, or that
    // resource ends up with a null model_.
    if (gDummy) return;
    void* block = Common::Memory::Malloc(sizeof(ExModelResource), 1, 16, "CreateDummyExModelResource_Static",
                                         "kiva/vfx/Kiva/Engine/Vfx/Kax/ExResource/ExModelResource", __LINE__);
    if (!block) Common::Io::StopProgram("god knows !");
    gDummy = new (block) ExModelResource(DummyTag{}, 1);
}

void ExModelResource::DeleteDummyExModelResource() {
    // Resources that fell back still point at the dummy's model, so they must be finished with it
    // before this call.
    Common::DeleteObject(gDummy);
    gDummy = nullptr;
}

ExModelResource* ExModelResource::GetDummy() { return gDummy; }

std::uint32_t ExModelResource::GetStatusLevel(std::uint16_t code) const {
    if (code == 0) return 100;
    if (code == kStatusNoReferenceMemory) return 1;
    return ExBaseResource::GetStatusLevel(code);
}

int ExModelResource::FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const {
    if (code > kStatusNoReferenceMemory) return ExBaseResource::FormatStatus(code, buffer, size);
    if (code == 0) return std::snprintf(buffer, size, "%s", kStatusText[0]);
    // The id is 16 bytes with no terminator of its own; the zeroed 17th byte ends the string.
    char id[17] = {};
    std::memcpy(id, id_, 16);
    return std::snprintf(buffer, size, "[ExModelResource(%s)] %s\n", id, kStatusText[code]);
}

// The texture list must lie inside the image; one that does not lists nothing, and the
// build falls back to the dummy.
bool ExModelResource::SetupReferenceTable() {
    FreeReferenceTables();
    const KivaVfx::Resource::ChunkView& image = binary_.image;
    const std::uint32_t record = binary_.mainRecord;
    std::uint32_t count = 0;
    image.U32(record + 36, &count);
    const std::uint32_t list = image.Pointer(record + 32);
    // The table size is passed on as 16 bits: a count of 65537 would be cut to 1, so larger counts
    // are turned away here. An empty table still counts as set up and returns true.
    if (count == 0 || !image.At(record, kRecordSize) || !image.Array(list, count, kTextureEntrySize) ||
        count > 0xFFFF) {
        flags_ |= kFlagReferenceTables;
        return true;
    }
    if (!AllocateReferenceTables(std::uint16_t(count))) {
        SetStatus(kStatusNoReferenceMemory);
        PrintStatus();
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = list + kTextureEntrySize * i;
        // Each entry starts with a 16-byte id, followed by its type at offset 16. Entry 2, for
        // example, puts its id at referenceIds_ + 32 and its type in referenceTypes_[2].
        std::memcpy(referenceIds_ + 16 * i, image.At(entry, kTextureEntrySize), 16);
        image.U32(entry + 16, &referenceTypes_[i]);
    }
    RefreshReferenceCache();
    return true;
}

void ExModelResource::UseDummy_() {
    Out()->Print(2, "[ExModelResource] alloc error. use dummy model. %s.", IdText(id_));
    // Overwrites model_ without destroying it, so an owned model must be gone already. The size is
    // added to extraMemorySize_, which both callers reset beforehand.
    model_ = gDummy ? gDummy->model_ : nullptr;
    fellBack_ = true;
    if (model_) extraMemorySize_ += model_->GetMemorySize();
}

void ExModelResource::CreateModel_() {
    extraMemorySize_ = 0;
    const KivaVfx::Resource::ChunkView& image = binary_.image;
    const std::uint32_t record = binary_.mainRecord;
    std::uint32_t kind = 0, modelKind = 0, count = 0;
    const bool whole = handle_ && image.At(record, kRecordSize) != nullptr;
    image.U32(record + 40, &kind);
    image.U32(record + 52, &modelKind);
    image.U32(record + 36, &count);
    const bool listFits = count == 0 || image.Array(image.Pointer(record + 32), count, kTextureEntrySize);
    // Only kind 1 with model kind 0 or 1 is built; kind 1 with model kind 2, say, goes straight to
    // the dummy.
    if (whole && listFits && kind == 1 && modelKind <= 1) {
        auto* model = Common::NewObject<Resource::KaxModel>(category_, "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExModelResource::CreateModel_",
                                                            __FILE__, __LINE__, category_);
        model->SetOwner(this);
        // Textures are found through this resource's own reference table.
        if (model->Build(image, record, this)) {
            model_ = model;
            fellBack_ = false;
            extraMemorySize_ += model_->GetMemorySize();
            return;
        }
        // A model that cannot be made is never drawn half built: the cube stands in.
        BaseResource::Destroy(model);
    }
    UseDummy_();
}

void ExModelResource::Rebuild() { Out()->Print(4, "[ExModelResource] non impl Rebuild()"); }

void ExModelResource::Build() {
    // Drops a pending request first, so the same build is not run again later.
    CancelAsynchronousBuild();
    Out()->Print(4, "[ExModelResource(x%016llx)(%s)] Build ... start", Address(this), IdText(id_));
    Out()->IncreaseIndent();
    ClearStatus();
    if (flags_ & kFlagBuilt) {
        Out()->Print(4, "have no use Build.");
        Out()->DecreaseIndent();
        return;
    }
    // References come before the model, whose own Build looks its textures up through this
    // resource.
    ResolveReferences();
    CreateModel_();
    // Set even when the dummy was taken, so a later Build does not try the record again.
    flags_ |= kFlagBuilt;
    Out()->DecreaseIndent();
    Out()->Print(4, "[ExModelResource(x%016llx)(%s)] Build ... succeed. %d-usec", Address(this), IdText(id_), 0);
}

void ExModelResource::AsynchronousBuild() {
    if (!(flags_ & kFlagBuilt)) RequestAsynchronousBuild();
}

bool ExModelResource::AsynchronousUpdate(IVfxObject::IResourceManager*) {
    Out()->Print(4, "[ExModelResource(x%016llx)(%s)] ashynchronous update.", Address(this), IdText(id_));
    Out()->IncreaseIndent();
    Build();
    Out()->DecreaseIndent();
    return true;
}

void ExModelResource::OnEndedGC() {
    Out()->Print(4, "[ExModelResource(x%016llx)(%s)] on ended gc.", Address(this), IdText(id_));
    if (!(flags_ & kFlagBuilt)) return;
    flags_ &= std::uint16_t(~kFlagMoved);
    if (model_) model_->OnEndedGC();
}

void ExModelResource::ReleaseModelData_() {
    // Nothing is freed here: an owned model only has its kind checked, and stays alive for Reload_
    // to rebuild.
    if (!model_ || fellBack_) return;
    if (model_->GetModelKind() > 1) Common::Io::StopProgram("[ExModelResource] unknown type.");
}

// A model of its own would be built again from the new record; the dummy stays.
void ExModelResource::Reload_() {
    extraMemorySize_ = 0;
    if (model_ && fellBack_) extraMemorySize_ = model_->GetMemorySize();
    // With no model yet there is nothing to refresh; a later Build reads the new record.
    if (!model_ || fellBack_) return;
    auto* own = dynamic_cast<Resource::KaxModel*>(model_);
    // The new record must be one a model is made of, as at the first build.
    std::uint32_t kind = 0, modelKind = 0;
    binary_.image.U32(binary_.mainRecord + 40, &kind);
    binary_.image.U32(binary_.mainRecord + 52, &modelKind);
    // Rebuilding the same object keeps model_ unchanged on success. If any test fails, the owned
    // model is destroyed and the dummy takes its place.
    if (own && handle_ && kind == 1 && modelKind <= 1 && own->Build(binary_.image, binary_.mainRecord, this)) {
        extraMemorySize_ = own->GetMemorySize();
        return;
    }
    BaseResource::Destroy(model_);
    model_ = nullptr;
    UseDummy_();
}

void ExModelResource::ReplaceWithUnknownHandle(ILinkHandle* handle, void* allocator) {
    Out()->Print(4, "[ExModelResource(%s)] replace with unknown handle.", IdText(id_));
    ReleaseModelData_();
    // The qualified call goes to the base directly; this class's own ReplaceHandle would run
    // Reload_ a second time.
    ExBaseResource::ReplaceHandle(handle);
    allocator_ = allocator;
    Reload_();
}

void ExModelResource::ReplaceHandle(ILinkHandle* handle) {
    Out()->Print(4, "[ExModelResource(%s)] replace.", IdText(id_));
    ReleaseModelData_();
    allocator_ = nullptr;
    ExBaseResource::ReplaceHandle(handle);
    Reload_();
}

void ExModelResource::ReplaceData(const void* binary) {
    Out()->Print(4, "[ExModelResource(%s)] replace.", IdText(id_));
    ReleaseModelData_();
    allocator_ = nullptr;
    ExBaseResource::ReplaceData(binary);
    Reload_();
}

void ExModelResource::OnLinkHandleMoved(ILinkHandle* handle, std::int32_t displacement) {
    // The handle already gives the new address, so the old one is found by subtraction: now 0x5000
    // with displacement 0x1000 means the data came from 0x4000.
    const std::uint8_t* now = static_cast<const std::uint8_t*>(handle->GetAddress());
    Out()->Print(4, "[ExModelResource(x%016llx)(%s)] gc. src(x%016llx), dst(x%016llx)", Address(this), IdText(id_),
                 Address(now - displacement), Address(now));
    // The image keeps its offsets: the view takes the new base.
    binary_.image = KivaVfx::Resource::ChunkView(now + binary_.imageOffset, binary_.image.Length());
    // The dummy's model does not live in this image, so a borrowed model must not be shifted.
    if (model_ && !fellBack_) model_->OnDataMoved(displacement, true);
    MarkMoved();
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
