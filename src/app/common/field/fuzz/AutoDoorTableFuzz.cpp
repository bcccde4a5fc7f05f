// libFuzzer entry over the auto-door table. Input: 48-byte boxes, each an instance name (16
// bytes, terminated by the harness as the layout's text is), an enter and a leave method field
// (16 bytes each, taken as they are), then the radius and delay from the first bytes. Each
// field lives in a heap block of exactly 16 bytes: no read may leave it.
#include <app/common/field/AutoDoorTable.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::field;
    static bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    constexpr std::size_t kBox = 48;
    const std::size_t count = size / kBox;
    std::vector<std::unique_ptr<char[]>> fields;
    std::vector<AutoDoorLayoutBox> boxes(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = data + i * kBox;
        auto instance = std::make_unique<char[]>(17);
        std::memcpy(instance.get(), at, 16);
        instance[16] = 0;
        auto enter = std::make_unique<char[]>(16);
        auto leave = std::make_unique<char[]>(16);
        std::memcpy(enter.get(), at + 16, 16);
        std::memcpy(leave.get(), at + 32, 16);
        AutoDoorLayoutBox& b = boxes[i];
        b.instanceName = instance.get();
        b.enterField = enter.get();
        b.leaveField = leave.get();
        b.radius = float(at[0]);
        b.delay = std::uint32_t(at[1]) << 4;
        fields.push_back(std::move(instance));
        fields.push_back(std::move(enter));
        fields.push_back(std::move(leave));
    }
    AutoDoorTable table;
    table.build(boxes.data(), std::int32_t(count));
    for (std::int32_t i = 0; i < table.count(); ++i) {
        AutoDoorEntry* e = table.entry(i);
        if (table.find(e->name) == nullptr) __builtin_trap();  // every name is found again
        if (i > 0 && FixedName::compare(table.entry(i - 1)->name, e->name) > 0) __builtin_trap();
        table.setEnabled(e->name, (i & 1) != 0);
    }
    for (std::int32_t step : {300000, -600000, 150000}) table.update(step);
    return 0;
}
