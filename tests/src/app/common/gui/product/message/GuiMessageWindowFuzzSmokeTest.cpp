// The message window's fuzz entry on its own, as libFuzzer runs it: it starts its own GUI over
// writer-made packages and takes damaged texts in every language.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int GuiMessageWindowFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace {

TEST(GuiMessageWindowFuzzSmoke, DamagedTextsInEveryLanguageAndMode) {
    const std::vector<std::string> texts = {"a|b|c", "\x05|\x05|", "\x81|\x82", "$x|$y|", std::string(200, '|'),
                                            "m@r@r@r|one@p|two", "\xFF\x40|\xF9", ""};
    for (int first = 0; first < 18; ++first)
        for (const std::string& text : texts) {
            const std::string input = std::string(1, char(first)) + std::string(1, char(first * 7)) + text;
            EXPECT_EQ(GuiMessageWindowFuzzEntry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
        }
}

}  // namespace
