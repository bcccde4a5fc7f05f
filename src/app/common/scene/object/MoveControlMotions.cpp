/*
 * Integrates push, fall, slide and jump one sub-step at a time, each from the state kept in its
 * own record. Push and slide friction work on kinetic energy and take the new speed back out of
 * it; the fall picks an acceleration from a small state machine and then integrates velocity; the
 * jump evaluates a height formula and returns the difference from the last height. A set or start
 * call prepares the state, step advances it, and the caller applies the displacement and acts on
 * the ended flag, which the fall and the jump leave false.
 */
#include <app/common/scene/object/MoveControlMotions.h>
#include <app/common/scene/core/SceneLocal.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Vector;

namespace {

float length3(const Vector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector scaled(const Vector& v, float s) {
    return {v.x * s, v.y * s, v.z * s, 1.0f};
}

// A zero vector comes back unchanged apart from w = 1, so there is no division by zero.
Vector normalised(const Vector& v) {
    const float l = length3(v);
    return l > 0.0f ? Vector(v.x / l, v.y / l, v.z / l, 1.0f) : Vector(v.x, v.y, v.z, 1.0f);
}

// Linear from one value to the other over time, then held at the target. The floor of 0.0001 keeps
// a zero blend time from dividing by zero.
float blend(float from, float to, float t, float time) {
    const float k = std::clamp(t / std::max(time, 0.0001f), 0.0f, 1.0f);
    return from + (to - from) * k;
}

}  // namespace

// ---- Push ----

MoveControlStep MoveControlPush::step(float h) {
    MoveControlStep out;
    // Without elapsed time nothing moves; only whether the push is already at rest is answered.
    if (h <= 0.0f) {
        out.ended = std::fabs(speed) < 0.001f;
        return out;
    }
    const bool backward = speed < 0.0f;
    // The energy carries the sign of the speed, so the friction term draws it towards zero from
    // either side. Example: speed 2, friction 0.4, h 1/30: per unit of mass 2 - 0.261 = 1.739, so
    // the new speed is about 1.865.
    float energy = 0.5f * mass * speed * speed * (backward ? -1.0f : 1.0f);
    energy -= friction * mass * kMoveGravity * speed * h;
    // Energy that has reached or crossed zero means friction has used up the push; without this
    // stop it would start to run the other way.
    if ((!backward && energy < 0.001f) || (backward && energy > 0.001f)) {
        speed = 0.0f;
        out.ended = true;
    } else {
        const float s = std::sqrt(2.0f * std::fabs(energy) / mass);
        speed = energy < 0.0f ? -s : s;
        if (std::fabs(speed) < 0.001f) {
            speed = 0.0f;
            out.ended = true;
        }
    }
    // Uses the speed after friction, so the step that ends the push moves nothing.
    out.displacement = scaled(direction, speed * h);
    return out;
}

void MoveControlPush::set(const Vector& dir, float newSpeed) {
    direction = normalised(dir);
    speed = newSpeed;
}

void MoveControlPush::add(const Vector& dir, float newSpeed) {
    if (speed == 0.0f) return set(dir, newSpeed);
    // Example with unit directions at right angles: speeds 3 and 4 give energies 4.5 and 8 per
    // unit of mass, a sum of length 9.18 and a speed of about 4.28. Equal and opposite pushes
    // cancel to speed 0.
    const float oldEnergy = 0.5f * mass * speed * speed;
    const float newEnergy = 0.5f * mass * newSpeed * newSpeed;
    const Vector sum(direction.x * oldEnergy + dir.x * newEnergy, direction.y * oldEnergy + dir.y * newEnergy,
                     direction.z * oldEnergy + dir.z * newEnergy, 1.0f);
    const float l = length3(sum);
    if (l > 0.0001f) {
        speed = std::sqrt(2.0f * l / mass);
        direction = normalised(sum);
    } else {
        speed = 0.0f;
    }
}

bool MoveControlPush::setMass(float newMass) {
    // A NaN mass fails this comparison too and gets the default.
    if (newMass > 0.0f) {
        mass = newMass;
        return true;
    }
    mass = kDefaultMass;
    reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                     "[MoveControl] push mass %f is not above 0: the default mass %f is used", newMass, mass);
    return false;
}

// ---- Fall ----

