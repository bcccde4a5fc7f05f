/*
 * Turns the live state of resources, units, control nodes, effects and the memory map into lines
 * of debug text. The drawing functions wrap the caller's cursor and sink in a small line writer
 * that formats a line, emits it and moves the cursor down, so calls sharing a cursor stack below
 * one another and the returned y is where the next line goes. Nothing is cached: the numbers are
 * gathered from lists, pools and objects at the time of the call. The pager at the end does page
 * arithmetic only and draws nothing itself.
 */
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryMap.h>
#include <Kiva/Engine/Vfx/Common/Pool/UsIntPool.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Effect/GroupEffect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceListing.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Pool/UnitInstancePool.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

namespace {

// Plain int because the values go straight to %d conversions.
struct Totals {
    int count = 0, size = 0, bin = 0;
};

// Walks one type list through its intrusive tags. The index is a list index as GetTypeIndex
// returns it, not a type code, and must be below kTypeListCount.
Totals Sum(const ExResourceManager& manager, std::uint32_t index) {
    Totals t;
    for (const ResourceTag* tag = manager.GetTypeList(index).Head(); tag; tag = tag->next) {
        ++t.count;
        t.size += int(tag->owner->GetMemorySize());
        t.bin += int(tag->owner->GetDataSize());
    }
    return t;
}

// Holds the caller's cursor by reference, so each line moves that cursor too; an instance must not
// outlive it.
class Lines {
public:
    Lines(DebugCursor& cursor, DebugLineSink sink, void* context) : cursor_(cursor), sink_(sink), context_(context) {}
    // The attribute counts the implicit this as argument 1, so the format is 2 and the variadic
    // values start at 3.
    void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[4096];
        va_list args;
        va_start(args, format);
        // Longer text is cut to 4,095 characters plus the terminator.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // Without a sink nothing is emitted, yet y still advances, so a listing can be measured
        // with a null sink.
        if (sink_) sink_(context_, cursor_.x, cursor_.y, text);
        cursor_.y += kDebugLineHeight;
    }

private:
    DebugCursor& cursor_;
    DebugLineSink sink_;
    void* context_;
};

}  // namespace

float DrawResourceStatistics(const ExResourceManager& manager, DebugCursor& cursor, DebugLineSink sink, void* context) {
    Lines line(cursor, sink, context);
    Totals all;
    // GetTypeIndex never yields 4, and list 6 (unrecognised types) is left out, so these totals
    // equal the sum of the five type lines printed below.
    for (std::uint32_t index : {0u, 1u, 2u, 3u, 5u}) {
        const Totals t = Sum(manager, index);
        all.count += t.count, all.size += t.size, all.bin += t.bin;
    }
    line("resource intermediate data         count(%4d), size(%8d), bin(%8d)", all.count, all.size, all.bin);
    if (const Common::Pool::UsIntPool* pool = manager.GetReferencePool()) {
        const int roots = int(pool->GetRootCount()), links = int(pool->GetLinkCount());
        // The count is links plus two per root: 3 roots and 10 links print 16, to be read against
        // the peak and capacity that follow.
        line("reference pool(x%08" PRIxPTR ")              key/linkkey(%6d/%6d), count/max/cap(%6d/%6d/%6d)",
             reinterpret_cast<std::uintptr_t>(pool), roots, links, links + 2 * roots, int(pool->GetPeakCells()),
             int(pool->GetCellCapacity()));
    }
    // Viewed through the base class, since only the cell counters are needed; the conversion
    // requires the full UnitInstancePool definition from its header.
    if (const Common::Pool::BasePool* pool = manager.GetUnitInstancePool()) {
        const int roots = int(pool->GetRootCount()), links = int(pool->GetLinkCount());
        line("UnitInstance pool(x%08" PRIxPTR ")           key/linkkey(%6d/%6d), count/max/cap(%6d/%6d/%6d)",
             reinterpret_cast<std::uintptr_t>(pool), roots, links, links + 2 * roots, int(pool->GetPeakCells()),
             int(pool->GetCellCapacity()));
    }
    // The row order is the display order and differs from the list order, so each row carries its
    // own list index.
    static const struct {
        const char* format;
        std::uint32_t index;
    } kTypes[] = {
        {"veff           count(%4d), size(%8d), bin(%8d)", 2},
        {"model          count(%4d), size(%8d), bin(%8d)", 3},
        {"texture        count(%4d), size(%8d), bin(%8d)", 5},
        {"leaf           count(%4d), size(%8d), bin(%8d)", 1},
        {"leafins        count(%4d), size(%8d), bin(%8d)", 0},
    };
    for (const auto& type : kTypes) {
        const Totals t = Sum(manager, type.index);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format comes from the table, where the compiler cannot check it; every row must
        // therefore take exactly three ints in the order count, size, bin.
        line(type.format, t.count, t.size, t.bin);
#pragma GCC diagnostic pop
    }
    return cursor.y;
}

