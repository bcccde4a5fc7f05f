// libFuzzer entry over readCutSchedulePackage. Input: one schedule package. Every listed
// byte range is read back, so a range outside the package shows under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <app/common/loader/CutSceneSchedule.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<std::uint8_t> package(data, data + size);
    vireo::loader::CutScheduleContents contents;
    if (!vireo::loader::readCutSchedulePackage(package.data(), std::uint32_t(size), &contents)) return 0;
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < contents.vinsSize; ++i) sum += contents.vins[i];
    for (std::uint32_t i = 0; i < contents.scheduleSize; ++i) sum += contents.schedule[i];
    for (std::uint32_t i = 0; i < contents.soundInfoSize; ++i) sum += contents.soundInfo[i];
    for (const auto& a : contents.aliases) sum += a.label.c_str()[0] + a.entryName.c_str()[0];
    for (const auto& e : contents.entries) sum += std::uint8_t(e.type[0]);
    if (contents.soundInfoValid && contents.soundInfoSize < 3) __builtin_trap();
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
