// The GUI's text tables: the texts behind "$" ids, registered from loaded text files in two
// forms. A plain table (first word the entry count, then (id offset, text offset) pairs,
// little-endian) points into its file and is sorted once; a packed resource (words 0 and 1,
// big-endian, then counts, block offsets, an index and byte-pair packed ids and texts) keeps
// its ids expanded and expands a text on every lookup. Every offset, count and index of a
// file is checked against the file's size before use; a table that does not fit is refused
// with a report. The first table registered wins a lookup.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace vireo::gui {

// Where the records and the "mission" copy come from (null: the global heap).
void setTextTableSpace(Varn::Kiva::Engine::Memory::Space* space);

struct TextEntry {
    const char* id;
    const char* text;
};

class GuiTxtResManager {
public:
    class PlainTextTable;
    class PackedTextResource;

    GuiTxtResManager() = default;
    ~GuiTxtResManager();
    GuiTxtResManager(const GuiTxtResManager&) = delete;
    GuiTxtResManager& operator=(const GuiTxtResManager&) = delete;

    // Registers a loaded text file of size bytes under name. 0 when registered (or when the
    // "mission" table is already kept), 1 for a block of neither form (ignored), -1 when the
    // block is refused (a report says why). The data stays the caller's, except that the
    // "mission" table is copied and its data may be released once this returns.
    std::int32_t addTextData(const FixedName& name, const std::uint8_t* data, std::size_t size);
    // Removes the first packed resource of the name, then (except for "mission") the first
    // plain table of the name.
    void removeTextData(const FixedName& name);
    // Drops every table and the "mission" copy.
    void clear();

    // The first plain table that has the id (ids begin with "$"), or null.
    const TextEntry* findEntry(const char* id) const;
    // The first packed resource that has the id, its text in a new buffer (free with
    // freeText), or null.
    char* decodeText(const char* id) const;
    // The same into buffer; the bytes written, 0 when no resource has the id.
    std::int32_t decodeTextInto(const char* id, char* buffer, std::int32_t size) const;
    static void freeText(char* text);

    std::int32_t plainCount() const { return plainCount_; }
    std::int32_t packedCount() const { return packedCount_; }
    bool hasMissionCopy() const { return missionCopy_ != nullptr; }

private:
    PlainTextTable* plainHead_ = nullptr;
    PlainTextTable* plainTail_ = nullptr;
    std::int32_t plainCount_ = 0;
    PackedTextResource* packedHead_ = nullptr;
    PackedTextResource* packedTail_ = nullptr;
    std::int32_t packedCount_ = 0;
    std::uint8_t* missionCopy_ = nullptr;
};

class GuiTxtResManager::PlainTextTable {
public:
    // Null (with a report) when the table does not fit its size.
    static PlainTextTable* create(const FixedName& name, const std::uint8_t* data, std::size_t size);
    ~PlainTextTable();
    const TextEntry* find(const char* id) const;
    const FixedName& name() const { return name_; }
    std::uint32_t count() const { return count_; }

    PlainTextTable() = default;  // through create

private:
    friend class GuiTxtResManager;
    PlainTextTable* next_ = nullptr;
    FixedName name_{};
    TextEntry* entries_ = nullptr;
    std::uint32_t count_ = 0;
};

class GuiTxtResManager::PackedTextResource {
public:
    static constexpr std::uint32_t kStackSize = 256;

    // Null (with a report) when the resource does not fit its size or its ids do not expand.
    static PackedTextResource* create(const FixedName& name, const std::uint8_t* data, std::size_t size);
    ~PackedTextResource();

    // The id's text: decodeText a new buffer (freeText) or null; decodeTextInto the bytes
    // written (0 for an absent id).
    char* decodeText(const char* id) const;
    std::int32_t decodeTextInto(const char* id, char* buffer, std::int32_t size) const;
    // Text of id index: its length up to and including the two closing zeros, writing at most
    // size bytes to buffer (null: count only, no limit). When the size is reached the last
    // byte written is 0 and the size is returned; a text that runs past the data ends there.
    std::int32_t readText(std::uint32_t index, char* buffer, std::int32_t size) const;
    // Index of the id, -1 when absent.
    std::int32_t findIndex(const char* id) const;
    const FixedName& name() const { return name_; }
    std::uint32_t idCount() const { return idCount_; }

    PackedTextResource() = default;  // through create

private:
    friend class GuiTxtResManager;
    PackedTextResource* next_ = nullptr;
    FixedName name_{};
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::uint32_t blockCount_ = 0;
    std::uint32_t blockTable_ = 0;  // offset of the block offsets
    std::uint32_t index_ = 0;       // offset of the index
    std::uint32_t idCount_ = 0;
    char* ids_ = nullptr;
    const char** idPointers_ = nullptr;
    std::uint32_t textBase_ = 0;  // offset of the text base
};

namespace api {
// The published GUI manager's text table, under its lock: registering a loaded text pack (0,
// or -1 when under 20 bytes or refused), removing it, and copying the text of an id (plain
// tables first, then packed resources) into out; the bytes copied, 0 when absent.
std::int32_t loadTextResource(const FixedName& name, const std::uint8_t* data, std::size_t size);
void unloadTextResource(const FixedName& name);
std::int32_t copyText(const char* id, char* out, std::int32_t size);
// Drops every table of the published manager (shutdown and tests).
void resetTextTable();
}  // namespace api

}  // namespace vireo::gui
