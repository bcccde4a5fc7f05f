/*
 * Builds one directional light and a set of ambient coefficients once, then lends both to the
 * renderer by pointer. apply puts the address of list_ into the default light set, keeping the
 * scene's pointer in saved_, and hands ambient_ to the probe manager; restore undoes both through
 * the managers remembered from apply. The object must therefore outlive the time it is applied,
 * and those managers must still exist at restore, which the destructor also calls.
 */
#include "GuiDrawEnv.h"

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/SHManager.h>

#include <cmath>

namespace vireo::gui {
namespace {

namespace R = Varn::Kiva::Engine::Dw::Renderer;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

constexpr float kDegrees = 3.14159265f / 180.0f;

// Red, green and blue linear rows (constant term last), their quadratic rows, the final row.
constexpr float kAmbient[R::SHCoefficients::kVectors][4] = {
    {-0.1244026f, 0.03707262f, 0.2642742f, 1.289943f},
    {-0.121346f, 0.1274125f, 0.2653597f, 1.183204f},
    {-0.1137485f, 0.2196105f, 0.2675253f, 1.064313f},
    {-0.01896225f, 0.04539706f, -0.02538841f, -0.07492106f},
    {-0.02450391f, 0.04880138f, -0.02267408f, -0.07492433f},
    {-0.0307573f, 0.04900892f, -0.02008689f, -0.07386055f},
    {-0.1001878f, -0.09663351f, -0.09232188f, 0.0f},
};

}  // namespace

GuiDrawEnv::GuiDrawEnv() {
    light_.kind = LightNode::kDirectional;
    light_.mode = 1;
    light_.intensity = 5.0f;
    light_.SetPosition(Vector(0, 0, 0, 1));
    Matrix44 turn;
    turn.makeRotationEuler(-40.0f * kDegrees, 305.0f * kDegrees, -6.0f * kDegrees);
    // The third row of the rotation gives the light's axis; it is brought to unit length and
    // negated, with w 0 as for a direction.
    const Vector axis = turn[2];
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    light_.SetDirection(Vector(-axis.x / length, -axis.y / length, -axis.z / length, 0));
    // Every drawable's light mask, first of the tag order, always on.
    light_.marker = 0;
    light_.tag = 0;
    light_.index = -1;
    light_.enabled = 1;
    list_.push_back(&light_);
    for (int k = 0; k < SHCoefficients::kVectors; ++k)
        ambient_.v[k] = Vector(kAmbient[k][0], kAmbient[k][1], kAmbient[k][2], kAmbient[k][3]);
}

GuiDrawEnv::~GuiDrawEnv() { restore(); }

void GuiDrawEnv::apply() {
    R::DrawManager* manager = R::GetDrawManager();
    if (manager) apply(&manager->lightManager, &manager->shManager);
}

void GuiDrawEnv::apply(LightManager* lights, SHManager* probes) {
    // A second apply would save list_ itself as the scene's list, and restore would then leave the
    // renderer pointing into this object. Two null managers still count as applied.
    if (applied_) return;
    lightManager_ = lights;
    probeManager_ = probes;
    if (R::LightSet* set = lights ? lights->DefaultSet() : nullptr) {
        saved_ = set->lights;
        set->lights = &list_;
    }
    if (probes) probes->SetOverrideCoefficients(&ambient_);
    applied_ = true;
}

void GuiDrawEnv::restore() {
    if (!applied_) return;
    if (R::LightSet* set = lightManager_ ? lightManager_->DefaultSet() : nullptr) set->lights = saved_;
    if (probeManager_) probeManager_->SetOverrideCoefficients(nullptr);
    // Forgotten so that the next apply takes the managers and the list current at that time.
    saved_ = nullptr;
    lightManager_ = nullptr;
    probeManager_ = nullptr;
    applied_ = false;
}

}  // namespace vireo::gui
