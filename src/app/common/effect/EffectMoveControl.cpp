/*
 * Moves an effect along the straight path from a start joint to a target joint, rewriting its
 * matrix until arrival. The first update with an effect set only draws the swing and places the
 * effect at the start; time counts from the next one. Later updates turn elapsed time into a
 * distance along the path, and the shared swing pushes the point off it. On arrival the effect
 * sits on the target without swing, and further updates return at once.
 */
#include <app/common/effect/EffectMoveControl.h>

#include <app/common/effect/EffectServices.h>
#include <util/lib_gf/ProgramRandom.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::effect {

namespace {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

constexpr float kDegreesToRadians = 0.017453292f;

std::atomic<EffectMoveRandomSource> gRandom{nullptr};

float unitRandom() {
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // the source.
    const EffectMoveRandomSource source = gRandom.load();
    const float u = source ? source() : Gf::randomFloat();
    // The program's generator can give 1; the draw wants [0, 1).
    return u >= 1.0f ? std::nextafter(1.0f, 0.0f) : (u < 0.0f ? 0.0f : u);
}

Vector nodePosition(std::int32_t handle, std::int32_t node) {
    Matrix44 m;
    effectServices().getNodeMatrix(handle, node, m);
    return Vector{m.row[3].x, m.row[3].y, m.row[3].z, 1.0f};
}

void writeTranslation(Varn::Kiva::Engine::Common::ISceneObject::IEffect* effect, const Vector& at) {
    Matrix44 m;
    Matrix44::makeTranslation(m, at);
    effect->SetMatrix(m);
}

// The path so far: direction and distance from start to target.
struct Path {
    Vector dir{0.0f, 0.0f, 0.0f, 1.0f};
    float dist = 0.0f;
};

Path pathOf(const Vector& start, const Vector& target) {
    Path p;
    const Vector d{target.x - start.x, target.y - start.y, target.z - start.z, 0.0f};
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    p.dist = std::sqrt(squared);
    // When start and target coincide the direction stays zero, which avoids a division by zero.
    if (p.dist != 0.0f) p.dir = Vector{d.x / p.dist, d.y / p.dist, d.z / p.dist, 0.0f};
    return p;
}

}  // namespace

float drawEffectMoveValue(float base, float random) {
    if (random == 0.0f) return base;
    // Base 1, random 0.5 and u 0.25 give 1 + 1 - 0.125 = 1.875.
    return base + 2.0f * random - unitRandom() * random;
}

void setEffectMoveRandomSource(EffectMoveRandomSource source) { gRandom.store(source); }

EffectMoveControl* createEffectMoveControl(std::int32_t kind) {
    if (kind == kMoveControlHoming) return new EffectMoveControlHoming();
    if (kind == kMoveControlGP) return new EffectMoveControlGP();
    return nullptr;
}

namespace {

// The shared swing of both kinds (waveLength L, travelled s, path). Shrinks the last
// part-wave's amplitude in the parameters themselves.
struct Swing {
    // References into the control: a Swing lives for one call, but the count, height and shrunk
    // amplitudes must last until the next update.
    std::int32_t& halfWaves;
    float& amplitude;
    float angle;
    float& amplitudeBase;
    float& amplitudeRandom;
    std::int32_t& shrunk;

    void apply(Vector& pos, float L, float s, const Path& path) {
        if (!(L > 0.0f)) return;
        const float k = s / L;
        const std::int32_t n = static_cast<std::int32_t>(k);
        if (n > halfWaves) {
            const float rem = path.dist - static_cast<float>(n) * L;
            halfWaves = n;
            // With distance 10 and L 4, entering half-wave 2 leaves rem = 2, so both amplitudes
            // are halved before the new height is drawn. At half-wave 1 rem is 6 and nothing
            // shrinks.
            if (rem < L) {
                amplitudeBase *= rem / L;
                amplitudeRandom *= rem / L;
                shrunk = 1;
            }
            amplitude = drawEffectMoveValue(amplitudeBase, amplitudeRandom);
        }
        const Vector& dir = path.dir;
        const Vector p{dir.z, dir.y, -dir.x, 0.0f};
        Vector side;
        dir.cross3(side, p);
        const float a = angle * kDegreesToRadians;
        // Angle 0 leaves only the vertical term, 90 degrees only the horizontal one. A vertical
        // path has dir.x and dir.z zero and so gets no swing.
        const Vector o{dir.z * std::sin(a), side.y * std::cos(a), -dir.x * std::sin(a), 0.0f};
        // The sine changes sign from one half-wave to the next: k = 1.5 with halfWaves 1 gives 90
        // + 180 = 270 degrees, a sine of -1.
        const float theta = ((k - static_cast<float>(n)) * 180.0f + static_cast<float>(halfWaves) * 180.0f) *
                            kDegreesToRadians;
        const float lift = std::sin(theta) * amplitude;
        pos.x += o.x * lift;
        pos.y += o.y * lift;
        pos.z += o.z * lift;
        pos.w = 1.0f;
    }
};

}  // namespace

