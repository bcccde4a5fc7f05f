/*
 * Builds the caption table in a growing word list and copies it into one engine block at the end,
 * so a half-built table is never published. Load goes through sections and their keys, writing
 * texts first and noting their word offsets for the lists that follow. GetText goes the other way,
 * from language list to key list to text, and compares hashes, so the names themselves are not
 * stored. Load frees the old block first, so callers must fetch their texts again after it.
 */
#include <Kiva/Engine/Fw/Menu/LocalizationManager.h>

#include <Kiva/Engine/Common/Math/NameHash.h>

#include <bit>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Common/IniText.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {
namespace {

namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Common::IniTextWide;

// A text is read straight out of the word table as UTF-16.
static_assert(std::endian::native == std::endian::little);

LocalizationManager* gManager = nullptr;
const char16_t kMissing[] = u"*";
constexpr std::uint32_t kNameBufferBytes = 512;

// Keeps the low byte of each unit (at most 255 characters), as the names are plain ASCII.
void Narrow(const char16_t* wide, char* out) {
    // Stops at 255 to leave room for the terminator in the caller's 256-byte buffer.
    std::size_t i = 0;
    for (; i < 255 && wide[i]; ++i) out[i] = char(wide[i] & 0xFF);
    out[i] = '\0';
}

struct Pair {
    std::uint32_t hash, offset;
};

}  // namespace

std::uint32_t NameHash(const char* name) { return ::Varn::Kiva::Engine::Common::Math::NameHash(name); }

LocalizationManager::LocalizationManager() { gManager = this; }

LocalizationManager::~LocalizationManager() {
    Load(nullptr);
    if (gManager == this) gManager = nullptr;
}

LocalizationManager* GetLocalizationManager() { return gManager; }

void LocalizationManager::Load(const char16_t* text) {
    if (table) Mem::FreeBlock(table);
    // Cleared before the early returns below, so GetText then answers "*" instead of reading the
    // freed block.
    table = nullptr;
    languageTable = 0;
    if (!text) return;
    if (text[0] == 0xFFFE) return;  // byte-swapped: not ours to read
    if (text[0] == 0xFEFF) ++text;

    std::vector<std::uint32_t> words;
    std::vector<Pair> languages;
    char16_t section[kNameBufferBytes / 2];
    char16_t key[kNameBufferBytes / 2];
    char16_t value[kNameBufferBytes / 2];
    char narrow[256];
    for (std::int32_t i = 0; IniTextWide::GetSectionName(i, section, kNameBufferBytes, text); ++i) {
        Narrow(section, narrow);
        const std::uint32_t languageHash = NameHash(narrow);
        std::vector<Pair> keys;
        for (std::int32_t j = 0; IniTextWide::GetKeyName(section, j, key, kNameBufferBytes, text); ++j) {
            Narrow(key, narrow);
            // The offset is the list's size before the text is appended, hence the index of the
            // text's first word.
            keys.push_back({NameHash(narrow), std::uint32_t(words.size())});
            // A key whose value cannot be read still gets an entry with an empty text, so its
            // caption is empty rather than "*".
            if (!IniTextWide::GetValue(section, key, value, kNameBufferBytes, text)) value[0] = 0;
            // Units two per word, first low, through the terminating unit.
            std::uint32_t units = 0;
            while (units < kMaxTextUnits && value[units]) ++units;
            // The bound includes the terminator. "OK" gives two words, O and K packed and then a
            // zero word; "Abc" also gives two, the second holding c with a zero upper half that
            // ends the text.
            for (std::uint32_t u = 0; u <= units; u += 2) {
                const std::uint32_t low = u < units ? value[u] : 0;
                const std::uint32_t high = u + 1 < units ? value[u + 1] : 0;
                words.push_back(low | (high << 16));
            }
            words.push_back(0);
        }
        languages.push_back({languageHash, std::uint32_t(words.size())});
        for (const Pair& p : keys) {
            words.push_back(p.hash);
            words.push_back(p.offset);
        }
        words.push_back(0);
    }
    const std::uint32_t languageStart = std::uint32_t(words.size());
    for (const Pair& p : languages) {
        words.push_back(p.hash);
        words.push_back(p.offset);
    }
    words.push_back(0);

    Mem::Space* space = Mem::GetDefaultSpace();
    if (!space) space = Mem::GetGlobalSpace();
    auto* memory = static_cast<std::uint32_t*>(space->Allocate(words.size() * 4, Mem::MakeTag("Kiva.Fw.Framework", 128)));
    if (!memory) {
        ::Varn::Kiva::Engine::EngineLog("[LocalizationManager] no memory for the caption table\n", 1);
        return;
    }
    // Offsets count from the table start, so the words can be copied without adjusting them.
    std::memcpy(memory, words.data(), words.size() * 4);
    table = memory;
    languageTable = languageStart;
}

const char16_t* LocalizationManager::GetText(std::uint32_t languageHash, const char* identifier) const {
    if (!table) return kMissing;
    const std::uint32_t id = NameHash(identifier);
    // Hashes are never 0 in practice; the zero word ends each list.
    for (const std::uint32_t* lang = table + languageTable; lang[0] != 0; lang += 2) {
        if (lang[0] != languageHash) continue;
        for (const std::uint32_t* k = table + lang[1]; k[0] != 0; k += 2)
            if (k[0] == id) return reinterpret_cast<const char16_t*>(table + k[1]);
        // The language was found but lacks the identifier; no other language is tried.
        return kMissing;
    }
    return kMissing;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
