/*
 * Owns the rigid-body world, both cloth managers and the default IK ray cast, and drives them from
 * the frame clock. Ticks become seconds in OnFrame, and Step advances the registered instances
 * before the world simulates. Initialize has to succeed before the world part of a step does
 * anything. Instances are only pointed to: Finalize deletes none of them and leaves their list as
 * it is.
 */
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>

#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>
#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

namespace Varn::Kiva::Engine::Kinet::Controller {

namespace {

// Group pairs that never collide: layout and scenery groups among themselves, overlap
// volumes (10) with solid groups, and the rest the game never pairs.
constexpr std::uint8_t kQuietPairs[16][2] = {{1, 1}, {2, 1}, {2, 2},  {2, 5},  {5, 1},  {5, 5},  {5, 9},  {5, 4},
                                             {4, 6}, {4, 7}, {4, 8}, {10, 1}, {10, 5}, {10, 6}, {10, 7}, {10, 8}};

}  // namespace

PhysicsHost::PhysicsHost() { lockedList_.lockingEnabled = true; }

PhysicsHost::~PhysicsHost() { Finalize(); }

IIKRaycast* PhysicsHost::GetIKRaycast() const {
    if (installedRaycast_) return installedRaycast_;
    return ikRaycast_;
}

bool PhysicsHost::Initialize() {
    // A repeated call succeeds at once and leaves the flags and group pairs as they are.
    if (world_) return true;
    auto* world = new RigidDynamics::World();
    if (!world) return false;
    if (!world->Initialize()) {
        delete world;
        return false;
    }
    world_ = world;
    for (const auto& pair : kQuietPairs) world_->SetGroupPairCollision(pair[0], pair[1], false);
    world_->SetStepTime(1.0f / 30.0f);
    clothA_ = new ClothDynamics::ClothManager();
    clothB_ = new ClothDynamics::ClothManager();
    ikRaycast_ = new DefaultIKRaycast(world_);
    ikList_.Clear();
    instances_.Reserve(256);
    second_.Reserve(256);
    third_.Reserve(256);
    // Clears bits 7, 8 and 9, so kFlagStop8 is dropped while a kFlagStop10 set earlier still
    // holds.
    flags_ &= ~std::uint32_t(0x380);
    return true;
}

void PhysicsHost::Finalize() {
    // The ray cast was built on world_, so it goes before the world. Pointers are nulled, which
    // lets the destructor repeat an explicit Finalize harmlessly.
    delete ikRaycast_;
    ikRaycast_ = nullptr;
    ikList_.Clear();
    ikList_.Release();
    delete clothB_;
    clothB_ = nullptr;
    delete clothA_;
    clothA_ = nullptr;
    if (world_) {
        world_->Finalize();
        delete world_;
        world_ = nullptr;
    }
}

void PhysicsHost::OnFrame(std::uint32_t ticks) {
    // For example, 10000 ticks give 10000 / 300000 = 1/30 s.
    if (ticks) Step(float(ticks) / kTicksPerSecond);
}

void PhysicsHost::Step(float seconds) {
    if ((flags_ & (kFlagStop8 | kFlagStop10)) || seconds == 0.0f) return;
    // Instances advance even when there is no world.
    if (!(flags_ & kFlagHoldInstances)) AdvanceInstances(seconds);
    if (!world_) return;
    world_->SetStepTime(seconds);
    world_->Simulate(seconds);
    world_->FetchResults();
    world_->DumpMemoryReport();
}

void PhysicsHost::AdvanceInstances(float seconds) {
    // Written as a negated test so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0.0f)) return;
    for (std::size_t i = 0; i < instances_.Size(); ++i) instances_[i]->StepAll(seconds);
}

void PhysicsHost::SetIKRaycastMask(std::uint32_t mask) {
    if (ikRaycast_) ikRaycast_->SetMask(mask);
}

bool PhysicsHost::HasInstance(const PhysicsInstance* instance) const {
    if (!instance) return false;
    for (const PhysicsInstance* p : instances_)
        if (p == instance) return true;
    return false;
}

void PhysicsHost::Register(PhysicsInstance* instance) { instances_.PushBack(instance); }

void PhysicsHost::Unregister(PhysicsInstance* instance) {
    for (std::size_t i = 0; i < instances_.Size(); ++i)
        if (instances_[i] == instance) {
            // Keeps the remaining instances in their stepping order: A, B, C without B steps A,
            // then C.
            instances_.EraseOrdered(i);
            return;
        }
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller
