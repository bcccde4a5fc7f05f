/*
 * Turns a text id or a literal into the text a screen shows and tracks who owns the buffer.
 * Setting by name tries the manager's decoded text first, then its plain table entry for a "$"
 * name, and copies other names as literals. Decoded text has its references expanded one at a
 * time; each expansion fills a temporary string, so setting and expanding recurse into each other,
 * bounded by two thread-local counters. The old buffer is released before the ownership flag is
 * updated for the new one.
 */
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextUtil.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace vireo::gui {
namespace {

constexpr char kEmpty[2] = {0, 0};
constexpr std::size_t kNameSize = 31;
constexpr char kDefaultMountName[] = "$f846";
constexpr std::uint8_t kArticleTag = 4;

// The nesting of references on this thread and what is left of the outermost setting's
// expansions.
thread_local std::int32_t t_depth = 0;
thread_local std::int32_t t_expansionsLeft = 0;

char* allocateText(std::size_t size) {
    return static_cast<char*>(GuiMemoryAllocator::allocate(size));
}

char* emptyOwnedText() {
    char* text = allocateText(2);
    text[0] = text[1] = 0;
    return text;
}

enum class MountName { kNone, kBare, kArticle, kCapital };

MountName mountNameOf(const char* key, std::size_t length) {
    // The length is compared first because key need not end there: setWithNameToken passes a
    // pointer into a name whose next character is ')'.
    auto is = [&](const char* what) { return length == std::strlen(what) && std::memcmp(key, what, length) == 0; };
    if (is("#galloon")) return MountName::kBare;
    if (is("#a-galloon")) return MountName::kArticle;
    if (is("#A-galloon")) return MountName::kCapital;
    return MountName::kNone;
}

// The riding bird's name: the player's between two raw toggles, or the default name (with
// its article, capitalised, for the two article forms).
void resolveMountName(MountName kind, GuiString& out) {
    char name[kNameSize] = {};
    db::DatabaseMenu::copyCheckedText(name, sizeof name);
    if (name[0]) {
        // A 30-character name, the two toggles and the terminator fill these 33 bytes exactly.
        char raw[kNameSize + 2];
        std::snprintf(raw, sizeof raw, "\x05%s\x05", name);
        out.copyFrom(raw);
        return;
    }
    if (kind == MountName::kBare) {
        out.set(kDefaultMountName);
        return;
    }
    GuiString fallback;
    fallback.set(kDefaultMountName);
    const char* text = fallback.text() ? fallback.text() : kEmpty;
    char result[64];
    if (const char* article = util::findTaggedPartUnchecked(text, kArticleTag)) {
        std::snprintf(result, sizeof result, "%s %s", article, text);
    } else {
        std::snprintf(result, sizeof result, "%s", text);
    }
    // Both article forms reach this point with the same text. Only the first letter differs, which
    // is the article's when the default name has one and otherwise the name's own.
    if (kind == MountName::kCapital) util::capitalizeFirst(result);
    out.copyFrom(result);
}

}  // namespace

const char* GuiString::emptyText() {
    return kEmpty;
}

GuiString::~GuiString() {
    release();
}

void GuiString::swap(GuiString& other) {
    std::swap(text_, other.text_);
    std::swap(source_, other.source_);
    std::swap(flags_, other.flags_);
    std::swap(start_, other.start_);
}

void GuiString::release() {
    // Leaves kOwned set after freeing, so every path that calls this must then set or clear the
    // flag to match the new text_.
    if (!(flags_ & kOwned)) return;
    GuiMemoryAllocator::free(text_);
    text_ = nullptr;
}

void GuiString::own(char* buffer) {
    text_ = buffer;
    flags_ = std::uint16_t((flags_ & ~kResolved) | kOwned);
}

void GuiString::set(const char* name, bool convert) {
    release();
    source_ = name;
    if (!name) {
        flags_ &= std::uint16_t(~kOwned);
        return;
    }
    if (!*name) {
        text_ = const_cast<char*>(kEmpty);  // shared, never written
        flags_ &= std::uint16_t(~(kResolved | kOwned));
        return;
    }
    GuiManager* manager = getGuiManager();
    if (char* decoded = manager->getDecodedText(name)) {
        // The decoded buffer comes from the text tables' allocator. It is copied to the GUI heap,
        // because release() frees with GuiMemoryAllocator, and is then returned through freeText.
        const std::size_t length = util::guiTextLength(decoded);
        char* text = allocateText(length);
        std::memcpy(text, decoded, length);
        GuiTxtResManager::freeText(decoded);
        if (text[0] == '$' && text[1] != '(') {
            // A placeholder that was never filled in.
            GuiMemoryAllocator::free(text);
            // own() also clears kResolved, so expandReference treats such a text as missing and
            // goes on to its next candidate id.
            own(emptyOwnedText());
            return;
        }
        if (t_depth == 0) t_expansionsLeft = kMaxExpansions;
        if (t_depth < kMaxReferenceDepth) {
            ++t_depth;
            // The budget is shared with the nested settings made inside expandReference and is
            // reduced only after they return. When an inner level uses it up, the outer levels
            // still subtract one each and take it below zero, so the test has to be > 0 and not !=
            // 0.
            while (t_expansionsLeft > 0) {
                char* expanded = expandReference(text);
                if (!expanded) break;
                --t_expansionsLeft;
                GuiMemoryAllocator::free(text);
                text = expanded;
            }
            --t_depth;
        }
        text_ = text;
        flags_ |= kResolved | kOwned;
        return;
    }
    if (name[0] == '$') {
        if (const TextEntry* entry = manager->findTextEntry(name)) {
            text_ = const_cast<char*>(entry->text);  // the table's, never written
            flags_ = std::uint16_t((flags_ | kResolved) & ~kOwned);
            return;
        }
        // An id that no table knows.
        own(emptyOwnedText());
        return;
    }
    // The first call only measures, giving the length without terminators; the two closing zeros
    // are added below for both kinds of literal.
    const std::size_t n = convert ? std::size_t(util::utf8ToText(nullptr, name)) : std::strlen(name);
    char* text = allocateText(n + 2);
    if (convert) {
        util::utf8ToText(text, name);
    } else {
        std::memcpy(text, name, n);
    }
    text[n] = text[n + 1] = 0;
    own(text);
}

void GuiString::setWithNameToken(const char* name, bool convert) {
    if (name && name[0] == '$' && name[1] == '(') {
        const std::size_t length = std::strlen(name);
        if (length >= 3 && name[length - 1] == ')' && mountNameOf(name + 2, length - 3) != MountName::kNone) {
            // The longest accepted name, "$(#A-galloon)", has 13 characters, so at least three
            // zero bytes remain and the copy ends with the two zeros of a GUI text.
            char whole[16] = {};  // a GUI text of the name alone
            std::memcpy(whole, name, length);
            if (char* expanded = expandReference(whole)) {
                set(nullptr);
                text_ = expanded;
                source_ = name;
                flags_ |= kOwned;
                return;
            }
        }
    }
    set(name, convert);
}

void GuiString::copyFrom(const char* text) {
    release();
    // The old buffer is already freed here, so text must not point into this string's own text.
    const std::size_t n = text ? std::strlen(text) : 0;
    char* buffer = allocateText(n + 2);
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = buffer[n + 1] = 0;
    source_ = text;
    own(buffer);
}

void GuiString::copyText(const char* text) {
    release();
    const char* from = text ? text : kEmpty;
    const std::size_t length = util::guiTextLength(from);
    char* buffer = allocateText(length);
    util::copyGuiText(buffer, from, length);
    source_ = text;
    own(buffer);
}

void GuiString::adopt(char* buffer) {
    release();
    source_ = buffer;
    own(buffer);
}

// Only the first part is searched, since strstr stops at its zero, but the later parts are carried
// over. For "Hi $(f1)!" the key is "$f1", before is 3, and after is 11 - 8 = 3: the '!' and both
// closing zeros.
char* GuiString::expandReference(const char* text) {
    if (!text) return nullptr;
    const char* open = std::strstr(text, "$(");
    if (!open) return nullptr;
    const char* close = std::strchr(open + 2, ')');
    if (!close) return nullptr;
    const std::size_t k = std::size_t(close - (open + 2));
    // With 27 characters, the '$', a three-character suffix and the terminator make exactly the 32
    // bytes of key and suffixed.
    if (k > kMaxReferenceLength) return nullptr;
    char key[32];  // room for a three-character suffix
    key[0] = '$';
    std::memcpy(key + 1, open + 2, k);
    key[k + 1] = 0;

    GuiString resolved;
    const char* inserted = kEmpty;
    if (const MountName kind = mountNameOf(key + 1, k); kind != MountName::kNone) {
        resolveMountName(kind, resolved);
        inserted = resolved.text() ? resolved.text() : kEmpty;
    } else {
        char suffixed[32];
        std::snprintf(suffixed, sizeof suffixed, "%s_ps", key);
        resolved.set(suffixed);
        // The suffixed ids take precedence over the plain one. If none resolves, inserted stays
        // empty and the reference simply disappears from the text.
        if (!resolved.isResolved()) {
            std::snprintf(suffixed, sizeof suffixed, "%s_xx", key);
            resolved.set(suffixed);
        }
        if (!resolved.isResolved()) resolved.set(key);
        if (resolved.isResolved() && resolved.text()) inserted = resolved.text();
    }

    const std::size_t before = std::size_t(open - text);
    // Only the first part of the inserted text is spliced in; copying its zeros as well would end
    // the main string before the rest of the original.
    const std::size_t middle = std::strlen(inserted);
    const std::size_t after = util::guiTextLength(text) - std::size_t(close + 1 - text);
    char* out = allocateText(before + middle + after);
    std::memcpy(out, text, before);
    std::memcpy(out + before, inserted, middle);
    std::memcpy(out + before + middle, close + 1, after);
    return out;
}

}  // namespace vireo::gui
