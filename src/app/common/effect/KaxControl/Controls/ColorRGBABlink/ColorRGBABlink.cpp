/*
 * Blinks between two randomly varied colours, A and B, by a small state machine of holds and
 * fades. Construct picks the first mode and rolls the colours, calc advances the time and computes
 * the blend, and the second pass combines that blend with the inherited colour into the output.
 * The parameters are read from the effect data on each use; the mode, elapsed time, phase length
 * and rolled colours persist in the work. A colour is rerolled at a moment when the blend shows
 * none of it, so the change is not seen as a jump.
 */
#include "ColorRGBABlink.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::ColorRGBABlink {

namespace {

// Each channel draws its own random number, so the hue can vary as well as the brightness.
Vector randomColour(const float base[4], const float range[4], EffectRandom& random) {
    float c[4];
    for (int i = 0; i < 4; ++i) c[i] = base[i] + range[i] * randomUnit(random);
    return Vector(c[0], c[1], c[2], c[3]);
}

// Set 0 times the hold on B, set 1 the hold on A, and set 2 both fades.
std::int32_t setOfMode(std::int32_t mode) { return mode == kHoldB ? 0 : mode == kHoldA ? 1 : 2; }

}  // namespace

bool readBlinkParameters(const std::uint8_t* bytes, std::uint32_t size, BlinkParameters& out) {
    if (!bytes || size < kBlinkParameterSize) return false;
    // B precedes A in the data. The four colour groups take 64 bytes, and the last 24 are three
    // pairs of base and random frame counts. Copying puts no alignment demand on the data.
    std::memcpy(out.colourB, bytes, 16);
    std::memcpy(out.rangeB, bytes + 16, 16);
    std::memcpy(out.colourA, bytes + 32, 16);
    std::memcpy(out.rangeA, bytes + 48, 16);
    std::memcpy(out.sets, bytes + 64, 24);
    return true;
}

// Rolls anew at each call, so two calls for one set can differ. A set of (10, -1) has no random
// part and gives 10 * kTicksPerFrame every time.
float phaseLength(const BlinkParameters& p, std::int32_t set, EffectRandom& random) {
    const std::int32_t base = p.sets[set][0];
    const std::int32_t range = p.sets[set][1];
    const std::int32_t extra = range == kNoRandom ? 0 : randomIndexInclusive(random, range);
    // Frame counts come from effect data: summed wide so large ones cannot overflow.
    return static_cast<float>(static_cast<std::int64_t>(base) + extra) * kTicksPerFrame;
}

void construct(BlinkState& state, const BlinkParameters& p, EffectRandom& random) {
    // A random word of -1 means no random part, so it adds nothing to the sum.
    std::int64_t sum = 0;
    for (const auto& set : p.sets) sum += static_cast<std::int64_t>(set[0]) + (set[1] == kNoRandom ? 0 : set[1]);
    // With no time in any set there is no phase to run, so the colours alternate at each step
    // instead.
    if (sum == 0) {
        state.mode = kEveryFrame;
        state.length = 0.0f;
    } else {
        state.mode = kHoldB;
        state.length = phaseLength(p, 0, random);
    }
    state.colourA = randomColour(p.colourA, p.rangeA, random);
    state.colourB = randomColour(p.colourB, p.rangeB, random);
    state.elapsed = 0.0f;
    state.blended = Vector(1, 1, 1, 1);
}

