#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxModel.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxTexture.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/VfxShader.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Animation/VfxAnimationResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Instance/VfxModelInstanceResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelBuilder.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelResource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

namespace VRI = RenderInterface;

namespace {

// Clamps each channel to 0..1, rounds it to a byte, packs the bytes as r, g, b, a from the top,
// then reverses their order so that red ends in the lowest byte. For (1, 0.5, 0, 1) the packed
// word is 0xFF8000FF and the result 0xFF0080FF. The 0.5 added before the cast rounds to nearest; a
// bare cast would cut down.
std::uint32_t ColourWord(float r, float g, float b, float a) {
    auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const std::uint32_t packed = byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | byte(a);
    return (packed >> 24) | (packed >> 8 & 0xFF00u) | (packed << 8 & 0xFF0000u) | (packed << 24);
}

}  // namespace

// Fills the vertex array once, since neither the box nor the vertices change afterwards; only the
// matrix can be replaced before a draw.
KaxDummyModel::KaxDummyModel(std::uint8_t category) : BaseModel(category) {
    box_.min = Vector(-0.5f, -0.5f, -0.5f, 1.0f);
    box_.max = Vector(0.5f, 0.5f, 0.5f, 1.0f);
    matrix_.setIdentity();
    // Corner numbers are three bits: bit 0 picks max x, bit 1 max y, bit 2 max z. Corner 5 (binary
    // 101) is thus (0.5, -0.5, 0.5).
    auto corner = [this](std::uint32_t k, float* out) {
        out[0] = (k & 1) ? box_.max.x : box_.min.x;
        out[1] = (k & 2) ? box_.max.y : box_.min.y;
        out[2] = (k & 4) ? box_.max.z : box_.min.z;
    };
    const std::uint32_t colour = ColourWord(1.0f, 0.0f, 0.0f, 1.0f);
    for (std::uint32_t f = 0; f < 6; ++f) {
        float first[3], flipped[3];
        corner(kFaces[f][0], first);
        // Faces come in pairs per axis, so f / 2 is the axis and flipping that bit gives the
        // corner straight across the box. The difference points out of the face: for f = 5, corner
        // 4 flips bit 2 to corner 0, and z gives 0.5 - (-0.5) = 1, the normal +z. This relies on
        // the order of the rows in kFaces.
        corner(kFaces[f][0] ^ (1u << (f / 2)), flipped);
        float n[3] = {first[0] - flipped[0], first[1] - flipped[1], first[2] - flipped[2]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n) c /= length;
        // Four vertices per face rather than eight shared corners, because a corner needs a
        // different normal on each of its three faces. Face f owns vertices 4f to 4f + 3.
        for (std::uint32_t v = 0; v < 4; ++v) {
            Vertex& out = vertices_[4 * f + v];
            corner(kFaces[f][v], out.position);
            std::copy(n, n + 3, out.normal);
            out.colour = colour;
        }
    }
}

void KaxDummyModel::Draw() {
    VRI::ICore* core = VRI::GetCore();
    if (!core) return;
    core->SetTransform(0, &matrix_.row[0].x);
    core->DrawPrimitiveUP(kPrimitiveQuads, kVertexCount, kVertexFlags, sizeof(Vertex), vertices_);
    // The transform is state of the core and outlives this call, so identity is put back;
    // otherwise a later draw that sets no transform of its own would inherit the cube's.
    Matrix44 identity;
    identity.setIdentity();
    core->SetTransform(0, &identity.row[0].x);
}

