// What a clip acts through: one listener of each kind, installed by the game (null when no
// listener of that kind is installed; every clip checks). Holders are not owned by the
// containers that hand them out.
#pragma once

namespace Varn::Kiva::Engine::Cut::Plugins {

class ICutBGListener;
class ICutCameraListener;
class ICutDrawEnvListener;
class ICutEffectListener;
class ICutLightListener;
class ICutPostEffectListener;
class ICutScheduleListener;
class ICutSoundListener;
class ICutCharacterListener;
class ICutPackListener;
class ICutMotionListener;
class ICutResourceListener;

class IClipListenerHolder {
public:
    virtual ICutBGListener* GetBGListener() = 0;
    virtual ICutCameraListener* GetCameraListener() = 0;
    virtual ICutDrawEnvListener* GetDrawEnvListener() = 0;
    virtual ICutEffectListener* GetEffectListener() = 0;
    virtual void* GetUnusedListener() { return nullptr; }  // never supplied
    virtual ICutLightListener* GetLightListener() = 0;
    virtual ICutPostEffectListener* GetPostEffectListener() = 0;
    virtual ICutScheduleListener* GetScheduleListener() = 0;
    virtual ICutSoundListener* GetSoundListener() = 0;
    virtual ICutCharacterListener* GetCharacterListener() = 0;
    virtual ICutPackListener* GetPackListener() = 0;
    virtual ICutMotionListener* GetMotionListener() = 0;
    virtual ICutResourceListener* GetResourceListener() = 0;
    virtual ~IClipListenerHolder() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
