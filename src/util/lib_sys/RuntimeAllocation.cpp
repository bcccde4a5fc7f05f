/*
 * Keeps a per-thread depth of nested scopes, so an inner scope's end leaves the outer active.
 */
#include "GlobalNewLocal.h"

namespace vireo::detail {
namespace {
thread_local int tDepth = 0;
}

RuntimeAllocationScope::RuntimeAllocationScope() {
    ++tDepth;
}
RuntimeAllocationScope::~RuntimeAllocationScope() {
    --tDepth;
}
bool runtimeAllocationActive() {
    return tDepth != 0;
}

}  // namespace vireo::detail
