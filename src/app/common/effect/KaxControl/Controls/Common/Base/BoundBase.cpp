/*
 * Moves a unit under acceleration and makes it bounce on a ground height. The settings are decoded
 * from the effect data first, initBoundState then draws a random starting state from them, and
 * updateBound advances that state and the position on each step. The ground comes from the
 * settings, from the caller or from a ray cast by the host, depending on the ground mode. The
 * counted kind can also end the unit and generate children as it bounces.
 */
#include "BoundBase.h"

#include "../../Utility.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vireo::effect::KaxControl::Controls {

namespace {

float readFloat(const std::uint8_t* at) {
    float v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

std::int32_t readS32(const std::uint8_t* at) {
    std::int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The ground below the position by ray cast, lifted by the settings' ground offset.
bool castGround(BoundHost& host, const BoundSettings& settings, const float position[4], float& height) {
    if (!host.castGround(Vector(position[0], position[1], position[2], 1.0f), height)) return false;
    height += settings.groundOffset();
    return true;
}

void stop(BoundState& state) {
    // Once the flag is set, updateBound returns false at its first test, so the unit rests where
    // it is until the state is initialised again.
    for (int i = 0; i < 4; ++i) state.velocity[i] = state.acceleration[i] = 0.0f;
    state.flags |= kBoundStopped;
}

}  // namespace

bool readBoundSettings(const std::uint8_t* bytes, std::uint32_t size, BoundSettings& out) {
    if (!bytes || size < kBoundSettingsSize) return false;
    for (int i = 0; i < 4; ++i) {
        out.velocity[i] = readFloat(bytes + 0 + 4 * i);
        out.velocityRange[i] = readFloat(bytes + 16 + 4 * i);
        out.acceleration[i] = readFloat(bytes + 32 + 4 * i);
        out.accelerationRange[i] = readFloat(bytes + 48 + 4 * i);
    }
    out.scatterX = readFloat(bytes + 64);
    out.scatterZ = readFloat(bytes + 72);
    out.stopHeight = readFloat(bytes + 76);
    out.groundMode = bytes[80];
    // This points into the caller's bytes and is not a copy, so the effect data must outlive the
    // settings.
    out.childBlock = bytes + 84;
    out.bounceBase = bytes[89];
    out.bounceRange = bytes[90];
    out.childBase = bytes[91];
    out.childRange = bytes[97];
    out.sourceKind = bytes[96];
    out.flags = bytes[98];
    out.fadeTicks = readS32(bytes + 108);
    out.childHeight = readFloat(bytes + 112);
    return true;
}

std::uint32_t boundStateSize(const void* work, std::uint8_t kind, const BoundSettings& settings) {
    if (kind == kBoundSimple) return 44;
    if (kind != kBoundCounted) return 0;
    if (settings.sourceKind == 4 || settings.sourceKind == 5) {
        VIREO_CONTROL_REPORT(work, kReportNotice,
                             "bound generate not support vertex model! "
                             "バウンド発生で頂点発生モデル系は対応していません。");
        return 0;
    }
    return 48;
}

bool initBoundState(const BoundSettings& settings, std::uint8_t kind, BoundState* state, EffectRandom& random) {
    if (!state || (kind != kBoundSimple && kind != kBoundCounted)) return false;
    for (int i = 0; i < 3; ++i) {
        // The order of the draws is part of the result: velocity and acceleration for each axis,
        // then restitution, then the counters. Changing it gives different motion from the same
        // random sequence.
        state->velocity[i] = settings.velocity[i] + randomSigned(random) * settings.velocityRange[i];
        state->acceleration[i] = settings.acceleration[i] + randomSigned(random) * settings.accelerationRange[i];
    }
    state->velocity[3] = state->acceleration[3] = 0.0f;
    state->restitution = settings.restitution() + randomUnit(random) * settings.restitutionRange();
    // This height holds only for ground modes that neither take a given height nor cast a ray on
    // the first update.
    state->groundHeight = settings.startHeight();
    state->flags = 0;
    state->bouncesLeft = state->childrenLeft = 0;
    if (kind == kBoundCounted) {
        state->bouncesLeft =
            static_cast<std::int16_t>(settings.bounceBase + randomIndexInclusive(random, settings.bounceRange));
        state->childrenLeft =
            static_cast<std::int16_t>(settings.childBase + randomIndexInclusive(random, settings.childRange));
    }
    return true;
}

void stepVelocity(float position[4], float velocity[4], const float acceleration[4], std::int32_t ticks) {
    // h is half the step in frames. Half the acceleration is applied before the move and half
    // after it, so the position uses the mid-step velocity. From rest with an acceleration of -2
    // over one frame, h is 0.5, the velocity goes to -1, the position moves by -1 and the velocity
    // ends at -2.
    const float h = static_cast<float>(ticks) / kTicksPerFrame / 2.0f;
    for (int i = 0; i < 3; ++i) {
        velocity[i] += acceleration[i] * h;
        position[i] += velocity[i] * 2.0f * h;
        velocity[i] += acceleration[i] * h;
    }
}

bool updateBound(BoundHost& host, const BoundSettings& settings, std::uint8_t kind, BoundState* state,
                 std::int32_t ticks, float position[4], const float* givenHeight) {
    if (!state || !kind || !position || (state->flags & kBoundStopped)) return false;
    const bool first = !(state->flags & kBoundGroundKnown);
    const std::uint8_t mode = settings.groundMode;
    // Modes 1 and 3 settle the ground once, on the first update, and store it; mode 1 prefers the
    // given height to a cast. If the cast fails, the flag stays clear and the next update tries
    // again.
    if (first) {
        float height = state->groundHeight;
        if (mode == 1 && givenHeight) {
            height = *givenHeight;
        } else if (mode == 1 || mode == 3) {
            if (!castGround(host, settings, position, height)) {
                VIREO_CONTROL_REPORT(host.work(), kReportWarning, "bound: no ground found, frame skipped");
                return false;
            }
        }
        state->groundHeight = height;
        state->flags |= kBoundGroundKnown;
    }
    float ground = state->groundHeight;
    // Modes 2 and 4 look for the ground on every update, mode 4 taking the given height when there
    // is one. The other modes use the stored height.
    if (mode == 4 && givenHeight) {
        ground = *givenHeight;
    } else if (mode == 2 || mode == 4) {
        if (!castGround(host, settings, position, ground)) {
            VIREO_CONTROL_REPORT(host.work(), kReportWarning, "bound: no ground found, frame skipped");
            return false;
        }
    }
    // A unit that starts on or below the ground is placed on it and stopped, with no bounce and no
    // child.
    if (first && ground >= position[1]) {
        position[1] = ground;
        stop(*state);
        return true;
    }
    stepVelocity(position, state->velocity, state->acceleration, ticks);
    if (position[1] > ground) return true;

    // The bounce.
    float speed = std::fabs(state->velocity[1]);
    // Restitution scales the square of the speed: 0.25 turns a speed of 4 into 2, not 1. The fmax
    // keeps a negative restitution from giving the square root of a negative number.
    if (state->restitution != 1.0f) speed = std::sqrt(std::fmax(0.0f, speed * speed * state->restitution));
    position[1] = ground;
    state->velocity[1] = speed;
    const float gravity = state->acceleration[1];
    // The height the bounce will reach, v x v / (2g): a speed of 2 with a gravity of -0.5 gives 4.
    // Without gravity a moving unit never comes back, so the height is infinite.
    const float apex = gravity != 0.0f ? std::fabs(speed * speed / (2.0f * gravity))
                                       : (speed > 0.0f ? std::numeric_limits<float>::infinity() : 0.0f);
    state->velocity[0] += randomSigned(host.random()) * settings.scatterX;
    state->velocity[2] += randomSigned(host.random()) * settings.scatterZ;
    // The scatter is added before this test, so stopping clears it too. The bounce still counts
    // below.
    if (settings.stopHeight >= apex) stop(*state);

    if (kind == kBoundCounted) {
        // A count of 3 ends on the third bounce, when before is 1. A count that starts at 0 drops
        // to -1 and is then left alone, so it never ends the unit.
        if (state->bouncesLeft >= 0) {
            const std::int16_t before = state->bouncesLeft--;
            if (before == 1) {
                if (!(settings.flags & kBoundKeepMoving)) stop(*state);
                if (settings.fadeTicks != 0)
                    state->flags |= kBoundFading;
                else
                    host.endUnit();
            }
        }
        // One bounce at or below childHeight cancels all the remaining children for good.
        // Otherwise each bounce generates at most one, at the point of contact.
        if (settings.childHeight >= apex) state->childrenLeft = 0;
        if (state->childrenLeft > 0) {
            host.generateChild(settings.childBlock, Vector(position[0], position[1], position[2], 1.0f));
            --state->childrenLeft;
        }
    }
    return true;
}

}  // namespace vireo::effect::KaxControl::Controls
