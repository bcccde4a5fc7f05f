// The connector through which layout objects find the installed bridge managers, the four
// process-wide slots that own those managers, and the default set-up and tear-down that fill
// and empty them. Set-up and tear-down run on the thread that starts and finishes the
// layout system; the getters only read a slot.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>

namespace Varn::Kiva::Engine::Lay::Default::External {

namespace CE = Calyra::External;

// Each getter answers the manager installed in its slot, or null while the slot is empty.
class LayExternalManagerConnector : public Calyra::LayoutMemoryObject, public CE::ILayExternalManagerConnector {
public:
    CE::ILayEffectManager* GetEffectManager() override;
    CE::ILaySoundManager* GetSoundManager() override;
    CE::ILayPhysicsManager* GetPhysicsManager() override;
    CE::ILayDrawManager* GetDrawManager() override;
};

// An initialiser for InitializeLayoutSystem: the library's default set-up, then the bridge
// managers (each replacing and deleting the one in its slot) and an owned connector handed to
// the external object manager. Answers the default set-up's result, installing either way.
bool SetupDefaultExternalManagers(void* user);
// The bridge managers and the connector alone, for initialisers that make the library's
// objects themselves (the external object manager must exist to own the connector).
void InstallDefaultExternalManagers();
// Deletes the installed managers (physics, effect, sound, draw), then runs the library's
// default termination. Always true.
bool TerminateDefaultExternalManagers(void* user = nullptr);

namespace testing {
// Replaces the four slots (deleting what they held); tests install recording doubles.
void InstallExternalManagers(CE::ILayDrawManager* draw, CE::ILaySoundManager* sound,
                             CE::ILayEffectManager* effect, CE::ILayPhysicsManager* physics);
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Lay::Default::External