// The pointer named missing doubles as the failure flag and the format string: while it stays null
// the texture was found, otherwise it says which of the two failures to print before the dummy is
// tried.
VfxResourceModel::VfxTexture* FindModelTexture(IVfxObject::IResourceReference* finder, std::uint32_t type,
                                               const std::uint8_t* id) {
    using ExResource::ExBaseResource;
    using ExResource::ExTextureResource;
    // A null finder counts as a resource not found, so it also ends at the dummy texture and not
    // in an early return.
    IVfxObject::IResource* found = finder ? finder->FindResource(type, id) : nullptr;
    const char* missing = nullptr;
    KaxTexture* texture = nullptr;
    if (!found) {
        missing = "[KaxModel] missing texture resource. (%s)";
    } else {
        // The entry's type comes from the file: any resource may answer it.
        auto* resource = dynamic_cast<ExTextureResource*>(found);
        texture = resource ? resource->GetTexture() : nullptr;
        if (!texture || !texture->GetEffectTexture()) missing = "[KaxModel] missing cache texture. (%s)";
    }
    if (!missing) return texture->GetEffectTexture();
    Common::Io::Printer::GetInstance()->Print(2, missing, ExBaseResource::IdText(id));
    ExTextureResource* dummy = ExTextureResource::GetDummy();
    return dummy && dummy->GetTexture() ? dummy->GetTexture()->GetEffectTexture() : nullptr;
}

// --- KaxModel ---

namespace {

constexpr const char* kModelFile = "kiva/vfx/Kiva/Engine/Vfx/Kax/Resource/KaxModel";
namespace Mat = VfxResourceModel::Material;

// Assembles the word byte by byte, so it needs neither alignment nor a known host byte order. With
// file[0] = 1 the bytes 03 00 00 00 read as 3; with file[0] = 0 the bytes 00 00 00 03 do. Any code
// other than 1 is read as big-endian. The caller must ensure that at + 4 bytes exist.
std::uint32_t FileWord(const std::uint8_t* file, std::uint32_t at) {
    // Byte 0 of the header is the byte-order code: 1 little-endian, 0 big-endian.
    const std::uint8_t* b = file + at;
    return file[0] == 1 ? std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                              std::uint32_t(b[3]) << 24
                        : std::uint32_t(b[3]) | std::uint32_t(b[2]) << 8 | std::uint32_t(b[1]) << 16 |
                              std::uint32_t(b[0]) << 24;
}

}  // namespace

// identity_ is more than the matrix answered for an empty object: PrepareParameters also copies it
// into matrix parameters, so it must stay the identity for the object's whole life.
KaxModel::KaxModel(std::uint8_t category) : BaseModel(category) {
    identity_.setIdentity();
    noBox_.min = Vector(0, 0, 0, 1);
    noBox_.max = Vector(0, 0, 0, 1);
}

KaxModel::~KaxModel() { Release_(); }

// Returns the object to its empty state and may be called at any stage of a build, since each
// member is either null or owned. Objects made with NewObject go through DeleteObject, raw blocks
// and loader images through Free. The null assignments matter: Build calls this first, and may
// call it again on failure.
void KaxModel::Release_() {
    // The model goes before everything it refers to: it was built from file_ through view_ or
    // loaded_, and its materials may point into meshTextures_. Freeing those first would leave it
    // with dangling pointers while it is being destroyed.
    if (model_) {
        model_->Destroy();
        Common::DeleteObject(model_);
    }
    model_ = nullptr;
    // The model resource only borrows the animation.
    Common::DeleteObject(animation_);
    animation_ = nullptr;
    Common::DeleteObject(animationView_);
    animationView_ = nullptr;
    Common::DeleteObject(instance_);
    instance_ = nullptr;
    Common::DeleteObject(instanceView_);
    instanceView_ = nullptr;
    for (void** block : {&loadedInstance_, reinterpret_cast<void**>(&animationFile_), reinterpret_cast<void**>(&instanceFile_)}) {
        if (*block) Common::Memory::Free(*block);
        *block = nullptr;
    }
    // The view is laid over file_, so it is deleted before that block is freed; the animation and
    // instance views above follow the same order.
    Common::DeleteObject(view_);
    view_ = nullptr;
    if (loaded_) Common::Memory::Free(loaded_);
    loaded_ = nullptr;
    if (file_) Common::Memory::Free(file_);
    file_ = nullptr;
    if (snapshot_) Common::Memory::Free(snapshot_);
    snapshot_ = nullptr;
    if (meshTextures_) Common::Memory::Free(meshTextures_);
    meshTextures_ = nullptr;
    // This and starts_ point into the blocks just freed, not at allocations of their own, so they
    // are only cleared.
    meshTextureStarts_ = nullptr;
    starts_ = nullptr;
    saved_ = 0;
    memorySize_ = 0;
    modelFlags_ = 0;
    fileVersion_ = 0;
}

