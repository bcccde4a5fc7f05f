/*
 * Turns camera parameters into view and projection matrices, and keeps the renderer's record of
 * the matrices in use. Setters store values and mark dirty bits; Update rebuilds the affected
 * matrices and clears the mask, so a change reaches the final matrices only after the next Update.
 * BaseCamera then lays its active modifiers over a copy of the base matrices, while D2Camera has
 * no such layer. The draw-camera functions at the end work on a separate record with its own dirty
 * bits, from which combined matrices are derived on demand.
 */
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>

#include <Kiva/Engine/Common/Math/ScreenTransform.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <cmath>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Common::Camera {
namespace {

using Math::Matrix44;
using Math::Vector;
namespace Dirty = IVfxObject::CameraDirty;

constexpr std::uint32_t kModifierCategory = 1;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// The value of largest magnitude; the first wins a tie.
void KeepLarger(float& kept, float value) {
    // The sign survives: values 2, -3, 1 leave -3. A NaN never replaces the kept value, since its
    // comparison is false.
    if (std::fabs(value) > std::fabs(kept)) kept = value;
}

}  // namespace

// ---- BaseCamera ----

BaseCamera::BaseCamera() { Initialize_(nullptr, 0, 0); }

BaseCamera::BaseCamera(IVfxObject::ICameraSet* screenItem, std::uint32_t cameraId, std::uint8_t modifierCount) {
    Initialize_(screenItem, cameraId, modifierCount);
}

BaseCamera::~BaseCamera() { FreeModifiers_(); }

// Expects a camera that holds no modifiers yet: the array pointer is overwritten without a free.
// With a count of 0 the pointer stays null, which the loops over the slots rely on.
void BaseCamera::Initialize_(IVfxObject::ICameraSet* screenItem, std::uint32_t cameraId, std::uint8_t modifierCount) {
    view_ = projection_ = finalView_ = finalProjection_ = Identity();
    up_ = Vector(0, 1, 0, 1);
    eye_ = Vector(0, 0, 10, 1);
    target_ = Vector(0, 0, 0, 1);
    screenItem_ = screenItem;
    aspect_ = 1.7777778f;
    fov_ = 0.7853982f;
    near_ = 1.0f;
    far_ = 1000000.0f;
    width_ = 1280;
    height_ = 720;
    dirty_ = Dirty::kAll;
    cameraId_ = cameraId;
    modifierCount_ = modifierCount;
    if (modifierCount) {
        void* array = Memory::Malloc(sizeof(CameraModifier*) * modifierCount, kModifierCategory, 16,
                                     "Varn::Kiva::Engine::Vfx::Common::Camera::BaseCamera::Initialize_");
        if (!array) Io::StopProgram("[BaseCamera] modifier allocation failed: out of effects memory");
        modifiers_ = static_cast<CameraModifier**>(array);
        for (std::uint32_t i = 0; i < modifierCount; ++i) {
            void* block = Memory::Malloc(sizeof(CameraModifier), kModifierCategory, 16,
                                         "Varn::Kiva::Engine::Vfx::Common::Camera::BaseCamera::Initialize_");
            if (!block) Io::StopProgram("[BaseCamera] modifier allocation failed: out of effects memory");
            modifiers_[i] = new (block) CameraModifier();
            // The back pointer names the camera that created the slot and stays so when another
            // camera shares it.
            modifiers_[i]->camera = this;
        }
        ownsModifiers_ = true;
    }
    // Brings the matrices in line with the defaults above, so a new camera can be read without a
    // further call.
    Update();
}

// A camera that shares modifiers only forgets the pointer; the owner frees the slots, then the
// array that holds their addresses. Resetting the fields makes a second call harmless, as when the
// destructor follows ShareModifiers.
void BaseCamera::FreeModifiers_() {
    if (ownsModifiers_ && modifiers_) {
        for (std::uint32_t i = 0; i < modifierCount_; ++i) Memory::Free(modifiers_[i]);
        Memory::Free(modifiers_);
    }
    modifiers_ = nullptr;
    modifierCount_ = 0;
    ownsModifiers_ = false;
    hasActiveModifier_ = false;
}

