// Where the generate-time controls start their children: at the unit, at a random point of
// an ellipsoid shell around it, or around one of the bound actor's overlap spheres.
#pragma once
#include "../Common/Generate.h"

#include "../../../IVireoVfxActor.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::GenerateTime {

struct AreaRecord {
    float radius = 0.0f;
    float radiusRandom = 0.0f;
    Vector scale{1, 1, 1, 1};
    Vector rotation{0, 0, 0, 0};
};

// A random point of the area (w 1) and its normalised direction (w 0; zero for the centre).
void areaPoint(EffectRandom& random, const AreaRecord& area, Vector& position, Vector& direction);

// The actor parameter: kind 1 stores the handle; other kinds are reported and refused.
bool setActorParameter(const void* work, std::uint32_t kind, std::intptr_t handle, std::intptr_t& stored);

struct ActorArea {
    float radiusFactor = 1.0f;
    float radiusRandomFactor = 0.0f;
    Vector scale{1, 1, 1, 1};
    Vector rotation{0, 0, 0, 0};
};
// A point around one randomly picked overlap sphere, through the sphere's matrix; false (and
// reported) without an actor (spheres null) or without spheres.
bool actorSpherePoint(const void* work, const OverlapShapeInfo* spheres, std::int32_t count, const ActorArea& area,
                      EffectRandom& random, Vector& position);

}  // namespace vireo::effect::KaxControl::Controls::GenerateTime
