/*
 * Drops points at spaced distances along the path between successive positions and hands each to a
 * sink. Distance left over stays in the state, so spacing carries on across frames. The generation
 * switch and the chance test share no state with the walk.
 */
#include "GenerateMaster.h"

#include "../Utility.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vireo::effect::KaxControl::Controls::GenerateMaster {

std::int32_t walk(MasterWalk& state, const Vector& position, const Spacing& spacing, EffectRandom& random,
                  PointSink& sink) {
    if (state.firstFrame) {
        state.previous = position;
        state.firstFrame = false;
    }
    const Vector move(position.x - state.previous.x, position.y - state.previous.y, position.z - state.previous.z,
                      0.0f);
    const float d = std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z);
    const Vector direction = d <= 0.0001f ? Vector(0, 1, 0, 0) : Vector(move.x / d, move.y / d, move.z / d, 0.0f);
    state.walked += d;
    std::int32_t made = 0;
    // With 0.4 left over, spacing 1 and a move of 2, points fall at 0.6 and 1.6 and 0.4 is left
    // again. Distance beyond the point cap also stays in walked for the next frame.
    while (state.walked >= state.spacing && made < kMaxPointsPerFrame) {
        // How far along this frame's move the point lies: the move less what was walked past it.
        const float along = std::clamp(d - (state.walked - state.spacing), 0.0f, d);
        sink.point(Vector(state.previous.x + direction.x * along, state.previous.y + direction.y * along,
                          state.previous.z + direction.z * along, 1.0f));
        ++made;
        state.walked -= state.spacing;
        // The floor guarantees that each point uses up some distance.
        state.spacing = std::max(spacing.base + randomUnit(random) * spacing.random, kMinimumSpacing);
    }
    state.previous = position;
    return made;
}

void resetWalk(MasterWalk& state) {
    state.walked = -0.00001f;
    state.spacing = 0.0f;
    state.firstFrame = true;
}

namespace {
std::atomic<bool (*)()> gSwitch{nullptr};
}  // namespace

void setGenerationSwitch(bool (*isOn)()) { gSwitch.store(isOn); }
bool generationSwitchOn() {
    // Loaded once, so the pointer tested is the pointer called.
    auto* isOn = gSwitch.load();
    return isOn && isOn();
}

bool passesGenerationChance(float rate, EffectRandom& random) { return rate >= 1.0f || rate >= randomUnit(random); }

}  // namespace vireo::effect::KaxControl::Controls::GenerateMaster