// The final matrices are rebuilt on each call, whatever the dirty mask says, because modifier
// changes set no dirty bit.
std::int32_t BaseCamera::Update() {
    // Shared modifiers may have changed through their owner.
    RefreshActive_();
    // A matrix given through SetViewMatrix wins over eye, target and up for this Update only. The
    // mask is cleared at the end, so a later SetEye builds the view from the vectors again. The
    // projection below follows the same rule.
    if (!(dirty_ & Dirty::kViewSet) && (dirty_ & (Dirty::kUp | Dirty::kEye | Dirty::kTarget)))
        Math::makeLookAtRH(view_, eye_, target_, up_);
    if (!(dirty_ & Dirty::kProjectionSet) &&
        (dirty_ & (Dirty::kInitial | Dirty::kAspect | Dirty::kFov | Dirty::kNearFar)))
        Math::makeScreenTransform(projection_, fov_, aspect_, near_, far_);
    // Starting from the base matrices each time keeps modifier effects from piling up over
    // successive Updates.
    finalView_ = view_;
    finalProjection_ = projection_;
    if (hasActiveModifier_) {
        float offset[3] = {0, 0, 0}, roll = 0.0f, fov = 0.0f;
        for (std::uint32_t i = 0; i < modifierCount_; ++i) {
            const CameraModifier* m = modifiers_[i];
            if (!m || m->disableMask != 0) continue;
            // Modifiers are not summed: the strongest value wins for each component separately. X
            // offsets of 2 and -3 give -3, not -1, and x may come from one slot while roll comes
            // from another.
            KeepLarger(offset[0], m->offset.x);
            KeepLarger(offset[1], m->offset.y);
            KeepLarger(offset[2], m->offset.z);
            KeepLarger(roll, m->roll);
            KeepLarger(fov, m->fov);
        }
        if (roll != 0.0f) {
            Matrix44 rotation;
            rotation.makeRotationZ(roll);
            rotation.multiply(finalView_, view_);  // the roll acts in view space
        }
        // Added after the roll, so the offset runs along the unrolled screen axes. A positive x
        // moves the scene to the right, as if the camera had stepped left.
        finalView_[3].x += offset[0];
        finalView_[3].y += offset[1];
        finalView_[3].z += offset[2];
        finalView_[3].w = 1.0f;
        if (fov != 0.0f) {
            // A field of view of 90 degrees gives c = 1; with a ratio of 1.7777778 the x scale
            // becomes 0.5625 and the y scale 1. The ratio must be read before either element is
            // overwritten.
            const float c = 1.0f / std::tan(fov * 0.5f);
            const float ratio = finalProjection_[1].y / finalProjection_[0].x;  // the aspect ratio stays
            finalProjection_[0].x = c / ratio;
            finalProjection_[1].y = c;
        }
    }
    dirty_ = 0;
    return 0;
}

