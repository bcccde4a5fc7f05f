// The frame's screen environment: which box the camera is in, the blend from the previous
// box over the new box's blend time, and inside each box the blend between the key hours
// around the world hour. Called once a frame by the scene's camera update.
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/scene/datasheet/ScreenEnvSchedule.h>
#include <app/common/effect/EffectObjectPool.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>

namespace vireo::scene {
namespace {
constexpr std::int64_t kTicksPerHour = 45000000;
constexpr std::int64_t kTicksPerDay = 1080000000;
constexpr std::int64_t kDayCount = 65535;  // the clock's day number wraps here
constexpr float kMinimumBoxBlend = 0.001f;


// One schedule's key hours around hour h of world time t: the two hour indexes and the
// weight between them. A schedule without any key hour (0xFF) gives -1 and weight 0.
struct KeyHours {
    std::int32_t first = -1, second = -1;
    float weight = 0.0f;
};
KeyHours keyHoursOf(const ScreenEnvSchedule& schedule, std::int64_t t) {
    const std::int32_t h = std::int32_t((t / kTicksPerHour) % 24);
    const std::int32_t n = (h + 1) % 24;
    KeyHours k;
    const auto i = std::int32_t(std::int8_t(schedule.prevKeyHour[h]));
    const auto j = std::int32_t(std::int8_t(schedule.nextKeyHour[n]));
    if (i < 0 || i > 23 || j < 0 || j > 23) return k;
    k.first = i;
    k.second = j;
    std::int32_t span = j - i;
    if (span < 0) span += 24;
    const std::int64_t day = (t / kTicksPerDay) % kDayCount;
    std::int64_t keyStart = (day * 86400 + std::int64_t(i) * 3600) * 300000 / 24;
    if (keyStart > t) keyStart = ((day - 1) * 86400 + std::int64_t(i) * 3600) * 300000 / 24;
    const std::int64_t divisor = span == 0 ? 1 : std::int64_t(span) * kTicksPerHour;
    k.weight = float(double(t - keyStart) / double(divisor));
    return k;
}

}  // namespace

void SceneDataSheet::updateScreenEnvironment(const ::Varn::Kiva::Engine::Math::Matrix44& camera) {
    if (!isMapLoaded()) return;
    const ::Varn::Kiva::Engine::Math::Vector position = camera.row[3];
    const float cameraPosition[4] = {position.x, position.y, position.z, position.w};
    const std::int32_t box = screenEnvController->findBox(lastBoxHint, position);
    lastBoxHint = box;
    if (box <= 0) {  // the last box stays shown
        updateCubeMaps(cameraPosition);
        return;
    }
    if (box != currentBox || (sheetFlags & kFlagNewBoxBlend) != 0) {
        const ScreenEnvSchedule* next = screenEnvController->getSchedule(box);
        const float nextDuration = next != nullptr ? next->duration : 1.0f;
        if (boxBlendDuration > boxBlendElapsed && box == previousBox) {
            // Back to the box being left: the blend turns round from where it was.
            const float share = 1.0f - boxBlendElapsed / boxBlendDuration;
            boxBlendDuration = nextDuration;
            boxBlendElapsed = boxBlendDuration * share;
        } else {
            boxBlendDuration = std::max(nextDuration, kMinimumBoxBlend);
            boxBlendElapsed = 0.0f;
        }
        // A box whose duration is 0 and that turns round must not divide by it below.
        if (boxBlendDuration < kMinimumBoxBlend) boxBlendDuration = kMinimumBoxBlend;
        if ((sheetFlags & kFlagShowBoxAtOnce) != 0) boxBlendElapsed = boxBlendDuration;
        previousBox = currentBox;
        sheetFlags &= ~(kFlagNewBoxBlend | kFlagShowBoxAtOnce);
    }
    currentBox = box;
    const float w = std::min(boxBlendElapsed / boxBlendDuration, 1.0f);

    ScreenEnvSchedule* cur = screenEnvController->getSchedule(currentBox);
    ScreenEnvSchedule* prev = screenEnvController->getSchedule(previousBox);
    if (prev == nullptr) prev = cur;
    if (cur == nullptr) {
        updateCubeMaps(cameraPosition);
        return;
    }
    const MapLoadHooks& hooks = mapLoadHooks();
    const auto t = std::int64_t(hooks.worldTime != nullptr ? hooks.worldTime() : 0);
    const KeyHours keys[2] = {keyHoursOf(*prev, t), keyHoursOf(*cur, t)};
    ScreenEnvBlend blend;
    blend.schedules[0] = prev;
    blend.schedules[1] = cur;
    ScreenEnvObject* sources[4] = {};
    for (std::int32_t s = 0; s < 2; ++s) {
        ScreenEnvSchedule* schedule = blend.schedules[s];
        const std::int32_t hours[2] = {keys[s].first, keys[s].second};
        for (std::int32_t k = 0; k < 2; ++k) {
            // The key hour's own form; the box's object stands in for an hour without one.
            ScreenEnvObject* form = hours[k] >= 0 ? schedule->hourEnv[hours[k]] : nullptr;
            sources[2 * s + k] = form != nullptr ? form : schedule->owner;
            blend.sources[2 * s + k] = schedule->owner;
            blend.layers[2 * s + k] = hours[k] >= 0 ? oclLayers[hours[k]] : -1;
        }
    }
    blend.prevWeight = keys[0].weight;
    blend.curWeight = keys[1].weight;
    blend.boxWeight = w;
    lastScreenEnvBlend = blend;
    if (cur->owner != nullptr && prev->owner != nullptr) {
        const ScreenEnvParameters* blocks[4];
        screenEnvCache.acquire(blocks, sources, blend.layers);
        const void* handed[4] = {blocks[0], blocks[1], blocks[2], blocks[3]};
        if (effect::EffectObjectPool* pool = effect::getEffectObjectPool())
            pool->setScreenEnvBlend(handed, blend.prevWeight, blend.curWeight, blend.boxWeight);
    }
    screenEnvName = cur->ownerName != nullptr ? FixedName::fromText(cur->ownerName) : FixedName{};
    updateCubeMaps(cameraPosition);
}

}  // namespace vireo::scene
