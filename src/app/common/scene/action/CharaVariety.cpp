// The `r_charavari` column table and the action-player utilities.
#include <app/common/scene/action/CharaVariety.h>

#include <app/common/scene/action/SceneActorActionPlayer.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace vireo::scene {

namespace {
std::uint32_t read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The column number is a template argument, so each instance reads one fixed offset. The first
// kCharaVarieties columns are 32-bit words from byte 0, the others 16-bit words from byte 128:
// column kCharaVarieties + 5 lies at byte 138.
template <int C>
std::uint32_t column(const std::uint8_t* row) {
    if constexpr (C < kCharaVarieties) {
        return read32(row + 4 * C);
    } else {
        const std::uint8_t* p = row + 128 + 2 * (C - kCharaVarieties);
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
    }
}

// Expands to one reader per column in ascending order, so a table index is the column number.
template <int... C>
constexpr std::array<CharaVarietyAccessor, sizeof...(C)> makeTable(std::integer_sequence<int, C...>) {
    return {&column<C>...};
}

struct ColumnNames {
    char names[kCharaVarietyColumns][16];
    // Column kCharaVarieties + 5 becomes "u16VariMiga01_1", whose 15 characters and terminator
    // fill the 16-byte slot exactly; a longer pattern would be cut.
    ColumnNames() {
        for (int c = 0; c < kCharaVarieties; ++c) std::snprintf(names[c], sizeof names[c], "uVariNode%02d", c);
        for (int c = kCharaVarieties; c < kCharaVarietyColumns; ++c)
            std::snprintf(names[c], sizeof names[c], "u16VariMiga%02d_%d", (c - kCharaVarieties) / 4,
                          (c - kCharaVarieties) % 4);
    }
};

// Bits [low, low + 14) of the word at byte, sign-extended, x 0.0625.
float fixed14(const std::uint8_t* row, int byte, int low) {
    // Bit 13 is the sign: raw 0x0010 gives 1.0, 0x3FFF gives -0.0625, and the range is -512 to
    // 511.9375. The field must end inside the 32-bit word, so low may be at most 18.
    const std::uint32_t raw = (read32(row + byte) >> low) & 0x3FFF;
    const std::int32_t value = (raw & 0x2000) ? static_cast<std::int32_t>(raw) - 0x4000 : static_cast<std::int32_t>(raw);
    return static_cast<float>(value) * 0.0625f;
}

bool finished(const ActionSlot::IScheduleObject* clip) { return clip->GetState() == 3; }
}  // namespace

const std::array<CharaVarietyAccessor, kCharaVarietyColumns> kCharaVarietyAccessors =
    makeTable(std::make_integer_sequence<int, kCharaVarietyColumns>{});

// The names are built on the first call and live until the process ends, so callers may keep the
// pointer.
const char* charaVarietyColumnName(std::int32_t c) {
    static const ColumnNames names;
    return c >= 0 && c < kCharaVarietyColumns ? names.names[c] : nullptr;
}

// Counting stops at the first zero mask, so masks 3, 5, 0, 9 count as 2 and the fourth is never
// chosen.
std::int32_t charaVarietyCount(const std::uint8_t* row) {
    std::int32_t n = 0;
    while (n < kCharaVarieties && kCharaVarietyAccessors[n](row) != 0) ++n;
    return n;
}

void setSlotChannelKey(ActionSlot* slot, const char* name) { slot->channelKey = actionChannelKey(name); }

bool slotHasChildClip(const ActionSlot* slot) { return slot->children[0] || slot->children[1]; }

// A clip of schedule kind 1 decides alone. Otherwise the children do: with none the slot counts as
// finished, and with two, one finished child is enough.
bool slotClipFinished(const ActionSlot* slot) {
    if (slot->clip && slot->clip->GetScheduleKind() == 1) return finished(slot->clip);
    if (!slotHasChildClip(slot)) return true;
    bool any = false;
    for (const auto* child : slot->children)
        if (child && finished(child)) any = true;
    return any;
}

float getVfxProxySizeX(const std::uint8_t* row) { return fixed14(row, 56, 13); }
float getVfxProxySizeY(const std::uint8_t* row) { return fixed14(row, 60, 0); }
float getProxySizeBattle(const std::uint8_t* row) { return fixed14(row, 64, 14); }
float getProxySizeAdd(const std::uint8_t* row) { return fixed14(row, 68, 0); }

// ---- Variations on the player ----

namespace {
// Shared by all players; a negative value leaves the choice to the random number.
std::int32_t gVariationOverride = -1;
}

void SceneActorActionPlayer::setCharaVariationOverride(std::int32_t index) { gVariationOverride = index; }

// Model "abcdef" with n 7 gives "abcdUV0007". The remainder keeps the number at four digits, so
// 12345 becomes 2345. A model name under four characters gets no suffix.
FixedName SceneActorActionPlayer::charaVariationId(const FixedName& model, std::uint32_t n) {
    char text[32] = {};
    std::size_t length = 0;
    while (length < 4 && model.chars[length]) ++length;
    std::memcpy(text, model.chars, length);
    if (length == 4) std::snprintf(text + 4, sizeof text - 4, "UV%04u", n % 10000);
    return FixedName::fromText(text);
}

std::int32_t SceneActorActionPlayer::applyCharaVariation(const FixedName& model, const std::uint8_t* row,
                                                         std::uint32_t random) {
    if (!row) return -1;
    const std::int32_t count = charaVarietyCount(row);
    // Also keeps the remainder below from dividing by zero.
    if (count == 0) return -1;
    std::int32_t d = static_cast<std::int32_t>(random % static_cast<std::uint32_t>(count));
    // An override past the end takes the last variation: with a count of 3, random 7 picks 1,
    // while override 5 picks 2.
    if (gVariationOverride >= 0) d = gVariationOverride < count ? gVariationOverride : count - 1;
    const std::uint32_t mask = kCharaVarietyAccessors[d](row);
    // The low six bits always survive, and the AND can only clear groups: 0xFF with variation mask
    // 0x80 becomes 0xFF & 0xBF = 0xBF. A second call narrows the result of the first.
    if (mask != 0) meshGroupMaskB_ &= static_cast<std::int32_t>(mask | 0x3F);
    ActionRequest request;
    request.flags = (1u << 14) | (1u << 24);
    request.loopLimit = 1;
    request.enhanceId = 0;
    request.enhanceByteA = request.enhanceByteB = 0xFF;
    for (std::int32_t k = 0; k < 4; ++k) {
        // Each variation owns four consecutive columns: d 2 and k 1 read column kCharaVarieties +
        // 9. A zero there requests nothing, and the later ones are still tried.
        const std::uint32_t n = kCharaVarietyAccessors[kCharaVarieties + 4 * d + k](row);
        if (n != 0) requestAction(charaVariationId(model, n), request, nullptr);
    }
    return d;
}

}  // namespace vireo::scene
