/*
 * Works out which enhancement motions an actor owns and files them, with their weights, into the
 * lists the pickers draw from. resolve() marks the owned rows first, and a Builder then files only
 * marked rows, so the marks must be complete before the first list is filled. The fixed masks read
 * back the expression, thinking and sadness lists, so they must come after those. An actor that
 * owns nothing ends up with empty lists and kNone rows, not with an error.
 */
#include <app/common/animation/EnhanceCandidateTable.h>

#include <cstring>
#include <initializer_list>

namespace vireo::animation {

// Reads past the record give 0, so a short or absent record acts as if its bits were clear.
// Testing offset > size first keeps size - offset from wrapping: with size 40, offset 36 is read
// and offset 37 gives 0. The memcpy allows unaligned offsets.
std::uint32_t EnhanceRecord::wordAt(std::uint32_t offset) const {
    if (!bytes || offset > size || size - offset < 4) return 0;
    std::uint32_t w;
    std::memcpy(&w, bytes + offset, 4);
    return w;
}

namespace {

constexpr std::uint8_t kNone = EnhanceMotionTable::kNone;
constexpr std::int32_t kNoByte = -1;

class Builder {
public:
    Builder(EnhanceCandidateTable& t, const EnhanceActor& actor)
        : t_(t), spec_(actor.charaSpecRecord()), weights_(actor.enhanceWeightRecord()) {}

    bool has(std::int32_t row) const { return row >= 0 && row < EnhanceMotionTable::kRows && t_.has[row]; }
    // The walking row when the actor has it, else the standing row.
    std::uint8_t orStanding(std::int32_t walking, std::int32_t standing) const {
        // The standing row is returned unchecked; add() drops it if the actor lacks it too.
        return std::uint8_t(has(walking) ? walking : standing);
    }
    // A set bit closes the gate, so callers add their rows only when this is false.
    bool gate(std::int32_t word, std::int32_t bit) const { return word >= 0 && spec_.bitAt(std::uint32_t(word), bit); }
    // Without a weight record, or for rows that name no byte, the weight is 100. A stored 0 takes
    // the row out of that list, because add() drops weights below 1.
    std::int32_t weight(std::int32_t byte) const {
        if (byte == kNoByte || !weights_.exists()) return 100;
        return weights_.byteAt(std::uint32_t(byte));
    }
    // The result of push() is ignored, so a candidate that comes after the list is full is lost
    // silently; the order of the add calls decides which one.
    template <std::int32_t N>
    void add(EnhanceList<N>& list, std::int32_t row, std::int32_t byte = kNoByte) const {
        if (!has(row)) return;
        const std::int32_t w = weight(byte);
        if (w < 1) return;
        list.push(std::uint8_t(row), std::uint8_t(w));
    }
    // With fallback, a missing walking row is replaced by the standing one; without it, the
    // walking list simply goes without. Both forms read the same weight byte.
    template <std::int32_t S, std::int32_t W>
    void addPair(EnhanceListPair<S, W>& list, std::int32_t standing, std::int32_t walking, bool fallback = true,
                 std::int32_t byte = kNoByte) const {
        add(list.standing, standing, byte);
        add(list.walking, fallback ? orStanding(walking, standing) : walking, byte);
    }

