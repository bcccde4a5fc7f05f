#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>

#include <cinttypes>
#include <initializer_list>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

bool LeafConstructError = false;

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

std::int16_t S16(const KivaVfx::Resource::ChunkView& v, std::uint32_t at) {
    std::uint16_t value = 0;
    v.U16(at, &value);
    return std::int16_t(value);
}

}  // namespace

BaseLeaf::BaseLeaf(std::uint8_t category, Context* context, const KivaVfx::Resource::ChunkView& image,
                   std::uint32_t controlTables, std::uint32_t leafData, BaseLeaf* parent)
    : state_(1), context_(parent ? parent->GetContext() : context), parent_(parent), category_(category) {
    LeafConstructError = false;
    if (!controlTables || !leafData) return;
    if (!image.Contains(controlTables, kControlTablesSize) || !image.Contains(leafData, kLeafDataSize)) {
        Out()->Print(1, "[BaseLeaf] construct error. leaf records past the data.");
        LeafConstructError = true;
        return;
    }
    const std::int16_t actorNames = S16(image, controlTables + 8), secondaryNames = S16(image, controlTables + 16);
    const std::int16_t actorIndices = S16(image, leafData + 20), secondaryIndices = S16(image, leafData + 28);
    if (actorNames < 0 || secondaryNames < 0 || actorIndices < 0 || secondaryIndices < 0) {
        Out()->Print(1, "[BaseLeaf] construct error. negative count.");
        LeafConstructError = true;
        return;
    }
    if (!BuildTable_(image, image.Pointer(controlTables + 4), std::uint32_t(actorNames), image.Pointer(leafData + 16),
                     std::uint32_t(actorIndices), &actors_) ||
        !BuildTable_(image, image.Pointer(controlTables + 12), std::uint32_t(secondaryNames),
                     image.Pointer(leafData + 24), std::uint32_t(secondaryIndices), &secondaries_)) {
        FreeTable_(actors_);
        FreeTable_(secondaries_);
        actors_ = secondaries_ = nullptr;
        LeafConstructError = true;
    }
}

BaseLeaf::~BaseLeaf() {
    FreeTable_(actors_);
    FreeTable_(secondaries_);
}

bool BaseLeaf::IsValidChain() const {
    for (const BaseLeaf* leaf = this; leaf; leaf = leaf->parent_)
        if (!leaf->IsValid()) return false;
    return true;
}

IdInfoHeader* BaseLeaf::AllocateTable_(std::uint32_t count) {
    const std::size_t bytes = sizeof(IdInfoHeader) + sizeof(IdInfo) * count;
    void* block = Common::Memory::Malloc(bytes, category_, 16, "Varn::Kiva::Engine::Vfx::Kax::Data::BaseLeaf",
                                         __FILE__, __LINE__);
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    allocated_ += std::int32_t(bytes);
    auto* table = new (block) IdInfoHeader();
    table->count = std::uint8_t(count);
    return table;
}

void BaseLeaf::FreeTable_(IdInfoHeader* table) {
    if (!table) return;
    for (std::uint32_t i = 0; i < table->count; ++i)
        if (table->Entries()[i].flags & IdInfo::kFlagOwned) Common::Memory::Free(const_cast<char*>(table->Entries()[i].name));
    Common::Memory::Free(table);
}

bool BaseLeaf::BuildTable_(const KivaVfx::Resource::ChunkView& image, std::uint32_t names, std::uint32_t nameCount,
                           std::uint32_t indexList, std::uint32_t indexCount, IdInfoHeader** out) {
    if (indexCount == 0) return true;
    if (indexCount > kMaxIdEntries) {
        Out()->Print(1, "[BaseLeaf] construct error. %u ids, at most %u.", indexCount, kMaxIdEntries);
        return false;
    }
    if (!image.Array(indexList, indexCount, 2) || (nameCount && !image.Array(names, nameCount, 8))) {
        Out()->Print(1, "[BaseLeaf] construct error. id lists past the data.");
        return false;
    }
    IdInfoHeader* table = AllocateTable_(indexCount);
    if (!table) {
        Out()->Print(1, "[BaseLeaf] alloc error. IdInfoHeader");
        return false;
    }
    *out = table;
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        const std::int16_t index = S16(image, indexList + 2 * i);
        if (index < 0 || std::uint32_t(index) >= nameCount) {
            Out()->Print(1, "[BaseLeaf] construct error. id %u names entry %d of %u.", i, index, nameCount);
            return false;
        }
        const std::uint32_t element = names + 8 * std::uint32_t(index);
        const std::uint8_t length = std::uint8_t(S16(image, element + 4));
        IdInfo& e = table->Entries()[i];
        e.id = std::int16_t(i);
        e.length = length;
        if (length == 0) {
            e.flags = IdInfo::kFlagNoName;
            continue;
        }
        const std::uint8_t* name = image.At(image.Pointer(element), length);
        if (!name) {
            Out()->Print(1, "[BaseLeaf] construct error. id %u name past the data.", i);
            return false;
        }
        e.flags = IdInfo::kFlagInData;
        e.name = reinterpret_cast<const char*>(name);
    }
    return true;
}