template <class Params>
EffectMoveControl::Matrix44 EffectMoveControl::beginMove_(const Params& p) {
    Matrix44 start;
    effectServices().getNodeMatrix(p.startHandle, p.startNode, start);
    amplitude_ = drawEffectMoveValue(p.amplitudeBase, p.amplitudeRandom);
    angle_ = drawEffectMoveValue(p.angleBase, p.angleRandom);
    startPos_ = currentPos_ = Vector{start.row[3].x, start.row[3].y, start.row[3].z, 1.0f};
    return start;
}

// The record must be a HomingMoveParams, since that many bytes are copied unchecked.
void EffectMoveControlHoming::init(const void* params) {
    if (params) std::memcpy(&params_, params, sizeof(params_));
}

void EffectMoveControlHoming::update(float seconds) {
    if (!effect_ || phase_ == kArrived) return;
    if (phase_ == kWaiting) {
        const Matrix44 start = beginMove_(params_);
        if (params_.keepRotation != 0) {
            startMatrix_ = start;
            effect_->SetMatrix(start);
        } else {
            writeTranslation(effect_, currentPos_);
        }
        state_ = phase_ = kMoving;
        return;
    }
    // Read anew on each moving update, so the path follows a moving target while its start stays
    // fixed.
    const Vector target = nodePosition(params_.targetHandle, params_.targetNode);
    elapsed_ += seconds;
    // Tested before the division below: with non-negative seconds, a duration of 0 arrives here
    // and never becomes a divisor.
    if (elapsed_ >= params_.duration) {
        currentPos_ = target;
        effect_->AddUpdateFlags(1);
        state_ = phase_ = kArrived;
    } else {
        const float t = elapsed_ / params_.duration;
        const Path path = pathOf(startPos_, target);
        const float s = path.dist * t;
        currentPos_ = Vector{startPos_.x + path.dir.x * s, startPos_.y + path.dir.y * s, startPos_.z + path.dir.z * s,
                             1.0f};
        Swing{halfWaves_, amplitude_, angle_, params_.amplitudeBase, params_.amplitudeRandom, shrunk_}.apply(
            currentPos_, params_.waveLength, s, path);
    }
    if (params_.keepRotation != 0) {
        // The start joint's rotation of the first update stays, whatever else turned the
        // effect meanwhile; only the position moves.
        Matrix44 m = startMatrix_;
        m.setTranslation(currentPos_);
        effect_->SetMatrix(m);
    } else {
        writeTranslation(effect_, currentPos_);
    }
}

// Needs a GpMoveParams record. Update later changes arcLength and the amplitudes in this copy, not
// in the caller's record.
void EffectMoveControlGP::init(const void* params) {
    if (params) std::memcpy(&params_, params, sizeof(params_));
}

void EffectMoveControlGP::update(float seconds) {
    if (!effect_ || phase_ == kArrived) return;
    if (phase_ == kWaiting) {
        beginMove_(params_);
        writeTranslation(effect_, currentPos_);
        state_ = phase_ = kMoving;
        return;
    }
    (void)effect_->GetMatrix();
    // At least 1, because a remainder by 0 is undefined. The counter starts at 0, so the first
    // moving update reads the target; with 3, reads fall on counts 0, 3 and 6.
    const std::int32_t every = params_.refreshFrames < 1 ? 1 : params_.refreshFrames;
    if (frameCounter_ % every == 0) cachedTarget_ = nodePosition(params_.targetHandle, params_.targetNode);
    ++frameCounter_;
    const Vector target = cachedTarget_;
    elapsed_ += seconds;
    if (elapsed_ >= params_.duration) {
        currentPos_ = target;
        effect_->AddUpdateFlags(1);
        state_ = phase_ = kArrived;
    } else {
        const float t = elapsed_ / params_.duration;
        const Path path = pathOf(startPos_, target);
        const float dist = path.dist;
        const float f = params_.middleFraction;
        // The outer stages cover h of the distance each. With f = 0.5 and middleSpeed 2, h is
        // 0.25: stage 0 takes a quarter of the time, stage 1 reaches 0.75 of the distance at t =
        // 0.5, and stage 2 spends the remaining half on the last quarter.
        const float h = (1.0f - f) * 0.5f;
        float s = 0.0f;
        switch (speedStage_) {
        case 0:
            s = dist * t;
            if (s > h * dist) speedStage_ = 1;
            break;
        case 1:
            s = ((t - h) * params_.middleSpeed + h) * dist;
            if (s > f * dist + h * dist) {
                speedStage_ = 2;
                // Arrival was ruled out above, so this is below duration and stage 2's divisor
                // stays positive.
                stage2Start_ = elapsed_;
            }
            break;
        default: {
            const float a = f * dist + h * dist;
            s = ((elapsed_ - stage2Start_) / (params_.duration - stage2Start_)) * (dist - a) + a;
            break;
        }
        }
        currentPos_ = Vector{startPos_.x + path.dir.x * s, startPos_.y + path.dir.y * s, startPos_.z + path.dir.z * s,
                             1.0f};
        // A half-wave as long as the path gives a single arch; a distance of 0 makes apply return
        // before it divides.
        params_.arcLength = dist;
        Swing{halfWaves_, amplitude_, angle_, params_.amplitudeBase, params_.amplitudeRandom, shrunk_}.apply(
            currentPos_, params_.arcLength, s, path);
    }
    writeTranslation(effect_, currentPos_);
}

}  // namespace vireo::effect
