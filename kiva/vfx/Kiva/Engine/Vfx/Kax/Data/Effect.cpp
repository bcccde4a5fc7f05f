/*
 * Turns a veff block into run-time effect data and manages that data until it is released.
 * Create_Static checks the version, the block's contents and its draw layers, sizes everything
 * with Layout, and builds object and arrays in one allocation. The builders read the block without
 * testing again, so they depend on CheckVeff having passed. The records keep pointing into the
 * block, which therefore has to stay in place or be followed with Relocate. Release destroys
 * effects still using the data, returns the pool keys and frees the allocation.
 */
#include <Kiva/Engine/Vfx/Common/Constants.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Map/ResourceMap.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/ShaderParameterMap.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Pool/UnitInstancePool.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <climits>
#include <initializer_list>
#include <new>
#include <vector>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

namespace {

namespace Res = KivaVfx::Resource;
using Common::Io::StopProgram;

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

bool Refuse(Res::ChunkRefusal* why, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Returns false in every case so that a check can report and fail in one statement. The reason is
// optional, and vsnprintf cuts it to the size of the text buffer.
bool Refuse(Res::ChunkRefusal* why, const char* format, ...) {
    if (why) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why->text, sizeof why->text, format, args);
        va_end(args);
    }
    return false;
}

// A table {pointer at p, s32 count at c} of elements of size bytes: count and offset out.
struct Table {
    // An offset into the image, not a pointer; it stays 0 for an empty table.
    std::uint32_t at = 0;
    std::int32_t count = 0;
};

// Proves that the counts, lists, indices and names read later lie inside the block. It stops at
// the first failure, with the reason in why_.
class VeffChecker {
public:
    VeffChecker(const VeffBlock& block, Res::ChunkRefusal* why) : v_(block.image), h_(block.header), why_(why) {}