// Offsets used in the record: id at 0, texture list at 32 with its count at 36, model file at 44
// with its size at 48, model kind at 52, animation file at 56 and instance file at 64, each with
// its size 4 bytes further on. The last field ends at 72, which is kRecordSize.
bool KaxModel::Build(const KivaVfx::Resource::ChunkView& image, std::uint32_t record,
                     IVfxObject::IResourceReference* finder) {
    Common::Io::Printer* out = Common::Io::Printer::GetInstance();
    // The old contents go before anything is checked, so a failed Build leaves no earlier model
    // behind.
    Release_();
    if (!image.At(record, kRecordSize)) return false;
    SetId(image.At(record, 16));
    image.U32(record + 52, &modelKind_);
    // The embedded file comes from the binary: it must lie inside the image.
    std::uint32_t size = 0;
    image.U32(record + 48, &size);
    const std::uint8_t* embedded = image.Array(image.Pointer(record + 44), size, 1);
    // The header minimum lets the later reads of the byte-order code at 0 and the version at 8
    // stay inside the copy.
    if (!embedded || size < kFileHeaderSize) {
        out->Print(2, "[KaxModel] model file past the binary or absent. (%s)", ExResource::ExBaseResource::IdText(id_));
        return false;
    }
    file_ = static_cast<std::uint8_t*>(Common::Memory::Malloc(size, category_, 16, "Varn::Kiva::Engine::Vfx::Kax::Resource::KaxModel::Build",
                                                              kModelFile, __LINE__));
    model_ = static_cast<VfxResourceModel::VfxModelResource*>(Common::Memory::Malloc(
        sizeof(VfxResourceModel::VfxModelResource), category_, 16, "Varn::Kiva::Engine::Vfx::Kax::Resource::KaxModel::Build",
        kModelFile, __LINE__));
    if (!file_ || !model_) {
        // At this point model_ is raw memory with no constructor run. It is freed by hand and
        // cleared so that Release_ does not call Destroy or a destructor on it.
        if (model_) Common::Memory::Free(model_);
        model_ = nullptr;
        Release_();
        return false;
    }
    new (model_) VfxResourceModel::VfxModelResource(category_);
    std::memcpy(file_, embedded, size);
    // memorySize_ counts the file copies, the resource objects, the snapshot and the mesh texture
    // block. The views and the images made by the loaders are not added.
    memorySize_ += size + std::uint32_t(sizeof(VfxResourceModel::VfxModelResource));
    fileVersion_ = FileWord(file_, 8);
    bool built = false;
    // The version picks the road: above 2 the copy is fixed in place and viewed through view_, 1
    // and 2 go through the loader into loaded_, and 0 matches neither branch, so built stays
    // false. Exactly one of view_ and loaded_ is set on success, which the link step relies on.
    if (fileVersion_ > 2) {
        view_ = Common::NewObject<VfxResourceFormat::ModelImage>(category_, "KaxModel::Build", kModelFile, __LINE__);
        built = view_->Fix(file_, size) && VfxResourceModel::VfxModelBuilder::BuildFromImage(*model_, *view_, nullptr, nullptr);
    } else if (fileVersion_ >= 1) {
        loaded_ = ResourceLoader::Model::ModelLoader::LoadFromMemory(file_, size, 0);
        built = loaded_ && VfxResourceModel::VfxModelBuilder::BuildFromLoadedImage(*model_, *loaded_, nullptr, nullptr);
    }
    if (!built) {
        out->Print(2, "[KaxModel] the model file does not build. (%s)", ExResource::ExBaseResource::IdText(id_));
        Release_();
        return false;
    }
    // Textures: each list entry's effect texture at its index of the model's table.
    std::uint32_t count = 0;
    image.U32(record + 36, &count);
    const std::uint32_t list = image.Pointer(record + 32);
    // Entries are 24 bytes, the id at 0 and the type at 16, so entry 2 has its id at list + 48 and
    // its type at list + 64. A list that does not fit the image is skipped whole and the build
    // goes on.
    if (count && image.Array(list, count, 24)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t type = 0;
            image.U32(list + 24 * i + 16, &type);
            VfxResourceModel::VfxTexture* texture = FindModelTexture(finder, type, image.At(list + 24 * i, 16));
            // An entry past the model's own texture count is still looked up, with any message
            // that prints, but not stored, so the record's count cannot write outside the table.
            if (i < model_->GetTextureCount() && model_->GetTextureTable()) model_->GetTextureTable()[i] = texture;
        }
    }
    // Linking follows the loop, so the model's texture table is already filled when it runs. It
    // uses the same source, view or loaded image, that the model was built from.
    if (view_)
        VfxResourceModel::VfxModelBuilder::LinkFromImage(*model_, *view_);
    else
        VfxResourceModel::VfxModelBuilder::LinkFromLoadedImage(*model_, *loaded_);
    // A model whose animation or instance cannot be made is not kept half built.
    if (!BuildAnimation_(image, record) || !BuildInstance_(image, record)) {
        out->Print(2, "[KaxModel] the animation or instance file does not build. (%s)",
                   ExResource::ExBaseResource::IdText(id_));
        Release_();
        return false;
    }
    // Taken last, so that it records the table's values after model, animation and instance are
    // all in place.
    TakeSnapshot_();
    modelFlags_ = model_->GetFlags() & 1u;
    return true;
}