void BaseCamera::SetViewMatrix(const Matrix44& matrix) {
    view_ = matrix;
    dirty_ |= Dirty::kViewSet;
}
void BaseCamera::SetProjectionMatrix(const Matrix44& matrix) {
    projection_ = matrix;
    dirty_ |= Dirty::kProjectionSet;
}
void BaseCamera::SetUp(const Vector& up) {
    up_ = up;
    dirty_ |= Dirty::kUp;
}
void BaseCamera::SetEye(const Vector& eye) {
    eye_ = eye;
    dirty_ |= Dirty::kEye;
}
void BaseCamera::SetTarget(const Vector& target) {
    target_ = target;
    dirty_ |= Dirty::kTarget;
}
void BaseCamera::SetAspect(float aspect) {
    aspect_ = aspect;
    dirty_ |= Dirty::kAspect;
}
void BaseCamera::SetFov(float radians) {
    fov_ = radians;
    dirty_ |= Dirty::kFov;
}
// With a screen item, near_ is not touched here; it changes when SetNearDirect is called on this
// camera. SetFar works the same way.
void BaseCamera::SetNear(float value) {
    if (screenItem_) return screenItem_->SetNear(value);
    SetNearDirect(nullptr, value);
}
void BaseCamera::SetFar(float value) {
    if (screenItem_) return screenItem_->SetFar(value);
    SetFarDirect(nullptr, value);
}
void BaseCamera::SetWidth(std::uint32_t pixels) {
    width_ = pixels;
    dirty_ |= Dirty::kSize;
}
void BaseCamera::SetHeight(std::uint32_t pixels) {
    height_ = pixels;
    dirty_ |= Dirty::kSize;
}
// Must write the field itself: going through SetNear would hand the value back to the screen item.
void BaseCamera::SetNearDirect(void*, float value) {
    near_ = value;
    dirty_ |= Dirty::kNearFar;
}
void BaseCamera::SetFarDirect(void*, float value) {
    far_ = value;
    dirty_ |= Dirty::kNearFar;
}

// Bit 7 is tested apart from the count: with 200 modifiers, index 130 still gives null, though the
// loops over all slots reach it.
CameraModifier* BaseCamera::GetModifier(std::uint32_t index) {
    if (index >= modifierCount_ || (index & 0x80) || !modifiers_) return nullptr;
    return modifiers_[index];
}

// Only this camera's flag is refreshed. Others sharing the slots catch up in their own Update.
void BaseCamera::RefreshActive_() {
    hasActiveModifier_ = false;
    for (std::uint32_t i = 0; i < modifierCount_; ++i)
        if (modifiers_[i] && modifiers_[i]->disableMask == 0) hasActiveModifier_ = true;
}

// Each bit is an independent reason to be off: a mask of 3 with bit value 2 cleared is still 1, so
// the modifier stays inactive.
void BaseCamera::SetModifierBits(std::uint8_t mask, std::uint32_t index) {
    if (CameraModifier* m = GetModifier(index); m && !m->locked) m->disableMask |= mask;
    RefreshActive_();
}
void BaseCamera::ClearModifierBits(std::uint8_t mask, std::uint32_t index) {
    if (CameraModifier* m = GetModifier(index); m && !m->locked) m->disableMask &= std::uint8_t(~mask);
    RefreshActive_();
}
void BaseCamera::SetModifierBits(std::uint8_t mask) {
    for (std::uint32_t i = 0; i < modifierCount_; ++i)
        if (CameraModifier* m = modifiers_[i]; m && !m->locked) m->disableMask |= mask;
    RefreshActive_();
}
void BaseCamera::ClearModifierBits(std::uint8_t mask) {
    for (std::uint32_t i = 0; i < modifierCount_; ++i)
        if (CameraModifier* m = modifiers_[i]; m && !m->locked) m->disableMask &= std::uint8_t(~mask);
    RefreshActive_();
}
// Freezes the mask in either state; an active locked modifier goes on affecting the view.
void BaseCamera::LockModifier(std::uint32_t index) {
    if (CameraModifier* m = GetModifier(index)) m->locked = 1;
}
void BaseCamera::UnlockModifier(std::uint32_t index) {
    if (CameraModifier* m = GetModifier(index)) m->locked = 0;
}

void BaseCamera::ShareModifiers(BaseCamera& other) {
    // Without this test the camera would free its own array and then read it back as the shared
    // one.
    if (&other == this) return;
    FreeModifiers_();
    modifiers_ = other.modifiers_;
    modifierCount_ = other.modifierCount_;
    ownsModifiers_ = false;
    RefreshActive_();
}

