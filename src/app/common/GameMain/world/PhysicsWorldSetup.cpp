/*
 * Builds the physics host and has the task scheduler step it through a task node bound to
 * UpdateModelPhysics. Create initialises the host first and only then adds the nodes to the
 * published table; the destructor takes them out again before it finalises the host.
 */
#include <app/common/GameMain/world/PhysicsWorldSetup.h>

#include <new>

#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace vireo {

namespace {
namespace Common = Varn::Kiva::Engine::Common;
constexpr std::int32_t kClothPhysicsRow = 454;

Common::TaskTable* publishedTable() {
    Common::TaskScheduler* scheduler = Common::GetTaskScheduler();
    return scheduler ? scheduler->GetTable() : nullptr;
}
}  // namespace

PhysicsWorldSetup::PhysicsWorldSetup() {
    // The nodes are bound to this, so the object must stay at the address it was allocated at. The
    // task accessors rely on model physics being at index 0 and cloth at index 1.
    tasks_[0].Set<&PhysicsWorldSetup::UpdateModelPhysics>(this, Varn::Kiva::Engine::Fw::Framework::UPDATE_MODEL_PHYSICS,
                                                          Common::kMainThreadSlot, "UPDATE_MODEL_PHYSICS");
    tasks_[1].Set<&PhysicsWorldSetup::UpdateClothPhysics>(this, kClothPhysicsRow, Common::kMainThreadSlot,
                                                          "UPDATE_CLOTH_PHYSICS");
}

PhysicsWorldSetup* PhysicsWorldSetup::Create() {
    auto* setup = new (std::nothrow) PhysicsWorldSetup();
    if (!setup || !setup->host_.Initialize()) {
        delete setup;
        Varn::Kiva::Engine::EngineLog("[VireoWorld] the physics world could not be initialised: no physics host\n", 1);
        return nullptr;
    }
    if (Common::TaskTable* table = publishedTable()) {
        for (Common::TaskNode& node : setup->tasks_) table->AddTask(&node);
    } else {
        Varn::Kiva::Engine::EngineLog("[VireoWorld] no task table: the physics world is not stepped\n", 2);
    }
    return setup;
}

void PhysicsWorldSetup::Destroy(PhysicsWorldSetup* setup) { delete setup; }

PhysicsWorldSetup::~PhysicsWorldSetup() {
    // Out of the table before the world goes, so that no frame steps a finalised host.
    Common::TaskTable* table = publishedTable();
    // One lock spans both removals, so whoever takes the lock next finds neither node. Without a
    // table the nodes are still unlinked.
    if (table) table->Lock();
    for (Common::TaskNode& node : tasks_) node.Unlink();
    if (table) table->Unlock();
    host_.Finalize();
}

void PhysicsWorldSetup::UpdateModelPhysics(std::int32_t* ticks) {
    if (ticks == nullptr || *ticks == 0) return;
    // At 300000 ticks to the second, a frame of 5000 ticks steps the host by 1/60 second.
    host_.OnFrame(std::uint32_t(*ticks));
}

}  // namespace vireo
