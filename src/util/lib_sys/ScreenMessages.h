// The on-screen debug message list that reports feed: one row per 24 pixels of display
// height beyond 32 (at most 255). A text is listed at most once at a time and only while a
// row is free; entries keep their own copy of the text until their end time, when the row is
// free again. The debug pass draws the listed entries. Any thread may add.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo {

constexpr std::int32_t kDefaultScreenMessageHeight = 720;

struct ScreenMessage {
    const char* text;  // the list's copy; valid while the entry is listed
    std::uint32_t colour;
    std::uint32_t startMs;  // millisecond clock
    std::uint32_t endMs;
    std::int32_t x;
    std::int32_t y;
};

// quiet null: the text is also printed ("<%s>\n", always, without the text's own trailing line
// ends; printed, when given, in place of text) and, when the warning-file switch is set and the
// text was listed, queued for "warning.txt".
void addScreenMessage(const char* text, std::uint32_t colour, std::uint32_t displayMs, const void* quiet,
                      const char* printed = nullptr);

// The display height that sizes the rows; a height giving 256 rows or more stops the program
// at the next add.
void setScreenMessageDisplayHeight(std::int32_t height);
std::int32_t screenMessageRowCount();
// Copies the entry of a row; false when the row is free (an entry past its end time frees it).
bool getScreenMessage(std::int32_t row, ScreenMessage* out);
// The same with the text copied into text (size bytes, cut and terminated) under the list's
// lock, for a reader on another thread than the adders: out->text then points to text.
bool getScreenMessage(std::int32_t row, ScreenMessage* out, char* text, std::size_t size);

// The debug heap of 8,192 bytes (16-byte aligned blocks) that the list's copies come from;
// the debug drawing's timed messages share it. Null when size <= 0 or nothing fits.
void* allocateDebugHeap(std::int32_t size);
void freeDebugHeap(void* data);  // null does nothing

namespace testing {
// Every row free again (their copies given back) and the default display height.
void clearScreenMessages();
}  // namespace testing

}  // namespace vireo
