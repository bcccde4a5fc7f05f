/*
 * Moves the player by warping her to her present matrix with a new translation, and keeps the
 * target and running counts for later queries.
 */
#include <app/common/field/FieldTelepoManager.h>

#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiPlayer.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <cstring>

namespace vireo::field {

FieldTelepoManager& FieldTelepoManager::instance() {
    static FieldTelepoManager manager;
    return manager;
}

void FieldTelepoManager::teleportPlayer(const float position[4]) {
    // All four floats are kept, but the warp uses only x, y and z, with w fixed at 1.
    std::memcpy(position_, position, sizeof position_);
    ++teleports_;
    Varn::Kiva::Engine::Math::Matrix44 m;
    api::GetPlayerMatrix(&m);
    m.setTranslation(Varn::Kiva::Engine::Math::Vector(position[0], position[1], position[2], 1.0f));
    debugPrintf("[FieldTelepoManager] teleport to (%.2f, %.2f, %.2f)\n", position[0], position[1], position[2]);
    api::WarpPlayer(m);
}

void FieldTelepoManager::notifyController() {
    ++notifications_;
    // The controller takes the new place from the warp; what else a teleport asks of it has
    // no owner yet.
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[FieldTelepoManager] the player controller's teleport response: absent\n");
}

// Every member goes back to its initialiser, including one added later; the once-only message in
// notifyController is a function static and is not reset.
void FieldTelepoManager::reset() { *this = FieldTelepoManager(); }

}  // namespace vireo::field