    // The tables come first because the record checks use their counts as index limits.
    bool Run() {
        // The header must be known to lie inside before anything else, since the reads of its
        // fields below ignore their return values.
        if (!v_.Contains(h_, kVeffHeaderSize)) return Refuse(why_, "header past the block");
        if (!ReadTable(0x20, 24, "model references", &models_) || !ReadTable(0x28, 24, "texture references", &textures_) ||
            !ReadTable(0x30, 36, "control-module references", &modules_) ||
            !ReadTable(0x38, 28, "control records", &controls_) || !ReadTable(0x40, 56, "unit records", &units_) ||
            !ReadTable(0x48, 32, "unit-instance records", &instances_) || !ReadTable(0xDC, 8, "name table", &names_) ||
            !ReadTable(kGraphSetTableField, 12, "graph sets", &sets_))
            return false;
        moduleNames_ = v_.Pointer(h_ + 0x58);
        // The second slot count of the header; it bounds the slot lists of the units.
        std::uint16_t slots2 = 0;
        v_.U16(h_ + 0x1E, &slots2);
        slots2_ = slots2;
        for (std::int32_t i = 0; i < modules_.count; ++i)
            if (!CheckModuleReference(modules_.at + 36 * std::uint32_t(i), i)) return false;
        for (std::int32_t i = 0; i < controls_.count; ++i)
            if (!CheckControl(controls_.at + 28 * std::uint32_t(i), i)) return false;
        for (std::int32_t i = 0; i < units_.count; ++i)
            if (!CheckUnit(units_.at + 56 * std::uint32_t(i), i)) return false;
        // Instance 0 is the root, and its record is read just below, so an empty table has to be
        // refused first.
        if (instances_.count < 1) return Refuse(why_, "no root unit instance");
        // The root unit is made from unit record 0 only.
        std::uint16_t rootUnit = 0;
        v_.U16(instances_.at, &rootUnit);
        if (rootUnit != 0) return Refuse(why_, "root unit instance of unit %u", rootUnit);
        for (std::int32_t i = 0; i < models_.count; ++i)
            if (!CheckReferenceType(models_.at + 24 * std::uint32_t(i), "model", i)) return false;
        for (std::int32_t i = 0; i < textures_.count; ++i)
            if (!CheckReferenceType(textures_.at + 24 * std::uint32_t(i), "texture", i)) return false;
        for (std::int32_t i = 0; i < instances_.count; ++i)
            if (!CheckInstance(instances_.at + 32 * std::uint32_t(i), i)) return false;
        for (std::int32_t i = 0; i < names_.count; ++i)
            if (!v_.Text(v_.Pointer(names_.at + 8 * std::uint32_t(i)))) return Refuse(why_, "name %d not inside", i);
        std::uint8_t culling = 0;
        v_.U8(h_ + 0x90, &culling);
        // Accepts 0 to 3 and 8; Create_Static later masks the same byte.
        if (culling > 3 && culling != 8) return Refuse(why_, "culling type %u", culling);
        std::uint16_t parameters = 0;
        v_.U16(h_ + 0x100, &parameters);
        // The limit is exclusive: a count equal to kMaxShaderParameters is refused too.
        if (parameters >= kMaxShaderParameters) return Refuse(why_, "%u shader parameters", parameters);
        if (parameters) {
            const std::uint32_t records = v_.Pointer(h_ + 0x104);
            if (!v_.Array(records, parameters, 8)) return Refuse(why_, "shader-parameter records past the block");
            for (std::uint32_t i = 0; i < parameters; ++i)
                if (!v_.Text(v_.Pointer(records + 8 * i))) return Refuse(why_, "shader-parameter name %u not inside", i);
        }
        return true;
    }

private:
    // A table field is an offset followed by a count four bytes later. With a count of 0 the
    // offset is not looked at, so an empty table may carry any value there. A count with the top
    // bit set reads as negative and is refused before it can be used as a size.
    bool ReadTable(std::uint32_t field, std::uint32_t size, const char* what, Table* out) {
        std::uint32_t count = 0;
        v_.U32(h_ + field + 4, &count);
        out->count = std::int32_t(count);
        if (out->count < 0) return Refuse(why_, "%s count %d", what, out->count);
        if (out->count == 0) return true;
        out->at = v_.Pointer(h_ + field);
        if (!v_.Array(out->at, count, size)) return Refuse(why_, "%s past the block", what);
        return true;
    }
    // Only models and textures have a lookup map ("non map." otherwise).
    bool CheckReferenceType(std::uint32_t at, const char* what, std::int32_t i) {
        std::uint32_t type = 0;
        v_.U32(at + 0x10, &type);
        if (type != IVfxObject::kResourceTypeVmdl && type != IVfxObject::kResourceTypeVtex)
            return Refuse(why_, "non map. %s reference %d type x%08x", what, i, type);
        return true;
    }
    // A control-module name: record index of the name table (no count: it must lie inside).
    bool CheckModuleName(std::uint32_t index, const char* what) {
        // Computed in 64 bits so that a large index cannot wrap around to an offset that looks
        // valid.
        if (!moduleNames_ || !v_.Contains(std::uint64_t(moduleNames_) + 24ull * index, 24))
            return Refuse(why_, "%s names module %u past the block", what, index);
        if (!v_.Text(v_.Pointer(moduleNames_ + 24 * index + 0x10)))
            return Refuse(why_, "%s module name %u not inside", what, index);
        return true;
    }
    // The dependency list is optional, and an offset of 0 means none. It holds a count byte, a
    // second byte and then 16-bit name indices from offset 2, so three dependencies take 2 + 2 * 3
    // = 8 bytes.
    bool CheckModuleReference(std::uint32_t at, std::int32_t i) {
        std::uint16_t name = 0;
        v_.U16(at + 0x1C, &name);
        if (!CheckModuleName(name, "control-module reference")) return false;
        const std::uint32_t list = v_.Pointer(at + 0x18);
        if (!list) return true;
        std::uint8_t count = 0;
        // If the list starts outside the block the count stays 0, and the containment test on the
        // next line still refuses it.
        v_.U8(list, &count);
        if (!v_.Contains(list, 2 + 2u * count)) return Refuse(why_, "dependency list %d past the block", i);
        for (std::uint32_t d = 0; d < count; ++d) {
            std::uint16_t index = 0;
            v_.U16(list + 2 + 2 * d, &index);
            // 0xFFFF marks an empty dependency place; BuildRecords_ skips the same value.
            if (index != 0xFFFF && !CheckModuleName(index, "dependency")) return false;
        }
        return true;
    }
    // Checks a control record's values, its parameter block and its module reference. The
    // reference must be below the module count because BuildRecords_ uses it directly as an index
    // into entries_.
    bool CheckControl(std::uint32_t at, std::int32_t i) {
        std::uint32_t count = 0;
        v_.U32(at + 4, &count);
        if (std::int32_t(count) < 0) return Refuse(why_, "control %d value count", i);
        if (count) {
            const std::uint32_t values = v_.Pointer(at);
            if (!v_.Array(values, count, 4)) return Refuse(why_, "control %d values past the block", i);
            for (std::uint32_t k = 0; k < count; ++k) {
                std::uint32_t value = 0;
                v_.U32(values + 4 * k, &value);
                // The top four bits are the kind; for kinds 1 and 2, bits 16 to 27 hold a module
                // name index. 0x10050002 is kind 1 naming module 5, and its low half is not
                // examined.
                const std::uint32_t kind = value >> 28;
                if ((kind == 1 || kind == 2) && !CheckModuleName((value >> 16) & 0xFFF, "control value")) return false;
            }
        }
        std::uint32_t parameterSize = 0;
        v_.U32(at + 0x0C, &parameterSize);
        if (parameterSize && !v_.Array(v_.Pointer(at + 0x08), parameterSize, 1))
            return Refuse(why_, "control %d parameter block past the block", i);
        std::uint16_t module = 0;
        v_.U16(at + 0x14, &module);
        if (module >= std::uint32_t(modules_.count)) return Refuse(why_, "control %d module reference %u", i, module);
        return true;
    }
    // Shared by the control and slot lists of a unit, both made of 16-bit indices that must be
    // below the limit. With a limit of 0 a non-empty list always fails.
    bool CheckIndexList(std::uint32_t at, const char* what, std::int32_t i, std::uint32_t limit) {
        std::uint32_t count = 0;
        v_.U32(at + 4, &count);
        if (std::int32_t(count) < 0) return Refuse(why_, "unit %d %s count", i, what);
        if (!count) return true;
        const std::uint32_t list = v_.Pointer(at);
        if (!v_.Array(list, count, 2)) return Refuse(why_, "unit %d %s past the block", i, what);
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint16_t index = 0;
            v_.U16(list + 2 * k, &index);
            if (index >= limit) return Refuse(why_, "unit %d %s index %u", i, what, index);
        }
        return true;
    }
    // Checks each list a unit record refers to, so that UnitData can be built from it without
    // further range tests.
    bool CheckUnit(std::uint32_t at, std::int32_t i) {
        if (!CheckIndexList(at, "control list", i, std::uint32_t(controls_.count)) ||
            !CheckIndexList(at + 8, "slot list", i, slots2_))
            return false;
        std::uint32_t keys = 0;
        v_.U32(at + 0x14, &keys);
        if (keys > 32766) return Refuse(why_, "unit %d has %u generation keys", i, keys);
        if (keys) {
            const std::uint32_t list = v_.Pointer(at + 0x10);
            if (!v_.Array(list, keys, 8)) return Refuse(why_, "unit %d generation keys past the block", i);
            // Starting at the smallest value lets the first key have any time, negative included.
            // Equal times are accepted; a step backwards is not.
            std::int32_t previous = INT32_MIN;
            for (std::uint32_t k = 0; k < keys; ++k) {
                std::uint32_t time = 0;
                std::uint16_t instance = 0;
                v_.U32(list + 8 * k, &time);
                v_.U16(list + 8 * k + 4, &instance);
                if (std::int32_t(time) < previous) return Refuse(why_, "unit %d generation keys out of order", i);
                previous = std::int32_t(time);
                if (instance >= std::uint32_t(instances_.count))
                    return Refuse(why_, "unit %d generation key unit instance %u", i, instance);
            }
        }
        // Two graph reference lists of the same form, each an offset with its count four bytes on.
        // Each 12-byte reference begins with the index of its graph set.
        for (std::uint32_t field : {0x18u, 0x20u}) {
            std::uint32_t count = 0;
            v_.U32(at + field + 4, &count);
            if (std::int32_t(count) < 0) return Refuse(why_, "unit %d graph reference count", i);
            if (!count) continue;
            const std::uint32_t list = v_.Pointer(at + field);
            if (!v_.Array(list, count, 12)) return Refuse(why_, "unit %d graph references past the block", i);
            for (std::uint32_t k = 0; k < count; ++k) {
                std::uint16_t set = 0;
                v_.U16(list + 12 * k, &set);
                if (set >= std::uint32_t(sets_.count)) return Refuse(why_, "unit %d graph reference to set %u", i, set);
            }
        }
        std::uint32_t repeatLength = 0;
        v_.U32(at + 0x30, &repeatLength);
        if (std::int32_t(repeatLength) < 0) return Refuse(why_, "unit %d repeat length", i);
        return true;
    }
    // The unit index is tested here because instances are later linked to units_ by that number.
    bool CheckInstance(std::uint32_t at, std::int32_t i) {
        std::uint16_t unit = 0;
        std::uint8_t ordering = 0, life = 0;
        v_.U16(at, &unit);
        v_.U8(at + 9, &ordering);
        v_.U8(at + 0x10, &life);
        if (unit >= std::uint32_t(units_.count)) return Refuse(why_, "unit instance %d unit %u", i, unit);
        if (ordering > 3) return Refuse(why_, "unknown ot type.(type=%d)", ordering);
        // The drawables' sort key: the ordering type is its class, the layer and order its
        // other parts, and 0xCC marks the classes that have no layer.
        std::uint8_t layer = 0;
        std::uint16_t order = 0;
        v_.U8(at + 8, &layer);
        v_.U16(at + 0x0C, &order);
        // Classes 0 and 1 may carry 0xCC as their layer; in classes 2 and 3 that value would clash
        // with the mark for having no layer.
        if (ordering >= 2 && layer == 0xCC) return Refuse(why_, "unit instance %d sort class %u with layer 0xCC", i, ordering);
        if (ordering == 3 && order == 0xCCCC) return Refuse(why_, "unit instance %d sort class 3 with order 0xCCCC", i);
        if (life > 2) return Refuse(why_, "unknown random life type.(type=%d)", life);
        return true;
    }

    // Held by reference, so the block must outlive the checker; CheckVeff uses it within a single
    // expression.
    const Res::ChunkView& v_;
    std::uint32_t h_;
    Res::ChunkRefusal* why_;
    Table models_, textures_, modules_, controls_, units_, instances_, names_, sets_;
    std::uint32_t moduleNames_ = 0;
    std::uint32_t slots2_ = 0;
};

