/*
 * Ties a veff binary to the effect data and the leaf that effects are made from. The constructor
 * attaches and registers the binary and lists its references but makes no data; Build, called
 * directly or through AsynchronousUpdate, goes through CreateEffectData_ to fill effect_ and
 * leaf_. Replacing the binary runs in a fixed order: leaves that referrers made from the old data,
 * then the own leaf and effect data, then the base's swap, then Rebuild_. kFlagBuilt guards
 * against a second build, and failures are kept as status codes that FormatStatus turns into text.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// The integer form matches the x%016llx used in the log lines, whatever the platform's pointer
// width.
unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

// Indexed directly by status code, so the order must follow kStatus constants 1 to 5. Entry 0 is a
// filler that keeps the index equal to the code; FormatStatus sends code 0 to the base.
const char* const kStatusText[] = {
    "",
    "veffbin version error. (veffbin 自身のデータが不整合)    ",
    "CreateEffect error. (CreateEffect 時のなんらかのランタイムエラーです。メモリ確保不可？)    ",
    "not supplied with memory. not create Data::Effect. (Data::Effect 生成時のメモリ不足)    ",
    "not supplied with memory. not create Data::Leaf. (メモリ不足により Data::Leaf が生成できない)    ",
    // One entry, split over two lines.
    ("not supplied with memory. not create reference resource wlist. (深刻なメモリ不足により reference resource list "
     "が生成できないので何もできない)    "),
};

}  // namespace

ExEffectResource::ExEffectResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize,
                                   IResourceReference* finder, Context* context)
    : ExBaseResource(category), context_(context) {
    // When the base refuses the binary there is no id to read, so the object stays unregistered,
    // with neither type nor id set here.
    if (!SetResourceData(handle, blockSize, finder)) return;
    SetType_(IVfxObject::kResourceTypeVeff);
    std::uint8_t id[16];
    GetResourceIdOfBinary(binary_, id);
    SetId_(id);
    Out()->Print(4, "[ExEffectResource(x%016llx)(%s)] construct ... start.", Address(this), IdText(id_));
    ClearStatus();
    // Type and id are in place before registration, so a lookup that reaches this resource sees
    // both.
    Register();
    SetupReferenceTable();
    Out()->Print(4, HasStatus() ? "[ExEffectResource(x%016llx)(%s)] construct ... failed. %d-usec"
                                : "[ExEffectResource(x%016llx)(%s)] construct ... succeed. %d-usec",
                 Address(this), IdText(id_), 0);
}

// Referrers are unlinked while the data still exists, because leaf resources destroy the leaves
// they made from it at that moment. The release is called here since the base destructor can no
// longer reach this class's override.
ExEffectResource::~ExEffectResource() {
    Out()->Print(4, "[ExEffectResource(x%016llx)(%s)] destruct ... start.", Address(this), IdText(id_));
    UnlinkReferrers();
    ReleaseResourceData();
    Out()->Print(4, "[ExEffectResource(x%016llx)(%s)] destruct ... end. %d-usec", Address(this), IdText(id_), 0);
}

// Returned by value and built from binary_ on each call, so a caller after a move gets the new
// base. Without a handle the block is a default one.
Data::VeffBlock ExEffectResource::GetVeffBlock() const {
    Data::VeffBlock block;
    if (handle_) {
        block.image = binary_.image;
        block.header = binary_.mainRecord;
    }
    return block;
}

std::uint32_t ExEffectResource::GetStatusLevel(std::uint16_t code) const {
    if (code >= 1 && code <= 5) return code == kStatusCreate ? 2 : 1;
    return ExBaseResource::GetStatusLevel(code);
}

int ExEffectResource::FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const {
    if (code < 1 || code > 5) return ExBaseResource::FormatStatus(code, buffer, size);
    // One byte longer than the id and zero-filled, so the 16 copied bytes end in a terminator.
    char id[17] = {};
    std::memcpy(id, id_, 16);
    return std::snprintf(buffer, size, "[ExEffectResource(%s)] %s\n", id, kStatusText[code]);
}

BaseUpdatableEffect* ExEffectResource::CreateDefaultEffect(Leaf* parent) {
    Out()->Print(4, "[ExEffectResource(%s)] CreateDefaultEffect", IdText(id_));
    if (!effect_) {
        SetStatus(kStatusVersion);
        PrintStatus();
        return nullptr;
    }
    // effect_ can stand without leaf_: a build that failed at its leaf leaves it that way, and the
    // result is then status 2 rather than 1.
    BaseUpdatableEffect* made = leaf_ ? leaf_->CreateEffect(0, parent) : nullptr;
    if (!made) {
        SetStatus(kStatusCreate);
        PrintStatus();
        return nullptr;
    }
    ClearStatus();
    return made;
}

void ExEffectResource::Rebuild() { Out()->Print(4, "[ExEffectResource] non impl Rebuild()"); }

// Merges the block's two 24-byte record tables into one reference table, models first. An empty
// table counts as success; false means that the tables could not be allocated.
bool ExEffectResource::SetupReferenceTable() {
    const Data::VeffBlock block = GetVeffBlock();
    std::uint32_t models = 0, textures = 0;
    block.image.U32(block.header + 0x24, &models);
    block.image.U32(block.header + 0x2C, &textures);
    const std::uint32_t modelTable = block.image.Pointer(block.header + 0x20);
    const std::uint32_t textureTable = block.image.Pointer(block.header + 0x28);
    // Counts that do not fit the block list nothing; the build refuses such a block.
    if (models && !block.image.Array(modelTable, models, 24)) models = 0;
    if (textures && !block.image.Array(textureTable, textures, 24)) textures = 0;
    const std::uint32_t n = models + textures;
    flags2_ &= std::uint16_t(~kFlag2NoReferences);
    // The table size is passed as 16 bits: 65,536 entries would be cut to 0, so larger sums are
    // treated as no references.
    if (n == 0 || n > 0xFFFF) {
        flags2_ |= kFlag2NoReferences;
        return true;
    }
    if (!AllocateReferenceTables(std::uint16_t(n))) {
        SetStatus(kStatusNoReferenceMemory);
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // With 2 models and 3 textures, i = 1 reads model record 1 and i = 3 reads texture record
        // 1, at textureTable + 24. A record holds the 16-byte id first and the type word at 0x10.
        const std::uint32_t record = i < models ? modelTable + 24 * i : textureTable + 24 * (i - models);
        std::memcpy(referenceIds_ + 16 * i, block.image.At(record, 24), 16);
        block.image.U32(record + 0x10, &referenceTypes_[i]);
    }
    RefreshReferenceCache();
    return true;
}

// Makes effect_ first because the leaf is constructed over it. On a leaf failure effect_ is kept,
// and the next Build or release removes it.
bool ExEffectResource::CreateEffectData_() {
    const Data::VeffBlock block = GetVeffBlock();
    effect_ = Data::Effect::Create_Static(this, category_, context_, block);
    if (!effect_) effect_ = Data::Effect::CreateUnconformableData(this, category_, context_, block);
    if (!effect_) {
        SetStatus(kStatusNoEffectMemory);
        return false;
    }
    // A refused block's tables are not read: the stand-in data's leaf has the built-ins only.
    const std::uint32_t leafData = effect_->IsConformable() ? block.image.Pointer(block.header + 0xCC) : 0;
    if (leafData)
        leaf_ = Common::NewObject<Data::Leaf>(category_, "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExEffectResource",
                                              __FILE__, __LINE__, category_, context_, effect_, block.image,
                                              block.header + 0x94, leafData);
    else
        leaf_ = Common::NewObject<Data::Leaf>(category_, "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExEffectResource",
                                              __FILE__, __LINE__, category_, context_, effect_);
    // The constructor reports failure through this flag and not through the pointer, so it is
    // tested before leaf_ is used for the memory size.
    if (Data::LeafConstructError) {
        Out()->Print(2, "[ExEffectResource] malloc error.");
        SetStatus(kStatusNoLeafMemory);
        Common::DeleteObject(leaf_);
        leaf_ = nullptr;
        return false;
    }
    // Assigned and not added, so building again does not pile up the sizes of earlier data.
    extraMemorySize_ = effect_->GetMemorySize() + leaf_->GetMemorySize();
    return true;
}

void ExEffectResource::Build() {
    Out()->Print(4, "[ExEffectResource(x%016llx)(%s)] Build ... start", Address(this), IdText(id_));
    ClearStatus();
    if (flags_ & kFlagBuilt) {
        Out()->Print(4, "have no use Build.");
        return;
    }
    // A build that failed at its leaf left its effect data: it goes before the next try.
    ReleaseEffectData_();
    if (!handle_ || !CreateEffectData_()) return;
    flags_ |= kFlagBuilt;
    Out()->Print(4, "[ExEffectResource(x%016llx)(%s)] Build ... succeed. %d-usec", Address(this), IdText(id_), 0);
}

// Only queues the work; AsynchronousUpdate later does the whole build in one step and returns true
// even if it failed, since nothing is left to resume. The status tells the outcome.
void ExEffectResource::AsynchronousBuild() {
    if (!(flags_ & kFlagBuilt)) RequestAsynchronousBuild();
}

bool ExEffectResource::AsynchronousUpdate(IVfxObject::IResourceManager*) {
    Out()->Print(4, "[ExEffectResource(x%016llx)(%s)] ashynchronous update.", Address(this), IdText(id_));
    Build();
    return true;
}

// The leaf goes before the effect data it was constructed over. kFlagBuilt is set in this code
// only after CreateEffectData_ succeeds, so the early return without effect data has no flag to
// clear.
void ExEffectResource::ReleaseEffectData_() {
    Common::DeleteObject(leaf_);
    leaf_ = nullptr;
    if (!effect_) return;
    effect_->Release();
    effect_ = nullptr;
    flags_ &= std::uint16_t(~kFlagBuilt);
}

void ExEffectResource::ReleaseResourceData() {
    ReleaseEffectData_();
    ExBaseResource::ReleaseResourceData();
}

// Shared end of both replacements. Referrers are refreshed even when no new data could be made,
// because their view of the old data is out of date either way.
void ExEffectResource::Rebuild_() {
    if (handle_ && CreateEffectData_()) flags_ |= kFlagBuilt;
    RefreshReferrers();
}

// The leaves that leaf resources made from the old data go before the data does; the
// referrers are told of the new data afterwards, as every referrer.
void ExEffectResource::ReleaseLeavesOfReferrers_() {
    // The type is compared first because the static_cast below checks nothing. Passing false keeps
    // the reference, so RefreshReferrers can still reach these leaf resources after the rebuild.
    for (std::uint32_t n = 0, count = ReferrerCount(); n < count; ++n) {
        ExBaseResource* referrer = ReferrerAt(n);
        if (referrer && *referrer->GetResourceType() == IVfxObject::kResourceTypeLeaf)
            static_cast<ExLeafResource*>(referrer)->ReleaseObjectsOf(this, false);
    }
}

// Only the effect data goes first: the finder stays for the new data's references.
void ExEffectResource::ReplaceHandle(ILinkHandle* handle) {
    Out()->Print(4, "[ExEffectResource(%s)] replace.", IdText(id_));
    ReleaseLeavesOfReferrers_();
    ReleaseEffectData_();
    ExBaseResource::ReplaceHandle(handle);
    Rebuild_();
}

void ExEffectResource::ReplaceData(const void* binary) {
    Out()->Print(4, "[ExEffectResource(%s)] replace.", IdText(id_));
    ReleaseLeavesOfReferrers_();
    ReleaseEffectData_();
    ExBaseResource::ReplaceData(binary);
    Rebuild_();
}

// displacement is new address minus old: a block moved from 0x5000 to 0x4000 comes with -0x1000,
// and now - displacement gives 0x5000 back for the log.
void ExEffectResource::OnLinkHandleMoved(ILinkHandle* handle, std::int32_t displacement) {
    const std::uint8_t* now = static_cast<const std::uint8_t*>(handle->GetAddress());
    Out()->Print(4, "[ExEffectResource(x%016llx)(%s)] gc. src(x%016llx), dst(x%016llx)", Address(this), IdText(id_),
                 Address(now - displacement), Address(now));
    // The image keeps its offsets: the views take the new base.
    binary_.image = KivaVfx::Resource::ChunkView(now + binary_.imageOffset, binary_.image.Length());
    // Both pointers may be null here, as a move can come before Build.
    if (effect_) effect_->Relocate(displacement);
    if (leaf_ && effect_ && effect_->IsRelocatable()) leaf_->Relocate(displacement);
    MarkMoved();
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
