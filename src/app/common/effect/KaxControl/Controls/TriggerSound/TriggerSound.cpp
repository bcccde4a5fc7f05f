#include "TriggerSound.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>

namespace vireo::effect::KaxControl::Controls::TriggerSound {

namespace {
std::atomic<TriggerSoundServices*> gServices{nullptr};
}  // namespace

void setTriggerSoundServices(TriggerSoundServices* services) { gServices.store(services); }
TriggerSoundServices* triggerSoundServices() { return gServices.load(); }

bool construct(std::uint8_t& work, std::uint8_t requiredByte) {
    work &= static_cast<std::uint8_t>(~kPlayed);
    return requiredByte == kRequiredByte;
}

Vector aimPoint(const TriggerInput& input) {
    const Matrix44 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const Matrix44& m = input.unit ? *input.unit : identity;
    Vector d = input.aimDirection;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = length > 0.0f ? Vector(d.x / length * input.aimDistance, d.y / length * input.aimDistance,
                               d.z / length * input.aimDistance, 0.0f)
                      : Vector(0, 0, 0, 0);
    const Vector& p = m.row[3];
    return Vector(p.x + d.x * m.row[0].x + d.y * m.row[1].x + d.z * m.row[2].x,
                  p.y + d.x * m.row[0].y + d.y * m.row[1].y + d.z * m.row[2].y,
                  p.z + d.x * m.row[0].z + d.y * m.row[1].z + d.z * m.row[2].z, 1.0f);
}

bool calc(std::uint8_t& work, const TriggerInput& input, TriggerSoundServices* services) {
    if (work & kPlayed) return false;
    work |= kPlayed;
    if (input.state != kStatePlay) return false;
    if (!services) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect trigger sound: no sound services installed\n");
        return false;
    }
    char name[64] = {};
    services->soundName(input.sound, name, sizeof name);
    if (name[0] == '\0') return false;
    const Vector position = input.unit ? input.unit->row[3] : Vector(0, 0, 0, 1);
    services->play3d(name, Vector(position.x, position.y, position.z, 1.0f));
    return true;
}

}  // namespace vireo::effect::KaxControl::Controls::TriggerSound
