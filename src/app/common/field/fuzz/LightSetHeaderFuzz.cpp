// libFuzzer entry over the streamed light sets' header check. The input is the light-probe data,
// held in a heap block of exactly its size.
#include <app/common/field/FieldStreamLightSet.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    const std::size_t n = size > 256 ? 256 : size;
    auto bytes = std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n);
    if (n != 0) std::memcpy(bytes.get(), data, n);
    vireo::field::checkLightSetHeader(n == 0 ? nullptr : bytes.get(), std::int64_t(n), 1, 2, 3);
    return 0;
}
