// The IK instance's objects by value, one array per kind, sized once from the kind counts of
// the IK record and never moved afterwards (the object list keeps plain pointers into them).
// A kind whose array cannot be allocated has no elements: Get answers null for it.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Kinet/IKDynamics/ConstraintDirectionIKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/FootIKObjects.h>
#include <Kiva/Engine/Kinet/IKDynamics/HipIKObjects.h>
#include <Kiva/Engine/Kinet/IKDynamics/JointPlacementIKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/LookAtIKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointIKObjects.h>

namespace Varn::Kiva::Engine::Kinet::Controller::IK {

class IKObjectPools {
public:
    IKObjectPools() = default;
    ~IKObjectPools() { Release(); }
    IKObjectPools(const IKObjectPools&) = delete;
    IKObjectPools& operator=(const IKObjectPools&) = delete;

    // Counts the IK object records of the resolved IK record by kind byte (zero entries and
    // bytes without a kind are not counted) and sizes each kind's array to its count.
    void Allocate(const unsigned char* ikRecord);
    // Destroys every element and frees the arrays.
    void Release();
    bool IsAllocated() const { return allocated_; }

    // Element index of the kind with the GetType number; null past the array or for a kind
    // without an array here.
    IKDynamics::IKObject* Get(std::int32_t type, std::size_t index);
    // Records of the kind counted at allocation (whether or not its array was had).
    std::size_t GetCount(std::int32_t type) const;
    std::size_t GetSize(std::int32_t type) const;

private:
    template <class T>
    struct Pool {
        T* items = nullptr;
        std::size_t size = 0;
    };
    template <class T>
    static void Fill(Pool<T>& pool, std::size_t count);
    template <class T>
    static void Empty(Pool<T>& pool);

    Pool<IKDynamics::ConstraintDirectionIKObject> constraintDirection_;
    Pool<IKDynamics::FootPlacementIKObject> footPlacement_;
    Pool<IKDynamics::FootFixationIKObject> footFixation_;
    Pool<IKDynamics::HipAdjustmentIKObject> hipAdjustment_;
    Pool<IKDynamics::HipRotateIKObject> hipRotate_;
    Pool<IKDynamics::JointFixationIKObject> jointFixation_;
    Pool<IKDynamics::JointPlacementIKObject> jointPlacement_;
    Pool<IKDynamics::LookAtIKObject> lookAt_;
    Pool<IKDynamics::TwoJointIKObject> twoJoint_;
    std::size_t counts_[IKDynamics::kIKObjectTypeCount] = {};
    bool allocated_ = false;
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller::IK
