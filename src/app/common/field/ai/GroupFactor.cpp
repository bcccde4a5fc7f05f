// The group-conversation factors of the mob NPCs.
#include <app/common/field/ai/GroupFactor.h>

namespace vireo::field::ai {

namespace {
// Claimed by startGroupConversation, given back by refresh, and read by groupActionFor. Only the
// inUse mark tells whether the stored handles count.
GroupFactor gFactors[2];
constexpr std::int32_t kMaxCandidates = 20;
// The square of 15.0, so the distance test needs no square root. The test excludes the edge: a
// candidate exactly 15.0 away is turned down.
constexpr float kGroupRadiusSq = 225.0f;
}  // namespace

// Does not look at inUse, and -1 would match an empty slot. Callers therefore check the mark and
// the sign of the handle first.
bool GroupFactor::holds(std::int32_t handle) const {
    if (handle == leader) return true;
    for (std::int32_t m : members)
        if (m == handle) return true;
    return false;
}

bool GroupFactor::refresh(bool (*isActor)(std::int32_t)) {
    bool member = false;
    for (std::int32_t m : members)
        if (m >= 0 && isActor(m)) member = true;
    // Members are not dropped one by one: a dead one keeps its slot while the leader and another
    // member live.
    if (leader < 0 || !isActor(leader) || !member) {
        leader = -1;
        for (std::int32_t& m : members) m = -1;
    }
    const bool remains = leader >= 0;
    // Record bits 14-29 can keep a factor in use after its handles are cleared, which also keeps
    // startGroupConversation from taking it.
    if (!remains && (recordFlags & 0x3fffc000u) == 0) {
        inUse = false;
        value = 0.0001f;
    }
    return remains;
}

GroupFactor& groupFactor(std::int32_t which) { return gFactors[which == 0 ? 0 : 1]; }

void clearGroupFactors() {
    for (GroupFactor& f : gFactors) f.inUse = false;
}

// The tests run in order and are not symmetric: an NPC with only 0x10000 accepts a candidate with
// 0x8000, but an NPC with 0x8000 refuses one with only 0x10000.
bool isGroupClassCompatible(std::uint32_t own, std::uint32_t candidate) {
    if ((own & 0x20c00u) != 0) return (candidate & 0x20c00u) != 0;
    if ((own & 0x8000u) != 0) return (candidate & 0x8000u) != 0;
    if ((own & 0x10000u) != 0) return (candidate & 0x18000u) != 0;
    if ((own & 0x2u) != 0) return (candidate & 0x2u) != 0;
    if ((own & 0x2000u) != 0) return (candidate & 0x2000u) != 0;
    return true;
}

GroupFactor* startGroupConversation(std::int32_t handle, std::uint32_t classWord, const float position[3],
                                    const GroupCandidate* candidates, std::int32_t count, std::int32_t partners) {
    GroupFactor* factor = !gFactors[0].inUse ? &gFactors[0] : !gFactors[1].inUse ? &gFactors[1] : nullptr;
    if (factor == nullptr) return nullptr;
    const GroupFactor& other = factor == &gFactors[0] ? gFactors[1] : gFactors[0];
    std::int32_t found[kMaxCandidates];
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count && n < kMaxCandidates; ++i) {
        // Candidates are taken in list order, not by distance, so the earliest fitting ones become
        // members.
        const GroupCandidate& c = candidates[i];
        if (c.handle == handle || !c.mayActivate || c.slot <= 0) continue;
        if (other.inUse && other.holds(c.handle)) continue;
        if (!isGroupClassCompatible(classWord, c.classWord)) continue;
        const float dx = c.position[0] - position[0], dy = c.position[1] - position[1],
                    dz = c.position[2] - position[2];
        if (dx * dx + dy * dy + dz * dz >= kGroupRadiusSq) continue;
        found[n++] = c.handle;
    }
    // Leaves before the first write, so a failed start does not change the factor.
    if (n == 0) return nullptr;
    factor->leader = handle;
    factor->inUse = true;
    for (std::int32_t& m : factor->members) m = -1;
    // A draw above the candidates found fills only those there are.
    for (std::int32_t i = 0; i < partners && i < n && i < GroupFactor::kMembers; ++i) factor->members[i] = found[i];
    return factor;
}

bool groupActionFor(const GroupFactor& factor, std::int32_t handle, GroupAction* out) {
    if (!factor.inUse || handle < 0) return false;
    if (handle == factor.leader) {
        // With partners at 0 a factor starts without members, and its leader then has nobody to
        // turn to.
        if (factor.members[0] < 0) return false;
        *out = GroupAction{18, factor.members[0], 6.0f, (1u << 3) | (1u << 14) | (1u << 21)};
        return true;
    }
    for (std::int32_t m : factor.members)
        if (m == handle) {
            *out = GroupAction{10, factor.leader, 1.0f, 8u};
            return true;
        }
    return false;
}

}  // namespace vireo::field::ai
