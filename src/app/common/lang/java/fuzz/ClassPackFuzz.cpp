// Feeds arbitrary bytes to the class pack reader: the package is relocated and walked, and
// every entry it yields goes through the class reader; nothing may be read or written
// outside the buffers.
#include <app/common/lang/java/vm/ClassPack.h>
#include <app/common/lang/java/vm/ClassTable.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::lang::java;
    if (size > 0xFFFFFFFFu) return 0;
    std::vector<std::uint8_t> package(data, data + size);
    std::vector<detail::PackEntry> entries;
    if (detail::classPackEntries(package.data(), static_cast<std::uint32_t>(package.size()), entries))
        for (const detail::PackEntry& e : entries) vireo::lang::java::testing::parseAndDiscard(e.data, e.size);
    return 0;
}
