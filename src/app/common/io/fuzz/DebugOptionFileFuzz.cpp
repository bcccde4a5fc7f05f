// libFuzzer target over the development run's debug option file, which comes from the user's
// folder: any bytes parse without reading past them, and every option kept has a name of 1 to
// 63 characters.
#include <app/common/io/DebugOptionFile.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> refused;
    const auto lines = vireo::io::parseDebugOptionFile(reinterpret_cast<const char*>(data), size, &refused);
    for (const auto& line : lines)
        if (line.name.empty() || line.name.size() > vireo::io::kDebugOptionNameLimit) std::abort();
    return 0;
}
