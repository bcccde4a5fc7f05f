// The high-level movement's target storage: targets that movement requests head for, each a
// fixed entry taken from a bitmap of free slots under the storage's own lock and linked into
// its list. Entries stay where they are for the process's life, so a caller may keep the
// pointer it was given; nothing is allocated after construction.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_gf/GfThreadSafeSingleton.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo::scene {

struct MovementTarget {
    MovementTarget* next = nullptr;
    // Bytes a, b and c in bits 0-7, 8-15 and 16-23.
    std::uint32_t packed = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
};

class MovementTargetStorage : public Gf::GfThreadSafeSingleton<MovementTargetStorage, ThreadUtil::MutexEx> {
public:
    static constexpr std::int32_t kEntries = 128;

    MovementTargetStorage();
    ~MovementTargetStorage();
    MovementTargetStorage(const MovementTargetStorage&) = delete;
    MovementTargetStorage& operator=(const MovementTargetStorage&) = delete;

    // Null when every slot is taken. The three bytes are the low bytes of a, b and c.
    MovementTarget* addTarget(const Varn::Kiva::Engine::Math::Vector& position, std::int32_t a, std::int32_t b,
                              std::int32_t c, std::int32_t first, std::int32_t second);
    std::int32_t count();
    // The newest target first.
    MovementTarget* head();

private:
    ThreadUtil::MutexEx lock_{};
    std::uint32_t used_[kEntries / 32] = {};
    MovementTarget entries_[kEntries];
    MovementTarget* head_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace vireo::scene