// The 17th byte keeps the text terminated when the name fills all 16. The buffer is static and the
// next call overwrites it, so the text has to be used at once.
const char* RidOf(const VeffBlock& block) {
    static char text[17];
    std::memset(text, 0, sizeof text);
    if (const std::uint8_t* name = block.image.At(block.header + 4, 16)) std::memcpy(text, name, 16);
    return text;
}

}  // namespace

bool CheckVeff(const VeffBlock& block, Res::ChunkRefusal* why) { return VeffChecker(block, why).Run(); }

// 0 means that no version could be read, and a header offset of 0 counts as having no header.
// Create_Static and CreateUnconformableData both decide by this value.
std::uint16_t VeffVersion(const VeffBlock& block) {
    std::uint16_t version = 0;
    if (!block.image.U16(block.header, &version) || block.header == 0) return 0;
    // The old conversion zeroed a graph-reference word and raised the version; version 26
    // data then fails the version check all the same, so it is read as 27 and never written.
    return version == 26 ? 27 : version;
}

// Where each run-time array sits in the one allocation, from the block's counts.
struct Effect::Layout {
    // The header offset and the element counts, copied once from the block so that sizing and
    // building work from the same numbers.
    std::uint32_t header = 0;
    std::uint32_t slots[2] = {};
    std::uint32_t entries = 0, controls = 0, units = 0, instances = 0, sets = 0, parameters = 0;
    // Sums over all records, kept in 64 bits so that many large counts cannot wrap before
    // Allocate_ tests the total size.
    std::uint64_t values = 0, unitControls = 0;
    std::uint64_t at[9] = {};  // slots 0, slots 1, entries, controls, value starts, values, units, unit controls,
                               // instances; then sets and the parameter table below
    std::uint64_t setsAt = 0, parameterAt = 0, size = 0;

