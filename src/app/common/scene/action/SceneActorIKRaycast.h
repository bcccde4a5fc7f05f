// The ground ray casts of a scene actor's foot IK solver: the engine's casts with a throttle.
// A foot of an actor other than the player is cast only on the frames the scene's interval
// test picks for that ray's phase (every 60, 30, 15, 5 or 2 interval units by the actor's
// distance flags); between them the solver keeps the stored hit. An actor whose layout flags
// bit 1 is clear (the ground refuses foot IK), a stale owner handle or an owner that is no
// actor makes no world query at all. One object per solver, owned by the solver from the
// creation of the engine actor on; cast from the solver's IK task.
#pragma once
#include <Kiva/Engine/Fw/SceneObject/ik/IKRaycast.h>

#include <cstdint>

namespace vireo::scene {

class SceneActor;

class IKRaycast : public ::Varn::Kiva::Engine::Fw::SceneObject::IK::IKRaycast {
public:
    using Base = ::Varn::Kiva::Engine::Fw::SceneObject::IK::IKRaycast;
    static constexpr std::uint32_t kQueryFlags = 0x2002;
    static constexpr std::int32_t kBodySet = 1;  // the world's tree of groups 0, 1 and 13

    // count rays over the world for the feet of the scene object named by *layoutHandle
    // (copied; a null pointer names none). Each ray takes the next value of the scene's stamp
    // counter as its phase (0 without a scene). Allocated under "Vireo.Scene"; null when the
    // memory cannot be had.
    static IKRaycast* create(std::int32_t count, World* world, const std::int32_t* layoutHandle);
    ~IKRaycast() override;

    // True: keep the stored hit of this ray this frame.
    bool IsCacheTrusted(std::int32_t ray) override;
    // True while the owner is an actor whose ground allows foot IK.
    bool CanQuery(std::int32_t ray) override;

    // The phase of a ray; 0 outside the rays.
    std::uint8_t phase(std::int32_t ray) const;
    std::int32_t layoutHandle() const { return layoutHandle_; }
    // The interval for an actor's distance flags (first match: bits 0 or 5, 4, 3, 1, none).
    static std::int32_t intervalFor(std::uint8_t distanceFlags);

protected:
    // The query searches the world's body set that holds groups 1 and 13, so the preferred
    // group 13 of the filter can be found at all (the engine's default set has no group 13).
    std::uint16_t QueryWorld(Record* out, std::uint16_t capacity, const Ray& ray, std::uint32_t filter,
                             float length) override;

private:
    IKRaycast(std::int32_t count, World* world, const std::int32_t* layoutHandle);
    SceneActor* owner() const;

    World* world_ = nullptr;
    std::int32_t layoutHandle_ = -1;
    std::uint8_t* phases_ = nullptr;
    std::int32_t phaseCount_ = 0;
};

}  // namespace vireo::scene
