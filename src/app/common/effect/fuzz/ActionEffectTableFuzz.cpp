// libFuzzer entry over the action effect table reader: the input is one table's bytes. It is
// registered under a manager, looked up by a key taken from the input and removed again.
#include <app/common/effect/ActionEffectData.h>
#include <app/common/effect/EffectManager.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fx = vireo::effect;
    static fx::EffectManager* manager = new fx::EffectManager();
    (void)manager;
    // A copy of exactly the input's size, so a read past it is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    const FixedName table = FixedName::fromText("fz01");
    if (fx::addActionEffectData(table, bytes.data(), bytes.size())) {
        FixedName name = FixedName::fromText("fz01_");
        if (size >= 32) std::memcpy(name.chars + 5, bytes.data() + 16, FixedName::kSize - 6);
        FixedName resource{};
        std::int32_t leaf = -1;
        fx::findActionEffect(name, &resource, &leaf);
    }
    fx::removeActionEffectData(table);
    return 0;
}
