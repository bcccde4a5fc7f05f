// libFuzzer entry over the configuration texts' rewrites: the bytes as a resolved text (the
// first byte picks the language), copied with its line breaks into a short and a long buffer,
// then cut as a help text and as a value text.
#include <app/common/gui/util/GuiConfigText.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::int32_t language = data[0] % 11;
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    std::vector<char> copy(size + 1);
    const std::size_t n = vireo::gui::util::copyWithLineBreaks(copy.data(), copy.size(), text.data());
    if (n >= copy.size() || copy[n] != '\0') __builtin_trap();
    char small[7];
    vireo::gui::util::copyWithLineBreaks(small, sizeof small, text.data());
    std::vector<char> help(copy), value(copy);
    vireo::gui::util::cutFirstSentence(help.data(), language);
    vireo::gui::util::cutAtOpeningParenthesis(value.data(), language);
    return std::strlen(help.data()) > n || std::strlen(value.data()) > n;
}
