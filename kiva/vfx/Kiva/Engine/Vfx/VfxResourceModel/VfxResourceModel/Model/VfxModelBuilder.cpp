/*
 * Turns the records of a model file into the materials, vertex declarations, buffers and nodes of
 * a VfxModelResource. Records hides the differing byte layouts of fixed and old images, and Build
 * reads through it in stages whose order matters: counts are checked first, materials yield totals
 * for the memory block, and the block provides the lists and slots that later stages fill. The
 * first stage to fail destroys the model and ends the build with false. Linking is a second step
 * that fills in texture pointers, child lists, parents and attachments and then updates the node
 * matrices. It relies on indices the build has checked, so it needs a model built successfully
 * from the same image.
 */
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/DataReference.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelBuilder.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/PrimitiveBuffer/VfxPrimitiveBuffer.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VertexBuffer/VfxVertexBuffer.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

namespace {

namespace Math = ::Varn::Kiva::Engine::Math;
namespace Format = VfxResourceFormat;
using Math::Matrix44;
using Math::Vector;
using ResourceLoader::Model::LoadedModelImage;

// Record kinds of the model file.
enum Kind : std::uint32_t {
    // A fixed image is asked for these numbers directly; for an old image Records maps them to its
    // separate tables.
    kTextureNames = 1,
    kParameterNames = 6,
    kSamplerNames = 7,
    kMaterials = 10,
    kVertexBuffers = 11,
    kIndexBuffers = 12,
    kSpriteBuffers = 13,
    kModelBuffers = 14,
    kNodeValues = 15,
    kNodes = 16,
    // Old images have no such records. Count gives 0 for them and the build derives the
    // declarations from the vertex buffers.
    kDeclarations = 17,
};

// Old records are packed and keep fields at odd offsets, so values are copied out instead of read
// through a cast pointer.
std::uint32_t U32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t U16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
// Index fields are signed because -1 stands for no index: the bytes 0xFFFF come out as -1.
std::int16_t S16(const std::uint8_t* p) {
    return std::int16_t(U16(p));
}
float F32(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// The records of one model as the builder reads them, from a fixed image (version 3 and
// later) or a loaded old image (versions 1 and 2). Records are native in both.
class Records {
public:
    // Keeps just a pointer, so the image must live as long as this object. The constructor used
    // decides which layout all the accessors read.
    explicit Records(const Format::ModelImage& view) : view_(&view) {}
    explicit Records(const LoadedModelImage& image) : old_(&image) {}

    bool Old() const { return old_ != nullptr; }
    // A fixed image reports 3 whatever its file says, and its revision reads as 0.
    std::uint32_t Version() const { return old_ ? old_->version : 3; }
    std::uint32_t Revision() const { return old_ ? old_->revision : 0; }

    std::uint32_t Count(std::uint32_t kind) const {
        if (!old_) return view_->GetCount(kind);
        switch (kind) {
            case kTextureNames:
                return old_->nameCount[1];
            case kParameterNames:
                return old_->nameCount[4];
            case kSamplerNames:
                return old_->nameCount[5];
            case kMaterials:
                return old_->materialCount;
            case kVertexBuffers:
                return old_->vertexBufferCount;
            case kIndexBuffers:
                return old_->indexBufferCount;
            case kSpriteBuffers:
                return old_->spriteBufferCount;
            case kModelBuffers:
                return old_->modelBufferCount;
            case kNodeValues:
                return old_->nodeValueCount;
            case kNodes:
                return old_->nodeCount;
            default:
                return 0;
        }
    }
    const std::uint8_t* Record(std::uint32_t kind, std::uint32_t i) const {
        // The range test covers both layouts, so the old tables below are not indexed past their
        // counts. The accessors further down add offsets to the result untested, which is why
        // Build checks all records from kMaterials on before it reads them.
        if (i >= Count(kind)) return nullptr;
        if (!old_) return view_->GetRecord(kind, i);
        switch (kind) {
            case kMaterials:
                return old_->materials[i];
            case kVertexBuffers:
                return old_->vertexBuffers[i];
            case kIndexBuffers:
                return old_->indexBuffers[i];
            case kSpriteBuffers:
                return old_->spriteBuffers[i];
            case kModelBuffers:
                return old_->modelBuffers[i];
            case kNodeValues:
                return old_->nodeValues[i];
            case kNodes:
                return old_->nodes[i];
            default:
                // Names of an old image are not records of their own; they are reached through
                // Name.
                return nullptr;
        }
    }
    // Null for an index out of range (-1 included).
    const char* Name(std::uint32_t kind, std::int32_t i) const {
        if (i < 0 || std::uint32_t(i) >= Count(kind)) return nullptr;
        if (!old_) return reinterpret_cast<const char*>(view_->GetRecord(kind, std::uint32_t(i)));
        // The old image keeps all names in one table with a start per group; the three name kinds
        // used here are groups 1, 4 and 5.
        const std::uint32_t slot = kind == kTextureNames ? 1 : kind == kParameterNames ? 4 : 5;
        const std::uint32_t at = old_->nameFirst[slot] + std::uint32_t(i);
        return at < old_->nameTotal ? old_->names[at] : nullptr;
    }

    // ---- materials ----
    std::uint32_t MaterialPairs(std::uint32_t i) const { return U32(Record(kMaterials, i) + 4); }
    std::uint32_t MaterialParameters(std::uint32_t i) const { return U32(Record(kMaterials, i) + 8); }
    const std::uint8_t* RenderState(std::uint32_t i) const { return Record(kMaterials, i) + 12; }
    // The index array: 2T pair indices, then one name index per parameter.
    std::int16_t MaterialIndex(std::uint32_t i, std::uint32_t k) const {
        // With t pairs, entries 0 to t - 1 are textures, t to 2t - 1 samplers, and parameter names
        // follow from 2t. For t = 2 the first parameter name is entry 4.
        const std::uint8_t* base = old_ ? Record(kMaterials, i) + 21 : view_->GetMaterialIndices(i);
        return S16(base + 2 * k);
    }
    const std::uint8_t* ParameterDescriptor(std::uint32_t i, std::uint32_t j) const {
        if (!old_) return view_->GetMaterialDescriptors(i) + 8 * j;
        const std::uint32_t t = MaterialPairs(i), p = MaterialParameters(i);
        // Old parts follow each other without padding: 4 bytes per pair, 2 per parameter name, 7
        // per descriptor. With t = 2 and p = 3 the descriptors start at 21 + 8 + 6 = 35.
        return Record(kMaterials, i) + 21 + 4 * t + 2 * p + 7 * j;
    }
    // Three single-byte fields come first; the fixed layout has one byte of padding before the
    // size.
    std::uint32_t DescriptorSize(const std::uint8_t* d) const { return U32(d + (old_ ? 3 : 4)); }
    const std::uint8_t* MaterialValues(std::uint32_t i) const {
        if (!old_) return view_->GetMaterialValues(i);
        const std::uint32_t t = MaterialPairs(i), p = MaterialParameters(i);
        // The values begin behind the last descriptor: 2 bytes of name and 7 of descriptor make 9
        // per parameter, so t = 2 and p = 3 give 21 + 8 + 27 = 56.
        return Record(kMaterials, i) + 21 + 4 * t + 9 * p;
    }

    // ---- vertex buffers ----
    std::uint16_t VertexCount(std::uint32_t i) const { return U16(Record(kVertexBuffers, i) + 2); }
    std::uint16_t Stride(std::uint32_t i) const { return U16(Record(kVertexBuffers, i) + 4); }
    std::uint32_t Elements(std::uint32_t i) const {
        const std::uint8_t* r = Record(kVertexBuffers, i);
        // The count is one byte in old records and two in fixed ones, which moves the fields after
        // it by one byte.
        return old_ ? r[6] : U16(r + 6);
    }
    std::int16_t VertexIndexA(std::uint32_t i) const {
        // Names the index buffer that a sprite using this vertex buffer is drawn with.
        return S16(Record(kVertexBuffers, i) + (old_ ? 7 : 8));
    }
    std::int16_t VertexIndexB(std::uint32_t i) const {
        // Names the declaration of this vertex buffer. Old images have none, and DeclarationOf_
        // uses the signature number instead.
        return old_ ? -1 : S16(Record(kVertexBuffers, i) + 10);
    }
    const std::uint8_t* ElementDescriptor(std::uint32_t i, std::uint32_t j) const {
        return old_ ? Record(kVertexBuffers, i) + 9 + 7 * j : view_->GetVertexDescriptors(i) + 8 * j;
    }
    std::uint16_t ElementOffset(std::uint32_t i, std::uint32_t j) const {
        const std::uint8_t* base =
            old_ ? Record(kVertexBuffers, i) + 9 + 7 * Elements(i) : view_->GetVertexOffsets(i);
        // In old records the 2-byte offsets follow the 7-byte descriptors, so with 3 elements they
        // start at 9 + 21 = 30.
        return U16(base + 2 * j);
    }
    // Old images of version 1 and of version 2 revision 0 keep one stream per element.
    bool Streams() const { return old_ && (old_->version < 2 || old_->revision == 0); }
    // Interleaved vertex data inside the record (not for streams).
    const std::uint8_t* InterleavedData(std::uint32_t i) const {
        if (!old_) return view_->GetVertexData(i);
        const std::uint8_t* r = Record(kVertexBuffers, i);
        const std::uint32_t e = Elements(i);
        // A byte behind the descriptors and offsets tells how many padding bytes precede the data.
        // With 3 elements and a padding of 2, that byte is at 9 + 27 = 36 and the data starts at
        // 10 + 27 + 2 = 39.
        return r + 10 + 9 * e + r[9 + 9 * e];
    }

    // ---- index buffers ----
    std::uint32_t IndexCount(std::uint32_t i) const {
        const std::uint8_t* r = Record(kIndexBuffers, i);
        return old_ ? U32(r + 1) : U32(r);
    }
    std::int16_t IndexMaterial(std::uint32_t i) const {
        return S16(Record(kIndexBuffers, i) + (old_ ? 9 : 8));
    }
    std::uint8_t Primitive(std::uint32_t i) const { return Record(kIndexBuffers, i)[old_ ? 0 : 10]; }
    // Among old images this is the exact opposite of Streams: an image has either padded indices
    // or one stream per element.
    bool PaddedIndices() const { return old_ && old_->version >= 2 && old_->revision != 0; }
    const std::uint8_t* IndexData(std::uint32_t i) const {
        if (!old_) return view_->GetIndices(i);
        const std::uint8_t* r = Record(kIndexBuffers, i);
        // In the padded form byte 11 gives the padding and the data follows it; otherwise the data
        // starts at byte 11 itself.
        return PaddedIndices() ? r + 12 + r[11] : r + 11;
    }

    // ---- sprite and model buffers ----
    std::uint32_t SpriteCount(std::uint32_t i) const {
        return U32(Record(kSpriteBuffers, i) + (old_ ? 5 : 4));
    }
    std::int16_t SpriteIndex(std::uint32_t i, std::uint32_t k) const {
        return S16(Record(kSpriteBuffers, i) + (old_ ? 9 : 8) + 2 * k);
    }
    std::uint32_t ModelPairs(std::uint32_t i) const { return U32(Record(kModelBuffers, i) + 4); }
    float ModelFloat(std::uint32_t i, std::uint32_t k) const {
        // Floats 0 to 2 are the minimum corner and 3 to 5 the maximum corner of a box.
        return F32(Record(kModelBuffers, i) + 8 + 4 * k);
    }
    std::int16_t ModelIndex(std::uint32_t i, std::uint32_t k) const {
        return S16(Record(kModelBuffers, i) + (old_ ? 34 : 36) + 2 * k);
    }

    // ---- node values and nodes ----
    const std::uint8_t* NodeValue(std::uint32_t i) const { return Record(kNodeValues, i); }
    float NodeValueFloat(std::uint32_t i, std::uint32_t k) const {
        // Nine floats: scale in 0 to 2, rotation in degrees in 3 to 5, translation in 6 to 8.
        return F32(NodeValue(i) + (old_ ? 7 : 8) + 4 * k);
    }
    std::int16_t NodeValueIndex(std::uint32_t i, std::uint32_t which) const {
        // Entry 1 names a single primitive buffer and entry 2 a multi primitive buffer; the node's
        // kind decides which of them is read.
        return S16(NodeValue(i) + (old_ ? 79 : 80) + 2 * which);
    }
    std::uint32_t ChildCount(std::uint32_t i) const { return U32(Record(kNodes, i) + (old_ ? 5 : 4)); }
    std::int16_t NodeIndexB(std::uint32_t i) const { return S16(Record(kNodes, i) + (old_ ? 11 : 10)); }
    std::int16_t Child(std::uint32_t i, std::uint32_t k) const {
        return S16(Record(kNodes, i) + (old_ ? 15 : 16) + 2 * k);
    }
    // Gives the index of a vertex buffer whose element list defines the declaration. Used for
    // fixed images alone.
    std::int16_t Declaration(std::uint32_t j) const { return S16(Record(kDeclarations, j)); }

    const LoadedModelImage* Loaded() const { return old_; }

private:
    // One of the two is set, by the constructor; a null old_ means the fixed layout.
    const Format::ModelImage* view_ = nullptr;
    const LoadedModelImage* old_ = nullptr;
};

// A refused build: one level-1 line, the model destroyed and reset.
bool Refuse(VfxModelResource& model, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The result is false in all cases, so a failing stage can end with a single return. Destroying
// the model here spares the stages any clean-up of what they had made so far.
bool Refuse(VfxModelResource& model, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // A message longer than 255 characters is cut, not written past the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The low 32 bits of the model's address tell the messages of different models apart.
    Common::Io::Printer::GetInstance()->Print(1, "[VfxModelBuilder(x%08x)] %s",
                                              std::uint32_t(reinterpret_cast<std::uintptr_t>(&model)), text);
    model.Destroy();
    return false;
}

void EngineLine(const char* text) {
    ::Varn::Kiva::Engine::engineLogCallback(text, 2);
}

// Takes a signed index so that -1 is refused before the conversion would turn it into a huge
// unsigned number.
bool InRange(std::int32_t index, std::uint32_t count) {
    return index >= 0 && std::uint32_t(index) < count;
}

// Bytes one element of a stream takes per vertex (0 for a type without a width).
std::uint32_t StreamBytes(std::uint8_t type, std::uint8_t count) {
    // Type 0 with 3 components takes 12 bytes, and type 7 with 2 takes 4. A result of 0 makes the
    // interleaving loop leave the element out.
    switch (type) {
        case 0:
            return 4u * count;
        case 5:
        case 6:
        case 8:
            return count;
        case 7:
        case 9:
            return 2u * count;
        default:
            return 0;
    }
}

Matrix44 NodeLocal(const Records& r, std::uint32_t value) {
    // Scale, rotation (degrees) and translation: local = R x S x T.
    const float kRadians = 3.14159265358979f / 180.0f;
    Matrix44 rotation, scale, translation, rs, out;
    // A stored angle of 90 becomes about 1.5708 before it is used.
    rotation.makeRotationEuler(r.NodeValueFloat(value, 3) * kRadians, r.NodeValueFloat(value, 4) * kRadians,
                               r.NodeValueFloat(value, 5) * kRadians);
    scale.makeScaling(
        Vector(r.NodeValueFloat(value, 0), r.NodeValueFloat(value, 1), r.NodeValueFloat(value, 2), 1));
    Matrix44::makeTranslation(translation, Vector(r.NodeValueFloat(value, 6), r.NodeValueFloat(value, 7),
                                                  r.NodeValueFloat(value, 8), 1));
    // The argument applies first and the object second, so this is rotation then scale, and the
    // next line puts the translation last.
    scale.multiply(rs, rotation);
    translation.multiply(out, rs);
    return out;
}

// Holds the state of one build. Its totals and copy position are added to and not reset, so an
// object serves for a single Run.
class Build {
public:
    Build(VfxModelResource& model, const Records& records, IBufferAllocator* allocator, const void* imageBase)
        : m_(model), r_(records), allocator_(allocator), base_(static_cast<const std::uint8_t*>(imageBase)) {}

    bool Run() {
        m_.Destroy();
        // The && chain stops at the first stage that fails. Materials_ must come before Block_
        // because it counts the texture pairs the block is sized for, and Lists_ and Buffers_
        // write into that block.
        return Counts_() && Materials_() && Block_() && Declarations_() && Lists_() && Buffers_() && Nodes_();
    }

private:
    bool Counts_() {
        nv_ = r_.Count(kVertexBuffers);
        ni_ = r_.Count(kIndexBuffers);
        nm_ = r_.Count(kMaterials);
        nt_ = r_.Count(kTextureNames);
        nn_ = r_.Count(kNodes);
        ns_ = r_.Count(kSpriteBuffers);
        nb_ = r_.Count(kModelBuffers);
        // A record the image counts but cannot give (it lies outside the image) is never read.
        for (std::uint32_t kind = kMaterials; kind <= kDeclarations; ++kind)
            for (std::uint32_t i = 0; i < r_.Count(kind); ++i)
                if (!r_.Record(kind, i)) return Refuse(m_, "record %u of kind %u missing", i, kind);
        // This limit also bounds the table of collected slots, which Materials_ sizes from the
        // material count.
        if (nm_ > VfxModelBuilder::kMaxMaterials)
            return Refuse(m_, "%u materials (at most %u)", nm_, VfxModelBuilder::kMaxMaterials);
        // Both kinds fill vertex and index buffer slots from 0, so together they would claim the
        // same slots.
        if (ns_ && nb_) {
            Common::Io::Printer::GetInstance()->Print(
                2, "[VfxModelBuilder] sprite and model buffers in one model");
            return Refuse(m_, "sprite and model buffers together");
        }
        if (!nv_ || !ni_) return Refuse(m_, "no vertex or index buffers");
        for (std::uint32_t i = 0; i < ns_; ++i) subBuffers_ += r_.SpriteCount(i);
        // Each sprite entry takes a vertex buffer slot of its own, and there are as many slots as
        // vertex buffer records.
        if (subBuffers_ > nv_)
            return Refuse(m_, "%llu sprite sub-buffers for %u vertex buffers",
                          (unsigned long long)subBuffers_, nv_);
        // Model buffer i takes slot i among both the vertex and the index buffers, so neither may
        // be fewer.
        if (nb_ > nv_ || nb_ > ni_)
            return Refuse(m_, "%u model buffers for %u vertex and %u index buffers", nb_, nv_, ni_);
        for (std::uint32_t i = 0; i < nn_; ++i) children_ += r_.ChildCount(i);
        // The limit is 4294836225, just below 2 to the 32nd, so the narrowing to 32 bits in Block_
        // loses nothing.
        if (children_ > 0xFFFFu * 0xFFFFull) return Refuse(m_, "child lists too long");
        return true;
    }

    // Registers the parameters of the materials in the parameter table and collects the slot
    // numbers they get. The numbers wait in slots_ until Lists_ hands them to the materials, which
    // happens after the block exists.
    bool Materials_() {
        if (!m_.CreateMaterials(nm_)) return Refuse(m_, "materials not allocated");
        Material::DataTableMap* table = Material::GetMaterialParameterTable();
        if (!table) return Refuse(m_, "no material parameter table");
        // One row of fixed length per material; slotCounts_ tells how much of each row is filled.
        slots_.assign(nm_ * VfxModelBuilder::kMaxMaterialSlots, 0);
        slotCounts_.assign(nm_, 0);
        for (std::uint32_t i = 0; i < nm_; ++i) {
            const std::uint32_t t = r_.MaterialPairs(i), p = r_.MaterialParameters(i);
            // A pair may take two slots, so half the slot limit is the most pairs a material can
            // have.
            if (t > VfxModelBuilder::kMaxMaterialSlots / 2)
                return Refuse(m_, "material %u collects more than %u slots", i,
                              VfxModelBuilder::kMaxMaterialSlots);
            std::uint32_t* slots = slots_.data() + i * VfxModelBuilder::kMaxMaterialSlots;
            std::uint32_t& n = slotCounts_[i];
            const std::uint8_t* values = r_.MaterialValues(i);
            for (std::uint32_t j = 0; j < p; ++j) {
                const std::uint8_t* d = r_.ParameterDescriptor(i, j);
                const std::uint8_t count = d[0], type = d[1], attribute = d[2];
                const std::uint32_t size = r_.DescriptorSize(d);
                const std::uint8_t* own = values;
                // Moves on before any of the skips below, so a parameter that is left out does not
                // shift the values of those after it.
                values += size;
                // A parameter without values is dropped, apart from type 54, which is registered
                // with no data from the file.
                if (size == 0 && type != 54) continue;
                const std::int16_t nameIndex = r_.MaterialIndex(i, 2 * t + j);
                const char* name = r_.Name(kParameterNames, nameIndex);
                if (!name) return Refuse(m_, "material %u parameter %u names %d", i, j, nameIndex);
                // These three names are not registered and take no slot in the material.
                if (!std::strcmp(name, "latitudeParam") || !std::strcmp(name, "lightCount") ||
                    !std::strcmp(name, "ambientLightColor"))
                    continue;
                std::uint8_t a = attribute, code = Material::MapParameterTypeCode(type);
                // Four bytes per component, so a count of 4 asks for 16; the two special cases
                // below replace this size, the attribute and the code.
                std::uint32_t bytes = std::uint32_t(count) * 4;
                if (type == 54) {
                    a = 0, code = 34, bytes = 64;
                } else if (count == 5) {
                    a = 255, code = 255, bytes = 0;
                }
                Material::SlotDescriptor* descriptor = nullptr;
                const std::int32_t result = table->AddParameterAnySlot(name, a, code, bytes, &descriptor);
                // Both accepted results leave a descriptor whose slot can be used; any other ends
                // the build.
                if (result != Material::kAddOk && result != Material::kAddRegistered)
                    return Refuse(m_, "parameter \"%s\" registration answered %d", name, result);
                // Tested before the write, because the row of the next material follows directly
                // in the same vector.
                if (n >= VfxModelBuilder::kMaxMaterialSlots)
                    return Refuse(m_, "material %u collects more than %u slots", i,
                                  VfxModelBuilder::kMaxMaterialSlots);
                const std::uint32_t slot = table->SlotOf(descriptor);
                slots[n++] = slot;
                // The values, as far as the parameter's storage holds them.
                const std::uint32_t room = descriptor->sizeCode >= 1 && descriptor->sizeCode <= 4 ? 4u
                                           : descriptor->sizeCode == 5                            ? 16u
                                                                                                  : 0u;
                // The smallest of three limits wins: a count of 4 with 12 bytes in the file and
                // room for 4 floats copies 12 / 4 = 3.
                const std::uint32_t floats = std::min<std::uint32_t>({std::uint32_t(count), size / 4, room});
                // The values go into the table's own storage for the slot; the material itself
                // receives slot numbers only.
                if (size > 0 && floats) std::memcpy(table->GetValue(slot), own, 4 * floats);
            }
            std::vector<const char*> samplers(t, nullptr);
            for (std::uint32_t k = 0; k < t; ++k) {
                const std::int16_t index = r_.MaterialIndex(i, t + k);
                // An index of -1 leaves a null name in the list, which is passed on as it is;
                // other indices must lead to a name.
                if (index == -1) continue;
                samplers[k] = r_.Name(kSamplerNames, index);
                if (!samplers[k]) return Refuse(m_, "material %u sampler %u names %d", i, k, index);
            }
            // Asks for room for two slots per pair before the table is changed, so the copy loop
            // below stays inside the row.
            if (n + 2 * t > VfxModelBuilder::kMaxMaterialSlots)
                return Refuse(m_, "material %u collects more than %u slots", i,
                              VfxModelBuilder::kMaxMaterialSlots);
            std::uint8_t texture[2 * VfxModelBuilder::kMaxMaterialSlots];
            bool failed = false;
            // Without pairs the table is not called and no texture slot is added.
            const std::uint32_t written =
                t ? table->AddTextureParameters(samplers.data(), t, texture, &failed) : 0;
            if (failed) return Refuse(m_, "material %u texture parameters not registered", i);
            for (std::uint32_t k = 0; k < written; ++k) slots[n++] = texture[k];
            // The sum over all materials sizes the base and current texture lists of the block.
            pairs_ += t;
        }
        return true;
    }

    bool Block_() {
        if (!m_.CreateMultPrimitiveBuffers(ns_)) return Refuse(m_, "multi primitive buffers not allocated");
        // Old images learn their declaration count here, and it must be known before the layout is
        // filled in.
        if (r_.Old() && !Signatures_()) return false;
        if (!r_.Old()) nd_ = r_.Count(kDeclarations);
        const VfxModelResource::BlockLayout layout{
            nd_, nn_, nv_, ni_, nm_, nt_, std::uint32_t(children_), std::uint32_t(subBuffers_), pairs_};
        if (!m_.AllocateBlock(layout)) return Refuse(m_, "block not allocated");
        return true;
    }

    // Conversion path: one declaration per distinct element signature of the vertex buffers.
    bool Signatures_() {
        // A row holds the element count, then four bytes per element: offset, the first two
        // descriptor bytes and the mapped semantic. 64 bytes have room for 15 elements.
        constexpr std::size_t kSignature = 64;
        // Asks for a row per vertex buffer, the most there can be when no two signatures agree.
        if (std::size_t(nv_) * kSignature >= Common::Memory::GetTemporalBufferSize() ||
            !Common::Memory::GetTemporalBuffer())
            return Refuse(m_, "give me more temporal buffer.");
        auto* table = static_cast<std::uint8_t*>(Common::Memory::GetTemporalBuffer());
        signatureOf_.assign(nv_, 0);
        for (std::uint32_t i = 0; i < nv_; ++i) {
            const std::uint32_t e = r_.Elements(i);
            if (e > kMaxDeclarationElements)
                return Refuse(m_, "vertex buffer %u has %u elements (at most %u)", i, e,
                              kMaxDeclarationElements);
            // Cleared first because whole rows are compared: leftover bytes behind the last
            // element would make equal signatures differ.
            std::uint8_t signature[kSignature] = {};
            signature[0] = std::uint8_t(e);
            for (std::uint32_t j = 0; j < e; ++j) {
                const std::uint8_t* d = r_.ElementDescriptor(i, j);
                const std::uint16_t offset = r_.ElementOffset(i, j);
                // The row and the declaration element keep the offset in one byte, so a larger one
                // is refused, not cut.
                if (offset > 255) return Refuse(m_, "vertex buffer %u element %u at offset %u", i, j, offset);
                signature[1 + 4 * j] = std::uint8_t(offset);
                signature[2 + 4 * j] = d[0];
                signature[3 + 4 * j] = d[1];
                signature[4 + 4 * j] = MapSemanticCode(d[2]);
            }
            std::uint32_t found = nd_;
            for (std::uint32_t k = 0; k < nd_; ++k)
                if (!std::memcmp(table + kSignature * k, signature, kSignature)) found = k;
            // A signature not seen before is appended. Vertex buffers with signatures A, B, A get
            // the numbers 0, 1, 0, and nd_ ends at 2.
            if (found == nd_) std::memcpy(table + kSignature * nd_++, signature, kSignature);
            signatureOf_[i] = found;
        }
        return true;
    }

    bool Declarations_() {
        VfxVertexElement elements[kMaxDeclarationElements];
        if (r_.Old()) {
            // Signatures are kept in the temporal buffer, which the declarations use too: copy them first.
            constexpr std::size_t kSignature = 64;
            std::vector<std::uint8_t> signatures(
                static_cast<const std::uint8_t*>(Common::Memory::GetTemporalBuffer()),
                static_cast<const std::uint8_t*>(Common::Memory::GetTemporalBuffer()) + kSignature * nd_);
            for (std::uint32_t j = 0; j < nd_; ++j) {
                const std::uint8_t* s = signatures.data() + kSignature * j;
                // The first byte of the row is the element count, and the four bytes per element
                // are unpacked in the order Signatures_ wrote them.
                for (std::uint32_t k = 0; k < s[0]; ++k)
                    elements[k] = {s[1 + 4 * k], s[2 + 4 * k], s[3 + 4 * k], s[4 + 4 * k]};
                if (!m_.GetDeclaration(j)->Create(s[0], elements))
                    return Refuse(m_, "declaration %u refused", j);
            }
            return true;
        }
        for (std::uint32_t j = 0; j < nd_; ++j) {
            // A fixed image stores no element list per declaration; it names a vertex buffer, and
            // that buffer's elements are used.
            const std::int16_t vb = r_.Declaration(j);
            if (!InRange(vb, nv_))
                return Refuse(m_, "declaration %u names vertex buffer %d of %u", j, vb, nv_);
            const std::uint32_t e = r_.Elements(std::uint32_t(vb));
            if (e > kMaxDeclarationElements)
                return Refuse(m_, "declaration %u has %u elements (at most %u)", j, e,
                              kMaxDeclarationElements);
            // The elements array has a fixed length, so the count must have passed the test above
            // before this loop fills it.
            for (std::uint32_t k = 0; k < e; ++k) {
                const std::uint8_t* d = r_.ElementDescriptor(std::uint32_t(vb), k);
                const std::uint16_t offset = r_.ElementOffset(std::uint32_t(vb), k);
                if (offset > 255) return Refuse(m_, "declaration %u element %u at offset %u", j, k, offset);
                elements[k] = {std::uint8_t(offset), d[0], d[1], MapSemanticCode(d[2])};
            }
            if (!m_.GetDeclaration(j)->Create(e, elements)) return Refuse(m_, "declaration %u refused", j);
        }
        return true;
    }

    // Divides the block's shared arrays among nodes, multi buffers and materials. Pointers and
    // counts are set here; the sprite lists are filled by Buffers_, and the child and texture
    // lists by linking.
    bool Lists_() {
        std::int32_t* child = m_.GetChildLists();
        for (std::uint32_t i = 0; i < nn_; ++i) {
            VfxModelNode* node = m_.GetNode(i);
            const std::uint32_t n = r_.ChildCount(i);
            if (n > 0xFFFF) return Refuse(m_, "node %u has %u children", i, n);
            node->childCount = std::uint16_t(n);
            node->children = child;
            // The next node's list starts right behind this one: child counts 2, 0, 3 give the
            // starts 0, 2, 2. A node without children still gets a pointer, so childCount must be
            // used to tell.
            child += n;
        }
        std::int32_t* sprite = m_.GetSpriteLists();
        for (std::uint32_t i = 0; i < ns_; ++i) {
            VfxMultPrimitiveBuffer* b = m_.GetMultPrimitiveBuffer(i);
            b->SetSubBufferCount(r_.SpriteCount(i));
            b->list = sprite;
            sprite += r_.SpriteCount(i);
        }
        std::uint32_t at = 0;
        for (std::uint32_t i = 0; i < nm_; ++i) {
            VfxMaterialResource* material = m_.GetMaterial(i);
            const std::uint32_t t = r_.MaterialPairs(i);
            material->textureCount = std::uint8_t(t);
            // Both texture lists use the same offset, so entry k of one belongs to entry k of the
            // other.
            material->baseTextures = m_.GetBaseTextureLists() + at;
            material->currentTextures = m_.GetCurrentTextureLists() + at;
            at += t;
            // Hands over the row that Materials_ collected for this material, with the number of
            // slots in use.
            if (!material->BuildParameterList(slots_.data() + i * VfxModelBuilder::kMaxMaterialSlots,
                                              slotCounts_[i]))
                return Refuse(m_, "can't impl");
            material->SetRenderStateBytes(r_.RenderState(i));
            m_.GetMaterialPointerTable()[i] = material;
        }
        return true;
    }

    // The data a vertex buffer is made from: the image in place, or its copy in the model.
    const std::uint8_t* VertexSource_(std::uint32_t record) {
        // The product of two 16-bit numbers is at most 65535 * 65535, which fits in 32 bits.
        const std::uint32_t bytes = std::uint32_t(r_.VertexCount(record)) * r_.Stride(record);
        if (!copy_) return InPlaceVertexData_(record);
        // The copy holds each record once; buffers that name a record again find no room.
        if (std::uint64_t(copyAt_) + bytes > copySize_) return nullptr;
        std::uint8_t* out = static_cast<std::uint8_t*>(m_.GetVertexCopy()) + copyAt_;
        copyAt_ += bytes;
        // Data that is already interleaved is copied in one piece.
        if (!r_.Streams()) {
            std::memcpy(out, r_.InterleavedData(record), bytes);
            return out;
        }
        // One stream per element: each value goes to its element's offset in its vertex.
        std::memset(out, 0, bytes);
        const std::uint32_t e = r_.Elements(record), count = r_.VertexCount(record),
                            stride = r_.Stride(record);
        for (std::uint32_t j = 0; j < e; ++j) {
            const std::uint8_t* d = r_.ElementDescriptor(record, j);
            const std::uint32_t width = StreamBytes(d[1], d[0]);
            const std::uint32_t offset = r_.ElementOffset(record, j);
            // An element is left out, and its bytes stay zero, when its type has no width, when it
            // would cross the end of the vertex, or when its stream is too short. Offset 8 and
            // width 12 in a stride of 16 would end at 20, so that element is skipped.
            if (!width || offset + width > stride || std::uint64_t(width) * count > r_.DescriptorSize(d))
                continue;
            const std::uint8_t* stream =
                ResourceLoader::Model::ModelLoader::GetStream(r_.Record(kVertexBuffers, record), j);
            // The stream holds the values one after another, while the output is a full stride
            // apart from vertex to vertex.
            for (std::uint32_t v = 0; v < count; ++v)
                std::memcpy(out + v * stride + offset, stream + v * width, width);
        }
        return out;
    }
    const std::uint8_t* InPlaceVertexData_(std::uint32_t record) {
        if (!r_.Old()) return r_.InterleavedData(record);
        // Offsets count from the start of the image. base_ is not null here, because DecideCopy_
        // chooses the copy when it is.
        return base_ + r_.Loaded()->vertexDataOffsets[record];
    }

    // The slot is the place in the model and the record the place in the file. They differ for
    // sprites, which take slots in the order they are drawn from.
    bool CreateVertex_(std::uint32_t slot, std::uint32_t record, VfxPrimitiveBuffer* owner) {
        VfxVertexBuffer* vb = m_.GetVertexBuffer(slot);
        if (!vb) return Refuse(m_, "vertex buffer slot %u of %u", slot, nv_);
        // A slot that already has a device buffer is refused, so an earlier buffer is not
        // replaced.
        if (vb->device) return Refuse(m_, "vertex buffer slot %u made twice", slot);
        vb->owner = owner;
        const std::uint8_t* data = VertexSource_(record);
        // Null while copying means the copy has no room left, as happens when records are named
        // more than once.
        if (!data && copy_) return Refuse(m_, "vertex buffer %u used again past the copy", record);
        // The allocator is passed on only when the data is used in place in the image.
        if (!vb->Create(r_.VertexCount(record), r_.Stride(record), data, copy_ ? nullptr : allocator_,
                        kBufferUsage, 0))
            return Refuse(m_, "vertex buffer %u refused", record);
        return true;
    }

    bool CreateIndex_(std::uint32_t slot, std::uint32_t record) {
        const std::uint32_t n = r_.IndexCount(record);
        // The count is handed over as 16 bits, so more than 65535 indices are refused.
        if (n > 0xFFFF) return Refuse(m_, "index buffer %u holds %u indices", record, n);
        const std::uint8_t* data = r_.IndexData(record);
        IBufferAllocator* allocator = allocator_ && base_ ? allocator_ : nullptr;
        if (r_.Old()) {
            // For an old image only the padded form is used in place; the data pointer then moves
            // to the image itself, and otherwise the allocator is dropped.
            const bool inPlace = r_.Version() > 1 && r_.Revision() != 0 && allocator;
            if (inPlace) data = base_ + r_.Loaded()->indexOffsets[record];
            if (!inPlace) allocator = nullptr;
        }
        VfxIndexBuffer* ib = m_.GetIndexBuffer(slot);
        if (!ib->Create(std::uint16_t(n), r_.Primitive(record), data, allocator, kBufferUsage, 1))
            return Refuse(m_, "index buffer %u refused", record);
        // Keeps the low byte, so a material index of -1 is stored as 255.
        ib->materialIndex = std::uint8_t(r_.IndexMaterial(record) & 0xFF);
        return true;
    }

    // Decides once for all vertex buffers whether their data is used in the image or copied, and
    // allocates the copy. It must run before the first vertex buffer is made.
    bool DecideCopy_() {
        // Use in place needs both an allocator and the image's address.
        copy_ = !allocator_ || !base_;
        if (r_.Old() && !copy_) {
            bool misaligned = false;
            // One offset that is not a multiple of 4 is enough to have all vertex data copied.
            for (std::uint32_t i = 0; i < nv_; ++i)
                misaligned |= (r_.Loaded()->vertexDataOffsets[i] % 4) != 0;
            if (misaligned) EngineLine("Vertex Copy!!\n");
            if (r_.Streams()) {
                // Separate streams are never usable in place; they are interleaved into the copy.
                EngineLine("old Version\n");
                copy_ = true;
            } else if (misaligned) {
                EngineLine("Convert Miss\n");
                copy_ = true;
            }
        }
        if (!copy_) return true;
        std::uint64_t total = 0;
        // Counts each record once, which is the room VertexSource_ later hands out piece by piece.
        for (std::uint32_t i = 0; i < nv_; ++i) total += std::uint64_t(r_.VertexCount(i)) * r_.Stride(i);
        // Every byte of a copied vertex comes from the image, at most a stride (255) per image
        // byte: a larger copy is made of counts no data stands behind.
        if (r_.Old() && total > 255ull * r_.Loaded()->imageSize)
            return Refuse(m_, "vertex data copy of %llu bytes from an image of %u", (unsigned long long)total,
                          r_.Loaded()->imageSize);
        if (total > 0xFFFFFFFFull || !m_.AllocateVertexCopy(std::uint32_t(total)))
            return Refuse(m_, "vertex data copy not allocated");
        copySize_ = total;
        return true;
    }

    const VfxVertexDeclaration* DeclarationOf_(std::uint32_t record) {
        const std::int32_t index = r_.Old() ? std::int32_t(signatureOf_[record]) : r_.VertexIndexB(record);
        // A negative index becomes the largest unsigned number, beyond any count, and the callers
        // refuse a null declaration.
        return m_.GetDeclaration(index < 0 ? 0xFFFFFFFFu : std::uint32_t(index));
    }

    bool Buffers_() {
        if (!DecideCopy_()) return false;
        if (ns_) {
            // Index buffers keep their record number as slot, so linking can use a record's index
            // as a slot directly.
            for (std::uint32_t i = 0; i < ni_; ++i)
                if (!CreateIndex_(i, i)) return false;
            // Runs on across all sprite buffers: if the first has 2 entries, the second starts at
            // slot 2. The check against nv_ in Counts_ keeps it in range.
            std::uint32_t c = 0;
            for (std::uint32_t i = 0; i < ns_; ++i) {
                VfxMultPrimitiveBuffer* b = m_.GetMultPrimitiveBuffer(i);
                const std::uint32_t n = r_.SpriteCount(i);
                b->SetSubBufferCount(n);
                // These bounds remain for a sprite buffer without entries; otherwise the first
                // entry's vertices are used to compute them.
                b->bounds.set(Vector(-1, -1, -1, 1), Vector(1, 1, 1, 1));
                const std::int16_t first = n ? r_.SpriteIndex(i, 0) : -1;
                // Linking takes the index buffer from the first entry's vertex record, so it is
                // checked here. A first entry that is itself out of range is left to the loop
                // below.
                if (n && InRange(first, nv_) && !InRange(r_.VertexIndexA(std::uint32_t(first)), ni_))
                    return Refuse(m_, "sprite buffer %u draws with index buffer %d of %u", i,
                                  r_.VertexIndexA(std::uint32_t(first)), ni_);
                for (std::uint32_t k = 0; k < n; ++k) {
                    const std::int16_t record = r_.SpriteIndex(i, k);
                    if (!InRange(record, nv_))
                        return Refuse(m_, "sprite buffer %u entry %u names vertex buffer %d of %u", i, k,
                                      record, nv_);
                    const std::uint32_t v = std::uint32_t(record);
                    // A sprite is drawn and read as four vertices of one stride.
                    if (r_.VertexCount(v) < 4)
                        return Refuse(m_, "sprite vertex buffer %u has %u vertices", v, r_.VertexCount(v));
                    // The first entry sets the stride, so the comparison starts with the second.
                    if (k > 0 && r_.Stride(v) != b->stride)
                        return Refuse(m_, "sprite buffer %u mixes strides", i);
                    // The stride is stored in one byte.
                    if (r_.Stride(v) > 255) return Refuse(m_, "vertex buffer %u stride %u", v, r_.Stride(v));
                    b->declaration = DeclarationOf_(v);
                    if (!b->declaration) return Refuse(m_, "vertex buffer %u names no declaration", v);
                    b->stride = std::uint8_t(r_.Stride(v));
                    if (!CreateVertex_(c, v, b)) return false;
                    // The list holds the slot in the model, not the record number from the file.
                    b->list[k] = std::int32_t(c);
                    if (k == 0) m_.GetVertexBuffer(c)->ComputeBounds(b->bounds);
                    ++c;
                }
            }
        }
        if (nb_) {
            if (!m_.CreateSinglePrimitiveBuffers(nb_))
                return Refuse(m_, "single primitive buffers not allocated");
            // The model has one quantisation box, filled from model buffer 0, and all single
            // buffers point to it.
            Math::Aabb& box = m_.QuantisationBox();
            box.set(Vector(r_.ModelFloat(0, 0), r_.ModelFloat(0, 1), r_.ModelFloat(0, 2), 1),
                    Vector(r_.ModelFloat(0, 3), r_.ModelFloat(0, 4), r_.ModelFloat(0, 5), 1));
            for (std::uint32_t i = 0; i < nb_; ++i) {
                const std::uint32_t n = r_.ModelPairs(i);
                if (n == 0) return Refuse(m_, "model buffer %u names no buffers", i);
                const std::int16_t vIndex = r_.ModelIndex(i, 0), xIndex = r_.ModelIndex(i, 1);
                if (!InRange(vIndex, nv_) || !InRange(xIndex, ni_))
                    return Refuse(m_,
                                  "model buffer %u names vertex buffer %d of %u and index buffer %d of %u", i,
                                  vIndex, nv_, xIndex, ni_);
                // Linking reads these same entries, n to 2n - 1, to find the material.
                for (std::uint32_t k = 0; k < n; ++k)
                    if (!InRange(r_.ModelIndex(i, n + k), ni_))
                        return Refuse(m_, "model buffer %u names index buffer %d of %u", i,
                                      r_.ModelIndex(i, n + k), ni_);
                const std::uint32_t v = std::uint32_t(vIndex);
                // An old image has all its elements looked at, a fixed one just the first, if
                // there is one.
                const std::uint32_t checked = r_.Old() ? r_.Elements(v) : (r_.Elements(v) ? 1u : 0u);
                for (std::uint32_t j = 0; j < checked; ++j) {
                    const std::uint8_t* d = r_.ElementDescriptor(v, j);
                    // The box is shared, so a single buffer with positions of type 3 changes max.w
                    // for the whole model; without one it stays 1. 32767 is the largest signed
                    // 16-bit number.
                    if (MapSemanticCode(d[2]) == kSemanticPosition && d[1] == 3) box.max.w = 1.0f / 32767.0f;
                }
                VfxSinglePrimitiveBuffer* s = m_.GetSinglePrimitiveBuffer(i);
                s->quantisationBox = m_.GetQuantisationBoxAddress();
                s->declaration = DeclarationOf_(v);
                if (!s->declaration) return Refuse(m_, "vertex buffer %u names no declaration", v);
                if (r_.Stride(v) > 255) return Refuse(m_, "vertex buffer %u stride %u", v, r_.Stride(v));
                s->stride = std::uint8_t(r_.Stride(v));
                s->vertexCount = r_.VertexCount(v);
                if (!CreateVertex_(i, v, s)) return false;
                // Keeps the record number from the file, while the buffer itself is in slot i.
                s->vertexBufferIndex = vIndex;
                if (!CreateIndex_(i, std::uint32_t(xIndex))) return false;
                // The slot of the index buffer made just above; linking uses it to find that
                // buffer and set its material.
                s->ownIndex = std::uint16_t(i);
                if (r_.Old()) {
                    // For an old image the bounds are computed from the vertices, so the vertex
                    // buffer has to exist by now.
                    m_.GetVertexBuffer(i)->ComputeBounds(s->bounds);
                } else {
                    s->bounds.set(Vector(r_.ModelFloat(0, 0), r_.ModelFloat(0, 1), r_.ModelFloat(0, 2), 1),
                                  Vector(r_.ModelFloat(0, 3), r_.ModelFloat(0, 4), r_.ModelFloat(0, 5), 1));
                }
            }
        }
        return true;
    }

    // Sets kind, visibility and local matrix of the nodes and checks attachments and child lists.
    // Nothing is connected yet: linking later follows these indices without testing them again.
    bool Nodes_() {
        const std::uint32_t values = r_.Count(kNodeValues);
        for (std::uint32_t i = 0; i < nn_; ++i) {
            const std::int16_t value = r_.NodeIndexB(i);
            if (!InRange(value, values))
                return Refuse(m_, "node %u names node value %d of %u", i, value, values);
            const std::uint8_t* nv = r_.NodeValue(std::uint32_t(value));
            VfxModelNode* node = m_.GetNode(i);
            node->kind = nv[0];
            // Any non-zero byte counts as visible and is stored as 1.
            node->visible = nv[2] != 0 ? 1 : 0;
            node->local = NodeLocal(r_, std::uint32_t(value));
            // Kinds 0 and 4 attach a single buffer and kind 5 a multi buffer; other kinds attach
            // nothing and need no check.
            if (node->kind == 0 || node->kind == 4) {
                const std::int16_t b = r_.NodeValueIndex(std::uint32_t(value), 1);
                if (!InRange(b, m_.GetSinglePrimitiveBufferCount()))
                    return Refuse(m_, "node %u attaches single buffer %d of %u", i, b,
                                  m_.GetSinglePrimitiveBufferCount());
            } else if (node->kind == 5) {
                const std::int16_t c = r_.NodeValueIndex(std::uint32_t(value), 2);
                if (!InRange(c, m_.GetMultPrimitiveBufferCount()))
                    return Refuse(m_, "node %u attaches multi buffer %d of %u", i, c,
                                  m_.GetMultPrimitiveBufferCount());
            }
        }
        // The child lists must form a tree below node 0: every child in range, none listed
        // twice, node 0 and a node itself never among them, and no cycle.
        std::vector<std::int32_t> parent(nn_, -1);
        for (std::uint32_t i = 0; i < nn_; ++i)
            for (std::uint32_t k = 0; k < r_.ChildCount(i); ++k) {
                const std::int16_t c = r_.Child(i, k);
                if (!InRange(c, nn_) || c == 0 || std::uint32_t(c) == i)
                    return Refuse(m_, "node %u lists child %d of %u", i, c, nn_);
                // A parent already set means that another list, or this one earlier, has named the
                // child.
                if (parent[std::uint32_t(c)] != -1) return Refuse(m_, "node %d is listed twice", c);
                parent[std::uint32_t(c)] = std::int32_t(i);
            }
        for (std::uint32_t i = 0; i < nn_; ++i) {
            std::int32_t at = std::int32_t(i);
            for (std::uint32_t steps = 0; at != -1; ++steps) {
                // A chain without a cycle is shorter than the number of nodes. If 1 lists 2 and 2
                // lists 1, the walk goes back and forth between them until the step count passes
                // nn_.
                if (steps > nn_) return Refuse(m_, "the child lists of node %u form a cycle", i);
                at = parent[std::uint32_t(at)];
            }
        }
        return true;
    }

    VfxModelResource& m_;
    const Records& r_;
    // May be null, in which case vertex data is copied and index data is not used in place.
    IBufferAllocator* allocator_;
    const std::uint8_t* base_;
    std::uint32_t nv_ = 0, ni_ = 0, nm_ = 0, nt_ = 0, nn_ = 0, ns_ = 0, nb_ = 0, nd_ = 0, pairs_ = 0;
    // Summed in 64 bits and narrowed in Block_, after Counts_ has checked the totals.
    std::uint64_t subBuffers_ = 0, children_ = 0;
    std::vector<std::uint32_t> slots_, slotCounts_, signatureOf_;
    bool copy_ = true;
    std::uint32_t copyAt_ = 0;
    // Set together with the allocation of the copy; copyAt_ is the part of it already handed out.
    std::uint64_t copySize_ = 0;
};

// Connects what the build left as numbers. Model and records must belong together, since most
// indices are used here without a range test.
void Link(VfxModelResource& model, const Records& r) {
    const std::uint32_t ni = r.Count(kIndexBuffers), nt = r.Count(kTextureNames);
    for (std::uint32_t i = 0; i < model.GetMultPrimitiveBufferCount(); ++i) {
        VfxMultPrimitiveBuffer* b = model.GetMultPrimitiveBuffer(i);
        if (r.SpriteCount(i) == 0) continue;
        const std::int16_t first = r.SpriteIndex(i, 0);
        // The first entry's vertex record names the index buffer, and for sprites that number is
        // also its slot.
        b->ownIndex = std::uint16_t(r.VertexIndexA(std::uint32_t(first)));
    }
    for (std::uint32_t i = 0; i < model.GetSinglePrimitiveBufferCount(); ++i) {
        VfxSinglePrimitiveBuffer* s = model.GetSinglePrimitiveBuffer(i);
        const std::uint32_t n = r.ModelPairs(i);
        // Each valid entry overwrites the one before, so with n = 2 the material named through
        // entry 3 remains.
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::int16_t x = r.ModelIndex(i, n + k);
            if (x >= 0 && std::uint32_t(x) < ni)
                model.GetIndexBuffer(s->ownIndex)->materialIndex =
                    std::uint8_t(r.IndexMaterial(std::uint32_t(x)) & 0xFF);
        }
    }
    for (std::uint32_t m = 0; m < model.GetMaterialCount(); ++m) {
        VfxMaterialResource* material = model.GetMaterial(m);
        for (std::uint32_t k = 0; k < material->textureCount; ++k) {
            const std::int16_t index = r.MaterialIndex(m, k);
            // An index of -1, or one beyond the texture table, leaves both list entries as they
            // were.
            if (index < 0 || std::uint32_t(index) >= nt) continue;
            VfxTexture* texture = model.GetTextureTable()[index];
            material->baseTextures[k] = texture;
            // The current texture starts out the same as the base texture.
            material->currentTextures[k] = texture;
        }
    }
    for (std::uint32_t i = 0; i < model.GetNodeCount(); ++i) {
        VfxModelNode* node = model.GetNode(i);
        for (std::uint32_t k = 0; k < node->childCount; ++k) {
            node->children[k] = r.Child(i, k);
            // Nodes_ has made sure that the child exists and is listed once, so a parent is not
            // overwritten by another list.
            model.GetNode(std::uint32_t(node->children[k]))->parent = std::int16_t(i);
        }
        const std::uint32_t value = std::uint32_t(r.NodeIndexB(i));
        // Cleared first, so kinds without an attachment end with null and -1.
        node->attachment = nullptr;
        node->attachmentIndex = -1;
        if (node->kind == 0 || node->kind == 4) {
            const std::int16_t b = r.NodeValueIndex(value, 1);
            node->attachment = model.GetSinglePrimitiveBuffer(std::uint32_t(b));
            node->attachmentIndex = b;
        } else if (node->kind == 5) {
            const std::int16_t c = r.NodeValueIndex(value, 2);
            node->attachment = model.GetMultPrimitiveBuffer(std::uint32_t(c));
            node->attachmentIndex = c;
        }
    }
    Matrix44 identity;
    identity.setIdentity();
    // Comes last because parents and child lists must be in place; the identity stands for the
    // transform above the model.
    model.UpdateNodeMatrices(identity);
}

}  // namespace

bool VfxModelBuilder::BuildFromImage(VfxModelResource& model, const Format::ModelImage& view,
                                     IBufferAllocator* allocator, const void* imageBase) {
    // The accessors read an image whose offsets are already resolved, so one that is not fixed is
    // refused before any record is touched.
    if (!view.IsFixed()) return Refuse(model, "image not fixed");
    const Records records(view);
    // The Build object ends with this statement; what it made stays in the model, or is destroyed
    // if a stage fails.
    return Build(model, records, allocator, imageBase).Run();
}

bool VfxModelBuilder::BuildFromLoadedImage(VfxModelResource& model, const LoadedModelImage& image,
                                           IBufferAllocator* allocator, const void* imageBase) {
    const Records records(image);
    // Takes the same stages as a fixed image; the differences lie in Records and in the branches
    // that ask Old.
    return Build(model, records, allocator, imageBase).Run();
}

void VfxModelBuilder::LinkFromImage(VfxModelResource& model, const Format::ModelImage& view) {
    // The temporary Records lives until Link returns, and the model keeps no pointer to it.
    Link(model, Records(view));
}

void VfxModelBuilder::LinkFromLoadedImage(VfxModelResource& model, const LoadedModelImage& image) {
    Link(model, Records(image));
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
