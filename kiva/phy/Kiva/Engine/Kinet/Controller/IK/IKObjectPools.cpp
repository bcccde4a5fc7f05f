/*
 * Stores the IK objects by value in one array per kind and hands out pointers to them. Allocate
 * counts the records of each kind and fills the arrays, Get looks up an element by type and index,
 * and Release destroys everything. The arrays do not grow in between, which keeps the pointers in
 * the instance's list valid until Release.
 */
#include <Kiva/Engine/Kinet/Controller/IK/IKObjectPools.h>

#include <new>

#include <Kiva/Engine/Kinet/Context.h>

namespace Varn::Kiva::Engine::Kinet::Controller::IK {

using namespace IKDynamics;

// Overwrites the pool without freeing it, so the pool must be empty already; Allocate sees to that
// by calling Release first. A count of 0 or a failed allocation leaves it with no elements.
template <class T>
void IKObjectPools::Fill(Pool<T>& pool, std::size_t count) {
    pool = Pool<T>();
    if (!count) return;
    // Aligned to 16 bytes at least: a type that needs 8 gets 16, one that needs 32 gets 32.
    void* block = AllocateAligned(alignof(T) < 16 ? 16 : alignof(T), count * sizeof(T));
    if (!block) return;
    pool.items = static_cast<T*>(block);
    // The block is raw memory, so each element is copy-constructed in place from one default
    // object. The size is set after the loop, so it covers constructed elements only.
    const T prototype;
    for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(pool.items + i)) T(prototype);
    pool.size = count;
}

// Destructors are called by hand because the elements were built in a raw block. Resetting the
// pool keeps a second Release from destroying them again.
template <class T>
void IKObjectPools::Empty(Pool<T>& pool) {
    for (std::size_t i = 0; i < pool.size; ++i) pool.items[i].~T();
    Free(pool.items);
    pool = Pool<T>();
}

void IKObjectPools::Allocate(const unsigned char* ikRecord) {
    // Also sets the counts to zero, which the loop below adds to.
    Release();
    if (ikRecord) {
        const std::uint32_t n = IKRecord::U32(ikRecord, 28);
        const unsigned char* entries = IKRecord::Follow(ikRecord, 24);
        for (std::uint32_t i = 0; entries && i < n; ++i) {
            const unsigned char* object = IKRecord::Follow(entries, 4 * std::size_t(i));
            if (!object) continue;
            const std::int32_t type = TypeOfRecordKind(IKRecord::Kind(object));
            // A negative type would index before the array. Two look-at records and one foot
            // placement record give counts of 2 and 1 and leave the other arrays empty.
            if (type >= 0) ++counts_[type];
        }
    }
    Fill(constraintDirection_, counts_[kConstraintDirectionType]);
    Fill(footPlacement_, counts_[kFootPlacementType]);
    Fill(footFixation_, counts_[kFootFixationType]);
    Fill(hipAdjustment_, counts_[kHipAdjustmentType]);
    Fill(hipRotate_, counts_[kHipRotateType]);
    Fill(jointFixation_, counts_[kJointFixationType]);
    Fill(jointPlacement_, counts_[kJointPlacementType]);
    Fill(lookAt_, counts_[kLookAtType]);
    Fill(twoJoint_, counts_[kTwoJointType]);
    // Set even when an array could not be had or there was no record, so CreateObjects does not
    // try again on each update.
    allocated_ = true;
}

// Pointers from Get dangle after this, so the object list has to be cleared first, as the
// destructor of IKInstance does.
void IKObjectPools::Release() {
    Empty(constraintDirection_);
    Empty(footPlacement_);
    Empty(footFixation_);
    Empty(hipAdjustment_);
    Empty(hipRotate_);
    Empty(jointFixation_);
    Empty(jointPlacement_);
    Empty(lookAt_);
    Empty(twoJoint_);
    for (std::size_t& c : counts_) c = 0;
    allocated_ = false;
}

// Each kind indexes its own typed array because element sizes differ; stepping through an IKObject
// pointer would land at wrong addresses.
IKObject* IKObjectPools::Get(std::int32_t type, std::size_t index) {
    switch (type) {
    case kConstraintDirectionType:
        return index < constraintDirection_.size ? &constraintDirection_.items[index] : nullptr;
    case kFootPlacementType: return index < footPlacement_.size ? &footPlacement_.items[index] : nullptr;
    case kFootFixationType: return index < footFixation_.size ? &footFixation_.items[index] : nullptr;
    case kHipAdjustmentType: return index < hipAdjustment_.size ? &hipAdjustment_.items[index] : nullptr;
    case kHipRotateType: return index < hipRotate_.size ? &hipRotate_.items[index] : nullptr;
    case kJointFixationType: return index < jointFixation_.size ? &jointFixation_.items[index] : nullptr;
    case kJointPlacementType: return index < jointPlacement_.size ? &jointPlacement_.items[index] : nullptr;
    case kLookAtType: return index < lookAt_.size ? &lookAt_.items[index] : nullptr;
    case kTwoJointType: return index < twoJoint_.size ? &twoJoint_.items[index] : nullptr;
    default: return nullptr;
    }
}

// The number of records asked for, while GetSize gives the elements really there: after a failed
// allocation for two records they answer 2 and 0.
std::size_t IKObjectPools::GetCount(std::int32_t type) const {
    return type >= 0 && type < kIKObjectTypeCount ? counts_[type] : 0;
}

std::size_t IKObjectPools::GetSize(std::int32_t type) const {
    switch (type) {
    case kConstraintDirectionType: return constraintDirection_.size;
    case kFootPlacementType: return footPlacement_.size;
    case kFootFixationType: return footFixation_.size;
    case kHipAdjustmentType: return hipAdjustment_.size;
    case kHipRotateType: return hipRotate_.size;
    case kJointFixationType: return jointFixation_.size;
    case kJointPlacementType: return jointPlacement_.size;
    case kLookAtType: return lookAt_.size;
    case kTwoJointType: return twoJoint_.size;
    default: return 0;
    }
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller::IK
