#include <Kiva/Engine/Dw/Renderer/WindParameter.h>
#include <Kiva/Engine/Dw/Renderer/WindPowerSet.h>

#include <cmath>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace {

// An estimate refined by one Newton step, as the vector unit's fast normalisation does.
float FastRsqrt(float v) {
    const float e = 1.0f / std::sqrt(v);
    return e * (1.5f - 0.5f * v * e * e);
}

// q v q* for a unit quaternion q = (x, y, z, w); w of the result 0.
Math::Vector Rotate(const Math::Vector& q, const Math::Vector& v) {
    // t = 2 (q.xyz x v); v' = v + w t + q.xyz x t
    const float tx = 2.0f * (q.y * v.z - q.z * v.y);
    const float ty = 2.0f * (q.z * v.x - q.x * v.z);
    const float tz = 2.0f * (q.x * v.y - q.y * v.x);
    return Math::Vector(v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
                        v.z + q.w * tz + (q.x * ty - q.y * tx), 0.0f);
}

}  // namespace

WindParameter::WindParameter() : direction_(0.0f, 0.0f, 1.0f, 0.0f) { powerSets_.reserve(1); }

WindParameter::~WindParameter() {
    for (WindPowerSet* set : powerSets_) delete set;
}

void WindParameter::AddPowerSet(WindPowerSet* set) {
    if (!set) return;
    if (!powerSets_.empty()) {
        delete set;
        return;
    }
    powerSets_.push_back(set);
}

std::int32_t WindParameter::Update(float step) {
    for (WindPowerSet* set : powerSets_) set->Advance(double(step));
    if (powerSets_.empty()) return 0;

    const float lengthSquared = direction_.x * direction_.x + direction_.y * direction_.y + direction_.z * direction_.z;
    // No rotation turns +z onto a zero direction: the previous derived values stay.
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) return 0;
    const float r = FastRsqrt(lengthSquared);
    const Math::Vector d(direction_.x * r, direction_.y * r, direction_.z * r, 0.0f);
    const float f = 2.0f + 2.0f * d.z;
    Math::Vector q;
    const float l = f > 0.0f ? FastRsqrt(f) : 0.0f;
    if (f > 0.0f && std::isfinite(l) && std::isfinite(f * l)) {
        q = Math::Vector(-d.y * l, d.x * l, 0.0f, f * l * 0.5f);
    } else {
        // Along -z every axis perpendicular to z serves; the half turn about y as elsewhere.
        q = Math::Vector(0.0f, 1.0f, 0.0f, 0.0f);
    }

    WindPowerSet* const s = powerSets_.front();
    for (int i = 0; i < 3; ++i) windMatrix_[i] = Rotate(q, s->GetDirection(i));
    windMatrix_[3] = q;
    powers_ = Math::Vector(s->GetStrength(0), s->GetStrength(1), s->GetStrength(2), 0.0f);
    return 0;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
