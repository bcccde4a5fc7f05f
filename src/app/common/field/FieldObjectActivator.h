// The field object activator's queue: activation and deactivation requests by object name,
// each stamped with the system millisecond clock, kept in arrival order until the population
// takes them. The queue holds kCapacity requests; a request past that is refused (said once).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>
#include <mutex>

namespace vireo::field {

class FieldObjectActivator {
public:
    static constexpr std::int32_t kCapacity = 64;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    struct Request {
        bool activate = false;
        FixedName name{};
        Matrix44 matrix;
        FixedName secondName{};
        std::uint32_t flags = 0;
        std::int32_t value = 0, value2 = 0;
        std::uint32_t stamp = 0;  // system milliseconds when queued
    };

    // True when queued.
    bool activate(const FixedName& name, const Matrix44& matrix, const FixedName& secondName, std::uint32_t flags,
                  std::int32_t value);
    bool deactivate(const FixedName& name, std::int32_t value, std::int32_t value2);
    // Copies the queued requests in order into out (room for kCapacity), empties the queue and
    // answers how many there were.
    std::int32_t takeRequests(Request* out);
    std::int32_t pendingCount() const;

private:
    bool push(const Request& request);
    mutable std::mutex lock_;
    Request requests_[kCapacity];
    std::int32_t count_ = 0;
};

}  // namespace vireo::field