    static std::uint64_t Align(std::uint64_t value, std::uint64_t alignment) {
        return (value + alignment - 1) & ~(alignment - 1);
    }
    // The block has passed CheckVeff: every count and list read here lies inside.
    explicit Layout(const VeffBlock& block) {
        const Res::ChunkView& v = block.image;
        header = block.header;
        std::uint16_t word = 0;
        v.U16(header + 0x1C, &word), slots[0] = word;
        v.U16(header + 0x1E, &word), slots[1] = word;
        v.U16(header + 0x100, &word), parameters = word;
        v.U32(header + 0x34, &entries);
        v.U32(header + 0x3C, &controls);
        v.U32(header + 0x44, &units);
        v.U32(header + 0x4C, &instances);
        v.U32(header + kGraphSetTableField + 4, &sets);
        // The values of all controls share one array, so its length is the sum of their counts;
        // the loop over the units does the same for their control pointers.
        for (std::uint32_t i = 0; i < controls; ++i) {
            std::uint32_t count = 0;
            v.U32(ControlAt(v, i) + 4, &count);
            values += count;
        }
        for (std::uint32_t i = 0; i < units; ++i) {
            std::uint32_t count = 0;
            v.U32(UnitAt(v, i) + 4, &count);
            unitControls += count;
        }
        // The order fixes the meaning of each index of at, which BuildRecords_ uses by number. An
        // array added or moved here has to be changed there too.
        const std::uint64_t sizes[9] = {sizeof(void*) * std::uint64_t(slots[0]),
                                        sizeof(void*) * std::uint64_t(slots[1]),
                                        sizeof(ControlEntry) * std::uint64_t(entries),
                                        sizeof(ControlData) * std::uint64_t(controls),
                                        4ull * controls,
                                        4ull * values,
                                        sizeof(UnitData) * std::uint64_t(units),
                                        sizeof(ControlData*) * unitControls,
                                        sizeof(UnitInstance) * std::uint64_t(instances)};
        // The object sits at the start of the allocation and the arrays follow it, each on a
        // 16-byte boundary. The offsets are aligned relative to the start, so the allocation
        // itself must be 16-byte aligned, as Allocate_ requests.
        std::uint64_t cursor = sizeof(Effect);
        for (int i = 0; i < 9; ++i) {
            cursor = Align(cursor, 16);
            at[i] = cursor;
            cursor += sizes[i];
        }
        setsAt = Align(cursor, 16);
        cursor = setsAt + sizeof(Graph::GraphSetLayout) * std::uint64_t(sets);
        parameterAt = Align(cursor, 16);
        // The parameter table takes two bytes per parameter plus 6, and no room at all without
        // parameters: five parameters take 16 bytes.
        size = Align(parameterAt + (parameters ? 2ull * parameters + 6 : 0), 16);
    }
    // These helpers return offsets into the image for the record with the given index and test no
    // range; the index has to be below the matching count.
    std::uint32_t ControlAt(const Res::ChunkView& v, std::uint32_t i) const { return v.Pointer(header + 0x38) + 28 * i; }
    std::uint32_t UnitAt(const Res::ChunkView& v, std::uint32_t i) const { return v.Pointer(header + 0x40) + 56 * i; }
    std::uint32_t InstanceAt(const Res::ChunkView& v, std::uint32_t i) const {
        return v.Pointer(header + 0x48) + 32 * i;
    }
    std::uint32_t ModuleAt(const Res::ChunkView& v, std::uint32_t i) const { return v.Pointer(header + 0x30) + 36 * i; }
    std::uint32_t SetAt(const Res::ChunkView& v, std::uint32_t i) const {
        return v.Pointer(header + kGraphSetTableField) + 12 * i;
    }
};

namespace {

// One object at a time: array placement-new may want room for a count.
template <class T>
T* ConstructArray(char* at, std::uint32_t count) {
    // Every element is constructed before any is filled, so a build that fails midway still leaves
    // objects that can be destroyed.
    T* first = reinterpret_cast<T*>(at);
    for (std::uint32_t i = 0; i < count; ++i) new (first + i) T();
    return first;
}

// The control module a name-table index names, or null.
const Control::ControlModule* ModuleOfName(const VeffBlock& block, const Context* context, std::uint32_t index,
                                           const char** name) {
    // The name is handed out even when no module is found, so that the caller can print it. The
    // index is not tested again here, since CheckVeff has already covered it.
    const std::uint32_t table = block.image.Pointer(block.header + 0x58);
    *name = block.image.Text(block.image.Pointer(table + 24 * index + 0x10));
    return context && *name ? context->FindControlModule(*name) : nullptr;
}

// A unit instance on a draw layer the context does not have, or on a screen-space layer.
bool CheckLayers(const VeffBlock& block, const Context* context, Res::ChunkRefusal* why, bool* screenSpace) {
    *screenSpace = false;
    const DrawLayer::DrawLayerManager* layers = context ? context->GetDrawLayerManager() : nullptr;
    // Without the framework's layers nothing is known of them: every number is taken as given.
    if (!layers || layers->GetLayerCount() == 0) return true;
    std::uint32_t count = 0;
    block.image.U32(block.header + 0x4C, &count);
    const std::uint32_t records = block.image.Pointer(block.header + 0x48);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t number = 0;
        block.image.U8(records + 32 * i + 8, &number);
        // The layer byte is signed: 0xFF asks for layer -1.
        const DrawLayer::DrawLayerRecord* layer = layers->GetLayer(std::int8_t(number));
        if (!layer) return Refuse(why, "unit instance %u on draw layer %d the context does not have", i, std::int8_t(number));
        // One screen-space layer is enough to set the result, but the loop goes on because the
        // remaining instances still need their layers checked.
        if (layer->options[0]) *screenSpace = true;
    }
    return true;
}

}  // namespace

// Returns a default-constructed object at the start of a zeroed block, or null when the size is
// too large or the memory runs out.
Effect* Effect::Allocate_(std::uint32_t category, std::uint64_t size) {
    // Tested before the size is narrowed to 32 bits for memorySize_.
    if (size > 0x7FFFFFFF) return nullptr;
    void* at = Common::Memory::Malloc(std::size_t(size), category, 16, "Varn::Kiva::Engine::Vfx::Kax::Data::Effect",
                                      __FILE__, __LINE__);
    if (!at) return nullptr;
    // Has to come before the constructor, which it would otherwise erase. It also makes the slot
    // arrays start out null, since BuildRecords_ sets their addresses without filling them.
    std::memset(at, 0, std::size_t(size));
    Effect* data = new (at) Effect();
    data->memorySize_ = std::uint32_t(size);
    return data;
}

