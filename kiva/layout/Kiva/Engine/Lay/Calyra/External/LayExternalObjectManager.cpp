/*
 * Forwards the layout's manager queries to one connector, which it may own, and answers null while
 * none is set. ResetManagers goes through the same getters, so a missing connector or manager is
 * skipped.
 */
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>

namespace Varn::Kiva::Engine::Lay::Calyra::External {

LayExternalObjectManager::~LayExternalObjectManager() {
    if (ownsConnector_) delete connector_;
}

void LayExternalObjectManager::SetConnector(ILayExternalManagerConnector* connector, bool owned) {
    // Setting the same connector again must not delete it, since the pointer is stored right
    // after; such a call can only change whether it is owned.
    if (ownsConnector_ && connector_ != connector) delete connector_;
    connector_ = connector;
    ownsConnector_ = owned;
}

ILayEffectManager* LayExternalObjectManager::GetEffectManager() {
    return connector_ ? connector_->GetEffectManager() : nullptr;
}
ILaySoundManager* LayExternalObjectManager::GetSoundManager() {
    return connector_ ? connector_->GetSoundManager() : nullptr;
}
ILayPhysicsManager* LayExternalObjectManager::GetPhysicsManager() {
    return connector_ ? connector_->GetPhysicsManager() : nullptr;
}
ILayDrawManager* LayExternalObjectManager::GetDrawManager() {
    return connector_ ? connector_->GetDrawManager() : nullptr;
}

void LayExternalObjectManager::ResetManagers() {
    if (ILayEffectManager* m = GetEffectManager()) m->Reset();
    if (ILaySoundManager* m = GetSoundManager()) m->Reset();
    if (ILayPhysicsManager* m = GetPhysicsManager()) m->ReleaseAll();
    if (ILayDrawManager* m = GetDrawManager()) m->Reset();
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::External
