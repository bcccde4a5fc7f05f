// The action player's bind effects: looping model-specific overlay actions chosen by state.
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/object/SceneObjects.h>

namespace vireo::scene {

namespace {
// The row is the bind effect set and the column is the entry number passed to playBindEffect.
// Entry and state are different numbers: playBindEffects maps one to the other.
const char* const kBindEffects[3][10] = {
    {"bind_ef0", "bind_ef1", "bind_ef2", "bind_ef3", "bind_ef4", "bind_ef5", "bind_ef6", "bind_ef7", "bind_ef8",
     "bind_ef9"},
    {"bef0_a", "bef1_a", "bef2_a", "bef3_a", "bef4_a", "bef5_a", "bef6_a", "bef7_a", "bef8_a", "bef9_a"},
    {"bef0_b", "bef1_b", "bef2_b", "bef3_b", "bef4_b", "bef5_b", "bef6_b", "bef7_b", "bef8_b", "bef9_b"},
};
constexpr std::uint32_t bit(int n) { return 1u << n; }
}  // namespace

void SceneActorActionPlayer::setBindEffectSet(std::int32_t set) {
    // Clamping keeps the set within the three table rows: -4 becomes 0 and 7 becomes 2. It is
    // stored in the top two bits of loopWord_, so set 2 is 0x8000, and the lower 14 bits are
    // preserved.
    const std::uint32_t s = set < 0 ? 0u : set > 2 ? 2u : static_cast<std::uint32_t>(set);
    loopWord_ = static_cast<std::uint16_t>((loopWord_ & 0x3FFF) | (s << 14));
}

bool SceneActorActionPlayer::ownerFlag31() const {
    return owner_ && owner_->owner && (owner_->owner->objectFlagWord1 & bit(31)) != 0;
}

// The entry must be 0 to 9, as it indexes the table unchecked. The result is that of
// requestAction, which callers use to try a substitute entry. With setZero the name comes from row
// 0 whatever set is chosen.
bool SceneActorActionPlayer::playBindEffect(std::int32_t entry, std::int32_t flag, bool setZero) {
    ActionRequest request;
    request.flags = bit(7) | bit(12) | bit(14) | bit(15);
    request.enhanceByteA = request.enhanceByteB = 0xFF;
    // Entries 6 and 7 are marked through flags2 and ignore the flag argument; the rest take bit 30
    // for flag 1 and bit 21 for anything else.
    if (entry == 6 || entry == 7)
        request.flags2 = 1;
    else
        request.flags |= flag == 1 ? bit(30) : bit(21);
    const std::int32_t set = setZero ? 0 : bindEffectSet();
    return requestAction(FixedName::fromText(kBindEffects[set][entry]), request, nullptr);
}

// Starts the entries that belong to a state, calling itself for the companion effects. The result
// is that of the last step run, not a summary of all of them.
bool SceneActorActionPlayer::playBindEffects(std::int32_t state, std::int32_t flag) {
    if (state == -1) state = 0;
    bool played = false;
    switch (state) {
    case 1:
        // A chain of substitutes: entry 4 if owner flag 31 is set, then entry 1, then entry 0,
        // stopping at the first that plays.
        if (!(ownerFlag31() && (played = playBindEffect(4, flag, false))))
            if (!(played = playBindEffect(1, flag, false))) played = playBindEffect(0, flag, false);
        playBindEffects(9, 1);
        return playBindEffects(30, 0);
    case 2:
        played = playBindEffect(2, flag, false);
        return playBindEffects(8, 1);
    case 3:
    case 13:
        return playBindEffect(3, flag, false);
    case 6:
    case 7:
        return playBindEffect(state, flag, false);
    case 8:
        // States 8 and 9 use the same two entries and differ only in which one is tried first.
        return playBindEffect(8, flag, true) || playBindEffect(9, flag, true);
    case 9:
        return playBindEffect(9, flag, true) || playBindEffect(8, flag, true);
    case 12:
        if (!(ownerFlag31() && playBindEffect(5, flag, false))) playBindEffect(2, flag, false);
        return playBindEffects(9, 1);
    case 20:
    case 21:
    case 22:
    case 23:
        // This ends the recursion: state 22 with flag 0 plays entry 2, or 4 in its place, then
        // calls itself with flag 1, which plays entry 5 and returns.
        if (flag == 1) return playBindEffect(5, flag, true);
        if (!playBindEffect(state - 20, flag, true)) playBindEffect(4, flag, true);
        return playBindEffects(state, 1);
    case 30: {
        // Hours 6 to 17 play entry 6, and 20 to 23 or 0 to 3 play entry 7. Hours 4, 5, 18 and 19
        // play nothing, nor does the -1 used when no hour service is set.
        const std::int32_t h = actionPlayerServices().worldHour ? actionPlayerServices().worldHour() : -1;
        if (h >= 6 && h <= 17) return playBindEffects(6, 0);
        if ((h >= 20 && h <= 23) || (h >= 0 && h <= 3)) return playBindEffects(7, 0);
        return false;
    }
    default:
        if (!playBindEffect(0, flag, false)) playBindEffect(1, flag, false);
        playBindEffects(8, 1);
        return playBindEffects(30, 0);
    }
    (void)played;
}

void SceneActorActionPlayer::stopBindEffect(std::int32_t entry) {
    // Only the two entries chosen by the hour can be stopped singly; other numbers are ignored.
    if (entry != 6 && entry != 7) return;
    stopAction(FixedName::fromText(kBindEffects[bindEffectSet()][entry]), 0, true);
}

void SceneActorActionPlayer::stopBindEffects() {
    // The names come from the set in force at the time of the call.
    for (const char* name : kBindEffects[bindEffectSet()]) stopAction(FixedName::fromText(name), 0, true);
}

}  // namespace vireo::scene