// Null has two meanings, told apart by ok: a zero address means the record names no file and ok
// stays true, while a bad range, a short file or a failed allocation sets ok to false. The copy
// becomes the caller's, who must store it in a member for Release_ to free.
std::uint8_t* KaxModel::CopyFile_(const KivaVfx::Resource::ChunkView& image, std::uint32_t field, std::uint32_t* size,
                                  bool* ok) {
    *ok = true;
    *size = 0;
    image.U32(field + 4, size);
    std::uint32_t word = 0;
    image.U32(field, &word);
    if (word == 0) return nullptr;  // no file
    const std::uint8_t* embedded = image.Array(image.Pointer(field), *size, 1);
    if (!embedded || *size < kFileHeaderSize) return *ok = false, nullptr;
    auto* copy = static_cast<std::uint8_t*>(
        Common::Memory::Malloc(*size, category_, 16, "Varn::Kiva::Engine::Vfx::Kax::Resource::KaxModel::CopyFile_", kModelFile, __LINE__));
    if (!copy) return *ok = false, nullptr;
    std::memcpy(copy, embedded, *size);
    memorySize_ += *size;
    return copy;
}

// On failure the members made so far are left set, and Build clears them through Release_. A
// record without an animation file counts as success.
bool KaxModel::BuildAnimation_(const KivaVfx::Resource::ChunkView& image, std::uint32_t record) {
    std::uint32_t size = 0;
    bool ok = true;
    animationFile_ = CopyFile_(image, record + 56, &size, &ok);
    // Passes on the verdict of CopyFile_: true for no file, false for one that could not be
    // copied.
    if (!animationFile_) return ok;
    // Old animation files have no road to the animation resource here.
    if (FileWord(animationFile_, 8) <= 2) return false;
    animation_ = Common::NewObject<VfxResourceModel::VfxAnimationResource>(category_, "KaxModel::BuildAnimation_", kModelFile,
                                                                           __LINE__, category_);
    animationView_ = Common::NewObject<VfxResourceFormat::AnimationImage>(category_, "KaxModel::BuildAnimation_", kModelFile, __LINE__);
    memorySize_ += std::uint32_t(sizeof(VfxResourceModel::VfxAnimationResource));
    // Fix must succeed before the resource reads the view, and the || keeps that order. Both work
    // on animationFile_, which therefore has to live as long as the animation.
    if (!animationView_->Fix(animationFile_, size) || !animation_->BuildFromImage(*animationView_)) return false;
    if (!model_->SetAnimationResource(animation_)) return false;
    // Targets are resolved only once the model holds the animation, hence after
    // SetAnimationResource has accepted it.
    model_->ResolveAnimationTargets();
    return true;
}

