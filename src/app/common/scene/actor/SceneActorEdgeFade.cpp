// The edge (outline) fades of a scene actor: placing a new fade and taking over the bits of
// the fades it overlaps.
#include <app/common/scene/action/SceneActorParts.h>

#include <algorithm>

namespace vireo::scene {

// The value moves in a straight line and stays at the target once elapsed reaches duration: from 0
// to 1 over 2 seconds, 0.5 seconds in gives 0.25.
float SceneActorEdgeAnimationManager::EdgeFade::currentValue() const {
    return from + (to - from) * std::min(elapsed / duration, 1.0f);
}

void SceneActorEdgeAnimationManager::reset() {
    for (EdgeFade& e : entries_) e = EdgeFade{};
}

// Existing fades of the same kind and group that lie wholly inside the requested mask are
// restarted in place, and their bits leave the request. With a fade on 0b0010 and a request for
// 0b0110, that fade restarts and only 0b0100 remains for a new entry.
std::int32_t SceneActorEdgeAnimationManager::addFade(std::uint8_t kind, std::int32_t group, std::uint32_t partMask,
                                                     float to, float seconds) {
    const bool toZero = to < kMinDuration;
    auto matches = [&](const EdgeFade& e) {
        return e.active != 0 && e.kind == kind && e.group == group && (e.partMask & partMask) != 0;
    };
    if (toZero && std::none_of(entries_, entries_ + kEntries, matches)) return 0;
    seconds = std::max(seconds, kMinDuration);

    float start = 0.0f;
    for (EdgeFade& e : entries_) {
        if (!matches(e)) continue;
        if ((e.partMask & ~partMask) == 0) {
            e.restartMark = 0;
            e.kind = kind;
            e.group = group;
            // Must come before the target and timing are overwritten, since currentValue reads
            // them; this lets the fade carry on without a jump.
            e.from = e.currentValue();
            e.to = to;
            e.duration = seconds;
            e.elapsed = 0.0f;
            partMask &= ~e.partMask;
            continue;
        }
        // A partly covered fade keeps its other bits, and the new entry starts from its present
        // value.
        e.partMask &= ~partMask;
        start = e.currentValue();
        break;
    }
    if ((toZero && start < kMinDuration) || partMask == 0) return 0;

    const std::int32_t index = findFreeEntry();
    if (index < 0) return index;
    EdgeFade& e = entries_[index];
    e.active = 1;
    e.restartMark = 0;
    e.kind = kind;
    e.group = group;
    e.partMask = partMask;
    e.from = start;
    e.to = to;
    e.duration = seconds;
    e.elapsed = 0.0f;
    return index;
}

// When every entry is active, the group 0 entry with the largest elapsed is reused, the later one
// on a tie; -1 means all belong to other groups.
std::int32_t SceneActorEdgeAnimationManager::findFreeEntry() const {
    for (std::int32_t i = 0; i < kEntries; ++i)
        if (entries_[i].active == 0) return i;
    std::int32_t best = -1;
    for (std::int32_t i = 0; i < kEntries; ++i) {
        if (entries_[i].group != 0) continue;
        if (best < 0 || entries_[i].elapsed >= entries_[best].elapsed) best = i;
    }
    return best;
}

}  // namespace vireo::scene