void step(BlinkState& state, const BlinkParameters& p, EffectRandom& random, std::int32_t ticks, const Vector* value) {
    state.elapsed += static_cast<float>(ticks);
    float t = 0.0f;
    // Time past the end of a phase is dropped, since elapsed restarts at 0 and at most one phase
    // ends per step. Below, t is the weight of B: 1 shows B, 0 shows A.
    const bool ended = state.elapsed >= state.length;
    auto next = [&](std::int32_t mode) {
        state.mode = mode;
        state.length = phaseLength(p, setOfMode(mode), random);
    };
    switch (state.mode) {
        case kHoldB:
            t = 1.0f;
            if (ended) {
                state.elapsed = 0.0f;
                // A can change here because t is 1 and only B shows.
                state.colourA = randomColour(p.colourA, p.rangeA, random);
                // This roll just decides whether there is a fade; next rolls the length again.
                // With a random part the second can come out 0, which the fades check before
                // dividing.
                next(phaseLength(p, 2, random) != 0.0f ? kFadeToA : kHoldA);
            }
            break;
        case kHoldA:
            t = 0.0f;
            if (ended) {
                state.elapsed = 0.0f;
                state.colourB = randomColour(p.colourB, p.rangeB, random);
                next(phaseLength(p, 2, random) != 0.0f ? kFadeToB : kHoldB);
            }
            break;
        case kFadeToA:
            // Runs from B to A: at 10 of 40 ticks t is 0.75.
            t = state.length == 0.0f ? 1.0f : 1.0f - state.elapsed / state.length;
            if (ended) {
                t = 0.0f;
                state.elapsed = 0.0f;
                // Without a hold on A the fade turns straight back, so B is rerolled here, while t
                // is 0, instead of at the end of the hold.
                if (phaseLength(p, 1, random) == 0.0f) {
                    state.colourB = randomColour(p.colourB, p.rangeB, random);
                    next(kFadeToB);
                } else {
                    next(kHoldA);
                }
            }
            break;
        case kFadeToB:
            t = state.length == 0.0f ? 1.0f : state.elapsed / state.length;
            if (ended) {
                t = 1.0f;
                state.elapsed = 0.0f;
                // The mirror case: with no hold on B, A is rerolled while t is 1 and the fade to A
                // begins at once.
                if (phaseLength(p, 0, random) == 0.0f) {
                    state.colourA = randomColour(p.colourA, p.rangeA, random);
                    next(kFadeToA);
                } else {
                    next(kHoldB);
                }
            }
            break;
        default:
            t = 0.0f;
            // In this mode length is a toggle and not a time. It starts at 0, so the first step
            // shows a fresh A colour, the second a fresh B colour, both through colourA because t
            // stays 0.
            if (state.length == 0.0f) {
                state.colourA = randomColour(p.colourA, p.rangeA, random);
                state.length = 1.0f;
            } else {
                state.colourA = randomColour(p.colourB, p.rangeB, random);
                state.length = 0.0f;
            }
            break;
    }
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector v = value ? *value : Vector(1, 1, 1, 1);
    const Vector& a = state.colourA;
    const Vector& b = state.colourB;
    // Random ranges or the value can push a channel below 0, which is cut off; there is no upper
    // limit. For a 0.2, b 1.0, t 0.75 and value 0.5 the channel is 0.8 * 0.5 = 0.4.
    state.blended = Vector(std::max((a.x + (b.x - a.x) * t) * v.x, 0.0f), std::max((a.y + (b.y - a.y) * t) * v.y, 0.0f),
                           std::max((a.z + (b.z - a.z) * t) * v.z, 0.0f), std::max((a.w + (b.w - a.w) * t) * v.w, 0.0f));
}

namespace {

EffectRandom& threadRandom() {
    // One generator per thread needs no lock. The fixed seed makes each thread begin with the same
    // sequence.
    thread_local EffectRandom random(0xb1e4c0deu);
    return random;
}

bool parameters(const void* work, BlinkParameters& p) {
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    return readBlinkParameters(block, size, p);
}

}  // namespace

bool constructSlot(void* work) {
    auto* w = static_cast<BlinkWork*>(work);
    // The work is raw memory, so the state is constructed in place before use.
    new (&w->state) BlinkState();
    w->output = Vector(1, 1, 1, 1);
    BlinkParameters p{};
    // Unreadable parameters do not fail the control; it keeps the default state and a white
    // output.
    if (parameters(work, p)) construct(w->state, p, threadRandom());
    return true;
}

bool calcSlot(void* work, std::int32_t ticks) {
    auto* w = static_cast<BlinkWork*>(work);
    BlinkParameters p{};
    if (parameters(work, p)) step(w->state, p, threadRandom(), ticks, w->value);
    return true;
}

void secondPassSlot(void* work) {
    auto* w = static_cast<BlinkWork*>(work);
    // The result goes to output and leaves blended as it was, so repeated passes do not apply the
    // inherited colour twice.
    w->output = inheritedColour(work, w->state.blended);
}

void describe(ControlModule& module) {
    module.workSize = sizeof(BlinkWork);
    // The single parameter is the value pointer that step multiplies in; when it is null, white is
    // used.
    module.parameterTableOffset = offsetof(BlinkWork, value);
    module.parameterCount = 1;
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(BlinkWork);
    module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0xc0011;
    setControlSignature(module, 0, 0, kBlinkParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.secondPass = secondPassSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBABlink
