// Which of the enhancement motions one actor really has, resolved once from its records and
// its action pack, filed into fixed-capacity byte lists of motion-table rows: the candidate
// lists with their weights, the gesture pairs, the single motions, the conversation groups
// and the lip-sync gesture table that the enhance controller's pickers draw from.
#pragma once
#include <app/common/animation/EnhanceActor.h>
#include <app/common/animation/EnhanceMotionTable.h>

#include <cstdint>

namespace vireo::animation {

template <std::int32_t N>
struct EnhanceList {
    static constexpr std::int32_t kCapacity = N;
    std::uint8_t rows[N]{};
    std::uint8_t weights[N]{};
    std::uint8_t count = 0;
    // False (nothing written) once the list is full.
    bool push(std::uint8_t row, std::uint8_t weight = 100) {
        if (count >= N) return false;
        rows[count] = row;
        weights[count++] = weight;
        return true;
    }
    bool empty() const { return count == 0; }
};

// A list in its standing form (character kind 0) and its walking form (any other kind).
template <std::int32_t S, std::int32_t W = S>
struct EnhanceListPair {
    EnhanceList<S> standing;
    EnhanceList<W> walking;
};

struct EnhanceGestureCell {
    std::uint8_t row = EnhanceMotionTable::kNone;
    std::uint8_t mask = 0;
};

struct EnhanceCandidateTable {
    static constexpr std::int32_t kPairs = 11;  // request types 46-56
    static constexpr std::int32_t kGroups = 10;

    bool has[EnhanceMotionTable::kRows]{};

    EnhanceListPair<9> expression;
    std::uint16_t fixedMask[2]{};  // standing, walking
    EnhanceListPair<3> joy;
    EnhanceListPair<4> dismay;
    EnhanceListPair<2> sorrow;
    EnhanceListPair<4> cheer, weariness, eating, hunger;
    EnhanceListPair<14, 13> talk;
    EnhanceListPair<4> anger, calling;
    EnhanceListPair<2> denial;
    EnhanceListPair<4> chatter;
    EnhanceListPair<2> nod;
    EnhanceList<4> look;
    EnhanceListPair<2> rain, cold;
    EnhanceList<2> contact;
    EnhanceList<3> thinking;
    EnhanceList<4> sadness;
    EnhanceList<3> seated, seatedEating, seatedReading;
    EnhanceList<1> seatedPraying;
    EnhanceList<7> drinking;
    EnhanceList<1> cooking;
    EnhanceList<3> groundPose;
    EnhanceListPair<27> habit;
    EnhanceList<3> run, runInRain;

    // Standing and walking row of each gesture pair; kNone when missing.
    std::uint8_t pairs[kPairs][2]{};
    std::uint8_t actStanding = EnhanceMotionTable::kNone;  // "w_st_act1"
    std::uint8_t act = EnhanceMotionTable::kNone;          // "w_act1"
    std::uint8_t actYamai = EnhanceMotionTable::kNone;     // "w_ym_act1"
    std::uint8_t seatedSpecial = EnhanceMotionTable::kNone;  // "w_st_kaku2"
    EnhanceList<4> groups[kGroups];
    EnhanceGestureCell gestures[12][5]{};

    // Resolves the actor's motions and fills every list; the table is cleared first.
    void build(const EnhanceActor& actor);
};

}  // namespace vireo::animation
