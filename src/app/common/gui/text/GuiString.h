// The text a screen shows: set from a "$" text id, which the GUI manager's text tables
// resolve in the current language (references "$(id)" inside it expanded, three of them
// standing for the riding bird's name), or from a literal copied as it is or from UTF-8. The
// text is a GUI text (GuiTextUtil.h) that the string owns on the GUI heap, or borrows from a
// loaded table or the shared empty text. No lock of its own: the table lookups take the GUI
// manager's.
#pragma once
#include <app/common/gui/core/GuiMemoryAllocator.h>

#include <cstdint>

namespace vireo::gui {

class GuiString {
public:
    static constexpr std::uint16_t kResolved = 1;  // the text came from a text table
    static constexpr std::uint16_t kOwned = 2;     // the buffer is this string's
    // References nest at most this deep, and one setting expands at most this many: a text
    // that refers to itself keeps the rest of its references unexpanded.
    static constexpr std::int32_t kMaxReferenceDepth = 8;
    static constexpr std::int32_t kMaxExpansions = 64;
    static constexpr std::uint32_t kMaxReferenceLength = 27;

    GuiString() = default;
    ~GuiString();
    GuiString(const GuiString&) = delete;
    GuiString& operator=(const GuiString&) = delete;
    void swap(GuiString& other);

    // A null name clears ownership and leaves a borrowed text in place; an empty name gives
    // the shared empty text; an id no table knows gives an owned empty text, unresolved.
    void set(const char* name, bool convert = false);
    // The three riding-bird references as a whole name are expanded at once; otherwise set.
    void setWithNameToken(const char* name, bool convert = false);
    // A one-part text of the string's characters.
    void copyFrom(const char* text);
    // The whole GUI text, every part included.
    void copyText(const char* text);
    // Takes a buffer allocated from the GUI heap as its own text.
    void adopt(char* buffer);

    // A new GUI text (GUI heap, the caller's) with the first reference of the main string
    // replaced by its text; null when there is none, it is not closed or its id is longer
    // than kMaxReferenceLength.
    static char* expandReference(const char* text);

    const char* text() const { return text_ ? text_ + start_ : nullptr; }
    const char* source() const { return source_; }
    std::uint16_t flags() const { return flags_; }
    bool isResolved() const { return (flags_ & kResolved) != 0; }
    bool isOwned() const { return (flags_ & kOwned) != 0; }
    // The program's one empty GUI text.
    static const char* emptyText();

private:
    void release();
    void own(char* buffer);

    char* text_ = nullptr;
    const char* source_ = nullptr;
    std::uint16_t flags_ = 0;
    std::int16_t start_ = 0;
};

}  // namespace vireo::gui
