// libFuzzer target over the two settings texts the input layer parses: "DirectInput.ini"
// (controller bindings) and the "[Keyboard]" section of Keyboard.ini. Both come from the
// user's folders, so any bytes must parse without reading past the text.
#include <app/common/io/Hid.h>
#include <app/common/io/PadDevice.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back(0);
    vireo::io::loadDirectInputMappings(text.data());
    for (std::uint32_t i = 0; i < vireo::io::directInputMappingCount(); ++i) vireo::io::directInputMapping(i);
    vireo::io::loadKeyboardEmulation(text.data());
    for (std::uint32_t row = 0; row < vireo::io::kPadControlCount; ++row) vireo::io::keyboardEmulationKey(row);
    return 0;
}