// Follows the pattern of BuildAnimation_, but files of version 2 or lower are accepted here and go
// through the loader. The instance resource is kept beside the model and is not attached to it
// here.
bool KaxModel::BuildInstance_(const KivaVfx::Resource::ChunkView& image, std::uint32_t record) {
    std::uint32_t size = 0;
    bool ok = true;
    instanceFile_ = CopyFile_(image, record + 64, &size, &ok);
    if (!instanceFile_) return ok;
    instance_ = Common::NewObject<VfxResourceModel::VfxModelInstanceResource>(category_, "KaxModel::BuildInstance_", kModelFile,
                                                                              __LINE__, category_);
    memorySize_ += std::uint32_t(sizeof(VfxResourceModel::VfxModelInstanceResource));
    if (FileWord(instanceFile_, 8) > 2) {
        instanceView_ = Common::NewObject<VfxResourceFormat::InstanceImage>(category_, "KaxModel::BuildInstance_", kModelFile, __LINE__);
        return instanceView_->Fix(instanceFile_, size) && instance_->BuildFromImage(*instanceView_);
    }
    auto* loaded = ResourceLoader::Instance::InstanceLoader::LoadFromMemory(instanceFile_, size, 0);
    // Stored before it is tested or used, so that Release_ frees the image even when the build
    // from it fails.
    loadedInstance_ = loaded;
    return loaded && instance_->BuildFromLoadedImage(*loaded);
}

// The values the meshes' vector parameters hold after the build, restored before each draw.
void KaxModel::TakeSnapshot_() {
    const Mat::DataTableMap* table = Mat::GetMaterialParameterTable();
    const std::uint32_t meshes = model_->GetMaterialCount();
    if (!table || !meshes) return;
    std::uint32_t total = 0;
    for (std::uint32_t m = 0; m < meshes; ++m)
        if (const VfxResourceModel::VfxMaterialResource* material = model_->GetMaterial(m))
            for (std::uint32_t p = 0; p < material->GetParameterCount(); ++p) {
                const std::uint8_t slot = material->GetParameterList()[p];
                const std::uint8_t code = slot == 255 ? 255 : table->GetDescriptor(slot)->sizeCode;
                total += code >= 1 && code <= 4 ? 1 : 0;
            }
    // Values come first at 16 bytes each, then one 4-byte start per mesh. With 3 values over 2
    // meshes the block is 48 + 8 = 56 bytes and starts_ points at offset 48.
    const std::size_t bytes = 16 * std::size_t(total) + 4 * std::size_t(meshes);
    snapshot_ = static_cast<std::uint8_t*>(Common::Memory::Malloc(bytes, category_, 16, "KaxModel::TakeSnapshot_", kModelFile, __LINE__));
    if (!snapshot_) return;
    memorySize_ += std::uint32_t(bytes);
    starts_ = reinterpret_cast<std::uint32_t*>(snapshot_ + 16 * std::size_t(total));
    saved_ = total;
    std::uint32_t at = 0;
    for (std::uint32_t m = 0; m < meshes; ++m) {
        // Written for a mesh without a material too, so starts_ can be indexed by any mesh number.
        // If mesh 0 saves 2 values and mesh 1 saves 1, the starts are 0 and 2.
        starts_[m] = at;
        const VfxResourceModel::VfxMaterialResource* material = model_->GetMaterial(m);
        for (std::uint32_t p = 0; material && p < material->GetParameterCount(); ++p) {
            const std::uint8_t slot = material->GetParameterList()[p];
            const std::uint8_t code = slot == 255 ? 255 : table->GetDescriptor(slot)->sizeCode;
            if (code < 1 || code > 4) continue;
            std::memcpy(snapshot_ + 16 * std::size_t(at++), table->GetValue(slot), 16);
        }
    }
}