// Builds in order of dependence: module entries, controls, graph sets, units, instances. Each
// count is set right after its array is constructed, so on failure the destructor destroys exactly
// what exists. A false return leaves the clean-up to Create_Static.
bool Effect::BuildRecords_(const Layout& l) {
    const Res::ChunkView& v = block_.image;
    // The arrays follow the object in the same allocation, so the offsets of Layout count from
    // this.
    char* base = reinterpret_cast<char*>(this);
    slots_[0] = reinterpret_cast<void**>(base + l.at[0]), slotCounts_[0] = l.slots[0];
    slots_[1] = reinterpret_cast<void**>(base + l.at[1]), slotCounts_[1] = l.slots[1];
    entries_ = ConstructArray<ControlEntry>(base + l.at[2], l.entries);
    entryCount_ = l.entries;
    // Module references: bound by name; the block keeps its name indices (a second build of
    // the same block resolves them again).
    for (std::uint32_t i = 0; i < l.entries; ++i) {
        ControlEntry& entry = entries_[i];
        entry.record = l.ModuleAt(v, i);
        std::uint16_t index = 0;
        v.U16(entry.record + 0x1C, &index);
        const char* name = nullptr;
        entry.module = ModuleOfName(block_, context_, index, &name);
        // The comma expression prints first and then returns false; the same form is used for the
        // other failures below.
        if (!entry.module) return Out()->Print(1, "[Data::Effect] control module not found. %s", name), false;
        const std::uint32_t list = v.Pointer(entry.record + 0x18);
        if (!list || !entry.module->subWorkCount) continue;
        std::uint8_t count = 0;
        v.U8(list, &count);
        // Three limits apply: the dependencies listed in the block, those the module declares and
        // the size of subWorks. Surplus entries in the block are ignored.
        for (std::uint32_t d = 0; d < count && d < entry.module->subWorkCount && d < Control::kMaxSubWorks; ++d) {
            std::uint16_t dependency = 0;
            v.U16(list + 2 + 2 * d, &dependency);
            if (dependency == 0xFFFF) continue;
            entry.subWorks[d] = ModuleOfName(block_, context_, dependency, &name);
            if (!entry.subWorks[d]) return Out()->Print(1, "[vfx] ControlModule が見つからない (%s)", name), false;
        }
    }
    // Control records: values naming a module get the module's index, in the data's copy.
    controls_ = ConstructArray<ControlData>(base + l.at[3], l.controls);
    controlCount_ = l.controls;
    valueStarts_ = reinterpret_cast<std::uint32_t*>(base + l.at[4]);
    values_ = reinterpret_cast<std::uint32_t*>(base + l.at[5]);
    const RecordBlock records{v.Base(), v.Length()};
    // Runs on across all controls. Value counts of 2, 0 and 3 give starts of 0, 2 and 2.
    std::uint32_t next = 0;
    for (std::uint32_t i = 0; i < l.controls; ++i) {
        const std::uint32_t at = l.ControlAt(v, i);
        std::uint32_t count = 0;
        std::uint16_t reference = 0, id = 0;
        v.U32(at + 4, &count);
        v.U16(at + 0x14, &reference);
        v.U16(at + kControlIdField, &id);
        valueStarts_[i] = next;
        const std::uint32_t list = v.Pointer(at);
        for (std::uint32_t k = 0; k < count; ++k, ++next) {
            std::uint32_t value = 0;
            v.U32(list + 4 * k, &value);
            const std::uint32_t kind = value >> 28;
            if (kind == 1 || kind == 2) {
                const char* name = nullptr;
                const Control::ControlModule* module = ModuleOfName(block_, context_, (value >> 16) & 0xFFF, &name);
                if (!module) return Out()->Print(1, "[vfx] ControlModule が見つからない (%s)", name), false;
                // The index goes into a 12-bit field, so anything above 0xFFF would spill into the
                // kind bits.
                if (module->index < 0 || module->index > 0xFFF)
                    return Out()->Print(1, "[Data::Effect] module index %d does not fit a value.", module->index), false;
                // Swaps the name index for the module index and keeps the kind and the low half:
                // 0x10050002 becomes 0x10070002 when the module has index 7.
                value = (value & 0xF000FFFFu) | std::uint32_t(module->index) << 16;
            }
            values_[next] = value;
        }
        // The module is known to exist here, since the loop over the entries has already failed if
        // one was missing.
        if (!controls_[i].Build(records, at, entries_[reference].module, std::int16_t(id))) return false;
        // A control without values gets a null list, not the address where the next control's
        // values begin.
        controls_[i].SetLinks(count ? values_ + valueStarts_[i] : nullptr, count, nullptr, 0);
    }
    // Graph sets come before the units, which receive them through the source record below.
    graphSets_ = ConstructArray<Graph::GraphSetLayout>(base + l.setsAt, l.sets);
    graphSetCount_ = l.sets;
    for (std::uint32_t i = 0; i < l.sets; ++i)
        if (!graphSets_[i].Build(records, l.SetAt(v, i), false)) return false;
    units_ = ConstructArray<UnitData>(base + l.at[6], l.units);
    unitCount_ = l.units;
    // One array of control pointers serves all units. Each unit is given the next count places,
    // and the pointer then moves past them, matching the sum made in Layout.
    auto** unitControls = reinterpret_cast<ControlData**>(base + l.at[7]);
    const UnitDataSource source{records, controls_, controlCount_, graphSets_, graphSetCount_};
    for (std::uint32_t i = 0; i < l.units; ++i) {
        const std::uint32_t at = l.UnitAt(v, i);
        std::uint32_t count = 0;
        v.U32(at + 4, &count);
        if (!units_[i].Build(source, at, unitControls, count)) return false;
        unitControls += count;
    }
    // Instances come after the units because they are built against units_.
    instances_ = ConstructArray<UnitInstance>(base + l.at[8], l.instances);
    instanceCount_ = l.instances;
    for (std::uint32_t i = 0; i < l.instances; ++i)
        if (!instances_[i].Build(records, l.InstanceAt(v, i), units_, unitCount_))
            return Out()->Print(1, "create Data::UnitInstance malloc error."), false;
    // Last, since it registers names with the process-wide parameter table.
    if (l.parameters) {
        const std::uint32_t list = v.Pointer(l.header + 0x104);
        // A temporary list for the call below; the names in it still point into the block's text.
        std::vector<EffectParameterDescriptor> parameters(l.parameters);
        for (std::uint32_t i = 0; i < l.parameters; ++i) {
            parameters[i].name = v.Text(v.Pointer(list + 8 * i));
            v.U16(list + 8 * i + 4, &parameters[i].size);
            v.U8(list + 8 * i + 7, &parameters[i].typeFlag);
        }
        parameterTable_ = base + l.parameterAt;
        parameterCount_ = l.parameters;
        if (!BuildShaderParameterMap(parameterTable_, parameters.data(), l.parameters)) return false;
    }
    return true;
}

