// An IK layer's ground queries: one slot per probe, each keeping the last hit and the world
// triangle it hit, so that a probe that moved a little is answered by intersecting the ray
// with that triangle instead of asking the physics world again. The game derives its own
// class and decides through the two hooks when the stored triangle may be trusted and when
// the world may be asked. No locks: one object per layer, cast from the layer's IK task.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IIKRaycast.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class World;
}

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

class IKRaycast : public ::Varn::Kiva::Engine::Common::ISceneObject::IIKRaycast, public SceneObjectMemoryObject {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using World = ::Varn::Kiva::Engine::Kinet::RigidDynamics::World;
    using Ray = ::Varn::Kiva::Engine::Kinet::RigidDynamics::Ray;

    static constexpr std::uint32_t kDefaultFilter = 0x2002;  // groups 1 and 13
    static constexpr std::uint8_t kPriorityGroup = 13;
    static constexpr std::uint16_t kMaxHits = 8;
    static constexpr float kMaxLength = 1e10f;
    static constexpr float kFacing = -0.3f;  // a usable hit faces the ray at least this much

    struct Triangle {
        Vector corner[3];
    };

    // Slots start cleared. Sizes are computed in 64 bits: a count whose arrays cannot be had
    // leaves the object without slots, and every Cast then answers one cleared record.
    IKRaycast(std::int32_t count, World* world);
    ~IKRaycast() override;
    IKRaycast(const IKRaycast&) = delete;
    IKRaycast& operator=(const IKRaycast&) = delete;

    const Record* Cast(std::int32_t ray, const Vector& start, const Vector& direction, float length,
                       bool reuseSurface) override;
    bool IsCacheTrusted(std::int32_t) override { return false; }
    bool CanQuery(std::int32_t) override { return true; }

    std::int32_t GetCount() const { return results_ ? count_ : 0; }
    std::uint32_t GetFilter() const { return filter_; }
    void SetFilter(std::uint32_t filter) { filter_ = filter; }
    // The slot's stored world triangle; null while the slot keeps none.
    const Triangle* GetTriangle(std::int32_t ray) const;

    static void Clear(Record& record);

protected:
    // The world's multi-hit ray query; the count written.
    virtual std::uint16_t QueryWorld(Record* out, std::uint16_t capacity, const Ray& ray, std::uint32_t filter,
                                     float length);

private:
    bool Reuse(std::int32_t ray, const Vector& start, const Vector& direction, bool insideTest);
    void StoreTriangle(std::int32_t ray, const Record& hit);

    World* world_;
    std::uint32_t filter_ = kDefaultFilter;
    Record* results_ = nullptr;
    Triangle* triangles_ = nullptr;
    bool* hasTriangle_ = nullptr;
    std::int32_t count_ = 0;
    Record empty_{};
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