    EnhanceCandidateTable& t_;
    EnhanceRecord spec_, weights_;
};

void resolve(EnhanceCandidateTable& t, const EnhanceActor& actor) {
    // With the top bit set nothing is marked, and all lists built afterwards stay empty.
    if (actor.motionFlagWord() & 0x80000000u) return;
    const EnhanceRecord spec = actor.charaSpecRecord();
    const EnhanceRecord avail = actor.availabilityRecord();
    for (std::int32_t i = 0; i < EnhanceMotionTable::kRows; ++i) {
        const EnhanceMotion& m = EnhanceMotionTable::row(i);
        // Exclusion is tested before availability, so an excluded row stays out even if the
        // availability record grants it.
        if (spec.exists() && m.exclusionWord >= 0 && spec.bitAt(std::uint32_t(m.exclusionWord), m.exclusionBit)) continue;
        if (avail.exists() && m.availabilityBit >= 0) {
            // The record alone decides here, with no search by name. Bit 33 (row 49) is bit 1 of
            // the word at byte offset 4.
            t.has[i] = avail.bitAt(std::uint32_t(m.availabilityBit / 32) * 4, m.availabilityBit % 32);
            continue;
        }
        // The nameless last row is never marked, so kNone cannot enter a list.
        if (m.name.isEmpty()) continue;
        t.has[i] = actor.findMotion(m.name);
    }
}

}  // namespace

// Clearing first matters on a rebuild: resolve() skips excluded rows without writing false, and
// push() appends to what is there.
void EnhanceCandidateTable::build(const EnhanceActor& actor) {
    *this = EnhanceCandidateTable{};
    resolve(*this, actor);
    Builder b(*this, actor);

    for (std::int32_t k = 0; k <= 8; ++k) b.addPair(expression, k, 74 + k);
    // The standing mask follows the list, while the walking mask counts only real walking rows. An
    // actor with row 2 but not row 76 has row 2 in its walking list, yet bit 2 of the walking mask
    // stays clear.
    for (std::int32_t i = 0; i < expression.standing.count; ++i) fixedMask[0] |= std::uint16_t(1u << expression.standing.rows[i]);
    for (std::int32_t k = 0; k <= 8; ++k)
        if (b.has(74 + k)) fixedMask[1] |= std::uint16_t(1u << k);
    for (std::int32_t k : {0, 1, 7}) b.addPair(joy, k, 74 + k);
    for (std::int32_t k : {3, 4, 5, 8}) b.addPair(dismay, k, 74 + k);
    for (std::int32_t k : {4, 5}) b.addPair(sorrow, k, 74 + k);
    b.addPair(cheer, 1, 75), b.addPair(cheer, 99, 116), b.addPair(cheer, 102, 119);
    b.addPair(weariness, 4, 78), b.addPair(weariness, 98, 115), b.addPair(weariness, 104, 121),
        b.addPair(weariness, 105, 122);
    for (std::int32_t k : {110, 111}) b.addPair(eating, k, k);
    b.addPair(hunger, 100, 117);
    {
        const std::int32_t standing[14] = {61, 132, 133, 172, 174, 176, 178, 180, 182, 62, 7, 6, 108, 109};
        const std::int32_t walking[14] = {63, 170, 171, 173, 175, 177, 179, 181, 183, 64, 81, 80, 125, 126};
        // The walking list holds 13: a fourteenth walking candidate is dropped.
        for (std::int32_t j = 0; j < 14; ++j) b.addPair(talk, standing[j], walking[j], false, 56 + j);
    }
    b.addPair(anger, 2, 76), b.addPair(anger, 3, 77), b.addPair(anger, 103, 120);
    b.addPair(calling, 6, 80), b.addPair(calling, 7, 81), b.addPair(calling, 146, 147);
    b.addPair(denial, 3, 77), b.addPair(denial, 184, 185);
    // For the player this list stays empty.
    if (!actor.isPlayer()) {
        b.addPair(chatter, 61, 63, false, 4);
        b.addPair(chatter, 132, 170, false, 15);
        b.addPair(chatter, 133, 171, false, 15);
    }
    b.addPair(nod, 7, 81);
    for (std::int32_t k = 0; k < 4; ++k) b.add(look, 65 + k, 52 + k);
    for (std::int32_t k = 0; k < 2; ++k) {
        if (!b.gate(32, 18 + k)) b.addPair(rain, 49 + k, 55 + k, false);
        if (!b.gate(32, 20 + k)) b.addPair(cold, 51 + k, 57 + k, false);
    }
    // A gate can cover more than a row's own exclusion bit: bit 22 already excludes row 73 in
    // resolve(), and here it keeps out row 148 as well.
    if (!b.gate(32, 22)) b.add(contact, 73, 43), b.add(contact, 148, 44);
    if (!b.gate(32, 31)) b.add(thinking, 6, 25), b.add(thinking, 134, 26), b.add(thinking, 7, 28);
    if (!b.gate(32, 28)) {
        const std::int32_t rows[4] = {4, 162, 132, 133};
        for (std::int32_t k = 0; k < 4; ++k) b.add(sadness, rows[k], 29 + k);
    }
    // The bit stands for the whole list: with row 6 missing but row 134 present, bit 6 is still
    // set.
    if (thinking.count) fixedMask[0] |= 1u << 6;
    if (sadness.count) fixedMask[0] |= 1u << 4;
    for (std::int32_t k = 0; k < 3; ++k) b.add(seated, 135 + k, 33 + k);
    // These rows are usable only when both companion rows exist; otherwise the list stays empty.
    if (b.has(163) && b.has(164))
        for (std::int32_t k = 0; k < 3; ++k) b.add(seatedEating, 138 + k, 36 + k);
    if (b.has(165) && b.has(166))
        for (std::int32_t k = 0; k < 3; ++k) b.add(seatedReading, 141 + k, 40 + k);
    if (b.has(157) && b.has(159)) b.add(seatedPraying, 158);
    for (std::int32_t k = 0; k < 7; ++k) b.add(drinking, 149 + k, 45 + k);
    b.add(cooking, 156);
    for (std::int32_t k = 0; k < 3; ++k) b.add(groundPose, 190 + k, 70 + k);

    // Habits.
    {
        // The standing habits add up to exactly 27 entries when everything is present, which is
        // the list's capacity. One more needs a larger list, or the last one added is dropped.
        const std::int32_t standing[4] = {98, 100, 104, 105}, walking[4] = {115, 117, 121, 122};
        for (std::int32_t k = 0; k < 4; ++k) b.addPair(habit, standing[k], walking[k], true, k);
        const std::int32_t scratch[9] = {61, 132, 133, 172, 174, 176, 178, 180, 182};
        const std::int32_t scratchWalking[9] = {63, 170, 171, 173, 175, 177, 179, 181, 183};
        const std::int32_t scratchByte[9] = {4, 15, 16, 17, 18, 19, 20, 21, 22};
        for (std::int32_t k = 0; k < 9; ++k) b.addPair(habit, scratch[k], scratchWalking[k], false, scratchByte[k]);
        if (!b.gate(24, 30)) b.add(habit.standing, 46, 5), b.add(habit.walking, 48, 5);
        for (std::int32_t k = 0; k < 4; ++k) b.addPair(habit, 65 + k, 193 + k, true, 6 + k);
        const std::int32_t weather[4] = {49, 50, 51, 52};
        for (std::int32_t k = 0; k < 4; ++k)
            if (!b.gate(32, 18 + k)) b.addPair(habit, weather[k], 55 + k, false, 10 + k);
        b.addPair(habit, 69, 70, false, 14);
        // Rows 132 and 133 were offered above too, so the standing list can hold them twice.
        if (!b.gate(24, 29)) b.add(habit.standing, 132, 15), b.add(habit.standing, 133, 15);
        b.addPair(habit, 6, 80, true, 23);
        b.addPair(habit, 134, 134, false, 24);
    }
    for (std::int32_t k = 0; k < 3; ++k) {
        b.add(run, 83 + k);
        // The fallback works row by row: if only row 87 is missing, row 84 takes its place between
        // 86 and 88.
        b.add(runInRain, b.has(86 + k) ? 86 + k : 83 + k);
    }

    // Gesture pairs of types 46-56.
    struct Pair {
        std::uint8_t standing, walking;
        bool fallback;
    };
    constexpr Pair kPairTable[kPairs] = {{71, 72, false},   {107, 124, true}, {106, 123, true}, {114, 131, true},
                                         {113, 130, true},  {101, 118, true}, {112, 129, true}, {144, 145, false},
                                         {160, 161, false}, {186, 187, false}, {188, 189, false}};
    // Both cells are written even when nothing is found, because their initial 0 would read as row
    // 0, a real motion.
    for (std::int32_t p = 0; p < kPairs; ++p) {
        const Pair& pr = kPairTable[p];
        const bool gated = (p == 0 || p == 7) && b.gate(32, 23);
        const std::uint8_t s = !gated && b.has(pr.standing) ? pr.standing : kNone;
        std::uint8_t w = !gated && b.has(pr.walking) ? pr.walking : kNone;
        if (w == kNone && pr.fallback) w = s;
        pairs[p][0] = s;
        pairs[p][1] = w;
    }
    actStanding = b.has(167) ? 167 : kNone;
    act = b.has(168) ? 168 : kNone;
    actYamai = b.has(169) ? 169 : kNone;
    seatedSpecial = b.has(136) ? 136 : kNone;
    // Group g covers rows 9 + 4g to 12 + 4g, so group 9 ends at row 48. Missing rows close up, so
    // a list index need not equal k.
    for (std::int32_t g = 0; g < kGroups; ++g)
        for (std::int32_t k = 0; k < 4; ++k) b.add(groups[g], 9 + 4 * g + k);

    // Lip-sync gesture table: (code, parameter) to a row and its suppression mask.
    auto cell = [&](std::int32_t code, std::int32_t param, std::int32_t row, std::uint8_t mask) {
        // A missing row leaves the cell at kNone. Code and parameter are not checked here and must
        // stay below 12 and 5.
        if (!b.has(row)) return;
        gestures[code][param].row = std::uint8_t(row);
        gestures[code][param].mask = mask;
    };
    // Codes 1 and 6 get no cells and so stay without a gesture. The mask goes with the row: 11
    // carries 0x10, 10 carries 0x20, 12 carries both, and 7 and 9 carry none.
    cell(0, 1, 7, 0);
    for (std::int32_t c : {2, 7}) cell(c, 1, 11, 0x10), cell(c, 2, 10, 0x20), cell(c, 3, 9, 0);
    for (std::int32_t c : {3, 8}) cell(c, 1, 11, 0x10);
    for (std::int32_t c : {4, 9}) cell(c, 1, 10, 0x20);
    for (std::int32_t c : {5, 10}) cell(c, 1, 11, 0x10), cell(c, 2, 10, 0x20), cell(c, 3, 12, 0x30);
    cell(11, 0, 11, 0x10), cell(11, 1, 10, 0x20), cell(11, 2, 9, 0), cell(11, 3, 12, 0x30), cell(11, 4, 12, 0x30);
}

}  // namespace vireo::animation