// Destroys in reverse order of construction, so an instance goes before its unit and a unit before
// its controls. The memory stays, and clearing the counts makes a second call harmless.
void Effect::DestroyRecords_() {
    for (std::uint32_t i = 0; i < instanceCount_; ++i) instances_[i].~UnitInstance();
    for (std::uint32_t i = 0; i < unitCount_; ++i) units_[i].~UnitData();
    for (std::uint32_t i = 0; i < graphSetCount_; ++i) graphSets_[i].~GraphSetLayout();
    for (std::uint32_t i = 0; i < controlCount_; ++i) controls_[i].~ControlData();
    for (std::uint32_t i = 0; i < entryCount_; ++i) entries_[i].~ControlEntry();
    instanceCount_ = unitCount_ = graphSetCount_ = controlCount_ = entryCount_ = 0;
}

// Endless also when a repeating instance's unit repeats for ever; the duration is the root
// unit's last key plus the latest repeat start among those instances.
void Effect::ReadDurationAndCulling_() {
    // Starting at 0 means that negative key times do not shorten the duration.
    std::int32_t lastKey = 0, repeatStart = 0;
    if (const UnitInstance* root = GetUnitInstance(0)) {
        const UnitRecord& unit = root->GetUnitData()->Record();
        for (std::uint32_t k = 0; k < unit.keyCount; ++k)
            if (unit.Key(k).time > lastKey) lastKey = unit.Key(k).time;
    }
    for (std::uint32_t i = 0; i < instanceCount_; ++i) {
        const UnitRecord& unit = instances_[i].GetUnitData()->Record();
        // Both conditions are needed: the instance has to repeat and its unit has to do so without
        // end.
        if (!instances_[i].Repeats() || unit.repeatCount != kEndlessRepeat) continue;
        flags_ |= kFlagEndless;
        if (unit.repeatStart > repeatStart) repeatStart = unit.repeatStart;
    }
    // Summed in 64 bits and held at INT32_MAX on overflow. A last key of 9000 and a latest repeat
    // start of 3000 give 12000.
    const std::int64_t duration = std::int64_t(lastKey) + repeatStart;
    duration_ = duration > INT32_MAX ? INT32_MAX : std::int32_t(duration);
}

// Frees the two reference maps but not the object's own memory; whoever calls it must follow with
// Memory::Free. The parameter table needs no release because it lies inside the allocation.
Effect::~Effect() {
    DestroyRecords_();
    delete textures_;
    delete models_;
}

// Reads the bounding box and the length, the part of the header that CreateUnconformableData can
// use as well.
void Effect::ReadBounds_(const VeffBlock& block) {
    float lo[3] = {}, hi[3] = {};
    for (std::uint32_t a = 0; a < 3; ++a) {
        block.image.F32(block.header + 0x70 + 4 * a, &lo[a]);
        block.image.F32(block.header + 0x80 + 4 * a, &hi[a]);
    }
    // A box whose corners coincide on all three axes counts as missing and becomes the cube from
    // -1 to 1. A box flat on just one or two axes is kept.
    if (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]) {
        min_ = Math::Vector(-1, -1, -1, 1);
        max_ = Math::Vector(1, 1, 1, 1);
    } else {
        min_ = Math::Vector(lo[0], lo[1], lo[2], 1);
        max_ = Math::Vector(hi[0], hi[1], hi[2], 1);
    }
    std::uint32_t length = 0;
    block.image.U32(block.header + 0x50, &length);
    length_ = std::int32_t(length);
    if (length_ == kEndlessLength) flags_ |= kFlagEndless;
}

// Looks up each model and texture reference in the resource and files what it finds by name. A
// missing one is no error: it is reported and left out, and FindModel or FindTexture then falls
// back to the dummy.
void Effect::BindReferences_() {
    const VeffBlock& b = block_;
    std::uint32_t counts[2] = {};
    b.image.U32(b.header + 0x24, &counts[0]);
    b.image.U32(b.header + 0x2C, &counts[1]);
    for (int kind = 0; kind < 2; ++kind) {
        const std::uint32_t records = b.image.Pointer(b.header + (kind ? 0x28 : 0x20));
        for (std::uint32_t i = 0; i < counts[kind]; ++i) {
            const std::uint8_t* name = b.image.At(records + 24 * i, 24);
            std::uint32_t type = 0;
            b.image.U32(records + 24 * i + 0x10, &type);
            IVfxObject::IResource* found = resource_ ? resource_->FindResource(type, name) : nullptr;
            if (!found) {
                Out()->Print(2, "[Data::Effect]  missing resource. %s",
                             ExResource::ExBaseResource::DescribeText(nullptr, name, type));
                continue;
            }
            // The type code picks the map, whichever table listed the reference.
            Common::Map::ResourceIdMap*& map = type == IVfxObject::kResourceTypeVtex ? textures_ : models_;
            // Made on first use, so an effect without references has no maps. The size covers both
            // tables, since either of them may list entries of either type.
            if (!map) map = new Common::Map::ResourceIdMap(counts[0] + counts[1], false);
            map->Insert(name, found);
        }
    }
}

