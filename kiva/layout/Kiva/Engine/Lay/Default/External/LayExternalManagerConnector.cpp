/*
 * Owns the four bridge managers in process-wide slots and serves them to layout objects through
 * the connector's getters. Set-up creates the library's layout system, fills the slots and hands a
 * connector to the external object manager; termination empties the slots and then destroys the
 * layout system. Every change of a slot goes through Replace, which also deletes the manager it
 * displaces.
 */
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>

#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDrawManager.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>
#include <Kiva/Engine/Lay/Default/External/Sd/LaySoundManager.h>
#include <Kiva/Engine/Lay/Default/External/Vfx/LayEffectManager.h>

namespace Varn::Kiva::Engine::Lay::Default::External {

namespace {

// Owning slots; callers treat an empty one as a missing bridge.
CE::ILayDrawManager* gDraw = nullptr;
CE::ILaySoundManager* gSound = nullptr;
CE::ILayEffectManager* gEffect = nullptr;
CE::ILayPhysicsManager* gPhysics = nullptr;

// The slot takes the new manager before the old one is deleted, so a getter called from the old
// manager's destructor no longer answers the dying object. Installing the pointer already held
// deletes nothing, and null just empties the slot.
template <class T>
void Replace(T*& slot, T* manager) {
    T* previous = slot;
    slot = manager;
    if (previous != manager) delete previous;
}

}  // namespace

CE::ILayEffectManager* LayExternalManagerConnector::GetEffectManager() {
    return gEffect;
}
CE::ILaySoundManager* LayExternalManagerConnector::GetSoundManager() {
    return gSound;
}
CE::ILayPhysicsManager* LayExternalManagerConnector::GetPhysicsManager() {
    return gPhysics;
}
CE::ILayDrawManager* LayExternalManagerConnector::GetDrawManager() {
    return gDraw;
}

bool SetupDefaultExternalManagers(void* user) {
    // The layout system comes first because the install step looks up the external object manager
    // and drops its connector when there is none.
    const bool result = Calyra::CreateDefaultLayoutSystem(user);
    InstallDefaultExternalManagers();
    return result;
}

void InstallDefaultExternalManagers() {
    // The interface is named explicitly because slot and argument would deduce different types for
    // T.
    Replace<CE::ILayDrawManager>(gDraw, new (Calyra::LayTag("Kiva.Lay.Extrn.Dw")) Dw::LayDrawManager());
    Replace<CE::ILaySoundManager>(gSound, new (Calyra::LayTag("Kiva.Lay.Extrn.Sd")) Sd::LaySoundManager());
    Replace<CE::ILayEffectManager>(gEffect, new (Calyra::LayTag("Kiva.Lay.Extrn.Vfx")) Vfx::LayEffectManager());
    Replace<CE::ILayPhysicsManager>(gPhysics,
                                    new (Calyra::LayTag("Kiva.Lay.Extrn.Kinet")) Kinet::LayPhysicsManager());
    auto* connector = new (Calyra::LayTag("Kiva.Lay.Extrn")) LayExternalManagerConnector();
    if (CE::ILayExternalObjectManager* external = Calyra::GetLayExternalObjectManager())
        external->SetConnector(connector, true);
    else
        delete connector;  // nobody would own it
}

bool TerminateDefaultExternalManagers(void*) {
    // With the slots emptied first, a getter called during the library's termination answers null,
    // not a deleted manager.
    Replace<CE::ILayPhysicsManager>(gPhysics, nullptr);
    Replace<CE::ILayEffectManager>(gEffect, nullptr);
    Replace<CE::ILaySoundManager>(gSound, nullptr);
    Replace<CE::ILayDrawManager>(gDraw, nullptr);
    Calyra::DestroyDefaultLayoutSystem(nullptr);
    return true;
}

namespace testing {

void InstallExternalManagers(CE::ILayDrawManager* draw, CE::ILaySoundManager* sound,
                             CE::ILayEffectManager* effect, CE::ILayPhysicsManager* physics) {
    // The slots take ownership, so each argument must be null or an object that can be deleted.
    Replace(gDraw, draw);
    Replace(gSound, sound);
    Replace(gEffect, effect);
    Replace(gPhysics, physics);
}

}  // namespace testing

}  // namespace Varn::Kiva::Engine::Lay::Default::External