// Walks each mesh's parameter list in the order TakeSnapshot_ used, so the running index meets the
// value saved for that slot. Vector values set since the build are overwritten, which is why
// overrides belong after this call.
void KaxModel::PrepareParameters() {
    const Mat::DataTableMap* table = Mat::GetMaterialParameterTable();
    // Without a snapshot nothing happens at all, the texture reset included.
    if (!model_ || !snapshot_ || !table) return;
    for (std::uint32_t m = 0; m < model_->GetMaterialCount(); ++m) {
        model_->ResetMaterialTextures(m);
        const VfxResourceModel::VfxMaterialResource* material = model_->GetMaterial(m);
        std::uint32_t at = starts_[m];
        for (std::uint32_t p = 0; material && p < material->GetParameterCount(); ++p) {
            const std::uint8_t slot = material->GetParameterList()[p];
            const std::uint8_t code = slot == 255 ? 255 : table->GetDescriptor(slot)->sizeCode;
            // Size code 5 marks a 4 x 4 matrix of 64 bytes. It is set to identity, not restored,
            // and does not advance the index, as the snapshot holds no entry for it.
            if (code == 5) {
                std::memcpy(table->GetValue(slot), &identity_, 64);
            } else if (code >= 1 && code <= 4 && at < saved_) {
                std::memcpy(table->GetValue(slot), snapshot_ + 16 * std::size_t(at++), 16);
            }
        }
    }
}

// Draws with whatever the parameter table holds at the time; it does not call PrepareParameters
// itself.
void KaxModel::Draw() {
    if (model_) model_->DrawNodes();
}

void KaxModel::SetControlColor(const float* colour) {
    const Mat::DataTableMap* table = Mat::GetMaterialParameterTable();
    const std::uint8_t slot = Mat::GetCachedParameterSlots().controlColor;
    if (!model_ || !colour || !table || slot == 255) return;
    // The slot does not depend on the mesh, so each pass writes the same 16 bytes; a model with no
    // meshes leaves the table alone.
    for (std::uint32_t m = 0; m < model_->GetMaterialCount(); ++m) std::memcpy(table->GetValue(slot), colour, 16);
}

std::uint32_t KaxModel::GetMeshCount() const { return model_ ? model_->GetMaterialCount() : 0; }

bool KaxModel::HasLitMaterial() const {
    for (std::uint32_t m = 0; model_ && m < model_->GetMaterialCount(); ++m)
        if (const VfxResourceModel::VfxMaterialResource* material = model_->GetMaterial(m))
            if (material->flags & VfxResourceModel::VfxMaterialResource::kLit) return true;
    return false;
}

void KaxModel::ResetMeshTextures() {
    for (std::uint32_t m = 0; model_ && m < model_->GetMaterialCount(); ++m) model_->ResetMaterialTextures(m);
}

void KaxModel::SetWorldMatrix(const Matrix44& matrix) {
    if (model_) model_->UpdateNodeMatrices(matrix);
}

namespace {

// Slot 255 means the parameter does not exist, and the write is dropped. The size is not checked
// against the slot, so callers must pass what the parameter holds: 16 bytes for a vector, 64 for a
// matrix.
void WriteParameter(std::uint8_t slot, const float* value, std::size_t bytes) {
    Mat::DataTableMap* table = Mat::GetMaterialParameterTable();
    if (table && slot != 255) std::memcpy(table->GetValue(slot), value, bytes);
}

}  // namespace

// The lights are written even when there is no model, since their table does not belong to this
// object.
void KaxModel::SetTransformAndLights(const ::Varn::Kiva::Engine::Dw::Renderer::LightSet* lights, const Matrix44& matrix) {
    if (model_) model_->UpdateNodeMatrices(matrix);
    WriteLights(lights);
}

