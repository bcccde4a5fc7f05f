// The information text parser: the downloaded news text (lines ended by a line feed) becomes
// entries of a title, a time and an info text, one entry per "[TITLE]" anywhere in the text.
// A "[TITLE]", "[TIME]" or "[INFO]" line starts that text of the current entry (the first
// entry before any "[TITLE]"); every other line is appended to the text being collected, a
// line of one character is dropped and a last line without a line feed is lost. Markup tags
// ("<color=red>", "</color>", "<icon=new>", "<button=left>") are replaced in the source
// itself by the GUI font's glyph codes of the current language, so a later parse of the same
// text finds the codes. The parser keeps its own copy of the texts; the entries point into it.
// Malformed input stays text: a "<" without a later ">" ends the tag scan, a tag name over 63
// characters (or a key or value over 15) is not looked up, a "[" line without a marker is
// text, and a line over 255 characters is copied whole. Main thread.
#pragma once
#include <app/common/gui/core/GuiMemoryAllocator.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui::tarka::field {

// Three texts in the parser's buffer; null is an absent text.
struct InformationEntry {
    char* title = nullptr;
    char* time = nullptr;
    char* info = nullptr;
};

class InformationParser : public GuiObject {
public:
    static constexpr std::size_t kLineBufferSize = 256;
    static constexpr std::size_t kMaxTagName = 63;
    static constexpr std::size_t kMaxTagPart = 15;

    InformationParser() = default;
    virtual ~InformationParser();
    InformationParser(const InformationParser&) = delete;
    InformationParser& operator=(const InformationParser&) = delete;

    // Reads the source (the debug information file while the debug option is on, else the
    // downloaded information) and parses it; false, and the parser empty, without a source,
    // with an empty one, with none holding "[TITLE]" or when memory runs out.
    bool parse();
    // "%s %s %s" of the first entry's texts (absent ones empty) with every "@r" made two
    // blanks; an empty text without entries. The buffer, always terminated.
    char* getHeadline(char* buffer, std::size_t size) const;

    std::int32_t entryCount() const { return entryCount_; }
    const InformationEntry* entries() const { return entries_; }

    // Replaces the tags of size bytes of source in place; the bytes freed at the end are
    // zeroed. The warning for an unknown tag goes to the engine printer at level 1.
    static void expandMacros(char* source, std::size_t size);

private:
    bool parseSource(char* source, std::size_t size);
    void clear();

    char* text_ = nullptr;
    InformationEntry* entries_ = nullptr;
    std::int32_t entryCount_ = 0;
};

}  // namespace vireo::gui::tarka::field
