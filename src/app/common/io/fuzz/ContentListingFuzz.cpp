// libFuzzer entry over the content-service listing parser: any bytes must parse into at most
// the given number of terminated entries without reading past the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <app/common/io/ContentFileTable.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vireo::io::DirectoryEntry;
    DirectoryEntry entries[8];
    const std::int32_t n = vireo::io::parseContentListing(data, size, entries, 8);
    if (n < 0 || n > 8) std::abort();
    for (std::int32_t i = 0; i < n; ++i) {
        if (!std::memchr(entries[i].name, 0, sizeof entries[i].name)) std::abort();
        if (!std::memchr(entries[i].extension, 0, sizeof entries[i].extension)) std::abort();
        if (entries[i].size != 0) std::abort();
    }
    return 0;
}