MoveControlStep MoveControlFall::step(float h, const MoveControlFallContext& context) {
    // Speed along gravity: negative while rising, positive while falling. It is taken once, so all
    // state changes of this step judge the same speed.
    const float down = velocity.x * gravityDirection.x + velocity.y * gravityDirection.y +
                       velocity.z * gravityDirection.z;
    const float* field = context.glideValues;
    // Enters the glide (state 6) at most once while glideCount stays set; the count is not reset
    // here, so a finished glide does not restart.
    const auto glideNow = [&]() {
        if (!context.glide || glideCount != 0) return false;
        glideCount = 1;
        state = 6;
        timeInState = 0.0f;
        return true;
    };
    float a = 0.0f;
    // Each change of state is evaluated again in the new state; a state is entered at most
    // once per step.
    for (int settle = 0; settle < 8; ++settle) {
        const float t = timeInState;
        if (state == 1) {
            a = risingAcceleration;
            if (down > apexSpeedThreshold) {
                state = 3;
                timeInState = 0.0f;
                continue;
            }
        } else if (state == 3) {
            a = blend(risingAcceleration, apexAcceleration, t, blendTime);
            if (down > 0.0f) {
                state = 4;
                timeInState = 0.0f;
                // The result can be ignored: the loop goes round again in state 4 or 6, whichever
                // was set.
                glideNow();
                continue;
            }
        } else if (state == 4) {
            if (glideNow()) continue;
            a = blend(apexAcceleration, fallingAcceleration, t, blendTime);
            if (t > blendTime) {
                state = 5;
                timeInState = 0.0f;
                continue;
            }
        } else if (state == 5) {
            if (glideNow()) continue;
            a = fallingAcceleration * (context.glide ? field[0] : 1.0f);
        } else if (state == 6) {
            // The weight grows from field[3] to 1 over the glide time, drawing the acceleration
            // towards field[2]. Example: falling 9.8, glide time 2, field[2] 2 and field[3] 0.5
            // give 5.9 at the start and 3.95 after 1 s. A glide time of 0 fails the test, so
            // nothing is divided by it.
            if (t < field[1]) {
                const float k = std::min(t / field[1], 1.0f);
                a = fallingAcceleration + ((1.0f - field[3]) * k + field[3]) * (field[2] - fallingAcceleration);
            } else {
                state = 5;
                timeInState = 0.0f;
                continue;
            }
        } else {
            // Other states, among them the initial 0, get no gravity; drag and the present
            // velocity still act.
            a = 0.0f;
        }
        break;
    }
    // Time advances after the acceleration is chosen, so a newly entered state is first evaluated
    // at time 0.
    timeInState += h;
    velocity.x += gravityDirection.x * a * h;
    velocity.y += gravityDirection.y * a * h;
    velocity.z += gravityDirection.z * a * h;
    if (drag > 0.0f) {
        velocity.x -= velocity.x * drag * h;
        velocity.y -= velocity.y * drag * h;
        velocity.z -= velocity.z * drag * h;
    }
    // Caps world y only, whatever the gravity direction, and before the displacement is taken: at
    // most 0.4 down in a step of 1/30 s.
    if (!context.bodyPhysics && velocity.y < -kMaxFallSpeed) velocity.y = -kMaxFallSpeed;
    MoveControlStep out;
    out.displacement = scaled(velocity, h);
    return out;
}

// ---- Slide ----

bool MoveControlSlide::start(const Vector& dir) {
    direction = normalised(dir);
    // Works on a copy, so changing the defaults affects the next slide and not the running one.
    active = defaults;
    elapsed = 0.0f;
    stopRequest = 0;
    speed = active.initialSpeed;
    // Written as a negation so that a NaN speed is refused as well.
    if (!(active.initialSpeed > 0.0f)) {
        // distance / 0 would keep the slide in its run phase for ever.
        state = -1;
        speed = 0.0f;
        reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                         "[MoveControl] slide initial speed %f is not above 0: the slide ends at once",
                         active.initialSpeed);
        return false;
    }
    runTime = active.runDistance / active.initialSpeed;
    state = 0;
    return true;
}

MoveControlStep MoveControlSlide::step(float h) {
    MoveControlStep out;
    if (state == 0) {
        out.displacement = scaled(direction, active.initialSpeed * h);
        elapsed += h;
        // Tested after moving, so the run may exceed runDistance by up to one step. A stop request
        // cuts the run short but still leads into the friction phase.
        if (elapsed > runTime || stopRequest) {
            state = 1;
            elapsed = 0.0f;
            speed = active.initialSpeed;
            stopRequest = 0;
        }
    } else if (state == 1) {
        float energy = 0.5f * active.mass * speed * speed;
        energy -= active.friction * active.mass * kMoveGravity * speed * h;
        if (energy < 0.001f) {
            speed = 0.0f;
            // The state stays 1 with speed 0, so further steps report the end again.
            out.ended = true;
        } else {
            speed = std::sqrt(2.0f * energy / active.mass);
            if (speed < 0.001f) {
                speed = 0.0f;
                out.ended = true;
            }
        }
        out.displacement = scaled(direction, speed * h);
    } else if (state == -1) {
        out.ended = true;
    }
    return out;
}