void BaseCamera::CopyFrom(const BaseCamera& other) {
    view_ = other.view_;
    projection_ = other.projection_;
    finalView_ = other.finalView_;
    finalProjection_ = other.finalProjection_;
    up_ = other.up_;
    eye_ = other.eye_;
    target_ = other.target_;
    aspect_ = other.aspect_;
    fov_ = other.fov_;
    near_ = other.near_;
    far_ = other.far_;
    width_ = other.width_;
    height_ = other.height_;
    // Copied before Update so that changes still pending in the other camera, including matrices
    // set directly, are resolved here alike.
    dirty_ = other.dirty_;
    ownerWord = other.ownerWord;
    ownerByte = other.ownerByte;
    // Recomputes the final matrices with this camera's own modifiers, so they can differ from the
    // other's.
    Update();
}

// ---- SphereCamera ----

SphereCamera::SphereCamera() { PlaceEye_(); }

// Needs target_ to be current. With the target at the origin, distance 10, elevation 0 and azimuth
// 90, the eye lands at (10, 0, 0); azimuth 0 puts it at (0, 0, 10).
void SphereCamera::PlaceEye_() {
    const float e = elevation_ * kDegrees, a = azimuth_ * kDegrees;
    BaseCamera::SetEye(Vector(target_.x + distance_ * std::cos(e) * std::sin(a), target_.y + distance_ * std::sin(e),
                              target_.z + distance_ * std::cos(e) * std::cos(a), 1.0f));
}
void SphereCamera::SetDistance(float distance) {
    distance_ = distance;
    PlaceEye_();
}
void SphereCamera::SetElevation(float degrees) {
    elevation_ = degrees;
    PlaceEye_();
}
void SphereCamera::SetAzimuth(float degrees) {
    azimuth_ = degrees;
    PlaceEye_();
}
void SphereCamera::SetTarget(const Vector& target) {
    // The target is stored first because the eye is placed relative to it; the eye then moves
    // along at the same distance and angles.
    BaseCamera::SetTarget(target);
    PlaceEye_();
}

// ---- D2Camera ----

D2Camera::D2Camera()
    : view_(Identity()),
      projection_(Identity()),
      eye_(0, 0, 640, 1),
      target_(0, 0, 0, 1),
      aspect_(1.7777778f),
      fov_(1.5707964f),
      near_(1.0f),
      far_(1000000.0f),
      width_(1280),
      height_(720),
      dirty_(Dirty::kAll) {}

const Math::Vector* D2Camera::GetUp() {
    static const Vector up(0, 1, 0, 0);
    return &up;
}

std::int32_t D2Camera::Update() {
    if (dirty_ & (Dirty::kUp | Dirty::kEye | Dirty::kTarget)) {
        view_.setIdentity();
        // Only the z distance counts; x and y of eye and target are ignored and the view never
        // turns. The defaults give 0 - 640 = -640.
        view_[3].z = target_.z - eye_.z;
    }
    if (dirty_ & (Dirty::kInitial | Dirty::kAspect | Dirty::kFov | Dirty::kNearFar | Dirty::kScreenOffset)) {
        // The field of view is horizontal here, and the aspect scales y. By default c = 1, so at
        // distance 640 x = 640 maps to 1, and y = 360 gives 360 * 1.7777778 / 640 = 1.
        const float c = 1.0f / std::tan(fov_ * 0.5f);
        projection_[0] = Vector(c, 0, 0, 0);
        projection_[1] = Vector(0, c * aspect_, 0, 0);
        // These terms are multiplied by z and later divided by w = -z, so the shift is the same at
        // every depth: 64 pixels at width 1280 move the picture by 0.1 in normalized coordinates.
        projection_[2] = Vector(-(offsetX_ / (float(width_) * 0.5f)), -(offsetY_ / (float(height_) * 0.5f)),
                                (far_ + near_) / (near_ - far_), -1.0f);
        projection_[3] = Vector(0, 0, 2.0f * far_ * near_ / (near_ - far_), 0);
    }
    dirty_ = 0;
    return 0;
}

