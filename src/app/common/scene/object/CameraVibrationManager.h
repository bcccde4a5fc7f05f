// The camera's gentle shaking: vibration sources with a position, a reach, an optional
// duration and amplitude and frequency classes. The scene's camera update asks once per
// frame for the summed offset at the camera and adds it to the camera's translation. One
// manager exists, made with the scene; a second one stops the program. Sources may be added
// and removed from any thread: the lock guards the pool, the list and the evaluation.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo::scene {

struct CameraVibrationSource {
    CameraVibrationSource* next = nullptr;
    CameraVibrationSource* prev = nullptr;
    std::uint8_t sourceKind = 0;
    std::uint8_t classes = 0;  // bits 0-2 amplitude class, bits 3-5 frequency class
    float duration = 0.0f;     // seconds; <= 0 endless
    float radius = 0.0f;       // <= 0 everywhere
    float elapsed = 0.0f;
    float phase = 0.0f;
    float phaseStep = 0.0f;    // radians per evaluation
    float amplitude = 0.0f;
    float position[3] = {};
};

class CameraVibrationManager {
public:
    static constexpr std::int32_t kSources = 32;
    static constexpr float kMaxVertical = 0.2f;
    static constexpr float kMaxHorizontal = 0.04f;

    CameraVibrationManager();
    ~CameraVibrationManager();
    CameraVibrationManager(const CameraVibrationManager&) = delete;
    CameraVibrationManager& operator=(const CameraVibrationManager&) = delete;

    // The live manager, or null.
    static CameraVibrationManager* instance();

    // The new source, or null when all 32 records are in use.
    CameraVibrationSource* addSource(const Varn::Kiva::Engine::Math::Vector& position, std::int32_t amplitudeClass,
                                     std::int32_t frequencyClass, std::int32_t sourceKind, float radius,
                                     float duration);
    void removeSource(CameraVibrationSource* source);
    // The summed offset at a position after frameSeconds: each source's phase advances
    // once; timed sources age and expire.
    void getOffset(Varn::Kiva::Engine::Math::Vector& out, const Varn::Kiva::Engine::Math::Vector& position,
                   float frameSeconds);

    std::int32_t activeCount() const { return count_; }
    CameraVibrationSource* first() const { return first_; }
    std::uint8_t enabled = 1;

private:
    void unlinkLocked(CameraVibrationSource* source);
    static void drawValues(CameraVibrationSource& source);

    ThreadUtil::MutexEx mutex_;
    CameraVibrationSource pool_[kSources];
    std::uint32_t freeMap_ = 0xFFFFFFFFu;  // a set bit: the record is free
    std::int32_t used_ = 0;
    CameraVibrationSource* first_ = nullptr;
    CameraVibrationSource* last_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace vireo::scene
