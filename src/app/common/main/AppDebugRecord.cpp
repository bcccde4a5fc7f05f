/*
 * Holds one process-wide record pointer, published with release and read with acquire so readers
 * see the record's earlier setup, beside the flags word.
 */
#include <app/common/main/AppDebugRecord.h>

namespace vireo::main {
namespace {
std::atomic<AppDebugRecord*> gRecord{nullptr};
std::atomic<std::uint32_t> gFlags{0};
}  // namespace

AppDebugRecord* appDebugRecord() { return gRecord.load(std::memory_order_acquire); }
void setAppDebugRecord(AppDebugRecord* record) { gRecord.store(record, std::memory_order_release); }
std::atomic<std::uint32_t>& appDebugFlags() { return gFlags; }

}  // namespace vireo::main