void KaxModel::WriteLights(const ::Varn::Kiva::Engine::Dw::Renderer::LightSet* set) {
    using ::Varn::Kiva::Engine::Dw::Renderer::LightNode;
    VfxResourceModel::EffectLightEnvironment& table = VfxResourceModel::GetEffectLightEnvironment();
    const std::vector<LightNode*>* lights = set ? set->lights : nullptr;
    const std::size_t available = lights ? lights->size() : 0;
    // Lights past kMaxLights are dropped in list order, with no choice by distance or strength. A
    // null set or list gives a count of 0.
    const std::uint32_t count = std::uint32_t(std::min<std::size_t>(available, VfxResourceModel::EffectLightEnvironment::kMaxLights));
    for (std::uint32_t i = 0; i < count; ++i) {
        const LightNode* light = (*lights)[i];
        VfxResourceModel::EffectLight& out = table.lights[i];
        // Each entry is reset before use so nothing of an earlier light shows through. A null
        // light keeps this reset entry and its place, and is still included in the count.
        out = {};
        out.parameters[1] = 1;  // kind 0 until the light says more
        if (!light) continue;
        for (int c = 0; c < 4; ++c) out.colour[c] = light->colour[c] * light->intensity;
        const Vector position = light->GetPosition(), direction = light->GetDirection();
        const float p[4] = {position.x, position.y, position.z, position.w};
        const float d[4] = {direction.x, direction.y, direction.z, direction.w};
        std::memcpy(out.position, p, sizeof p);
        std::memcpy(out.direction, d, sizeof d);
        // The range term: the reciprocal, or the largest float for a range of 0.001 or less.
        const float range = light->range > 0.001f ? 1.0f / light->range : 3.4028235e38f;
        // Comes before the tests of the kind, so a disabled light is kind 0 whatever it was. It
        // keeps its colour and x, y, z position, but w and the direction are zeroed.
        if (!light->enabled) {
            out.kind = 0;
            out.position[3] = 0;
            for (float& v : out.direction) v = 0;
            out.parameters[0] = 0, out.parameters[1] = 1, out.parameters[2] = 0, out.parameters[3] = 0;
        } else if (light->kind == LightNode::kDirectional) {
            out.kind = 1;
            // A directional light has no place of its own, so the copied position is replaced by a
            // constant; its direction stays as copied.
            const float fixed[4] = {0, 0, 1, 1};
            std::memcpy(out.position, fixed, sizeof fixed);
            out.parameters[0] = 0, out.parameters[1] = 1, out.parameters[2] = light->intensity, out.parameters[3] = range;
        } else if (light->kind == LightNode::kSpot) {
            out.kind = 2;
            // Cosines of the outer and inner half angles, in radians. A cone of 1.0 with a
            // penumbra of 0.2 gives cos(0.7) = 0.765 and cos(0.5) = 0.878: the wider angle has the
            // smaller cosine.
            out.parameters[0] = std::cos(light->coneAngle / 2 + light->penumbraAngle);
            out.parameters[1] = std::cos(light->coneAngle / 2);
            out.parameters[2] = light->intensity;
            out.parameters[3] = range;
        } else {
            out.kind = 3;  // spot and range values stay 0
        }
    }
    // Entries from count up keep their old contents, so readers must stop at this value.
    table.lightCount = count;
}

void KaxModel::SetFogParam(const float* value) {
    static const float kOne[4] = {1, 1, 1, 1};
    WriteParameter(Mat::GetCachedParameterSlots().fogParam, value ? value : kOne, 16);
}

void KaxModel::ResetFog() {
    static const float kOne[4] = {1, 1, 1, 1}, kZero[4] = {0, 0, 0, 0};
    WriteParameter(Mat::GetCachedParameterSlots().fogParam, kOne, 16);
    WriteParameter(Mat::GetCachedParameterSlots().fogColor, kZero, 16);
}

