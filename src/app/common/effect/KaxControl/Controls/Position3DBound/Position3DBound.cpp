#include "Position3DBound.h"

#include "../Utility.h"

namespace vireo::effect::KaxControl::Controls::Position3DBound {

float fadeRate(std::uint8_t kind, const BoundSettings& settings) {
    if (kind != kBoundCounted || settings.fadeTicks == 0) return 1.0f;
    return 1.0f / (static_cast<float>(settings.fadeTicks) / kTicksPerFrame);
}

bool construct(BoundWork& work, std::uint8_t kind, const BoundSettings& settings, BoundState* storage,
               EffectRandom& random) {
    work.output = Vector(0, 0, 0, 1);
    work.flags &= static_cast<std::uint8_t>(~kHasBounced);
    work.state = storage;
    work.fadeRate = fadeRate(kind, settings);
    return initBoundState(settings, kind, storage, random);
}

void onGenerate(BoundWork& work, const Vector& position, const Vector& direction, float speedFactor,
                float accelerationFactor) {
    work.output = Vector(position.x, position.y, position.z, 1.0f);
    if (!work.state) return;
    const float d[3] = {direction.x, direction.y, direction.z};
    for (int i = 0; i < 3; ++i) {
        work.state->velocity[i] += d[i] * speedFactor;
        work.state->acceleration[i] += d[i] * accelerationFactor;
    }
    work.state->flags |= kBoundPlaced;
}

bool calc(BoundWork& work, BoundHost& host, std::uint8_t kind, std::uint32_t coordKind, const BoundSettings& settings,
          const Matrix44& effectMatrix, std::int32_t ticks) {
    BoundState* state = work.state;
    if (!state) return false;
    if (!(state->flags & (kBoundGroundKnown | kBoundStarted))) {
        if (work.offset) {
            work.output.x += work.offset->x;
            work.output.y += work.offset->y;
            work.output.z += work.offset->z;
        }
        work.output.w = 1.0f;
        if (!(state->flags & kBoundPlaced) && (coordKind == 0 || coordKind == 3)) {
            work.output.x += effectMatrix.row[3].x;
            work.output.y += effectMatrix.row[3].y;
            work.output.z += effectMatrix.row[3].z;
        }
        state->groundHeight += work.output.y;
        state->flags |= kBoundStarted;
    }
    float position[4] = {work.output.x, work.output.y, work.output.z, work.output.w};
    const bool moved = updateBound(host, settings, kind, state, ticks, position, nullptr);
    work.output = Vector(position[0], position[1], position[2], position[3]);
    if ((state->flags & kBoundFading) && !(work.flags & kHasBounced)) work.flags |= kHasBounced;
    return moved;
}

}  // namespace vireo::effect::KaxControl::Controls::Position3DBound
