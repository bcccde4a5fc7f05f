#include "Light.h"

#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vireo::effect::KaxControl::Controls::Light {

namespace {

std::atomic<Varn::Kiva::Engine::Dw::Renderer::LightManager*> gManager{nullptr};

float first(const Vector* v) { return v ? v->x : 0.0f; }

Vector positionOf(const Matrix44* m) { return m ? m->row[3] : Vector(0, 0, 0, 1); }

}  // namespace

std::int32_t rendererKind(std::uint8_t type) {
    switch (type) {
        case 1: return LightNode::kDirectional;
        case 2: return LightNode::kSpot;
        case 3: return LightNode::kPoint;
        case 4: return LightNode::kAmbient;
        default: return -1;
    }
}

void setupLight(LightNode& light, std::uint8_t type, std::uint8_t flags) {
    const std::int32_t kind = rendererKind(type);
    light.kind = kind < 0 ? LightNode::kDirectional : kind;
    light.enabled = (flags & kLightOff) ? 0 : 1;
    light.lightSetMask = static_cast<std::uint8_t>(~(flags & 0x07));
    light.conditional = 0;
    light.intensity = 0.0f;
    light.range = 0.0f;
    light.drValue = 0.0f;
    light.coneAngle = light.penumbraAngle = 0.0f;
}

void applyLight(LightNode& light, const LightInput& input) {
    const std::int32_t kind = rendererKind(input.type);
    if (kind < 0) return;
    const Vector position = positionOf(input.source);
    light.SetPosition(position);
    light.intensity = input.colour.w;
    light.colour[0] = input.colour.x;
    light.colour[1] = input.colour.y;
    light.colour[2] = input.colour.z;
    light.colour[3] = 1.0f;
    if (kind == LightNode::kSpot) {
        light.coneAngle = first(input.inner);
        light.penumbraAngle = first(input.outer);
    }
    if (kind == LightNode::kSpot || kind == LightNode::kPoint) {
        light.range = std::max(first(input.range), kMinimumRange);
        light.drValue = std::max(first(input.decay), kMinimumDecay);
    }
    if (kind == LightNode::kDirectional || kind == LightNode::kSpot) {
        const Vector to = positionOf(input.target);
        Vector d(to.x - position.x, to.y - position.y, to.z - position.z, 0.0f);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.0f && std::isfinite(length)) d = Vector(d.x / length, d.y / length, d.z / length, 1.0f);
        else d = Vector(0, 0, 0, 1);
        light.SetDirection(d);
    }
}

void setEffectLightManager(Varn::Kiva::Engine::Dw::Renderer::LightManager* manager) { gManager.store(manager); }

bool registerLight(LightNode* light) {
    auto* manager = gManager.load();
    if (!manager || !light) {
        static std::atomic<bool> said{false};
        if (!manager && !said.exchange(true)) debugPrintf("effect light: no renderer light manager installed\n");
        return false;
    }
    manager->AddLight(light);
    return true;
}

bool unregisterLight(LightNode* light) {
    auto* manager = gManager.load();
    if (!manager || !light) return false;
    manager->RemoveLight(light);
    return true;
}

}  // namespace vireo::effect::KaxControl::Controls::Light