void KaxModel::SetDistortionParameters(VfxResourceModel::VfxMaterialResource* material, const DistortionRecord& r) {
    const Mat::CachedParameterSlots& slots = Mat::GetCachedParameterSlots();
    // Takes the record's own numbering, which starts at 4: w(12) reads r.w[8]. Only 4 to 14 are
    // valid.
    auto w = [&r](int n) { return r.w[n - 4]; };
    const float param[4] = {w(12), w(4), w(5), w(9)};
    const float pivot[4] = {w(6), w(7), 0, 1};
    const float power[4] = {w(13), w(14), 0, 1};
    const float size[4] = {w(10), w(11), 0, 1};
    WriteParameter(slots.distortionParam, param, 16);
    WriteParameter(slots.distortionPivot, pivot, 16);
    WriteParameter(slots.distortionNormalPower, power, 16);
    WriteParameter(slots.distortionScreenTexSize, size, 16);
    WriteParameter(slots.distortionModelCenter, r.centre, 16);
    // Rows as the engine's row vectors take them: a point p turns as p x M.
    const float c = std::cos(w(8)), s = std::sin(w(8));
    // With w8 at a quarter turn c is 0 and s is 1, so the point (1, 0, 0, 1) times this matrix
    // gives (0, 1, 0, 1): positive angles turn from x towards y.
    const float turn[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    WriteParameter(slots.distortionRotMatrix, turn, 64);
    VfxResourceModel::VfxShader* shader = material ? material->GetShader() : nullptr;
    // The parameters above are written even for a null material; only the textures need its
    // shader.
    if (!shader) return;
    const int kinds[4][2] = {{0, 1}, {3, 1}, {1, 0}, {4, 0}};  // screen slot, texture A (1) or B (0)
    for (const auto& k : kinds) {
        const std::uint8_t slot = shader->screenSamplers[k[0]];
        if (slot == 255 || slot >= shader->GetSamplerEntryCount()) continue;
        // The entry belongs to the shader, not the material, so other materials using the same
        // shader see the texture too. A null texture in the record is written as well, replacing
        // the earlier one.
        shader->GetSamplerEntries()[slot].texture = k[1] ? r.textureA : r.textureB;
    }
}

void KaxModel::SetMeshTexture(std::uint32_t mesh, std::uint32_t index, const KaxTexture* texture) {
    VfxResourceModel::VfxMaterialResource* material = model_ ? model_->GetMaterial(mesh) : nullptr;
    if (!material || index >= material->textureCount || !material->baseTextures) return;
    const std::uint32_t meshes = model_->GetMaterialCount();
    // The block is made on the first override, so models that never change a texture do not pay
    // for it. It is sized from the texture counts at that moment and then reused, so those counts
    // must not grow later.
    if (!meshTextures_) {
        // One block: every mesh's own current textures, then where each mesh's begin.
        std::uint32_t total = 0;
        for (std::uint32_t m = 0; m < meshes; ++m)
            if (const VfxResourceModel::VfxMaterialResource* each = model_->GetMaterial(m)) total += each->textureCount;
        // Pointers come first to keep them aligned, the 4-byte starts after them. With 8-byte
        // pointers, meshes of 3 and 1 textures take 32 + 8 = 40 bytes, with starts 0 and 3.
        const std::size_t bytes = sizeof(VfxResourceModel::VfxTexture*) * total + 4 * std::size_t(meshes);
        meshTextures_ = static_cast<VfxResourceModel::VfxTexture**>(
            Common::Memory::Malloc(bytes, category_, 16, "KaxModel::SetMeshTexture", kModelFile, __LINE__));
        if (!meshTextures_) return;
        memorySize_ += std::uint32_t(bytes);
        meshTextureStarts_ = reinterpret_cast<std::uint32_t*>(meshTextures_ + total);
        for (std::uint32_t m = 0, at = 0; m < meshes; ++m) {
            meshTextureStarts_[m] = at;
            if (const VfxResourceModel::VfxMaterialResource* each = model_->GetMaterial(m)) at += each->textureCount;
        }
    }
    VfxResourceModel::VfxTexture** own = meshTextures_ + meshTextureStarts_[mesh];
    // The current array is the defaults until a texture is set: the mesh takes its own copy.
    if (material->currentTextures != own) {
        for (std::uint32_t i = 0; i < material->textureCount; ++i)
            own[i] = material->currentTextures ? material->currentTextures[i] : material->baseTextures[i];
        material->currentTextures = own;
    }
    own[index] = texture ? texture->GetEffectTexture() : material->baseTextures[index];
}

// The address belongs to the model or to this object, so it must not be kept past the next Build
// or the destructor.
const BaseModel::Aabb* KaxModel::GetBoundingBox() const { return model_ ? model_->GetBoundingBoxAddress() : &noBox_; }

const BaseModel::Matrix44* KaxModel::GetMatrix() const { return model_ ? &model_->GetNodeWorldMatrix(-1) : &identity_; }

void KaxModel::GetBoundingSphere(Vector* out) const {
    if (model_)
        model_->GetCenter(*out);
    else
        *out = Vector(0, 0, 0, 1);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