void D2Camera::SetEye(const Vector& eye) {
    eye_ = eye;
    dirty_ |= Dirty::kEye;
}
void D2Camera::SetTarget(const Vector& target) {
    target_ = target;
    dirty_ |= Dirty::kTarget;
}
void D2Camera::SetAspect(float aspect) {
    aspect_ = aspect;
    dirty_ |= Dirty::kAspect;
}
void D2Camera::SetFov(float radians) {
    fov_ = radians;
    dirty_ |= Dirty::kFov;
}
void D2Camera::SetNear(float value) {
    near_ = value;
    dirty_ |= Dirty::kNearFar;
}
void D2Camera::SetFar(float value) {
    far_ = value;
    dirty_ |= Dirty::kNearFar;
}
void D2Camera::SetWidth(std::uint32_t pixels) {
    width_ = pixels;
    dirty_ |= Dirty::kSize;
}
void D2Camera::SetHeight(std::uint32_t pixels) {
    height_ = pixels;
    dirty_ |= Dirty::kSize;
}
void D2Camera::SetScreenOffset(float x, float y) {
    offsetX_ = x;
    offsetY_ = y;
    dirty_ |= Dirty::kScreenOffset;
}

}  // namespace Varn::Kiva::Engine::Vfx::Common::Camera

#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>

namespace Varn::Kiva::Engine::Vfx::Common::Camera {
// One record for the whole program, created on the first call.
DrawCamera& CurrentDrawCamera() {
    static DrawCamera record;
    return record;
}

// Multiplies only when the view or projection changed since the last call. Code that writes either
// matrix directly must set the bit, or the old product is returned.
const Matrix44& GetViewProjection(DrawCamera& camera) {
    if (camera.dirty & DrawCameraBits::kViewProjection) {
        camera.projection.multiply(camera.viewProjection, camera.view);
        camera.dirty &= ~DrawCameraBits::kViewProjection;
    }
    return camera.viewProjection;
}

const Matrix44& GetInverseTransposedView(DrawCamera& camera) {
    if (camera.dirty & DrawCameraBits::kInverseView) {
        Matrix44 inverse;
        camera.view.inverseAffine(inverse);
        inverse.transpose(camera.inverseTransposedView);
        // The separate upload bit stays set; only the need to recompute is settled here.
        camera.dirty &= ~DrawCameraBits::kInverseView;
    }
    return camera.inverseTransposedView;
}

void SetDrawCameraMatrices(DrawCamera& camera, const Matrix44& view, const Matrix44& projection) {
    camera.view = view;
    camera.projection = projection;
    // Kept so that later offsets scale the original value.
    camera.baseDepthScale = projection[2].z;
    camera.depthOffset = 0.0f;
    camera.dirty = 0xFFFFFFFFu;
}

void SetDepthOffset(DrawCamera& camera, float offset) {
    if (offset == camera.depthOffset) return;
    camera.depthOffset = offset;
    // Always scaled from the base, so offsets replace each other: with a base of -1, 0.1 then 0.2
    // gives -1.2, not -1.32.
    camera.projection[2].z = (1.0f + offset) * camera.baseDepthScale;
    camera.dirty |= DrawCameraBits::kProjection | DrawCameraBits::kViewProjection | DrawCameraBits::kDepth;
}

void SetDepthOffsetForDistance(DrawCamera& camera, const Matrix44& object, const Matrix44& view, float nearZ,
                               float farZ, float distance) {
    float offset = 0.0f;
    if (distance != 0.0f) {
        Vector p;
        view.transformPoint(p, object[3]);
        // Uses the straight-line distance to the object, not its depth along the view axis. With
        // near 1, far 1000000, an object 10 away and distance 2, z is -10 and the offset is about
        // -2000000 / 80000080 = -0.025.
        const float z = -std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        offset = 0.5f * (-2.0f * nearZ * farZ * distance) / ((nearZ + farZ) * z * (z + distance));
    }
    SetDepthOffset(camera, offset);
}
}  // namespace Varn::Kiva::Engine::Vfx::Common::Camera
