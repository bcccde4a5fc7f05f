/*
 * Works out which damage-source name a clip really means. A name without the leading "?" comes
 * back as it is; otherwise candidates are composed from the character and action names and offered
 * to the caller's lookup, and the weapon row is searched only after those fail. Composition
 * reports failure through its return value, so an overlong candidate drops out of its condition
 * before the lookup is asked.
 */
#include <app/common/accclip/AccClipDamageSourceNames.h>

#include <cstring>
#include <iterator>

namespace vireo::accclip {

namespace {

// The terminated text of a name; a name that fills all 16 bytes is read as its first 15.
struct Text {
    explicit Text(const FixedName& name) {
        std::memcpy(chars, name.chars, FixedName::kMaxLength);
        chars[FixedName::kMaxLength] = '\0';
    }
    char chars[FixedName::kSize];
};

bool tryName(const FixedName& candidate, DamageSourceKnown known, void* context) {
    return !candidate.isEmpty() && known && known(candidate, context);
}

}  // namespace

// `out` is emptied before the pieces are read, so no piece may point into it; that is why the
// resolver joins into one name and composes the candidate in another.
bool composeDamageSourceName(FixedName& out, const char* a, const char* b, const char* c) {
    FixedName::clear(out);
    const char* pieces[] = {a, b, c};
    std::size_t length = 0;
    for (const char* piece : pieces) {
        if (!piece) continue;
        const std::size_t n = std::strlen(piece);
        // `length` never passes the maximum, so the unsigned subtraction cannot wrap. With 10
        // characters written, a piece of 5 still fits, while one of 6 empties `out` and fails.
        if (n > FixedName::kMaxLength - length) {
            FixedName::clear(out);
            return false;
        }
        std::memcpy(out.chars + length, piece, n);
        length += n;
    }
    return true;
}

FixedName resolveDamageSourceName(const FixedName& name, const FixedName& chara, const FixedName& action,
                                  const DamageSourceWeaponRow* weapon, DamageSourceKnown known, void* context) {
    const Text text(name);
    if (text.chars[0] != '?') return FixedName::fromText(text.chars);
    const char* suffix = text.chars + 1;
    const Text c(chara), a(action);

    FixedName candidate{};
    // With character "c01", action "at1" and name "?_x" the order is "c01_at1_x", "c01at1_x",
    // "at1_x". The first has four pieces, one more than a single call takes, hence the
    // intermediate join.
    if (*suffix != '\0') {
        FixedName joined{};
        const bool underscoreFits = composeDamageSourceName(joined, c.chars, "_", a.chars);
        if (underscoreFits && composeDamageSourceName(candidate, joined.chars, suffix) &&
            tryName(candidate, known, context))
            return candidate;
        if (composeDamageSourceName(candidate, c.chars, a.chars, suffix) && tryName(candidate, known, context))
            return candidate;
        if (composeDamageSourceName(candidate, a.chars, suffix) && tryName(candidate, known, context))
            return candidate;
    } else {
        if (composeDamageSourceName(candidate, c.chars, "_", a.chars) && tryName(candidate, known, context))
            return candidate;
        if (composeDamageSourceName(candidate, c.chars, a.chars) && tryName(candidate, known, context))
            return candidate;
        if (composeDamageSourceName(candidate, a.chars) && tryName(candidate, known, context)) return candidate;
    }

    if (weapon) {
        FixedName joined{}, common{};
        const bool hasJoined = composeDamageSourceName(joined, c.chars, a.chars);
        const bool hasCommon = composeDamageSourceName(common, "co_", a.chars);
        const FixedName plain = FixedName::fromText(a.chars);
        for (std::size_t i = 0; i < std::size(weapon->motions); ++i) {
            const FixedName motion = FixedName::fromText(Text(weapon->motions[i]).chars);
            // The has-flags matter: a join that did not fit leaves an empty name, which would
            // otherwise equal an empty motion slot. The suffix plays no part here, and the source
            // found is returned without asking `known`.
            if (motion == plain || (hasJoined && motion == joined) || (hasCommon && motion == common))
                return FixedName::fromText(Text(weapon->sources[i]).chars);
        }
    }
    return FixedName{};
}

bool isPlayerFieldDamageSource(const FixedName& name) {
    static const char* const kNames[] = {"af999_99_0", "af999_99_1", "c_af999_99_0", "f372_af999_00",
                                         "f372_af999_01"};
    const Text text(name);
    for (const char* allowed : kNames)
        if (std::strcmp(text.chars, allowed) == 0) return true;
    return false;
}

}  // namespace vireo::accclip
