// The motion viewer's list mode: spec ids read from a text list, one a line, stepped through
// with the pad. The list is compacted once into an owned text; the current, previous and next
// lines are offsets into it, and every scan is bounded by the compacted length (the file
// brings no terminator of its own).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::motionviewer {

class MotionViewerAdditionalFuncs {
public:
    enum Step : std::int32_t { kNext = 0, kPrevious = 1, kReload = 2 };
    static constexpr const char* kListPath = "sys/gmaster/MotionTestList.txt";

    // Whether a spec id has a row in "r_charaspec"; replaceable so the stepping can be driven
    // without the sheets.
    using SpecLookup = bool (*)(const FixedName& spec);

    MotionViewerAdditionalFuncs();
    ~MotionViewerAdditionalFuncs();
    MotionViewerAdditionalFuncs(const MotionViewerAdditionalFuncs&) = delete;
    MotionViewerAdditionalFuncs& operator=(const MotionViewerAdditionalFuncs&) = delete;

    // Reads the list file whole, compacts it and positions the reader; a file that cannot be
    // read is reported and list mode stays off (false).
    bool start();
    // The same over bytes already in memory (size bytes, no terminator needed).
    bool startFromBytes(const char* bytes, std::int32_t size);
    // Frees the text; the last loaded id is kept for the next start.
    void end();

    // 0 next, 1 previous, 2 reload the current line; true when the chosen id exists and is
    // now the last loaded id.
    bool stepList(std::int32_t direction);

    void setSpecLookup(SpecLookup lookup) { lookup_ = lookup; }
    bool hasSpec(const FixedName& spec) const { return lookup_ && lookup_(spec); }

    // Compaction rules: spaces, tabs and carriage returns dropped; '#' to the end of its line
    // dropped; a newline kept only after a non-newline. Writes at most size bytes into out
    // (size bytes always suffice); the compacted length.
    static std::int32_t compact(const char* in, std::int32_t size, char* out);
    // What a list file's author would want to know before the viewer reads it: null when every
    // id loads as written, else why not (no id at all, an id longer than a spec id, or a last
    // id without its newline, which the viewer never loads).
    static const char* checkText(const char* bytes, std::int32_t size);

    FixedName currentId{};
    FixedName lastLoadedId{};
    std::int32_t textLength = 0;
    std::int32_t currentLine = 0;
    std::int32_t previousLine = 0;
    std::int32_t nextLine = 0;
    char* text = nullptr;
    std::uint8_t active = 0;

private:
    void position();
    // Offset just past the newline ending the line at start, or textLength.
    std::int32_t lineEnd(std::int32_t start) const;
    // Start of the line before the line at start (0 when none).
    std::int32_t lineBefore(std::int32_t start) const;
    // Copies the line at start into currentId; false when it has no newline of its own.
    bool takeLine(std::int32_t start);

    SpecLookup lookup_;
};

}  // namespace vireo::motionviewer