// Returns null after printing the reason, with nothing left allocated. The steps depend on their
// order: the checks come before Layout, which trusts the counts it reads, and the allocation comes
// after Layout, which gives the size.
Effect* Effect::Create_Static(ExResource::ExEffectResource* resource, std::uint32_t category, Context* context,
                              const VeffBlock& block) {
    const std::uint16_t version = VeffVersion(block);
    if (version != kVeffVersion && version != kVeffVersionAlso) {
        Out()->Print(2, "[Data::Effect] veff version error !!! yours(%d) now(%d)", version, kVeffVersion);
        Out()->Print(2, "    | veff binary error. rid(%s)", RidOf(block));
        return nullptr;
    }
    Res::ChunkRefusal why;
    if (!CheckVeff(block, &why)) {
        Out()->Print(1, "[Data::Effect] veff refused: %s.", why.text);
        Out()->Print(1, "    | veff binary error. rid(%s)", RidOf(block));
        return nullptr;
    }
    bool screenSpace = false;
    if (!CheckLayers(block, context, &why, &screenSpace)) {
        Out()->Print(1, "[Data::Effect] veff refused: %s.", why.text);
        Out()->Print(1, "    | veff binary error. rid(%s)", RidOf(block));
        return nullptr;
    }
    const Layout layout(block);
    Effect* data = Allocate_(category, layout.size);
    if (!data) {
        Out()->Print(1, "Data::Effect::Create_Static() malloc error.");
        return nullptr;
    }
    // block_ and context_ must be set before BuildRecords_, which reads the records through the
    // one and looks up modules through the other.
    data->block_ = block;
    data->relocatable_ = true;
    data->context_ = context;
    data->resource_ = resource;
    if (!data->BuildRecords_(layout)) {
        Out()->Print(1, "    | veff binary error. rid(%s)", RidOf(block));
        // The object was made with placement new, so it is destroyed by hand and its memory freed
        // separately.
        data->~Effect();
        Common::Memory::Free(data);
        return nullptr;
    }
    data->ReadBounds_(block);
    data->ReadDurationAndCulling_();
    std::uint8_t flags = 0, culling = 0;
    block.image.U8(block.header + 0x64, &flags);
    block.image.U8(block.header + 0x65, &data->screen_);
    block.image.U8(block.header + 0x90, &culling);
    // Bit 0 asks for the bounds display and bit 3 sets the sort class flag.
    data->boundsDisplay_ = flags & 1;
    data->sortClassFlag_ = (flags & 8) != 0;
    data->culling_ = culling & kCullingMask;
    data->camera2D_ = screenSpace;
    // Culling stays on just for endless effects that are not in screen space and whose screen_ is
    // not 1. It is decided after ReadBounds_ and ReadDurationAndCulling_ because those two raise
    // the endless flag.
    if (screenSpace || data->screen_ == 1 || !data->IsEndless()) data->culling_ = 0;
    data->BindReferences_();
    ExResource::ExResourceManager* manager =
        context && context->GetExResourceManager() ? context->GetExResourceManager() : ExResource::ExResourceManager::GetDefault();
    // The context's own resource manager is preferred to the default one. Without a manager there
    // is no pool, and CreateUnitInstance then returns the instance without filing it.
    data->pool_ = manager ? manager->GetUnitInstancePool() : nullptr;
    if (data->pool_) data->poolKey_ = data->pool_->CreateRootKey();
    return data;
}

// Makes data that has bounds and a length but no records: the counts stay 0, so lookups by index
// or id find nothing. The block is not kept, and with relocatable_ false neither Relocate nor
// FindNameId tries to read it.
Effect* Effect::CreateUnconformableData(ExResource::ExEffectResource* resource, std::uint32_t category,
                                        Context* context, const VeffBlock& block) {
    Effect* data = Allocate_(category);
    if (!data) return nullptr;
    data->context_ = context;
    data->resource_ = resource;
    data->conformable_ = false;
    data->relocatable_ = false;
    data->boundsDisplay_ = true;
    const std::uint16_t version = VeffVersion(block);
    // The bounds are read when the version is accepted and the whole header lies inside, even if
    // the rest of the block is unusable. Otherwise the default cube and length apply.
    if ((version == kVeffVersion || version == kVeffVersionAlso) && block.image.Contains(block.header, kVeffHeaderSize)) {
        data->ReadBounds_(block);
    } else {
        data->min_ = Math::Vector(-1, -1, -1, 1);
        data->max_ = Math::Vector(1, 1, 1, 1);
        data->length_ = kUnconformableLength;
    }
    return data;
}

// Ends the object's life, so no pointer to it may be used after the call.
void Effect::Release() {
    // Effects still made from this data go first; each gives its use back as it goes.
    if (useCount_ != 0 && context_) context_->DestroyEffectsOfData(this);
    // Tested after the effects were destroyed: a use that still remains would be left with a
    // pointer to freed memory.
    if (useCount_ != 0) StopProgram("[Data::Effect] released while in use.");
    // The keys go back before the destructor runs, because poolKey_ belongs to the object; the
    // link keys are freed before the root key they belong to.
    if (pool_) {
        pool_->FreeLinkKeysTolerant(poolKey_);
        pool_->FreeRootKeyTolerant(poolKey_);
    }
    this->~Effect();
    Common::Memory::Free(this);
}

// Stops the program at a count of 0 instead of letting it go negative, which would upset the test
// in Release.
void Effect::RemoveUse() {
    if (useCount_ < 1) StopProgram("[Data::Effect] use count under.");
    --useCount_;
}

void Effect::Relocate(std::int64_t delta) {
    if (!relocatable_) return;
    block_.image = Res::ChunkView(block_.image.Base() + delta, block_.image.Length());
    const auto d = static_cast<std::intptr_t>(delta);
    for (std::uint32_t i = 0; i < controlCount_; ++i) controls_[i].Relocate(d);
    for (std::uint32_t i = 0; i < graphSetCount_; ++i) graphSets_[i].Relocate(d);
    for (std::uint32_t i = 0; i < unitCount_; ++i) units_[i].Relocate(d);
    for (std::uint32_t i = 0; i < instanceCount_; ++i) instances_[i].Relocate(d);
    // Live effects of this data: their units keep graph keys in the block.
    if (!context_) return;
    // The event receives the address of this local, so a receiver must read the delta during the
    // call and not keep the pointer.
    const std::intptr_t record = d;
    for (auto* tag = context_->GetList(kListAll).Head(); tag; tag = tag->next) {
        BaseUpdatableEffect* effect = tag->owner;
        // Effects made from other data, or without a root unit, are passed over.
        Unit::UnitNode* root = effect->GetEffectData() == this ? effect->GetRootUnit() : nullptr;
        if (!root) continue;
        root->Relocate(d, true);
        root->BroadcastEvent(kEventDataMoved, &record, true);
    }
}

