/*
 * Keeps one process-wide Probe and the functions that tests use to steer and read it. A setter
 * writes a field, a getter reads one, and each function in the testing namespace first takes the
 * same recursive mutex. The functions in the detail namespace take no lock themselves, so record
 * and takeCreateFailure rely on a caller that holds it. Recorded entries go into a bounded
 * journal, which tests copy out or clear.
 */
#include <plat/gpu/Testing.h>

#include "GpuLocal.h"

namespace plat::gpu {
namespace detail {

// Recursive, so a thread that already holds it can call a testing function, which locks it again,
// without deadlock.
std::recursive_mutex& lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

Probe& probe() {
    static Probe state;
    return state;
}

// Uses up one requested failure per call: after failCreates(2) two calls return true and the third
// returns false. Zero or a negative count fails nothing.
bool takeCreateFailure() {
    if (probe().failCreates <= 0) return false;
    --probe().failCreates;
    return true;
}

// A ring of kLimit entries: once it is full, a new entry replaces the oldest and first_ moves on
// to the next oldest.
void Journal::push(testing::Entry&& entry) {
    if (count_ == kLimit) {
        slot(first_) = std::move(entry);
        first_ = (first_ + 1) % kLimit;
        return;
    }
    const std::size_t at = (first_ + count_) % kLimit;
    // Until the ring is full first_ stays 0, so the position grows by one per push and at most one
    // new block is needed.
    if (at / kBlock >= blocks_.size()) blocks_.emplace_back(new testing::Entry[kBlock]);
    slot(at) = std::move(entry);
    ++count_;
}

// Both indices must go back to 0 with the blocks, since push adds blocks from position 0 upwards.
void Journal::clear() {
    blocks_.clear();
    first_ = count_ = 0;
}

std::vector<testing::Entry> Journal::copy() const {
    std::vector<testing::Entry> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) out.push_back(slot((first_ + i) % kLimit));
    return out;
}

void record(testing::Entry entry) {
    // The journal is for tests; a long run without a reader keeps only the recent part, and
    // little of it: in the game it would otherwise take tens of megabytes of the game's heap.
    probe().journal.push(std::move(entry));
}

}  // namespace detail

namespace testing {

using Guard = std::lock_guard<std::recursive_mutex>;

// The device and the two counts describe objects that outlive a test, so they are carried over;
// the rest, journal included, starts afresh.
void reset() {
    Guard guard(detail::lock());
    detail::Probe& p = detail::probe();
    Device* device = p.device;
    const std::uint32_t count = p.defaultPoolCount;
    const std::uint32_t live = p.liveResources;
    p = detail::Probe{};
    p.device = device;
    p.defaultPoolCount = count;
    p.liveResources = live;
}

void setPresentObserver(PresentObserver observer, void* user) {
    Guard guard(detail::lock());
    detail::probe().presentObserver = observer;
    detail::probe().presentObserverUser = user;
}

Device* currentDevice() {
    Guard guard(detail::lock());
    return detail::probe().device;
}

std::uint32_t defaultPoolResourceCount() {
    Guard guard(detail::lock());
    return detail::probe().defaultPoolCount;
}

// Also withdraws an earlier allowReset, so permission has to be given again after each loss.
void loseDevice() {
    Guard guard(detail::lock());
    detail::probe().lost = true;
    detail::probe().resetAllowed = false;
}

void allowReset() {
    Guard guard(detail::lock());
    detail::probe().resetAllowed = true;
}

void failResets(int count) {
    Guard guard(detail::lock());
    detail::probe().failResets = count;
}

void failCreates(int count) {
    Guard guard(detail::lock());
    detail::probe().failCreates = count;
}

void setQueryLatency(std::uint32_t polls) {
    Guard guard(detail::lock());
    detail::probe().queryLatency = polls;
}

void setComposition(bool enabled, bool available) {
    Guard guard(detail::lock());
    detail::probe().composition = enabled;
    detail::probe().compositionAvailable = available;
}

void setExDeviceAvailable(bool available) {
    Guard guard(detail::lock());
    detail::probe().exAvailable = available;
}

void setDisplayMode(std::uint32_t width, std::uint32_t height) {
    Guard guard(detail::lock());
    detail::probe().modeWidth = width;
    detail::probe().modeHeight = height;
}

std::uint32_t compositionQueries() {
    Guard guard(detail::lock());
    return detail::probe().compositionQueries;
}

// Oldest entry first, as a copy that stays valid once the lock is released.
std::vector<Entry> journal() {
    Guard guard(detail::lock());
    return detail::probe().journal.copy();
}

void setPitchPadding(std::uint32_t bytes) {
    Guard guard(detail::lock());
    detail::probe().pitchPadding = bytes;
}

void failAdapterQueries(bool displayMode, bool caps) {
    Guard guard(detail::lock());
    detail::probe().failDisplayMode = displayMode;
    detail::probe().failCaps = caps;
}

void setQueryAnswer(Result answer) {
    Guard guard(detail::lock());
    detail::probe().queryAnswer = answer;
}

void setTimestampFrequency(std::uint64_t frequency) {
    Guard guard(detail::lock());
    detail::probe().timestampFrequency = frequency;
    detail::probe().noTimestampFrequency = frequency == 0;
}

void queueTimestamps(const std::vector<std::uint64_t>& values) {
    Guard guard(detail::lock());
    auto& q = detail::probe().timestamps;
    q.insert(q.end(), values.begin(), values.end());
}

std::uint32_t profilingOptions() {
    Guard guard(detail::lock());
    return detail::probe().profilingOptions;
}

std::uint32_t frameLatency() {
    Guard guard(detail::lock());
    return detail::probe().frameLatency;
}

std::uint32_t liveResources() {
    Guard guard(detail::lock());
    return detail::probe().liveResources;
}

void clearJournal() {
    Guard guard(detail::lock());
    detail::probe().journal.clear();
}

}  // namespace testing
}  // namespace plat::gpu
