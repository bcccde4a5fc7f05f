// Resource errors told by the loader threads, shown by the data sheet's debug draw.
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {
namespace {
// The buffer is cleared first and at most size - 1 bytes are copied, so the text is always
// terminated and a longer one is cut. A null text gives an empty one.
void copyText(char* out, std::size_t size, const char* text) {
    std::memset(out, 0, size);
    if (text != nullptr) std::memcpy(out, text, strnlen(text, size - 1));
}
}  // namespace

SceneDataSheet::ResourceErrorEvent::ResourceErrorEvent() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

SceneDataSheet::ResourceErrorEvent::~ResourceErrorEvent() {
    // The owner must drain the ring before it goes away.
    if (count_ != 0) plat::os::fatal("[SceneDataSheet] %d resource errors are still pending at destruction", count_);
    ThreadUtil::MutexEx::destroy(&lock_);
}

bool SceneDataSheet::ResourceErrorEvent::onResourceEvent(std::uint32_t code, const char* kind,
                                                        const char* resourceName, const char* fileName) {
    ThreadUtil::MutexExLock hold(&lock_);
    const std::uint16_t next = std::uint16_t((write_ + 1) % kRingSize);
    // One slot stays free so that equal indices can mean an empty ring. When it is full the new
    // error is refused, and the older ones are kept.
    if (next == read_) return false;
    Entry& entry = ring_[write_];
    copyText(entry.resourceName, sizeof entry.resourceName, resourceName);
    copyText(entry.fileName, sizeof entry.fileName, fileName);
    copyText(entry.kind, sizeof entry.kind, kind);
    entry.code = code;
    ++count_;
    write_ = next;
    return true;
}

void SceneDataSheet::drainResourceErrors() {
    resourceErrors.drain([this](const ResourceErrorEvent::Entry& entry) {
        // Errors whose resource name does not begin with B are passed over without a report.
        if (entry.resourceName[0] != 'B') return;
        reportDebugError(nullptr, __FILE__, __LINE__, entry.code, "リそースがないざます <種別 %s>[%s]", entry.kind,
                         lookupResourceLabel(entry.resourceName));
    });
}

}  // namespace vireo::scene
