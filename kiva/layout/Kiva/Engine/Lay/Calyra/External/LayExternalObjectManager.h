// Holds the connector to the bridge managers and answers the layout's manager queries
// through it (null without a connector or manager).
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>

namespace Varn::Kiva::Engine::Lay::Calyra::External {

class ILayExternalObjectManager {
public:
    virtual ~ILayExternalObjectManager() = default;
    // Replaces the connector; the previous one is deleted when it was owned.
    virtual void SetConnector(ILayExternalManagerConnector* connector, bool owned) = 0;
    virtual ILayExternalManagerConnector* GetConnector() = 0;
    virtual const ILayExternalManagerConnector* GetConnector() const = 0;
    virtual ILayEffectManager* GetEffectManager() = 0;
    virtual ILaySoundManager* GetSoundManager() = 0;
    virtual ILayPhysicsManager* GetPhysicsManager() = 0;
    virtual ILayDrawManager* GetDrawManager() = 0;
    // Resets the effect, sound, physics and draw managers, in this order.
    virtual void ResetManagers() = 0;
};

class LayExternalObjectManager : public LayoutMemoryObject, public ILayExternalObjectManager {
public:
    ~LayExternalObjectManager() override;  // deletes an owned connector
    void SetConnector(ILayExternalManagerConnector* connector, bool owned) override;
    ILayExternalManagerConnector* GetConnector() override { return connector_; }
    const ILayExternalManagerConnector* GetConnector() const override { return connector_; }
    ILayEffectManager* GetEffectManager() override;
    ILaySoundManager* GetSoundManager() override;
    ILayPhysicsManager* GetPhysicsManager() override;
    ILayDrawManager* GetDrawManager() override;
    void ResetManagers() override;

private:
    ILayExternalManagerConnector* connector_ = nullptr;
    bool ownsConnector_ = false;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::External
