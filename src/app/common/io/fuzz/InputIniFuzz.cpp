// libFuzzer target over the two settings texts the input layer parses: "DirectInput.ini"
// (controller bindings) and the "[Keyboard]" section of Keyboard.ini. Both come from the
// user's folders, so any bytes must parse without reading past the text, and the readers'
// first check (a NUL, bytes that are not UTF-8) must hold for any bytes.
#include <Kiva/Engine/Common/IniText.h>
#include <app/common/io/Hid.h>
#include <app/common/io/PadDevice.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The check the settings readers make first: a text without a fault holds no NUL.
    char why[96];
    const bool unreadable = Varn::Kiva::Engine::Common::IniText::FindUnreadableText(
        reinterpret_cast<const char*>(data), std::uint32_t(size), why, sizeof why);
    if (!unreadable && std::memchr(data, 0, size)) std::abort();
    if (unreadable && why[0] == 0) std::abort();
    std::vector<char> text(data, data + size);
    text.push_back(0);
    vireo::io::loadDirectInputMappings(text.data());
    for (std::uint32_t i = 0; i < vireo::io::directInputMappingCount(); ++i) vireo::io::directInputMapping(i);
    vireo::io::loadKeyboardEmulation(text.data());
    for (std::uint32_t row = 0; row < vireo::io::kPadControlCount; ++row) vireo::io::keyboardEmulationKey(row);
    return 0;
}
