/*
 * Keeps a fixed pool of shake sources and turns them into one camera offset. addSource takes a
 * record from the free bitmap and links it at the front of a list; getOffset walks that list, ages
 * and weights the sources, advances their sine phases and sums the results. unlinkLocked gives a
 * record back, for removeSource or when getOffset finds a timed source spent. List, bitmap and
 * counters change together under one mutex, and a pointer from addSource stands for its source
 * only until that source expires or is removed.
 */
#include <app/common/scene/object/CameraVibrationManager.h>
#include <plat/os/Process.h>
#include <util/lib_gf/ProgramRandom.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vireo::scene {

namespace {
std::atomic<CameraVibrationManager*> gInstance{nullptr};
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

class Guard {
public:
    explicit Guard(ThreadUtil::MutexEx* m) : m_(m) { ThreadUtil::MutexEx::lock(m_); }
    ~Guard() { ThreadUtil::MutexEx::unlock(m_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    ThreadUtil::MutexEx* m_;
};
}  // namespace

CameraVibrationManager::CameraVibrationManager() {
    CameraVibrationManager* expected = nullptr;
    if (!gInstance.compare_exchange_strong(expected, this))
        plat::os::fatal("[Scene] a second CameraVibrationManager was made");
    ThreadUtil::MutexEx::prepare(&mutex_);
    ThreadUtil::MutexEx::create(&mutex_);
}

CameraVibrationManager::~CameraVibrationManager() {
    ThreadUtil::MutexEx::destroy(&mutex_);
    CameraVibrationManager* self = this;
    // Clears the pointer only if it still names this manager.
    gInstance.compare_exchange_strong(self, nullptr);
}

CameraVibrationManager* CameraVibrationManager::instance() {
    return gInstance.load();
}

// Classes 3 to 7 leave the current value alone, which for a new source is 0 and so gives no shake.
// Example: classes 10 is amplitude class 2 and frequency class 1; a draw of 0.5 in each gives
// amplitude 1.0 and phase step 0.625.
void CameraVibrationManager::drawValues(CameraVibrationSource& s) {
    switch (s.classes & 7) {
        case 0: s.amplitude = 0.0f; break;
        case 1: s.amplitude = 0.1f + 0.4f * Gf::randomFloat(); break;
        case 2: s.amplitude = 0.75f + 0.5f * Gf::randomFloat(); break;
        default: break;
    }
    switch ((s.classes >> 3) & 7) {
        case 0: s.phaseStep = 0.25f + 0.25f * Gf::randomFloat(); break;
        case 1: s.phaseStep = 0.5f + 0.25f * Gf::randomFloat(); break;
        case 2: s.phaseStep = 0.75f + 0.25f * Gf::randomFloat(); break;
        default: break;
    }
}

CameraVibrationSource* CameraVibrationManager::addSource(const Varn::Kiva::Engine::Math::Vector& position,
                                                         std::int32_t amplitudeClass, std::int32_t frequencyClass,
                                                         std::int32_t sourceKind, float radius, float duration) {
    Guard guard(&mutex_);
    if (freeMap_ == 0) return nullptr;
    // The lowest set bit is the record taken: a map of 0xFFFFFFF8 gives index 3 and becomes
    // 0xFFFFFFF0. The zero test above is needed because __builtin_ctz(0) is undefined.
    const int index = __builtin_ctz(freeMap_);
    freeMap_ &= ~(1u << index);
    ++used_;
    CameraVibrationSource& s = pool_[index];
    // Wipes age, phase and links left by the record's previous use.
    s = CameraVibrationSource{};
    s.sourceKind = static_cast<std::uint8_t>(sourceKind);
    s.duration = duration;
    s.classes = static_cast<std::uint8_t>((amplitudeClass & 7) | ((frequencyClass & 7) << 3));
    s.radius = radius;
    drawValues(s);
    s.position[0] = position.x;
    s.position[1] = position.y;
    s.position[2] = position.z;
    s.next = first_;
    if (first_) first_->prev = &s;
    first_ = &s;
    if (!last_) last_ = &s;
    ++count_;
    return &s;
}

// The caller must hold the mutex and pass a record that is in the list, since the counters drop
// unconditionally.
void CameraVibrationManager::unlinkLocked(CameraVibrationSource* s) {
    if (s->prev) s->prev->next = s->next;
    else if (first_ == s) first_ = s->next;
    if (s->next) s->next->prev = s->prev;
    else if (last_ == s) last_ = s->prev;
    s->next = s->prev = nullptr;
    --count_;
    if (s >= pool_ && s < pool_ + kSources) {
        freeMap_ |= 1u << (s - pool_);
        --used_;
    }
}

void CameraVibrationManager::removeSource(CameraVibrationSource* source) {
    if (!source) return;
    Guard guard(&mutex_);
    // A record that is not in the list (already expired) is left alone.
    for (CameraVibrationSource* s = first_; s; s = s->next)
        if (s == source) return unlinkLocked(s);
}

void CameraVibrationManager::getOffset(Varn::Kiva::Engine::Math::Vector& out,
                                       const Varn::Kiva::Engine::Math::Vector& p, float frameSeconds) {
    out = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!enabled) return;
    Guard guard(&mutex_);
    for (CameraVibrationSource* s = first_; s;) {
        // Read before any unlinking, which sets s->next to null.
        CameraVibrationSource* next = s->next;
        float wt = 1.0f;
        if (s->duration > 0.0f) {
            s->elapsed += frameSeconds;
            if (s->elapsed > s->duration) {
                unlinkLocked(s);
                s = next;
                continue;
            }
            // Quadratic fade: 1 s into a 2 s source, left is 0.5 and the weight 0.25.
            const float left = (s->duration - s->elapsed) / s->duration;
            wt = left * left;
        }
        float wd = 1.0f;
        if (s->radius > 0.0f) {
            const float dx = p.x - s->position[0], dy = p.y - s->position[1], dz = p.z - s->position[2];
            const float d2 = dx * dx + dy * dy + dz * dz;
            const float r2 = s->radius * s->radius;
            // At distance 5 of radius 10 the weight is 0.75. At or beyond the radius the result is
            // zero or negative, which the test on w catches.
            wd = d2 < r2 ? 1.0f - d2 / r2 : r2 - d2;
        }
        const float w = wt * wd;
        if (w <= 0.0f) {
            // A timed source out of reach is dropped at once, while an endless one stays listed
            // with its phase standing still.
            if (s->duration > 0.0f) unlinkLocked(s);
            s = next;
            continue;
        }
        // The step is not scaled by frameSeconds, so the shake's pace follows the call rate. Each
        // full turn draws a new amplitude and step.
        s->phase += s->phaseStep;
        if (s->phase > kTwoPi) {
            s->phase -= kTwoPi;
            drawValues(*s);
        }
        out.x += std::sin(2.0f * s->phase) * 0.02f * s->amplitude * w;
        out.y += std::sin(s->phase) * 0.1f * s->amplitude * w;
        out.z += std::sin(s->phase + kPi) * 0.02f * s->amplitude * w;
        s = next;
    }
    // The limits apply to the sum, so many overlapping sources cannot push the camera further.
    out.x = std::clamp(out.x, -kMaxHorizontal, kMaxHorizontal);
    out.y = std::clamp(out.y, -kMaxVertical, kMaxVertical);
    out.z = std::clamp(out.z, -kMaxHorizontal, kMaxHorizontal);
    out.w = 0.0f;
}

}  // namespace vireo::scene
