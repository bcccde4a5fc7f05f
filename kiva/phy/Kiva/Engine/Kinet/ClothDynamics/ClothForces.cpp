/*
 * Builds gravity, external and wind forces from binary records, turns them with a bone and draws
 * them. Gravity and external forces keep the vector as given, the same vector after the setup
 * rotation, and the world result; UpdateFromBone derives the last from the second, so repeated
 * updates don't pile up rotation. Wind keeps a whole frame instead and works out its vector on
 * request from a clock that Advance moves. SetBone just stores the binding, so UpdateFromBone must
 * follow before the world value reflects the bone.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

Vector Rotate(const Matrix44& m, const Vector& v) {
    Vector out;
    m.transformDirection(out, v);
    return out;
}

// Draws from o to o + d, so the line is as long as the vector itself.
void DrawFrom(IDebugRenderable* r, const Vector& o, const Vector& d, float red, float green, float blue) {
    r->SetColor(red, green, blue, 0.376f);
    const float a[3] = {o.x, o.y, o.z}, b[3] = {o.x + d.x, o.y + d.y, o.z + d.z};
    r->DrawWorldLine(a, b);
}

}  // namespace

// All three vectors start equal, so the force has a usable world direction before any bone is set.
GravityForce::GravityForce(const Vector& direction)
    : IForce(kGravityKind), world_(direction), base_(direction), local_(direction) {}

void GravityForce::SetBone(IJointObjectProxy* skeleton, const char* boneName, const Matrix44& setup) {
    skeleton_ = skeleton;
    bone_ = skeleton && boneName ? skeleton->FindJoint(boneName) : -1;
    // Starts from base_ rather than the old local_, so binding again replaces the setup rotation
    // instead of adding to it.
    local_ = Rotate(setup, base_);
}

// Without a skeleton world_ keeps its last value, such as one from SetWorldDirection. With a
// skeleton but no bone, the local direction serves as the world direction unchanged.
void GravityForce::UpdateFromBone() {
    if (!skeleton_) return;
    Vector v = local_;
    if (bone_ >= 0) {
        Matrix44 m;
        skeleton_->GetJointWorldMatrix(&m, bone_);
        v = Rotate(m, local_);
    }
    world_ = v;
}

// Turns the base vector, leaving out the setup rotation in local_. A later UpdateFromBone with a
// skeleton set overwrites the result.
void GravityForce::SetWorldFromMatrix(const Matrix44& m) { world_ = Rotate(m, base_); }

void GravityForce::DebugDraw() {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r || !skeleton_) return;
    Matrix44 m;
    skeleton_->GetJointWorldMatrix(&m, bone_);
    DrawFrom(r, m.row[3], world_, 1.0f, 0.392f, 0.392f);
}

ExForce::ExForce(const Vector& vector) : IForce(kExForceKind), base_(vector), world_(vector), local_(vector) {}

void ExForce::SetBone(IJointObjectProxy* skeleton, const char* boneName, const Matrix44& setup) {
    skeleton_ = skeleton;
    bone_ = skeleton && boneName ? skeleton->FindJoint(boneName) : -1;
    local_ = Rotate(setup, base_);
}

void ExForce::UpdateFromBone() {
    if (!skeleton_) return;
    Matrix44 m;
    skeleton_->GetJointWorldMatrix(&m, bone_);
    // Strength is left out here and multiplied in by GetEffectiveVector on each read, so a
    // SetStrength takes hold without another update.
    world_ = Rotate(m, local_);
}

void ExForce::SetWorldFromMatrix(const Matrix44& m) { world_ = Rotate(m, base_); }

void ExForce::GetEffectiveVector(Vector& out) const {
    out = Vector(world_.x * strength_, world_.y * strength_, world_.z * strength_, world_.w * strength_);
}

void ExForce::DebugDraw() {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r || !skeleton_) return;
    Matrix44 m;
    skeleton_->GetJointWorldMatrix(&m, bone_);
    Vector v;
    GetEffectiveVector(v);
    DrawFrom(r, m.row[3], v, 1.0f, 1.0f, 0.0f);
}

// Arguments come grouped by axis but are stored grouped by quantity, with index 0 for x, 1 for y
// and 2 for z.
WindForce::WindForce(float baseX, float amplitudeX, float periodX, float phaseX, float baseY, float amplitudeY,
                     float periodY, float phaseY, float baseZ, float amplitudeZ, float periodZ, float phaseZ,
                     float extra)
    : IForce(kWindKind),
      extra_(extra),
      base_{baseX, baseY, baseZ},
      amplitude_{amplitudeX, amplitudeY, amplitudeZ},
      period_{periodX, periodY, periodZ},
      phase_{phaseX, phaseY, phaseZ} {
    // Identity frames let ComputeWind give an unturned wind before a bone or world frame is set.
    world_.setIdentity();
    local_.setIdentity();
}

void WindForce::SetBone(IJointObjectProxy* skeleton, const char* boneName, const Matrix44& frame) {
    skeleton_ = skeleton;
    bone_ = skeleton && boneName ? skeleton->FindJoint(boneName) : -1;
    local_ = frame;
}

void WindForce::UpdateFromBone() {
    if (!skeleton_) return;
    Matrix44 m;
    skeleton_->GetJointWorldMatrix(&m, bone_);
    // Carries the local frame through the joint matrix row by row; row 3 becomes the origin from
    // which DebugDraw starts its line.
    for (int i = 0; i < 4; ++i) m.transformVector(world_.row[i], local_.row[i]);
}

// Each axis swings about its base value by a sine of the clock, in degrees. With base 2, amplitude
// 3, period 10, phase 30, clock 600, no phase offset and strength 1, the angle is 600 / 10 + 30 =
// 90 and the axis value is 2 + 1 * 3 = 5. Since the period divides the clock to give degrees, a
// full swing takes 360 times the period.
void WindForce::ComputeWind(Vector& out) const {
    float w[3];
    for (int a = 0; a < 3; ++a) {
        // Records carry floats from data: a zero period leaves the clock out of the angle.
        const float angle = phaseOffset_ + (period_[a] != 0.0f ? clock_ / period_[a] : 0.0f) + phase_[a];
        const float s = std::sin(angle * 3.1415927f / 180.0f);
        // Strength scales the steady part and the swing alike, so 0 stills the wind on all three
        // axes.
        w[a] = (base_[a] + s * amplitude_[a]) * strength_;
    }
    out = Rotate(world_, Vector(w[0], w[1], w[2], strength_));
}

void WindForce::DebugDraw() {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r || !skeleton_) return;
    Vector v;
    ComputeWind(v);
    DrawFrom(r, world_.row[3], v, 0.392f, 0.392f, 1.0f);
}

namespace {

float FloatAt(const std::uint8_t* record, int offset) {
    float v;
    // Copying the bytes works at any alignment of the record, where reading through a float
    // pointer would not.
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

// The text a self-relative reference at offset points to; null for 0.
const char* NameAt(const std::uint8_t* record, int offset) {
    std::int32_t rel;
    std::memcpy(&rel, record + offset, sizeof rel);
    // The distance counts from the reference field, not from the start of the record: a value of
    // 40 in the field at 8 leads to byte 48. It is signed, so the text may also lie before the
    // field.
    return rel ? reinterpret_cast<const char*>(record + offset + rel) : nullptr;
}

// Logs a refused allocation and hands the null on, so callers still have to test the result before
// binding it.
template <class T>
T* Made(T* force) {
    if (!force) Base::Misc::PrintError("cloth: no memory for a force");
    return force;
}

}  // namespace

// Reads the joint name reference at byte 8, the type at byte 12 and the parameters from byte 16
// on. How many bytes are read depends on the type: up to 32 for gravity and external forces, up to
// 72 for wind.
IForce* CreateForce(IJointObjectProxy* skeleton, const void* record) {
    if (!record) return nullptr;
    const auto* r = static_cast<const std::uint8_t*>(record);
    const char* bone = NameAt(r, 8);
    Matrix44 identity;
    identity.setIdentity();
    switch (r[12]) {
        case 1:
        case 3: {
            // The fourth float is a magnitude multiplied into the vector: (0, -1, 0) with 2 gives
            // (0, -2, 0). The force's own strength stays at 1 and can be changed separately.
            const float k = FloatAt(r, 28);
            const Vector v(FloatAt(r, 16) * k, FloatAt(r, 20) * k, FloatAt(r, 24) * k, 0.0f);
            if (r[12] == 1) {
                GravityForce* g = Made(new GravityForce(v));
                if (g) g->SetBone(skeleton, bone, identity);
                return g;
            }
            ExForce* x = Made(new ExForce(v));
            if (x) x->SetBone(skeleton, bone, identity);
            return x;
        }
        case 2: {
            float p[14];
            // Four floats per axis (base, amplitude, period, phase), then the extra parameter at
            // index 12 and a common scale at 13.
            for (int i = 0; i < 14; ++i) p[i] = FloatAt(r, 16 + 4 * i);
            const float scale = p[13];
            // The scale goes into bases and amplitudes alone; applied to periods or phases it
            // would change the timing of the wind, not its size.
            WindForce* w = Made(new WindForce(p[0] * scale, p[1] * scale, p[2], p[3], p[4] * scale, p[5] * scale, p[6],
                                              p[7], p[8] * scale, p[9] * scale, p[10], p[11], p[12]));
            if (w) w->SetBone(skeleton, bone, identity);
            return w;
        }
        default:
            return nullptr;
    }
}

GravityForce* CreateDefaultGravity(IJointObjectProxy* skeleton) {
    GravityForce* g = Made(new GravityForce(Vector(0, -1, 0, 0)));
    if (!g) return nullptr;
    Matrix44 identity;
    identity.setIdentity();
    // A null name gives bone -1, for which UpdateFromBone skips the joint matrix, so this gravity
    // keeps pointing down -y however the skeleton turns.
    g->SetBone(skeleton, nullptr, identity);
    return g;
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