namespace {

// Integer form of a pointer for the PRIxPTR conversions; the width 08 is a minimum, so 64-bit
// addresses may print longer.
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

float DrawUnitNode(const Unit::UnitNode& unit, DebugCursor& cursor, DebugLineSink sink, void* context) {
    Lines line(cursor, sink, context);
    const Data::UnitData* data = unit.GetUnitData();
    const int size = data ? int(data->GetBlockSize()) : 0;
    // A unit without a parent is labelled root and gets no timing columns; both branches emit one
    // line, so the listing keeps its height.
    if (!unit.GetParent())
        line("UnitNode(x%08" PRIxPTR "), size(%7d), root", Address(&unit), size);
    else
        line("UnitNode(x%08" PRIxPTR "), size(%7d), total(%5d,%5d), draw(%5d,%5d), gpu(%5d,%5d)", Address(&unit), size,
             0, 0, 0, 0, 0, 0);
    line("Data::UnitData(x%08" PRIxPTR "), Data::UnitInstance(x%08" PRIxPTR "), memo(%s)", Address(data),
         Address(unit.GetInstance()), "...");
    const Data::UnitInstance* instance = unit.GetInstance();
    // Tag 1 is tested before tag 3, so a unit listed in both shows "Exception".
    const char* process = unit.processTags[1].IsListed() ? "Exception" : unit.processTags[3].IsListed() ? "Calc" : "All";
    // Time is stored in steps of 1/5000 of the printed unit: 12500 shows as 2.5. A missing
    // instance shows layer and ZSort as 0.
    line("process(%s), flag(x%02x), layer(%d), ZSort(%d) stime(%03.1f)", process, unsigned(unit.GetFlags()),
         instance ? int(instance->Record().drawLayer) : 0, instance ? int(instance->GetDrawOrder()) : 0,
         double(unit.GetTime()) / 5000.0);
    return cursor.y;
}

float DrawControlNode(const Control::ControlNode& node, DebugCursor& cursor, DebugLineSink sink, void* context) {
    Lines line(cursor, sink, context);
    const Control::ControlModule* module = node.GetModule();
    // The module's declared work size plus what the node itself has allocated; a node without a
    // module counts only the latter.
    const int size = int(module ? module->workSize : 0) + node.GetAllocatedBytes();
    const void* staticWork = nullptr;  // static works come with the updatable effect
    line("ControlNode(x%08" PRIxPTR "), flag(x%04x), WorkBuffer(x%08" PRIxPTR "), StaticWork(x%08" PRIXPTR
         "), size(%7d), total(%5d,%5d), draw(%5d,%5d), gpu(%5d,%5d)",
         Address(&node), unsigned(node.GetFlags()), Address(node.GetWork()), Address(staticWork), size, 0, 0, 0, 0, 0,
         0);
    line("Data::ControlData(x%08" PRIxPTR "), Data::ControlInstance(x%08" PRIxPTR ")", Address(node.GetControlData()),
         Address(nullptr));
    // Both the module and its name may be null; an empty text is passed then, because %s must not
    // receive a null pointer.
    line("module(x%08" PRIxPTR ", %s)", Address(module), module && module->name ? module->name : "");
    return cursor.y;
}

float DrawMemoryInfo(DebugCursor& cursor, DebugLineSink sink, void* context) {
    Lines line(cursor, sink, context);
    line("memory info         type,        size,     alloc,   totalAlloc");
    const Common::Memory::MemoryMap* map = Common::Memory::GetMemoryMap();
    std::uint32_t size = 0, allocations = 0, total = 0;
    // The map test sits in the loop condition, so without a map both loops are skipped and the
    // totals stay 0.
    for (std::uint32_t c = 0; map && c < Common::Memory::MemoryMap::kCategoryCount; ++c) {
        const Common::Memory::MemoryMap::CategoryRecord& r = map->GetCategory(c);
        size += r.size, allocations += r.allocations, total += r.totalAllocations;
    }
    line("total   %8d   %8d   %8d", int(size), int(allocations), int(total));
    for (std::uint32_t c = 0; map && c < Common::Memory::MemoryMap::kCategoryCount; ++c) {
        const Common::Memory::MemoryMap::CategoryRecord& r = map->GetCategory(c);
        // Categories with no current allocations get no line but were added to the totals above,
        // so the totalAlloc column of the lines can add up to less than the total line.
        if (r.allocations) line("%3d     %8d   %8d   %8d", int(c), int(r.size), int(r.allocations), int(r.totalAllocations));
    }
    return cursor.y;
}

std::uint32_t GetEffectMemorySize(const BaseUpdatableEffect& effect) { return effect.GetMemorySize(); }

float DrawEffect(const BaseUpdatableEffect& effect, DebugCursor& cursor, DebugLineSink sink, void* context) {
    Lines line(cursor, sink, context);
    const Data::Effect* data = effect.GetEffectData();
    const char* name = effect.GetDataName();
    line("Effect(x%08" PRIxPTR "), LeafId(x%08x), size(%7d), memo(%s), filename(%s)", Address(&effect), 0xFFFFFFFFu,
         int(GetEffectMemorySize(effect)), "unknown", name ? name : "");
    // An effect may have no data, or data with no resource. Either case prints the placeholder
    // form, which keeps the effect at four lines.
    const ExEffectResource* resource = data ? data->GetResource() : nullptr;
    if (resource)
        line("data(x%08" PRIxPTR "), exres(x%08" PRIxPTR "), %s", Address(data), Address(resource),
             ExBaseResource::IdText(resource->GetResourceId()));
    else
        line("data(x%08" PRIxPTR "), node(x........), rid(...)", Address(data));
    const Context* owner = effect.GetContext();
    // Used only for the two list lookups below; nothing is written through it here.
    BaseUpdatableEffect* self = const_cast<BaseUpdatableEffect*>(&effect);
    // The exception list wins over the root list. An effect without a context is reported as
    // "All".
    const char* process = owner && owner->IsInList(kListException, self) ? "Exception"
                          : owner && owner->IsInList(kListRoot, self)    ? "Root"
                                                                         : "All";
    // The effects world's clock factor comes with the bridge world.
    const std::int32_t wait = 0;
    // Only the low 8 bits of updateFlags are shown, which fits the two hex digits of the signal
    // field.
    line("process(%s), flag(x%08x), invisible(x%04x), debug(x%02x), signal(x%02x), play(%1d), cull(%1d), "
         "alpha(%.3f), draw(%1d), wait(%4d)",
         process, effect.state, unsigned(effect.invisibility[0]), unsigned(effect.drawState[3]),
         unsigned(effect.updateFlags & 0xFF), effect.IsPlaying() ? 1 : 0, effect.Has(kStateCulled) ? 1 : 0,
         double(effect.GetResultColor().w), effect.IsVisible() ? 1 : 0, int(wait));
    line("stime(%03.1f)", double(effect.elapsedTime) / 5000.0);
    return cursor.y;
}

// Children are indented by shifting the shared cursor's x, which DrawEffect's lines pick up. With
// 3 children the listing is 1 + 3 x 4 = 13 lines, or 208 pixels.
float DrawGroupEffect(const GroupEffect& group, DebugCursor& cursor, DebugLineSink sink, void* context) {
    Lines line(cursor, sink, context);
    line("GroupEffect(x%08" PRIxPTR "), count(%d)", Address(&group), int(group.GetChildCount()));
    cursor.x += kDebugLineHeight;
    for (std::uint16_t i = 0; i < group.GetChildCount(); ++i) DrawEffect(*group.GetChild(i), cursor, sink, context);
    // Undoes the shift, so whatever the caller draws next starts at the old x.
    cursor.x -= kDebugLineHeight;
    return cursor.y;
}

// Rounds up to whole pages: 33 lines give (33 + 15) / 16 = 3. An empty listing still has one page,
// because NextPage and PreviousPage divide by the page count.
void DebugPager::SetLineCount(std::uint32_t count) {
    lineCount_ = count;
    pageCount_ = count == 0 ? 1 : (count + kLinesPerPage - 1) / kLinesPerPage;
    // Keeps the current page inside a listing that shrank: page index 4 with 2 pages left becomes
    // 1.
    if (page_ >= pageCount_) page_ = pageCount_ - 1;
}

// The restraint is only stored for the heading; filtering the lines and counting them is the
// caller's work.
void DebugPager::SetRestraint(std::uint8_t restraint, std::uint32_t lineCount) {
    restraint_ = restraint;
    SetLineCount(lineCount);
}

// The stored page index starts at 0, hence the + 1. Output is cut to fit size.
void DebugPager::FormatHeading(char* buffer, std::uint32_t size) const {
    std::snprintf(buffer, size, "page(%03u/%03u), restraint(%u)", page_ + 1, pageCount_, unsigned(restraint_));
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
