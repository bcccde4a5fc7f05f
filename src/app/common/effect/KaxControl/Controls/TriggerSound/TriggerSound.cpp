/*
 * Plays one positioned sound per construction of a control. The construct slot clears the played
 * bit in the work and checks the parameter block. The calc slot then turns raw effect data into a
 * TriggerInput and hands it to calc, which spends the bit and asks the installed services for a
 * name and a play. The services pointer is shared by every control and is null until set, so each
 * calc loads it afresh.
 */
#include "TriggerSound.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::TriggerSound {

namespace {
std::atomic<TriggerSoundServices*> gServices{nullptr};
}  // namespace

void setTriggerSoundServices(TriggerSoundServices* services) { gServices.store(services); }
TriggerSoundServices* triggerSoundServices() { return gServices.load(); }

bool construct(std::uint8_t& work, std::uint8_t requiredByte) {
    // Only this bit is cleared; the other bits of the byte keep their values.
    work &= static_cast<std::uint8_t>(~kPlayed);
    return requiredByte == kRequiredByte;
}

// A zero-length direction adds nothing instead of dividing by zero. Direction (0, 0, 2) with
// distance 3 becomes (0, 0, 3), and an unrotated unit at (1, 0, 0) then gives (1, 0, 3).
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
    // Set before the state and the services are checked, so a first call that cannot play still
    // uses up the one chance.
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

bool constructSlot(void* work) {
    auto* w = static_cast<TriggerWork*>(work);
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    return construct(w->played, block && size >= kTriggerParameterSize ? block[5] : 0);
}

bool calcSlot(void* work, std::int32_t) {
    namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
    auto* w = static_cast<TriggerWork*>(work);
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (!block || size < kTriggerParameterSize) return true;
    TriggerInput input;
    input.state = block[4];
    input.unit = static_cast<const Matrix44*>(w->links[1]);
    const std::uint8_t* values = controlDataAt(work, D::ReadU32(block), kTriggerValueBlockSize);
    if (!values) {
        w->played |= kPlayed;  // once per construction, even when the data is wrong
        return true;
    }
    float aim[4];
    // Copied as bytes, since a byte pointer promises no float alignment; the 12 bytes fill three
    // of the four floats.
    std::memcpy(aim, values + 16, 12);
    std::memcpy(&input.aimDistance, values + 28, 4);
    input.aimDirection = Vector(aim[0], aim[1], aim[2], 0.0f);
    input.sound = values[32];
    calc(w->played, input, gServices.load());
    return true;
}

void describe(ControlModule& module) {
    module.workSize = sizeof(TriggerWork);
    module.workAlignment = 16;
    // 2 to the power 4 is 16, so this must change together with workAlignment and the alignas of
    // TriggerWork.
    module.alignmentExponent = 4;
    module.parameterTableOffset = offsetof(TriggerWork, links);
    module.parameterCount = 0;
    module.staticLinkOffset = offsetof(TriggerWork, links);
    module.staticLinkCount = 2;
    module.expressionLinkOffset = sizeof(TriggerWork);
    module.expressionLinkCount = 0;
    module.flags = 0x413;
    setControlSignature(module, 2, 0, kTriggerParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.calc = calcSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::TriggerSound
