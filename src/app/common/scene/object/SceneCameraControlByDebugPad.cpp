/*
 * Turns the state of one pad into a camera's pending matrix and its two field-of-view angles, once
 * per scene update. The new position is worked out first, along the axes the camera had at the
 * start; the axes are then turned with the translation taken out, and the position is put back
 * last. Without a pad the inputs stay zero, yet the matrix and the clamped angles are still
 * written. Nothing is kept between updates, so the camera's own pending values are the only state.
 */
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneCameraControlByDebugPad.h>
#include <app/common/scene/object/SceneObjects.h>

#include <algorithm>
#include <new>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

namespace {

// The value is cut, not rescaled: 0.29 gives 0, while 0.3 passes as 0.3.
float deadZone(float v) {
    return v > -SceneCameraControlByDebugPad::kDeadZone && v < SceneCameraControlByDebugPad::kDeadZone ? 0.0f : v;
}

Vector add(const Vector& a, const Vector& b, float s) {
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w};
}

}  // namespace

std::int32_t SceneCameraControlByDebugPad::create() {
    Scene* scene = Scene::getInstance();
    if (!scene) return -1;
    return scene->addOwnedControl(new (std::nothrow) SceneCameraControlByDebugPad);
}

void SceneCameraControlByDebugPad::update(SceneCamera* c, std::int32_t, std::int32_t) {
    if (!c) return;
    constexpr float k = kStep;
    Matrix44 m;
    c->getPendingMatrix(&m);
    // These copies serve both the movement and the later check for which axes have turned.
    const Vector kept[3] = {m.row[0], m.row[1], m.row[2]};
    float f0 = c->getFov(0, true), f1 = c->getFov(1, true);

    std::uint32_t held = 0, pressed = 0;
    float lx = 0.0f, ly = 0.0f, rx = 0.0f, ry = 0.0f;
    const io::Hid* hid = io::getHid();
    if (const io::PadState* pad = hid ? hid->pads[1] : nullptr) {
        held = pad->buttons;
        pressed = pad->pressed;
        lx = deadZone(pad->leftStick.x);
        ly = deadZone(pad->leftStick.y);
        rx = deadZone(pad->rightStick.x);
        ry = deadZone(pad->rightStick.y);
    }
    const Scene* scene = Scene::getInstance();
    // With the fallback of 2 the speed is 6 units a second, about 0.2 units per update at full
    // stick.
    const float speed = (scene ? scene->debugCameraSpeed() : 2.0f) * 3.0f;

    Vector p = add(add(m.row[3], kept[0], -lx * speed * k), kept[2], ly * speed * k);
    float roll = 0.0f;
    if (held & io::pad::kLeftButton1) {
        // The quarter turn reads the newly pressed buttons, so holding one does not repeat it.
        if (pressed & io::pad::kLeftButton3)
            roll = -1.5707964f;
        else if (pressed & io::pad::kRightButton3)
            roll = 1.5707964f;
        if (debug::DebugDraw::getDebugSetting() == 0) {
            if (held & io::pad::kLeftButtonLeft)
                f0 -= 0.5f * k;
            else if (held & io::pad::kLeftButtonRight)
                f0 += 0.5f * k;
            if (held & io::pad::kLeftButtonUp)
                f1 -= 0.5f * k;
            else if (held & io::pad::kLeftButtonDown)
                f1 += 0.5f * k;
        }
    } else if (held & io::pad::kLeftButton3) {
        roll = -0.016683333f;
    } else if (held & io::pad::kRightButton3) {
        roll = 0.016683333f;
    }
    if (held & io::pad::kLeftButton2)
        p = add(p, kept[1], speed * k);
    else if (held & io::pad::kRightButton2)
        p = add(p, kept[1], -speed * k);

    // The translation is cleared so that the rotations turn the axes without swinging the camera
    // around the origin.
    m.row[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    Matrix44 r, out;
    r.makeRotationAxis(ry * k, m.row[0]);
    r.multiply(out, m);  // m x pitch
    m = out;
    // With the camera upside down the yaw axis flips.
    const float s = m.row[1].y > 0.0f ? 1.0f : -1.0f;
    r.makeRotationAxis(-rx * k, Vector(0.0f, s, 0.0f, 0.0f));
    r.multiply(out, m);  // m x yaw
    m = out;
    r.makeRotationZ(roll);
    m.multiply(out, r);  // roll x m: about the camera's own viewing direction
    m = out;
    m.row[3] = {p.x, p.y, p.z, 1.0f};
    for (int i = 0; i < 3; ++i) {
        const Vector& a = m.row[i];
        const Vector& b = kept[i];
        // Renormalising the turned rows keeps rounding from adding up to a scale over many
        // updates.
        if (a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w) {
            Vector n;
            a.normalize3Fast(n);
            m.row[i] = {n.x, n.y, n.z, 0.0f};
        }
    }
    f0 = std::clamp(f0, kMinFov, kMaxFov);
    f1 = std::clamp(f1, kMinFov, kMaxFov);
    c->setMatrix(m, 0, 1);
    c->setFov(f0, 0, true);
    c->setFov(f1, 1, true);
}

}  // namespace vireo::scene
