// The four bridge managers through which layout objects reach drawing, sound, effects and
// physics, and the connector that hands them out. The bridges implement them in the
// default library; each interface's further operations join here with its bridge.
#pragma once

namespace Varn::Kiva::Engine::Lay::Calyra::External {

class ILayDrawManager {
public:
    virtual ~ILayDrawManager() = default;
    virtual void Reset() = 0;  // asked by the external object manager's ResetManagers
};

class ILaySoundManager {
public:
    virtual ~ILaySoundManager() = default;
    virtual void Reset() = 0;
};

class ILayEffectManager {
public:
    virtual ~ILayEffectManager() = default;
    virtual void Reset() = 0;
};

class ILayPhysicsManager {
public:
    virtual ~ILayPhysicsManager() = default;
    virtual void Reset() = 0;
};

// Each getter answers the installed manager or null.
class ILayExternalManagerConnector {
public:
    virtual ~ILayExternalManagerConnector() = default;
    virtual ILayEffectManager* GetEffectManager() = 0;
    virtual ILaySoundManager* GetSoundManager() = 0;
    virtual ILayPhysicsManager* GetPhysicsManager() = 0;
    virtual ILayDrawManager* GetDrawManager() = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::External
