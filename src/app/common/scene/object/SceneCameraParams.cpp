// The scene camera's own operations: the double-buffered parameters, the look-at placement
// and the sync that hands the parameters over.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

namespace {

// Holds the object's lock for a scope, or nothing at all when the flag is false, which lets each
// setter pass its lock argument straight through. It cannot be copied, as a copy would unlock a
// second time.
class Held {
public:
    Held(SceneObject* o, bool on) : o_(on ? o : nullptr) {
        if (o_) o_->lock();
    }
    ~Held() {
        if (o_) o_->unlock();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    SceneObject* o_;
};

bool fovIndexUsable(std::uint8_t index, const char* operation) {
    if (index <= 1) return true;
    reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleScene,
                     "[SceneCamera] %s: field of view index %u (0 or 1); index 0 is used", operation,
                     static_cast<unsigned>(index));
    return false;
}

}  // namespace

// Shared path of the parameter setters. With the direct window open the value goes into the
// current copy at once; otherwise it goes into the pending copy, its group is marked dirty and a
// sync is posted, after which syncTransform makes it current.
template <class Write>
void SceneCamera::writeParams(bool lock, std::uint16_t dirty, Write write) {
    const bool direct = directWriteWindowOpen();  // decided before the lock, as setMatrix does
    bool post = false;
    {
        Held held(this, lock);
        if (direct) {
            write(currentParams);
            // A dirty group already has a value waiting for the sync, and a direct write must not
            // replace it. If the dirty bit is clear both copies take the value, so the next
            // whole-block copy does not bring back an old one.
            if (!(paramsDirty & dirty)) write(pendingParams);
        } else {
            write(pendingParams);
            paramsDirty |= dirty;
            post = true;
        }
    }
    // The sync is posted once Held has gone out of scope, so the lock taken here is not held
    // during the call.
    if (post) postSync(false);
}

void SceneCamera::setListenerPoint(const Vector& p, bool lock) {
    writeParams(lock, kDirtyListenerPoint, [&](CameraParams& c) { c.listenerPoint = p; });
}

void SceneCamera::setFocusPoint(const Vector& p, bool lock) {
    writeParams(lock, kDirtyFocusPoint, [&](CameraParams& c) { c.focusPoint = p; });
}

void SceneCamera::setFov(float radians, std::uint8_t index, bool lock) {
    if (!fovIndexUsable(index, "setFov")) return;
    writeParams(lock, kDirtyFov, [&](CameraParams& c) { c.fov[index] = radians; });
}

void SceneCamera::setProjection(float fov0, float nearClip, float farClip, float aspect, bool lock) {
    // Both distances are clamped before the write, so the current and pending copies receive the
    // same limited values.
    const float n = clampNearClip(nearClip), f = clampFarClip(farClip);
    writeParams(lock, kDirtyClip, [&](CameraParams& c) {
        c.fov[0] = fov0;
        c.nearClip = n;
        c.farClip = f;
        c.aspect = aspect;
    });
}

void SceneCamera::setClipRange(float nearClip, float farClip, bool lock) {
    const float n = clampNearClip(nearClip), f = clampFarClip(farClip);
    writeParams(lock, kDirtyClip, [&](CameraParams& c) {
        c.nearClip = n;
        c.farClip = f;
    });
}

void SceneCamera::setFlag(std::uint32_t bit, std::uint16_t dirty, bool value, bool lock) {
    // The change is made on the flag word of whichever copy is being written, so the other bits of
    // that copy survive. Bit 3 gives the mask 8: a word of 0x21 becomes 0x29 when set, and goes
    // back to 0x21 when cleared.
    writeParams(lock, dirty, [&](CameraParams& c) {
        c.cameraFlags = value ? c.cameraFlags | (1u << bit) : c.cameraFlags & ~(1u << bit);
    });
}

void SceneCamera::setFeedsDataSheet(bool value, bool lock) {
    setFlag(0, kDirtyFeedsDataSheet, value, lock);
}
void SceneCamera::setDrivesEnvironment(bool value, bool lock) {
    setFlag(1, kDirtyDrivesEnvironment, value, lock);
}
void SceneCamera::setAuxFlag(bool value, bool lock) {
    setFlag(2, kDirtyAux, value, lock);
}
void SceneCamera::setUseListenerPoint(bool value, bool lock) {
    setFlag(3, kDirtyUseListener, value, lock);
}
void SceneCamera::setUseFocusPoint(bool value, bool lock) {
    setFlag(5, kDirtyUseFocus, value, lock);
}

float SceneCamera::clampFarClip(float value) {
    float limit = 0.0f;
    // If no limit can be had the value passes unchanged; otherwise the smaller one wins, so 5000
    // against a limit of 1000 gives 1000.
    if (!detail::cameraFarLimit(&limit)) return value;
    return value < limit ? value : limit;
}

// These values go through the pending copy even while the direct window is open. They need no
// dirty bit, because syncTransform copies the whole block whatever paramsDirty holds.
void SceneCamera::setActorFadeParams(bool enabled, float value1, float value2, float value3, float value4,
                                     float value5, bool byBounds) {
    {
        Held held(this, true);
        std::uint32_t& w = pendingParams.fadeWord;
        // Only the low two bits are replaced: a word of 0xF6 with enabled true and byBounds false
        // becomes 0xF5.
        w = (w & ~3u) | (enabled ? 1u : 0u) | (byBounds ? 2u : 0u);
        const float values[5] = {value1, value2, value3, value4, value5};
        for (int i = 0; i < 5; ++i) pendingParams.fadeValues[i] = values[i];
    }
    postSync(false);
}

