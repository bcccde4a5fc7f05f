// The two group-conversation factors that mob NPCs share: a leader and up to three members
// standing together. A mob that finished walking may start a conversation with the nearby mobs
// it is compatible with; a factor in use keeps its members out of the other one. Field thread.
#pragma once
#include <cstdint>

namespace vireo::field::ai {

struct GroupFactor {
    static constexpr std::int32_t kMembers = 3;
    bool inUse = false;
    std::int32_t leader = -1;  // scene object handles; -1 none
    std::int32_t members[kMembers] = {-1, -1, -1};
    bool holds(std::int32_t handle) const;  // the leader or a member
    // The factor manager's record of the factor (its flag word) and its value.
    std::uint32_t recordFlags = 0;
    float value = 0.0f;
    // The factor's listener answers. Refresh: a dead leader or no living member (isActor on
    // their scene objects) clears all four; a factor left without a leader whose record has
    // none of bits 14-29 is no longer in use and its value drops to 0.0001. True while a
    // leader remains. Is-member: in use and the handle (not -1) is the leader or a member.
    bool refresh(bool (*isActor)(std::int32_t));
    bool isMember(std::int32_t handle) const { return inUse && handle >= 0 && holds(handle); }
};

// The two factors; clearGroupFactors drops both in-use marks (the population's reset).
GroupFactor& groupFactor(std::int32_t which);
void clearGroupFactors();

// Whether a candidate's field-object class word may join an NPC of this class word: the first
// of the NPC's bits 0x20c00, 0x8000, 0x10000, 2 and 0x2000 decides; with none, every candidate.
bool isGroupClassCompatible(std::uint32_t own, std::uint32_t candidate);

// A mob NPC the conversation may take.
struct GroupCandidate {
    std::int32_t handle = -1;  // its scene object
    std::int32_t slot = -1;    // its field-object slot; -1 unbound
    bool mayActivate = false;
    std::uint32_t classWord = 0;
    float position[3] = {};
};

// Starts a conversation led by handle at position: takes the first factor not in use (none
// when both are), collects up to 20 candidates that may activate, are bound to a slot above 0,
// are not held by the other factor while it is in use, are class-compatible and lie within
// 15.0, and fills the first min(partners, found) member slots (the rest stay -1). The factor
// started, or null when none was free or no candidate was found.
GroupFactor* startGroupConversation(std::int32_t handle, std::uint32_t classWord, const float position[3],
                                    const GroupCandidate* candidates, std::int32_t count, std::int32_t partners);

// The action the factor directs to one NPC of its conversation: a member walks to the
// leader's position (action 10, value 1.0, flags 8), the leader turns to the first member
// (action 18, value 6.0, flags bits 3, 14 and 21); false for any other NPC.
struct GroupAction {
    std::int32_t action = 0;
    std::int32_t towards = -1;  // the handle whose position the action aims at
    float value = 0.0f;
    std::uint32_t flags = 0;
    static constexpr std::int32_t kPriority = 12;
};
bool groupActionFor(const GroupFactor& factor, std::int32_t handle, GroupAction* out);

}  // namespace vireo::field::ai
