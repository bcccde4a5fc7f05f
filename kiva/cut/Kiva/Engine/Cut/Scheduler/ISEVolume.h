// The volume view of a clip that plays a sound effect, through which a volume clip of the
// same schedule fades it. Clips without sound answer none (ClipBase::GetSEVolume).
#pragma once

namespace Varn::Kiva::Engine::Cut::Scheduler {

class ISEVolume {
public:
    virtual float GetBaseVolume() const = 0;  // the clip's own volume (its percent x 0.01)
    virtual float GetVolume() const = 0;      // the volume last set
    // Stores the volume and passes it on while the sound plays.
    virtual void SetVolume(float volume) = 0;
    virtual ~ISEVolume() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
