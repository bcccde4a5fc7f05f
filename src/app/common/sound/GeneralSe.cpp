/*
 * Records each play request and then hands it to the sound interface if there is one. The record
 * is made first, so the testing functions see requests that could not be played too. One mutex
 * guards the three records and is released before the interface is called, so a play does not hold
 * up other threads' recording.
 */
#include "GeneralSe.h"

#include <app/common/sound/SoundInterface.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <mutex>

namespace vireo::sound {
namespace {
std::mutex gLock;
std::vector<GeneralSe3dCall> gCalls;
std::vector<Sound2dCall> g2dCalls;
std::vector<Sound3dCall> g3dCalls;
// One flag per kind of play; exchange() lets a single thread see false, so each message is logged
// once even when threads race.
std::atomic<bool> gLogged{false};
std::atomic<bool> gLogged2d{false};
std::atomic<bool> gLogged3d{false};
}  // namespace

void play2d(SoundHandle* out, const FixedName& set, const FixedName& key, float fadeIn, std::uint8_t option) {
    {
        std::lock_guard<std::mutex> guard(gLock);
        g2dCalls.push_back(Sound2dCall{set, key, fadeIn, option});
    }
    SoundInterface* sound = SoundInterface::getInstance();
    if (!sound) {
        if (!gLogged2d.exchange(true)) debugPrintf("[Sound] no sound interface: 2-D sounds are not played\n");
        return;
    }
    SoundHandle handle;
    sound->play2d(&handle, set, key, fadeIn, option);
    // Reached after the play call alone, so without an interface the caller's handle keeps what it
    // held.
    if (out) *out = handle;
}

void play3d(SoundHandle* out, const FixedName& set, const FixedName& key, const float position[4], float fadeIn,
            std::uint8_t option) {
    Sound3dCall call;
    call.set = set;
    call.key = key;
    // Copies four floats, so position must point to at least four; the record does not depend on
    // the caller's array afterwards.
    for (int i = 0; i < 4; ++i) call.position[i] = position[i];
    call.fadeIn = fadeIn;
    {
        std::lock_guard<std::mutex> guard(gLock);
        g3dCalls.push_back(call);
    }
    SoundInterface* sound = SoundInterface::getInstance();
    if (!sound) {
        if (!gLogged3d.exchange(true)) debugPrintf("[Sound] no sound interface: 3-D sounds of sets are not played\n");
        return;
    }
    SoundHandle handle;
    // The create flag goes to the interface but is not part of the recorded call.
    sound->play3d(&handle, set, key, position, fadeIn, option, 0.0f, 0.0f);
    if (out) *out = handle;
}

std::int32_t playGeneralSe3d(const FixedName& key, const float position[4], float a, float b, float c,
                             std::int32_t positional) {
    GeneralSe3dCall call;
    call.key = key;
    for (int i = 0; i < 4; ++i) call.position[i] = position[i];
    call.values[0] = a;
    call.values[1] = b;
    call.values[2] = c;
    call.positional = positional;
    {
        std::lock_guard<std::mutex> guard(gLock);
        gCalls.push_back(call);
    }
    if (!SoundInterface::getInstance()) {
        if (!gLogged.exchange(true)) debugPrintf("[Sound] no sound interface: general 3-D sounds are not played\n");
        return -1;
    }
    SoundHandle handle;
    // The handle as first argument selects another overload, so this is no recursion. The flag is
    // narrowed to eight bits here, while the record keeps the full value: 256 is recorded as 256
    // and passed as 0.
    playGeneralSe3d(&handle, key, position, a, std::uint8_t(positional), b, c);
    return handle.isStarted() ? handle.getSoundId() : -1;
}

namespace testing {
std::vector<GeneralSe3dCall> takeGeneralSe3dCalls() {
    std::lock_guard<std::mutex> guard(gLock);
    std::vector<GeneralSe3dCall> taken;
    // Swapping empties the record under the lock, so a call recorded meanwhile lands in the next
    // take, neither lost nor returned twice.
    taken.swap(gCalls);
    return taken;
}
std::vector<Sound2dCall> takeSound2dCalls() {
    std::lock_guard<std::mutex> guard(gLock);
    std::vector<Sound2dCall> taken;
    taken.swap(g2dCalls);
    return taken;
}
std::vector<Sound3dCall> takeSound3dCalls() {
    std::lock_guard<std::mutex> guard(gLock);
    std::vector<Sound3dCall> taken;
    taken.swap(g3dCalls);
    return taken;
}
}  // namespace testing

}  // namespace vireo::sound
