/*
 * Builds a leaf from its records in a veff image, or from the context's default leaf control when
 * it has none, and creates effects from it. The BaseLeaf constructor checks the records, builds
 * the id tables, then resolves controls to modules by name; Leaf then takes a unit instance from
 * its effect data. Failure is reported through the global LeafConstructError, since the
 * constructors do not throw. MergeLeafControls walks the parent chain from the root down and
 * leaves its result in buffers shared by all leaves, so one merge overwrites the one before it.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>

#include <cinttypes>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

// Result of the latest leaf construction. Each BaseLeaf constructor clears it first, so it must be
// read before another leaf is built.
bool LeafConstructError = false;

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Reads a signed 16-bit field and reports no failure of its own, so callers check the range first.
// A stored 0xFFFF comes back as -1, which is why counts and indices are tested for negatives
// before they are cast to unsigned.
std::int16_t S16(const KivaVfx::Resource::ChunkView& v, std::uint32_t at) {
    std::uint16_t value = 0;
    v.U16(at, &value);
    return std::int16_t(value);
}

}  // namespace

// A child takes its parent's context and ignores the one passed in. Offset 0 means "no record":
// unless both offsets are given, the image stays empty and the leaf uses the default controls.
BaseLeaf::BaseLeaf(std::uint8_t category, Context* context, const KivaVfx::Resource::ChunkView& image,
                   std::uint32_t controlTables, std::uint32_t leafData, BaseLeaf* parent)
    : state_(1), context_(parent ? parent->GetContext() : context), parent_(parent), category_(category) {
    LeafConstructError = false;
    if (controlTables && leafData) {
        image_ = image;
        controlTables_ = controlTables;
        leafData_ = leafData;
    }
    // The order matters: BuildIdTables_ checks that both fixed-size records lie inside the image,
    // and BuildControls_ reads their fields without checking that again. On failure everything
    // built so far is freed, but the object still exists and its destructor will run.
    if (!BuildIdTables_() || !BuildControls_()) {
        Release_();
        LeafConstructError = true;
        return;
    }
    // The returned table is not kept. Running the merge here makes refused merges print their
    // messages, and an overrun stop the program, at construction instead of at first use.
    if (parent_) MergeLeafControls();
}

bool BaseLeaf::BuildIdTables_() {
    if (!controlTables_) return true;
    const KivaVfx::Resource::ChunkView& image = image_;
    if (!image.Contains(controlTables_, kControlTablesSize) || !image.Contains(leafData_, kLeafDataSize)) {
        Out()->Print(1, "[BaseLeaf] construct error. leaf records past the data.");
        return false;
    }
    // Names and indices are separate lists: the control tables hold the names, and the leaf data
    // holds indices that select from them. Several leaf records can therefore use one set of
    // names.
    const std::int16_t actorNames = S16(image, controlTables_ + 8), secondaryNames = S16(image, controlTables_ + 16);
    const std::int16_t actorIndices = S16(image, leafData_ + 20), secondaryIndices = S16(image, leafData_ + 28);
    if (actorNames < 0 || secondaryNames < 0 || actorIndices < 0 || secondaryIndices < 0) {
        Out()->Print(1, "[BaseLeaf] construct error. negative count.");
        return false;
    }
    return BuildTable_(image, image.Pointer(controlTables_ + 4), std::uint32_t(actorNames), image.Pointer(leafData_ + 16),
                       std::uint32_t(actorIndices), &actors_) &&
           BuildTable_(image, image.Pointer(controlTables_ + 12), std::uint32_t(secondaryNames),
                       image.Pointer(leafData_ + 24), std::uint32_t(secondaryIndices), &secondaries_);
}

// Runs from a failed constructor and again from the destructor. Clearing the pointers keeps the
// second run from freeing the same blocks twice.
void BaseLeaf::Release_() {
    FreeTable_(actors_);
    FreeTable_(secondaries_);
    actors_ = secondaries_ = nullptr;
    Common::Memory::Free(modules_);
    modules_ = nullptr;
    controlCount_ = secondCount_ = 0;
}

BaseLeaf::~BaseLeaf() { Release_(); }

// A count of 0 still allocates one slot, so a null return can only mean that the allocation
// failed.
const Control::ControlModule** BaseLeaf::AllocateModules_(std::uint32_t count) {
    const std::size_t bytes = sizeof(const Control::ControlModule*) * (count ? count : 1);
    void* block = Common::Memory::Malloc(bytes, category_, 16, "Varn::Kiva::Engine::Vfx::Kax::Data::BaseLeaf", __FILE__,
                                         __LINE__);
    if (!block) {
        Out()->Print(1, "[BaseLeaf] alloc error. control module wlist.");
        return nullptr;
    }
    allocated_ += std::int32_t(bytes);
    return static_cast<const Control::ControlModule**>(block);
}

bool BaseLeaf::BuildControls_() {
    // The depth counts this leaf as 1. MergeLeafControls has room for kMaxLeafChain leaves and
    // stops collecting there, so a longer chain is refused here; otherwise its topmost ancestors
    // would silently drop out of the merge.
    std::uint32_t depth = 1;
    for (const BaseLeaf* p = parent_; p; p = p->parent_)
        if (++depth > kMaxLeafChain) {
            Out()->Print(1, "[BaseLeaf] construct error. a chain of more than %u leaves.", kMaxLeafChain);
            return false;
        }
    // A leaf without records copies the module pointers of the default table. A missing default
    // table is no error: the leaf is built with no controls.
    if (!controlTables_) {
        const Control::DefaultLeafControl* defaults = context_ ? context_->GetDefaultLeafControl() : nullptr;
        const Control::LeafControlTable* table = defaults ? defaults->GetTable() : nullptr;
        if (!table) {
            Out()->Print(3, "[BaseLeaf] no default leaf control: the leaf has no controls.");
            return true;
        }
        if (!(modules_ = AllocateModules_(table->count))) return false;
        for (std::uint32_t i = 0; i < table->count; ++i) modules_[i] = table->Entries()[i].module;
        controlCount_ = std::int16_t(table->count);
        return true;
    }
    const std::int16_t first = S16(image_, leafData_ + 4), second = S16(image_, leafData_ + 12);
    if (first < 0 || second < 0) return Out()->Print(1, "[BaseLeaf] construct error. negative control count."), false;
    // The merged table holds 64 entries; the merge refuses a chain that reaches them.
    if (std::uint32_t(first) >= kMaxLeafControls)
        return Out()->Print(1, "[BaseLeaf] construct error. %d controls, at most %u.", first, kMaxLeafControls - 1),
               false;
    if (!first && !second) return true;
    // One array holds both lists, the second starting at modules_ + first. The counts are set only
    // after both lists have been read, so a failed read leaves them as they were. Only the first
    // list goes into the merged table.
    if (!(modules_ = AllocateModules_(std::uint32_t(first + second)))) return false;
    if (!ReadControlList_(image_.Pointer(leafData_), first, modules_) ||
        !ReadControlList_(image_.Pointer(leafData_ + 8), second, modules_ + first))
        return false;
    controlCount_ = first, secondCount_ = second;
    // Each built-in id once; with the empty fixed positions the table must still fit.
    bool seen[3] = {};
    std::uint32_t others = 0;
    const std::uint32_t list = image_.Pointer(leafData_);
    for (std::int16_t i = 0; i < first; ++i) {
        const std::int16_t id = S16(image_, list + kLeafControlEntrySize * std::uint32_t(i) + 4);
        const std::int32_t fixed = FixedPosition(id);
        if (fixed < 0) {
            ++others;
        } else if (seen[fixed]) {
            return Out()->Print(1, "[BaseLeaf] construct error. built-in control %d listed twice.", id), false;
        } else {
            seen[fixed] = true;
        }
    }
    // FillTable_ reserves positions 0 to 2 even when the list lacks those controls. With room for
    // 64, a list of one built-in control and 62 others passes the count check above with 63
    // entries but would need 3 + 62 = 65 positions, so it is refused here.
    if (3 + others > kMaxLeafControls)
        return Out()->Print(1, "[BaseLeaf] construct error. %u controls besides the built-in ones.", others), false;
    return true;
}

// Each entry holds a parameter offset at 0, the control id at 4 and a names index at 6. The index
// selects an 8-byte name element (offset, then length), so index 3 reads names + 24. The name
// finds the module in the context, and one unknown name fails the whole leaf.
bool BaseLeaf::ReadControlList_(std::uint32_t list, std::int16_t count, const Control::ControlModule** out) {
    if (!count) return true;
    if (!image_.Array(list, std::uint32_t(count), kLeafControlEntrySize))
        return Out()->Print(1, "[BaseLeaf] construct error. control list past the data."), false;
    const std::uint32_t names = image_.Pointer(controlTables_);
    for (std::int16_t i = 0; i < count; ++i) {
        const std::uint32_t at = list + kLeafControlEntrySize * std::uint32_t(i);
        const std::int16_t index = S16(image_, at + 6);
        const std::uint32_t element = names + 8 * std::uint32_t(index);
        if (index < 0 || !names || !image_.Contains(element, 8))
            return Out()->Print(1, "[BaseLeaf] construct error. control %d names entry %d.", i, index), false;
        // The length is cut to 8 bits, so at most 255 bytes are copied and the terminator still
        // fits in name. The stored name is not relied on to end in a zero. A length of 0 is
        // refused, because a control cannot be looked up without a name.
        const std::uint8_t length = std::uint8_t(S16(image_, element + 4));
        const std::uint8_t* bytes = length ? image_.At(image_.Pointer(element), length) : nullptr;
        if (!bytes) return Out()->Print(1, "[BaseLeaf] construct error. control %d has no name inside.", i), false;
        char name[256];
        std::memcpy(name, bytes, length);
        name[length] = 0;
        out[i] = context_ ? context_->FindControlModule(name) : nullptr;
        if (!out[i]) return false;  // a control the context does not have: no message
        std::uint32_t parameter = 0;
        image_.U32(at, &parameter);
        // The module says how large its parameter block is, so this check has to wait until the
        // module is found. FillTable_ relies on it when it turns the offset into a pointer without
        // checking. Offset 0 means no parameter.
        if (parameter && !image_.Contains(parameter, out[i]->leafParameterSize))
            return Out()->Print(1, "[BaseLeaf] construct error. control %d parameter past the data.", i), false;
    }
    return true;
}

// The index follows the leaf's own first list, not the positions of the merged table, where
// built-in controls are moved to the front. Past the end the result is 0.
std::int16_t BaseLeaf::GetControlId(std::uint32_t i) const {
    if (i >= std::uint32_t(controlCount_)) return 0;
    if (controlTables_) return S16(image_, image_.Pointer(leafData_) + kLeafControlEntrySize * i + 4);
    const Control::DefaultLeafControl* defaults = context_ ? context_->GetDefaultLeafControl() : nullptr;
    const Control::LeafControlTable* table = defaults ? defaults->GetTable() : nullptr;
    return table && i < table->count ? table->Entries()[i].controlId : 0;
}

// Built-in controls have fixed positions in a merged table, so they can be reached by position
// without a search; -1 marks a control that goes after them in list order.
std::int32_t BaseLeaf::FixedPosition(std::int16_t controlId) {
    switch (controlId) {
    case Control::kLifeControlId: return 0;
    case Control::kMatrixControlId: return 1;
    case Control::kColorControlId: return 2;
    default: return -1;
    }
}

namespace {

constexpr std::size_t kTableBytes =
    sizeof(Control::LeafControlTable) + sizeof(Control::LeafControlEntry) * kMaxLeafControls;
// Result of the latest merge, shared by every leaf. Merged parameters lie in gMergeWork, so both
// the table and the parameters it points to last only until the next merge, including the one run
// when a leaf with a parent is constructed. Two merges must not overlap.
alignas(16) unsigned char gMergedTable[kTableBytes];
alignas(16) std::uint8_t gMergeWork[kLeafMergeBufferSize];

const char* NameOf(const Control::ControlModule* module) { return module && module->name ? module->name : ""; }

}  // namespace

// Writes one leaf's table, merging each control with the parent's entry of the same id. Only
// controls this leaf lists appear: one that only the parent has is not inherited. A leaf on
// default controls copies the default table and takes nothing from its parent.
void BaseLeaf::FillTable_(const Control::LeafControlTable* parent, Control::LeafControlTable* out, std::uint8_t* work,
                          std::uint32_t* used) const {
    out->count = 0;
    if (!controlTables_) {
        const Control::DefaultLeafControl* defaults = context_ ? context_->GetDefaultLeafControl() : nullptr;
        const Control::LeafControlTable* table = defaults ? defaults->GetTable() : nullptr;
        if (!table) return;
        out->count = table->count;
        for (std::uint32_t i = 0; i < table->count; ++i) out->Entries()[i] = table->Entries()[i];
        return;
    }
    const std::uint32_t list = image_.Pointer(leafData_);
    // Other controls start after the three fixed positions, which are first marked empty. A list
    // of other, matrix, other fills positions 3, 1 and 4 and gives a count of 5.
    std::uint32_t next = 3;
    for (std::uint32_t p = 0; p < 3; ++p) out->Entries()[p] = {kNoLeafControl, nullptr, nullptr};
    for (std::int16_t i = 0; i < controlCount_; ++i) {
        const std::uint32_t at = list + kLeafControlEntrySize * std::uint32_t(i);
        std::uint32_t parameter = 0;
        image_.U32(at, &parameter);
        const std::int16_t id = S16(image_, at + 4);
        const Control::ControlModule* module = modules_[i];
        const std::int32_t fixed = FixedPosition(id);
        Control::LeafControlEntry& entry = out->Entries()[fixed >= 0 ? std::uint32_t(fixed) : next++];
        entry = {id, parameter ? image_.Base() + parameter : nullptr, module};
        const Control::LeafControlEntry* from = parent ? parent->Find(id) : nullptr;
        // The entry already holds the leaf's own parameter, so each way of skipping the merge,
        // here or below, leaves a complete entry with unmerged values.
        if (!from || !module->leafMerge) continue;
        const std::uint32_t room = kLeafMergeBufferSize - *used;
        if (module->leafMergeSize > room) {
            Out()->Print(3, "[leaf-merge] throw.   parent(%s), child(%s)", NameOf(from->module), NameOf(module));
            continue;
        }
        // The size starts as the module's declared need, and the callback may change it to what it
        // really used. That is why it is compared with the room again after the call.
        Control::LeafMergeContext context;
        context.parentLeaf = parent_;
        context.parentModule = from->module;
        context.leaf = this;
        context.module = module;
        context.cursor = work + *used;
        context.size = module->leafMergeSize;
        context.sameModule = from->module == module;
        if (!module->leafMerge(&context, NameOf(from->module), from->parameter, NameOf(module), entry.parameter)) {
            Out()->Print(3, "[leaf-merge] throw.   parent(%s), child(%s)", NameOf(from->module), NameOf(module));
            continue;
        }
        // By now the callback has reported more bytes than were left, so memory past the buffer
        // may already be overwritten. Skipping the entry would not undo that, so the program
        // stops.
        if (context.size > room) {
            char text[160];
            std::snprintf(text, sizeof text, "[leaf-merge] %s used %u bytes of the %u it had.", NameOf(module),
                          unsigned(context.size), unsigned(room));
            Common::Io::StopProgram(text);
        }
        entry.parameter = work + *used;
        *used += context.size;
        Out()->Print(4, "[leaf-merge] succeed. parent(%s), child(%s)", NameOf(from->module), NameOf(module));
    }
    out->count = next;
}

// Fills the tables from the root down, since each leaf merges against its parent's finished
// result. A leaf on default controls returns the default table itself, which may be null, and does
// not look at its parents.
const Control::LeafControlTable* BaseLeaf::MergeLeafControls() const {
    if (!controlTables_) {
        const Control::DefaultLeafControl* defaults = context_ ? context_->GetDefaultLeafControl() : nullptr;
        return defaults ? defaults->GetTable() : nullptr;
    }
    const BaseLeaf* chain[kMaxLeafChain] = {};
    std::uint32_t n = 0;
    for (const BaseLeaf* leaf = this; leaf && n < kMaxLeafChain; leaf = leaf->parent_) chain[n++] = leaf;
    alignas(16) unsigned char stack[kMaxLeafChain - 1][kTableBytes];
    // One running total serves the whole chain. A child's merge may read a parameter its parent
    // merged into gMergeWork, so that space must not be reused at the next level.
    std::uint32_t used = 0;
    const Control::LeafControlTable* parent = nullptr;
    for (std::uint32_t k = n; k-- > 0;) {
        // Ancestors use the local tables and only this leaf writes the shared one. In a chain of
        // three, the root goes to stack[1], the parent to stack[0] and this leaf to gMergedTable.
        auto* out = reinterpret_cast<Control::LeafControlTable*>(k == 0 ? gMergedTable : stack[k - 1]);
        new (out) Control::LeafControlTable();
        chain[k]->FillTable_(parent, out, gMergeWork, &used);
        parent = out;
    }
    return reinterpret_cast<const Control::LeafControlTable*>(gMergedTable);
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
    // Zeroed entries have no name and no flags, so FreeTable_ can take a table that was only
    // partly filled. The count is stored in 8 bits; callers keep it within kMaxIdEntries.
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

// Turns a list of 16-bit indices into entries that point at names inside the image; nothing is
// copied. An empty list succeeds and leaves out untouched, so a null table means "no ids", and the
// find functions accept it.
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
    // The table is already stored in out, so a refusal in this loop leaves it to the constructor's
    // Release_ to free.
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
        // An entry without a name is valid. It keeps its position and a null name, and MergeId_
        // can later pair it with a name from another table.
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

// Null for an entry without a name. The bytes get no terminator, so they must be used together
// with the entry's length.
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

// Compares only the first four bytes of a name, with the low byte of the code first: 0x64636261
// matches "abcd" and also "abcdef". Names shorter than four bytes never match, and the first hit
// wins.
std::int32_t BaseLeaf::FindByCode(const IdInfoHeader* t, std::uint32_t code) {
    const char bytes[4] = {char(code), char(code >> 8), char(code >> 16), char(code >> 24)};
    for (std::uint32_t i = 0; t && i < t->count; ++i) {
        const IdInfo& e = t->Entries()[i];
        if (e.name && e.length >= 4 && std::memcmp(e.name, bytes, 4) == 0) return std::int32_t(i);
    }
    return -1;
}

// Gives the index in own that stands for entry b: b itself when it has a name, otherwise an entry
// added at run time with the name of entry a of the other table. Growing replaces the table, so
// pointers into the old one are invalid afterwards.
std::uint8_t BaseLeaf::MergeId_(IdInfoHeader** own, const IdInfoHeader* other, std::uint32_t a, std::uint32_t b) {
    IdInfoHeader* t = *own;
    if (!t || b >= t->count) return 0;
    if (t->Entries()[b].name) return std::uint8_t(b);
    // The run-time id packs both indices: a = 2 and b = 5 give 0x4205. A second request for the
    // same pair finds the entry added the first time and does not grow the table again.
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
    // The copied entries took over the owned names, so only the old block is freed. FreeTable_
    // would also free names the new table still points to.
    Common::Memory::Free(t);
    const std::uint32_t index = grown->count - 1u;
    IdInfo& e = grown->Entries()[index];
    const IdInfo& from = other->Entries()[a];
    e.id = id;
    e.length = from.length;
    // The name is copied because the other table's bytes may belong to another image. Marked as
    // owned, the copy is freed with this table and left alone by Relocate.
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
        // Without memory for the name the entry stays, unnamed but with its run-time id, and its
        // index is still returned. Later requests for the pair find it and do not try the copy
        // again.
        Out()->Print(2, "[BaseLeaf] alloc error. leaf merge buffer");
        e.flags = IdInfo::kFlagNoName;
        e.length = 0;
        e.name = nullptr;
    }
    *own = grown;
    return std::uint8_t(index);
}

// Records are kept as offsets, so moving the base is enough for them; only names inside the image
// are stored as addresses and must be shifted. Owned names are separate allocations and stay put.
// A merged table fetched earlier still points at the old place and has to be merged again.
void BaseLeaf::Relocate(std::ptrdiff_t delta) {
    if (!image_.IsEmpty()) image_ = KivaVfx::Resource::ChunkView(image_.Base() + delta, image_.Length());
    for (IdInfoHeader* t : {actors_, secondaries_})
        for (std::uint32_t i = 0; t && i < t->count; ++i)
            if (t->Entries()[i].flags & IdInfo::kFlagInData) t->Entries()[i].name += delta;
}

Leaf::Leaf(std::uint8_t category, Context* context, Effect* data)
    : BaseLeaf(category, context, KivaVfx::Resource::ChunkView(), 0, 0), data_(data) {
    if (!LeafConstructError) SecondStage_();
}

Leaf::Leaf(std::uint8_t category, Context* context, Effect* data, const KivaVfx::Resource::ChunkView& image,
           std::uint32_t controlTables, std::uint32_t leafData)
    : BaseLeaf(category, context, image, controlTables, leafData), data_(data) {
    if (!LeafConstructError) SecondStage_();
}

// Runs after the base constructor has succeeded, because the effect data is handed this leaf and
// needs its control list in place. Missing effect data counts as an error too.
void Leaf::SecondStage_() {
    unitInstance_ = data_ ? data_->CreateUnitInstance(*this) : nullptr;
    // The stand-in data of a refused block has no units yet (the context's built-in default
    // data is not built): its leaf goes without a unit instance.
    if (!unitInstance_ && !(data_ && !data_->IsConformable())) {
        Out()->Print(1, "[Data::Leaf] construct error. the effect data gives no unit instance.");
        LeafConstructError = true;
    }
}

// Runs before the base destructor, so the unit instance goes back while the leaf's controls still
// exist. The effect data must outlive the leaf.
Leaf::~Leaf() {
    if (data_ && unitInstance_) data_->FreeUnitInstance(unitInstance_);
}

std::uint32_t Leaf::GetFrameTime() const { return data_ ? std::uint32_t(data_->GetLength()) : 0; }

// Gives null when this leaf or one of its ancestors is invalid, or when there is no context or
// effect data. Refused data still yields an effect, of the unconformable kind. That message is
// printed before the factory runs, so it shows the choice made, not that creation succeeded.
BaseUpdatableEffect* Leaf::CreateEffect(std::uint32_t callerWord, Kax::Leaf* resolver) const {
    Common::Io::Printer* out = Common::Io::Printer::GetInstance();
    const std::uintptr_t self = reinterpret_cast<std::uintptr_t>(this);
    out->Print(4, "[Data::Leaf(x%08" PRIxPTR ")] CreateEffect", self);
    if (!IsValidChain()) {
        out->Print(3, "[Data::Leaf(x%08" PRIxPTR ")] invalid", self);
        return nullptr;
    }
    Context* context = GetContext();
    if (!context || !data_) return nullptr;
    std::uint32_t kind = EffectFactory::kKindEffect;
    if (!data_->IsConformable()) {
        out->Print(4, "[Data::Leaf(x%08" PRIxPTR ")] ... created UnconformableEffect", self);
        kind = EffectFactory::kKindUnconformable;
    }
    return context->GetEffectFactory()->Create(kind, this, resolver, callerWord);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
