/*
 * Collects activation and deactivation requests in one array until takeRequests hands them over in
 * a batch. Both kinds pass through push, and one mutex guards the array and its count.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldObjectActivator.h>
#include <plat/os/Clock.h>

namespace vireo::field {

bool FieldObjectActivator::push(const Request& request) {
    std::lock_guard<std::mutex> guard(lock_);
    if (count_ >= kCapacity) {
        api::sayAbsentOnce("room in the object activator's queue");
        return false;
    }
    requests_[count_] = request;
    // The stamp is taken under the lock, so stamps follow the queue order.
    requests_[count_].stamp = plat::os::milliseconds();
    ++count_;
    return true;
}

bool FieldObjectActivator::activate(const FixedName& name, const Matrix44& matrix, const FixedName& secondName,
                                    std::uint32_t flags, std::int32_t value) {
    Request r;
    r.activate = true;
    r.name = name;
    r.matrix = matrix;
    r.secondName = secondName;
    r.flags = flags;
    r.value = value;
    return push(r);
}

// The request's activate stays false, which marks it as a deactivation.
bool FieldObjectActivator::deactivate(const FixedName& name, std::int32_t value, std::int32_t value2) {
    Request r;
    r.name = name;
    r.matrix.setIdentity();
    r.value = value;
    r.value2 = value2;
    return push(r);
}

// Copying and emptying share one lock, so a request pushed meanwhile goes into the next batch
// instead of being lost.
std::int32_t FieldObjectActivator::takeRequests(Request* out) {
    std::lock_guard<std::mutex> guard(lock_);
    const std::int32_t n = count_;
    for (std::int32_t i = 0; i < n; ++i) out[i] = requests_[i];
    count_ = 0;
    return n;
}

std::int32_t FieldObjectActivator::pendingCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

}  // namespace vireo::field