const char* BaseLeaf::GetActorIdName(std::uint32_t index) const {
    const IdInfo* e = Info(actors_, index);
    return e ? e->name : nullptr;
}

std::int32_t BaseLeaf::FindByName(const IdInfoHeader* t, const char* name, std::uint32_t length) {
    for (std::uint32_t i = 0; t && i < t->count; ++i) {
        const IdInfo& e = t->Entries()[i];
        if (e.name && e.length == length && std::memcmp(e.name, name, length) == 0) return std::int32_t(i);
    }
    return -1;
}

std::int32_t BaseLeaf::FindByCode(const IdInfoHeader* t, std::uint32_t code) {
    const char bytes[4] = {char(code), char(code >> 8), char(code >> 16), char(code >> 24)};
    for (std::uint32_t i = 0; t && i < t->count; ++i) {
        const IdInfo& e = t->Entries()[i];
        if (e.name && e.length >= 4 && std::memcmp(e.name, bytes, 4) == 0) return std::int32_t(i);
    }
    return -1;
}

std::uint8_t BaseLeaf::MergeId_(IdInfoHeader** own, const IdInfoHeader* other, std::uint32_t a, std::uint32_t b) {
    IdInfoHeader* t = *own;
    if (!t || b >= t->count) return 0;
    if (t->Entries()[b].name) return std::uint8_t(b);
    const auto id = std::int16_t(0x4000 + 256 * (a & 0xFF) + (b & 0xFF));
    for (std::uint32_t i = b; i < t->count; ++i)
        if (t->Entries()[i].id == id) return std::uint8_t(i);
    if (!other || a >= other->count || !other->Entries()[a].name) return std::uint8_t(b);
    // The count is 8 bits: a full table takes no more, as for a failed allocation.
    if (t->count >= kMaxIdEntries) return 0;
    IdInfoHeader* grown = AllocateTable_(t->count + 1u);
    if (!grown) {
        Out()->Print(2, "[BaseLeaf] alloc error. leaf merge buffer");
        return 0;
    }
    std::memcpy(grown->Entries(), t->Entries(), sizeof(IdInfo) * t->count);
    allocated_ -= std::int32_t(sizeof(IdInfoHeader) + sizeof(IdInfo) * t->count);
    Common::Memory::Free(t);
    const std::uint32_t index = grown->count - 1u;
    IdInfo& e = grown->Entries()[index];
    const IdInfo& from = other->Entries()[a];
    e.id = id;
    e.length = from.length;
    void* copy = Common::Memory::Malloc(from.length ? from.length : 1, category_, 16, "BaseLeaf::MergeId_", __FILE__,
                                        __LINE__);
    if (copy) {
        std::memcpy(copy, from.name, from.length);
        allocated_ += from.length;
        e.flags = IdInfo::kFlagOwned;
        e.name = static_cast<const char*>(copy);
        Out()->Print(4, "[BaseLeaf] create runtime id. mem(x%08" PRIxPTR "), id(%.*s), count(%d)",
                     reinterpret_cast<std::uintptr_t>(copy), int(from.length), from.name, int(from.length));
    } else {
        Out()->Print(2, "[BaseLeaf] alloc error. leaf merge buffer");
        e.flags = IdInfo::kFlagNoName;
        e.length = 0;
        e.name = nullptr;
    }
    *own = grown;
    return std::uint8_t(index);
}

void BaseLeaf::Relocate(std::ptrdiff_t delta) {
    for (IdInfoHeader* t : {actors_, secondaries_})
        for (std::uint32_t i = 0; t && i < t->count; ++i)
            if (t->Entries()[i].flags & IdInfo::kFlagInData) t->Entries()[i].name += delta;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
