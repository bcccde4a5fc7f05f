// Play time and slot number picked out of a slot's description: one table, each text held in
// a buffer of exactly its size so AddressSanitizer sees any read past the terminator.
#include <app/osdep/win/gui/SaveSlotTexts.h>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace {

namespace gui = vireo::gui;

std::unique_ptr<char[]> exact(const char* text) {
    const std::size_t n = std::strlen(text) + 1;
    std::unique_ptr<char[]> buffer(new char[n]);
    std::memcpy(buffer.get(), text, n);
    return buffer;
}

TEST(SaveSlotTexts, PlayTimeAndSlotNumberTable) {
    struct Case {
        const char* text;
        const char* playTime;
        const char* slotNumber;
    };
    const Case cases[] = {
        {"Day 012:34:56", "012:34:56", "01"},
        {"1234:56:78", "234:56:78", "12"},
        {"12:34:56", "", "12"},
        {"abc123:4", "123:4", "12"},  // ends within the nine characters
        {"slot 7 of", "", "7"},
        {"7", "", "7"},
        {"...123", "", "12"},
        {"", "", ""},
        {"no digits", "", ""},
        {"999:59:59 and more", "999:59:59", "99"},
        {"ab12:3 456:", "456:", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto text = exact(c.text);
        char time[gui::kPlayTimeTextSize];
        std::memset(time, 'x', sizeof time);
        gui::extractPlayTime(text.get(), time);
        EXPECT_STREQ(time, c.playTime);
        EXPECT_EQ(time[std::strlen(time) + 1], 0);  // two zero bytes
        char number[gui::kSlotNumberTextSize];
        std::memset(number, 'x', sizeof number);
        EXPECT_EQ(gui::extractSlotNumber(text.get(), number), number);
        EXPECT_STREQ(number, c.slotNumber);
        EXPECT_EQ(number[std::strlen(number) + 1], 0);
    }
    char time[gui::kPlayTimeTextSize] = "x";
    gui::extractPlayTime(nullptr, time);
    EXPECT_STREQ(time, "");
}

}  // namespace