// ---- Vertical jump ----

void MoveControlJump::enterRising() {
    s.state = 0;
    s.elapsed = 0.0f;
    s.height = 0.0f;
    s.gravity = active.risingGravity;
    // For a start by height this equals sqrt(2 * height * gravity): height 8 at 9.8 gives about
    // 12.52, reaching the top after about 1.28 s.
    s.initialSpeed = active.startKind == 0
                         ? std::sqrt(2.0f * active.value / active.risingGravity) * active.risingGravity
                         : active.value;
}

bool MoveControlJump::start(float baseHeight) {
    // An unknown kind is refused before anything is written, so a running jump is left as it was.
    if (defaults.startKind != 0 && defaults.startKind != 1) return false;
    active = defaults;
    active.swayClock = 0.0f;
    s = MoveControlJumpState{};
    s.baseHeight = baseHeight;
    // A downward start speed skips rise and hang and begins in the falling phase.
    if (active.startKind == 1 && active.value < 0.0f) {
        s.state = 2;
        s.initialSpeed = active.value;
        s.gravity = active.fallingGravity;
    } else {
        enterRising();
    }
    return true;
}

MoveControlStep MoveControlJump::step(float h, float swayFactor) {
    MoveControlStep out;
    // Phases change on the time gathered by earlier steps. The height actually reached is added to
    // baseHeight, and the two tests in sequence let a hang time of 0 go from rise to fall in one
    // step.
    if (s.state == 0 && s.elapsed >= std::fabs(s.initialSpeed) / std::fabs(s.gravity)) {
        s.baseHeight += s.height;
        s.state = 1;
        s.elapsed = s.height = s.initialSpeed = s.gravity = 0.0f;
    }
    if (s.state == 1 && s.elapsed >= active.hangTime) {
        s.state = 2;
        s.elapsed = s.height = 0.0f;
        s.initialSpeed = active.startKind == 1 && active.value < 0.0f ? active.value : 0.0f;
        s.gravity = active.fallingGravity;
    }
    if (s.state < 0 || s.state > 2) return out;
    s.elapsed += h;
    const float t = s.elapsed;
    const float height = s.initialSpeed * t - 0.5f * s.gravity * t * t;
    // The difference of two heights on the parabola, so the total within a phase does not depend
    // on the step size.
    const float vertical = height - s.height;
    s.height = height;
    s.lastHeightStep = vertical;
    float x = active.swayX, z = active.swayZ;
    if (s.state == 0 && active.swayPeriod > 0.0f) {
        active.swayClock += h;
        // A period of 30 turns the angle by one radian per second. x swings between 0 and twice
        // swayX, z to both sides of 0.
        const float c = std::cos(active.swayClock * 30.0f / active.swayPeriod);
        x = (c + 1.0f) * active.swayX * swayFactor;
        z = active.swayZ * c * swayFactor;
    }
    clock += h;
    out.displacement = {x, vertical, z, 1.0f};
    return out;
}

float MoveControlJump::predictHeight(float timeAhead, const MoveControlJumpState& state,
                                     const MoveControlJumpParams& params) {
    const float t = state.elapsed + timeAhead;
    // Holds the apex for hangTime, then falls from rest. Example: apex 8, hang 3, gravity 9.8 and
    // 4 s since the apex give 8 - 4.9 = 3.1.
    const auto afterHang = [&](float apex, float since) {
        if (since < params.hangTime) return apex;
        const float f = since - params.hangTime;
        return apex - 0.5f * params.fallingGravity * f * f;
    };
    switch (state.state) {
        case 0: {
            const float g = params.risingGravity;
            const float v = state.initialSpeed;
            // Still rising while gravity has not used up the start speed; otherwise the time past
            // the apex goes to hang and fall.
            if (g * t < v) return state.baseHeight + v * t - 0.5f * g * t * t;
            const float apexTime = g > 0.0f ? v / g : 0.0f;
            const float apex = state.baseHeight + (g > 0.0f ? v * v / (2.0f * g) : 0.0f);
            return afterHang(apex, t - apexTime);
        }
        case 1:
            return afterHang(state.baseHeight, t);
        case 2:
            return state.baseHeight - 0.5f * params.fallingGravity * t * t;
        default:
            // An idle jump predicts 0, not its base height.
            return 0.0f;
    }
}

}  // namespace vireo::scene
