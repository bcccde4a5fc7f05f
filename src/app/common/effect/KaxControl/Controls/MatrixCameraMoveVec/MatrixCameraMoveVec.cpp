/*
 * Keeps a smoothed direction of camera movement and builds from it a matrix placed in the camera's
 * space. Each update reads the parameters and the view matrix, lets step move the blend state on,
 * then lets compose turn that state and the linked vectors into the output. The state carries over
 * between updates, so it has to be constructed before the first one. Directions are held in camera
 * space, and the camera's world matrix is applied last.
 */
#include "MatrixCameraMoveVec.h"

#include "../Utility.h"

#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::MatrixCameraMoveVec {

namespace {

using Quaternion = Varn::Kiva::Engine::Math::Quaternion;

// The turn that takes the forward axis (0, 0, 1) onto the given direction. Blending and composing
// both go through it, so they agree on which axis is forward.
Quaternion turnFromForward(const Vector& to) {
    const float from[3] = {0, 0, 1};
    const float t[3] = {to.x, to.y, to.z};
    float q[4];
    rotationBetween(q, from, t);
    return Quaternion(q[0], q[1], q[2], q[3]);
}

Vector normalised3(const Vector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero or not-a-number length gives the zero vector instead of a division that would spread
    // bad values into the state.
    if (!(length > 0.0f)) return Vector(0, 0, 0, 0);
    return Vector(v.x / length, v.y / length, v.z / length, 0.0f);
}

// Row vector v through the matrix's rotation rows.
Vector rotate(const Vector& v, const Matrix44& m) {
    return Vector(v.x * m.row[0].x + v.y * m.row[1].x + v.z * m.row[2].x,
                  v.x * m.row[0].y + v.y * m.row[1].y + v.z * m.row[2].y,
                  v.x * m.row[0].z + v.y * m.row[1].z + v.z * m.row[2].z, 0.0f);
}

Matrix44 identity() { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

}  // namespace

bool readCameraMoveParameters(const std::uint8_t* bytes, std::uint32_t size, CameraMoveParameters& out) {
    // On failure out is left untouched, so the caller must not go on with it.
    if (!bytes || size < kCameraMoveParameterSize) return false;
    // Copied field by field because the block is 13 packed bytes (three 4-byte values and one
    // byte), while the struct may be padded; memcpy also puts no alignment demand on bytes.
    std::memcpy(&out.maxMove, bytes, 4);
    std::memcpy(&out.minMove, bytes + 4, 4);
    std::memcpy(&out.blendTime, bytes + 8, 4);
    out.rotationOrder = bytes[12];
    return true;
}

void step(CameraMoveState& state, const CameraMoveParameters& p, const Matrix44& view, std::int32_t ticks) {
    Matrix44 world;
    view.inverseRigid(world);
    // The view maps world to camera, so the translation row of its inverse is the camera's
    // position in the world.
    const Vector position = world.row[3];
    float moved = 0.0f;
    Vector direction(0, 0, 0, 0);
    // There is no earlier position to compare with yet, so the first update only records one and
    // moved stays 0. Otherwise the distance from the default origin would count as a move.
    if (state.firstFrame) {
        state.lastPosition = position;
        state.firstFrame = false;
    } else {
        const Vector delta(position.x - state.lastPosition.x, position.y - state.lastPosition.y,
                           position.z - state.lastPosition.z, 0.0f);
        moved = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        if (moved > 0.0f) direction = normalised3(rotate(normalised3(delta), view));
    }
    // The counter stops at the blend time, so a long rest cannot make it grow without end; a
    // negative blend time counts as 0 here.
    const auto advance = [&] { state.counter = std::min(state.counter + ticks, std::max(p.blendTime, 0)); };
    if (moved > p.maxMove) {
        advance();  // a cut: finish the turn, follow the camera
        state.lastPosition = position;
    } else if (moved < p.minMove) {
        // With minMove 1 and 0.4 units of drift per update in one direction, the distances seen
        // are 0.4, 0.8 and 1.2, and the third one picks a new target.
        advance();  // standing: the last position stays so slow drifts add up
    } else {
        // A new blend starts from the direction reached so far, so the turn does not jump. While
        // the camera keeps moving this happens at each update: with a blend time of 20,000 and
        // 5,000 ticks, each one goes a quarter of the way to the newest target.
        state.target = direction;
        state.counter = ticks;
        state.previous = state.current;
        state.lastPosition = position;
    }
    // A blend time of 0 means an immediate turn and must be caught before the division.
    float t = p.blendTime == 0 ? 1.0f : static_cast<float>(state.counter) / static_cast<float>(p.blendTime);
    t = std::clamp(t, 0.0f, 1.0f);
    const Quaternion q = Quaternion::slerp(turnFromForward(state.previous), turnFromForward(state.target), t);
    state.current = normalised3(q.rotateVector(Vector(0, 0, 1, 0)));
}

Matrix44 compose(const CameraMoveState& state, const CameraMoveParameters& p, const Matrix44& view,
                 const Vector* translation, const Vector* angles, const Vector* scale) {
    namespace C = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;
    // Each factor starts as identity, so a null input drops out of the product. Scale comes first,
    // so it does not stretch the translation, which the camera's world matrix does rotate.
    Matrix44 s = identity();
    if (scale) {
        s.row[0].x = scale->x;
        s.row[1].y = scale->y;
        s.row[2].z = scale->z;
    }
    Matrix44 r = identity();
    if (angles) C::MakeRotation(r, p.rotationOrder, *angles);
    Matrix44 turn;
    turn.makeRotationQuaternion(turnFromForward(state.current));
    Matrix44 t = identity();
    if (translation) t.row[3] = Vector(translation->x, translation->y, translation->z, 1.0f);
    Matrix44 world;
    view.inverseRigid(world);
    // multiply(out, x) is x then this: s x r x turn x t x world in row-vector order.
    Matrix44 a, b, c, out;
    r.multiply(a, s);
    turn.multiply(b, a);
    t.multiply(c, b);
    world.multiply(out, c);
    return out;
}

namespace {

void update(void* work, std::int32_t ticks) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    auto* w = static_cast<CameraMoveWork*>(work);
    CameraMoveParameters p;
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    // With an unusable block nothing is changed, and the output keeps its last matrix, which is
    // the identity if no update has succeeded.
    if (!readCameraMoveParameters(block, size, p)) return;
    Matrix44 view = identity();
    S::GetViewMatrix_Static(work, view);
    step(w->state, p, view, ticks);
    w->output = compose(w->state, p, view, w->links[0], w->links[1], w->links[2]);
}

}  // namespace

bool constructSlot(void* work) {
    auto* w = static_cast<CameraMoveWork*>(work);
    // The work is raw memory, so placement new is what gives the state its starting directions and
    // first-frame flag. The links are not touched here.
    new (&w->state) CameraMoveState();
    w->output = identity();
    return true;
}

bool calcSlot(void* work, std::int32_t ticks) {
    update(work, ticks);
    return true;
}

// Zero ticks add no blend time, but the view is read again and the output is composed against it.
void secondPassSlot(void* work) { update(work, 0); }

void describe(ControlModule& module) {
    module.workSize = sizeof(CameraMoveWork);
    module.parameterTableOffset = offsetof(CameraMoveWork, links);
    module.parameterCount = 0;
    module.staticLinkOffset = offsetof(CameraMoveWork, links);
    // Must match the size of the links array and the first number of the signature below; update
    // reads them in the order translation, angles, scale.
    module.staticLinkCount = 3;
    module.expressionLinkOffset = sizeof(CameraMoveWork);
    module.expressionLinkCount = 0;
    module.flags = 0x13;
    setControlSignature(module, 3, 0, kCameraMoveParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.secondPass = secondPassSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::MatrixCameraMoveVec
