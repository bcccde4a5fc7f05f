/*
 * Passes the world's operations on to a core it owns on the heap. Apart from Initialize and
 * Finalize, which create and destroy it, the operations reach the core through one checked
 * accessor that stops the process with the operation's name when there is none. A step is Simulate
 * followed by FetchResults. Group collision is kept as one 32-bit mask per group, with every
 * change here written to both sides of a pair.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <plat/os/Process.h>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace {

Detail::WorldCore& Core(Detail::WorldCore* core, const char* operation) {
    if (!core) plat::os::fatal("[Kinet] World::%s called before World::Initialize", operation);
    return *core;
}

}  // namespace

World::~World() { Finalize(); }

bool World::Initialize() {
    if (initialized_) return true;
    if (!core_) {
        core_ = new Detail::WorldCore();
        if (!core_) return false;
        if (!core_->Construct()) {
            delete core_;
            core_ = nullptr;
            return false;
        }
    }
    // A failure here keeps the core, so another Initialize retries from this step.
    if (!core_->Initialize(workerCount_)) return false;
    if (!GetCurrentWorld()) SetCurrentWorld(this);
    initialized_ = true;
    return true;
}

void World::Finalize() {
    if (initialized_) {
        // Pending overlap events go out first, while the bodies and shapes they concern still
        // exist; Shutdown deletes those.
        core_->FetchResults();
        core_->Shutdown();
        if (GetCurrentWorld() == this) SetCurrentWorld(nullptr);
        initialized_ = false;
    }
    // Outside the test above, to free a core left by a failed Initialize too; deleting null does
    // nothing, so a second Finalize is harmless.
    delete core_;
    core_ = nullptr;
}

void World::SetStepTime(float step) { Core(core_, "SetStepTime").stepTime = step; }
void World::SetGravity(const Vector& gravity) { Core(core_, "SetGravity").gravity = gravity; }

void World::Simulate(float frameTime) {
    Detail::WorldCore& core = Core(core_, "Simulate");
    core.queryBuffer ^= 1;
    core.Update(frameTime);
}

void World::FetchResults() { Core(core_, "FetchResults").FetchResults(); }

RigidBody* World::CreateRigidBody() {
    // Called for its check alone: the process stops before a body is made without a core.
    Core(core_, "CreateRigidBody");
    RigidBody* body = new RigidBody(this);
    if (body && body->GetDataIndex() < 0) {
        delete body;  // the body pool could not grow
        return nullptr;
    }
    return body;
}

void World::SetGroupPairCollision(std::uint8_t f, std::uint8_t g, bool collide) {
    Detail::WorldCore& core = Core(core_, "SetGroupPairCollision");
    // Group numbers wrap instead of failing: 33 means group 1.
    f &= 31;
    g &= 31;
    if (collide) {
        core.groupMasks[f] |= 1u << g;
        core.groupMasks[g] |= 1u << f;
    } else {
        core.groupMasks[f] &= ~(1u << g);
        core.groupMasks[g] &= ~(1u << f);
    }
}

void World::SetGroupCollision(std::uint8_t g, bool collide) {
    Detail::WorldCore& core = Core(core_, "SetGroupCollision");
    g &= 31;
    core.groupMasks[g] = collide ? 0xFFFFFFFFu : 0u;
    // The group's own mask was its row; this sets its column in the others, keeping the table
    // symmetric.
    for (std::uint32_t& mask : core.groupMasks) {
        if (collide) mask |= 1u << g;
        else mask &= ~(1u << g);
    }
}

std::uint32_t World::GetGroupCollisionMask(std::uint8_t g) const {
    return Core(core_, "GetGroupCollisionMask").groupMasks[g & 31];
}

void World::SetProfiling(bool on) { Core(core_, "SetProfiling").profiling = on; }

void World::SetDebugFlag(std::uint32_t bit, bool on) {
    Detail::WorldCore& core = Core(core_, "SetDebugFlag");
    // Shifting a 32-bit value by 32 or more is undefined, so such bits are ignored, not wrapped
    // like groups.
    if (bit >= 32) return;
    if (on) core.debugFlags |= 1u << bit;
    else core.debugFlags &= ~(1u << bit);
}

std::int32_t World::GetRigidBodyCount() const { return Core(core_, "GetRigidBodyCount").BodyCount(); }

void World::DumpMemoryReport() { Core(core_, "DumpMemoryReport").DumpMemoryReport(); }

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
