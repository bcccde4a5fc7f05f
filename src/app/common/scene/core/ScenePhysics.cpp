// The physics world as the game configures it: gravity, the world switch and the matrix of
// the 32 collision groups.
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/core/SceneLocal.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <vector>

namespace vireo::scene {

using Varn::Kiva::Engine::Kinet::RigidDynamics::World;

namespace {
// The pointer is only stored and loaded here, never deleted; the owner has to withdraw it by
// setting null before the world goes away.
std::atomic<World*> gPhysicsWorld{nullptr};
}  // namespace

// Group 13 collides with nothing: its shapes are met by ray queries only.
const std::int32_t Scene::kAlwaysPairs[kAlwaysCollidingPairs][2] = {
    {1, 19}, {1, 21}, {2, 21}, {3, 6},   {3, 7},   {3, 8},   {3, 17},  {4, 4},   {5, 6},   {5, 7},  {5, 8},
    {5, 19}, {5, 23}, {5, 27}, {6, 8},   {6, 17},  {6, 22},  {6, 24},  {6, 29},  {7, 15},  {7, 17}, {7, 22},
    {8, 17}, {8, 22}, {8, 30}, {10, 10}, {17, 17}, {18, 19}, {18, 21}, {20, 20}, {21, 22}, {23, 23}};
// Each of these pairs involves group 6, 7 or 8 and follows the switch given to setupPhysicsWorld.
// None is repeated in kAlwaysPairs, where 6 with 8 stands, so that pair stays on when the switch
// is off.
const std::int32_t Scene::kSwitchedPairs[kSwitchedCollidingPairs][2] = {
    {1, 6}, {1, 7},  {1, 8}, {2, 6}, {2, 7},  {2, 8}, {6, 6},
    {6, 7}, {6, 18}, {7, 7}, {7, 8}, {7, 18}, {8, 8}, {8, 18}};

void Scene::setPhysicsWorld(World* world) {
    gPhysicsWorld.store(world);
}

World* Scene::physicsWorld() {
    return gPhysicsWorld.load();
}

bool Scene::setupPhysicsWorld(std::int32_t switchOn) {
    World* world = physicsWorld();
    if (!world || !world->IsInitialized()) {
        detail::logAbsentOnce("the application's physics world");
        return false;
    }
    world->SetDebugFlag(0, false);
    // Gravity acts along Y alone and gravity_ carries its sign.
    world->SetGravity(Varn::Kiva::Engine::Math::Vector(0.0f, gravity_, 0.0f, 0.0f));
    std::vector<CollisionPair> table;
    table.reserve(kAlwaysCollidingPairs + kSwitchedCollidingPairs + 1);
    for (const auto& p : kAlwaysPairs) table.push_back({p[0], p[1], 1});
    // With the switch off the pairs are still listed, as disabled rows.
    for (const auto& p : kSwitchedPairs)
        table.push_back({p[0], p[1], static_cast<std::uint8_t>(switchOn ? 1 : 0)});
    // applyCollisionPairs gets no length and stops at this row, so it must come last.
    table.push_back({-1, -1, 0});
    applyCollisionPairs(table.data());
    return true;
}

// The table must end with a row whose a is -1, and group numbers must lie within 0-31 because they
// are narrowed to eight bits.
void Scene::applyCollisionPairs(const CollisionPair* table) {
    World* world = physicsWorld();
    if (!table || !world || !world->IsInitialized()) return;
    // All groups are switched off first, so a pair enabled by an earlier table does not linger.
    // Rows are then applied in order, and for a repeated pair the last one counts.
    for (std::uint8_t g = 0; g < 32; ++g) world->SetGroupCollision(g, false);
    for (const CollisionPair* r = table; r->a != -1; ++r)
        world->SetGroupPairCollision(static_cast<std::uint8_t>(r->a), static_cast<std::uint8_t>(r->b),
                                     r->enabled != 0);
}

}  // namespace vireo::scene