// Returns instance 0 for any leaf, or null when the data has no instances. The rest files the
// leaf's control list with the pool, and when that is not possible the instance is returned all
// the same.
const UnitInstance* Effect::CreateUnitInstance(const BaseLeaf& leaf) {
    if (!instanceCount_) return nullptr;
    const UnitInstance* instance = &instances_[0];
    if (!pool_ || !poolKey_ || !context_) return instance;
    // The leaf's controls in table order: built-ins first, then the rest as listed.
    Pool::ControlListEntry list[Pool::UnitInstancePool::kKeyCount];
    const std::int32_t count = leaf.GetControlCount();
    if (count < 0 || std::uint32_t(count) > Pool::UnitInstancePool::kKeyCount) return instance;
    // Places 0 to 2 are reserved for life, matrix and colour, so the other controls start at 3.
    std::uint32_t next = 3, used = 0;
    bool fixed[3] = {};
    for (std::int32_t i = 0; i < count; ++i) {
        const Control::ControlModule* module = leaf.GetControlModule(std::uint32_t(i));
        const std::int16_t id = leaf.GetControlId(std::uint32_t(i));
        const std::int32_t position = id == Control::kLifeControlId     ? 0
                                      : id == Control::kMatrixControlId ? 1
                                      : id == Control::kColorControlId  ? 2
                                                                        : -1;
        // Control ids 5, -1, -3, -2 end up as life in 0, matrix in 1, colour in 2 and control 5 in
        // 3, with used at 4.
        const std::uint32_t at = position >= 0 ? std::uint32_t(position) : next++;
        if (at >= Pool::UnitInstancePool::kKeyCount || !module || !module->name) return instance;
        if (position >= 0) fixed[position] = true;
        list[at] = {module ? module->name : nullptr, id};
        // Keeps the highest place filled plus one, not the number of controls, because the
        // built-ins can arrive in any order.
        used = at + 1 > used ? at + 1 : used;
    }
    // A list with a gap (a built-in missing) is not filed: its keys would not be the list's.
    for (std::uint32_t p = 0; p < 3 && p < used; ++p)
        if (!fixed[p]) return instance;
    // Searching first keeps the same list from being filed twice under one key.
    if (!pool_->FindInstance(poolKey_, context_, list, used))
        pool_->CreateInstance(poolKey_, context_, list, used, const_cast<UnitInstance*>(instance));
    return instance;
}

// The instances are the data's own: they go with the data (Release).
void Effect::FreeUnitInstance(const UnitInstance*) {}

// Returns the first match in table order, should an id occur more than once.
const ControlData* Effect::FindControlDataById(std::int16_t id) const {
    for (std::uint32_t i = 0; i < controlCount_; ++i)
        if (controls_[i].GetControlId() == id) return &controls_[i];
    return nullptr;
}

// Null means that the index is past the end. A control without values still gets an address, so
// the caller has to go by the control's value count before reading.
const std::uint32_t* Effect::GetControlValues(std::uint32_t index) const {
    return index < controlCount_ ? values_ + valueStarts_[index] : nullptr;
}

const Graph::GraphSetLayout* Effect::GetGraphSet(std::uint32_t index) const {
    return index < graphSetCount_ ? &graphSets_[index] : nullptr;
}

// Null when the block declares no shader parameters, as no table is built then.
const std::int16_t* Effect::GetShaderParameterSlots() const {
    return parameterTable_ ? ShaderParameterIndices(parameterTable_) : nullptr;
}

// An unbound reference draws with the dummy model or texture (the bridge keeps both while it
// runs); null only before the bridge made them.
IVfxObject::IResource* Effect::FindModel(const void* id) const {
    // A reference that BindReferences_ could not resolve is not in the map, or the map does not
    // exist; both cases lead to the dummy.
    if (auto** v = models_ ? models_->Find(id) : nullptr) return static_cast<IVfxObject::IResource*>(*v);
    if (ExResource::ExModelResource* dummy = ExResource::ExModelResource::GetDummy()) return dummy;
    Out()->Print(3, "[Data::Effect] no model bound and no dummy model.");
    return nullptr;
}

IVfxObject::IResource* Effect::FindTexture(const void* id) const {
    if (auto** v = textures_ ? textures_->Find(id) : nullptr) return static_cast<IVfxObject::IResource*>(*v);
    if (ExResource::ExTextureResource* dummy = ExResource::ExTextureResource::GetDummy()) return dummy;
    Out()->Print(3, "[Data::Effect] no texture bound and no dummy texture.");
    return nullptr;
}

// Compares hashes and not the texts themselves, so the first entry with an equal hash wins.
// Returns -1 when nothing matches, and also for data that keeps no block.
std::int32_t Effect::FindNameId(const char* name) const {
    std::uint32_t count = 0;
    // The relocatable_ test comes first because data without records has no block to read from.
    if (!relocatable_ || !block_.image.U32(block_.header + 0xE0, &count)) return -1;
    const std::uint32_t table = block_.image.Pointer(block_.header + 0xDC);
    const std::uint32_t wanted = Common::HashString(name, 0, Common::kNameHashSeed);
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* entry = block_.image.Text(block_.image.Pointer(table + 8 * i));
        std::uint32_t id = 0;
        if (entry && Common::HashString(entry, 0, Common::kNameHashSeed) == wanted && block_.image.U32(table + 8 * i + 4, &id))
            return std::int32_t(id);
    }
    return -1;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
