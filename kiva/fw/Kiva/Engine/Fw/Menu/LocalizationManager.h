// The window menu's captions in the user's language. Load turns a UTF-16 ini text (one
// section per language, one key per menu identifier) into one table of 32-bit words; GetText
// answers the text of an identifier in a language with a pointer into that table. Languages
// and identifiers are known by their FNV-1 hashes (NameHash). Main thread only; one instance
// is published at a time.
//
// Table words, all little-endian: first the texts, each its UTF-16 units two per word (first
// unit low) up to and including the terminating unit, then one zero word; then per section
// its key list {identifier hash, text offset} pairs and a zero word; then at languageTable
// the language list {language hash, key-list offset} pairs and a zero word. Offsets count
// words from the table start, so every text is directly a zero-terminated UTF-16 string.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {

// FNV-1 (multiply, then xor) over the bytes up to the terminating zero; 0x811C9DC5 for "".
std::uint32_t NameHash(const char* name);

class LocalizationManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::uint32_t kMaxTextUnits = 256;

    LocalizationManager();
    ~LocalizationManager() override;
    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

    // Replaces the table; null only frees it. A text starting with a byte-swapped mark
    // (0xFFFE) leaves no table; a leading 0xFEFF is skipped. Sections and keys that appear
    // twice: the first wins. A failed allocation leaves no table (logged).
    void Load(const char16_t* text);
    // The text, valid until the next Load; the constant "*" when there is no table, or the
    // language or identifier is unknown.
    const char16_t* GetText(std::uint32_t languageHash, const char* identifier) const;

    const std::uint32_t* GetTable() const { return table; }
    std::uint32_t GetLanguageTable() const { return languageTable; }

private:
    std::uint32_t* table = nullptr;  // from "DefaultSpace", 128-byte aligned
    std::uint32_t languageTable = 0;
};

LocalizationManager* GetLocalizationManager();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
