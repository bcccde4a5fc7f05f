#include <Kiva/Engine/Vfx/Common/Pool/UsIntPool.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceListing.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Pool/UnitInstancePool.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

namespace {

struct Totals {
    int count = 0, size = 0, bin = 0;
};

Totals Sum(const ExResourceManager& manager, std::uint32_t index) {
    Totals t;
    for (const ResourceTag* tag = manager.GetTypeList(index).Head(); tag; tag = tag->next) {
        ++t.count;
        t.size += int(tag->owner->GetMemorySize());
        t.bin += int(tag->owner->GetDataSize());
    }
    return t;
}

class Lines {
public:
    Lines(DebugCursor& cursor, DebugLineSink sink, void* context) : cursor_(cursor), sink_(sink), context_(context) {}
    void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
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
    for (std::uint32_t index : {0u, 1u, 2u, 3u, 5u}) {
        const Totals t = Sum(manager, index);
        all.count += t.count, all.size += t.size, all.bin += t.bin;
    }
    line("resource intermediate data         count(%4d), size(%8d), bin(%8d)", all.count, all.size, all.bin);
    if (const Common::Pool::UsIntPool* pool = manager.GetReferencePool()) {
        const int roots = int(pool->GetRootCount()), links = int(pool->GetLinkCount());
        line("reference pool(x%08" PRIxPTR ")              key/linkkey(%6d/%6d), count/max/cap(%6d/%6d/%6d)",
             reinterpret_cast<std::uintptr_t>(pool), roots, links, links + 2 * roots, int(pool->GetPeakCells()),
             int(pool->GetCellCapacity()));
    }
    if (const Common::Pool::BasePool* pool = manager.GetUnitInstancePool()) {
        const int roots = int(pool->GetRootCount()), links = int(pool->GetLinkCount());
        line("UnitInstance pool(x%08" PRIxPTR ")           key/linkkey(%6d/%6d), count/max/cap(%6d/%6d/%6d)",
             reinterpret_cast<std::uintptr_t>(pool), roots, links, links + 2 * roots, int(pool->GetPeakCells()),
             int(pool->GetCellCapacity()));
    }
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
        line(type.format, t.count, t.size, t.bin);
#pragma GCC diagnostic pop
    }
    return cursor.y;
}

void DebugPager::SetLineCount(std::uint32_t count) {
    lineCount_ = count;
    pageCount_ = count == 0 ? 1 : (count + kLinesPerPage - 1) / kLinesPerPage;
    if (page_ >= pageCount_) page_ = pageCount_ - 1;
}

void DebugPager::SetRestraint(std::uint8_t restraint, std::uint32_t lineCount) {
    restraint_ = restraint;
    SetLineCount(lineCount);
}

void DebugPager::FormatHeading(char* buffer, std::uint32_t size) const {
    std::snprintf(buffer, size, "page(%03u/%03u), restraint(%u)", page_ + 1, pageCount_, unsigned(restraint_));
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