float SceneCamera::getFov(std::uint8_t index, bool pending) const {
    // A bad index is reported and then read as 0, so the array is not read past its end.
    if (!fovIndexUsable(index, "getFov")) index = 0;
    return (pending ? pendingParams : currentParams).fov[index];
}

void SceneCamera::getProjection(float& fov0, float& nearClip, float& farClip, float& aspect) const {
    // This reads the current copy, so a value that is still waiting for its sync does not show
    // here yet.
    fov0 = currentParams.fov[0];
    nearClip = currentParams.nearClip;
    farClip = currentParams.farClip;
    aspect = currentParams.aspect;
}

void SceneCamera::getActorFadeParams(bool& enabled, float& value1, float& value2, float& value3, float& value4,
                                     float& value5, bool& byBounds) const {
    enabled = (currentParams.fadeWord & 1u) != 0;
    byBounds = (currentParams.fadeWord & 2u) != 0;
    value1 = currentParams.fadeValues[0];
    value2 = currentParams.fadeValues[1];
    value3 = currentParams.fadeValues[2];
    value4 = currentParams.fadeValues[3];
    value5 = currentParams.fadeValues[4];
}

bool SceneCamera::getListenerPoint(Vector& out) const {
    // With the flag off the stored point is withheld and out is left as the caller had it.
    if (!(currentParams.cameraFlags & SceneCameraComponent::kFlagSoundAim)) return false;
    out = currentParams.listenerPoint;
    return true;
}

bool SceneCamera::getFocusPoint(Vector& out) const {
    if (!(currentParams.cameraFlags & SceneCameraComponent::kFlagFocus)) return false;
    out = currentParams.focusPoint;
    return true;
}

// ---- Placement ----

bool SceneCamera::lookAt(Matrix44& out, const Vector& eye, const Vector& target, const Vector& up) {
    const Vector d(target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f);
    const Vector side(up.y * d.z - up.z * d.y, up.z * d.x - up.x * d.z, up.x * d.y - up.y * d.x, 0.0f);
    const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float sl = std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z);
    // The tests are written as negated comparisons so that NaN input fails them too. The second
    // one is relative to the distance and catches an up vector along the view: looking from
    // (0,0,0) to (0,5,0) with up (0,1,0) gives a zero side vector and is refused.
    if (!(dl >= 1e-6f) || !(sl >= 1e-6f * dl)) {
        // The view would hold NaN rows: the camera stays where it is.
        reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleScene,
                         "[SceneCamera] \"%s\": no look-at from (%f,%f,%f) to (%f,%f,%f) with up (%f,%f,%f); the "
                         "camera keeps its matrix",
                         name().c_str(), eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
        return false;
    }
    Vector f, r;
    d.normalize3Fast(f);
    // The side is up x forward and the final up is forward x side, so the given up need not be
    // square to the view. From the origin to (0,0,5) with up (0,1,0), the rows come out as the
    // identity axes.
    const Vector rr(up.y * f.z - up.z * f.y, up.z * f.x - up.x * f.z, up.x * f.y - up.y * f.x, 0.0f);
    rr.normalize3Fast(r);
    const Vector uu(f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x, 0.0f);
    Vector u;
    uu.normalize3Fast(u);
    out.row[0] = {r.x, r.y, r.z, 0.0f};
    out.row[1] = {u.x, u.y, u.z, 0.0f};
    out.row[2] = {f.x, f.y, f.z, 0.0f};
    out.row[3] = {eye.x, eye.y, eye.z, 1.0f};
    return true;
}

void SceneCamera::setLookAt(const Vector& eye, const Vector& target, const Vector& up) {
    Matrix44 m;
    if (!lookAt(m, eye, target, up)) return;
    // The point is stored only after lookAt succeeds, so a refused call changes neither it nor the
    // matrix.
    lookAtPoint = target;
    setMatrix(m, 0, 1);
}

void SceneCamera::setLookAtGlobal(const Vector& eye, const Vector& target, const Vector& up) {
    Matrix44 m;
    if (!lookAt(m, eye, target, up)) return;
    lookAtPoint = target;
    Scene* scene = Scene::getInstance();
    SceneObject* p = parent();
    // A camera without a parent, or directly under the root, uses the matrix as it is. For another
    // parent it is made local: with an unturned parent at (10,0,0), an eye at (12,0,0) becomes
    // (2,0,0). lookAtPoint stays in global space.
    if (p && !(scene && p == scene->rootObject())) {
        Matrix44 parentGlobal, inverse, local;
        p->getGlobalMatrix(&parentGlobal);
        parentGlobal.inverseRigid(inverse);
        inverse.multiply(local, m);  // m first, then the inverse of the parent
        m = local;
    }
    setMatrix(m, 0, 1);
}

void SceneCamera::syncTransform(std::int32_t flag) {
    SceneObject::syncTransform(flag);
    Held held(this, true);
    // The block is copied whole and the dirty bits are cleared under one lock, so a setter that
    // locks cannot slip a value in between and lose its mark.
    currentParams = pendingParams;
    paramsDirty = 0;
    refreshGlobalMatrix();
}

}  // namespace vireo::scene
