/*
 * Keeps a counter and a name and moves them in and out of an 18-byte suspend section. The two
 * serializer overrides just carry bytes through a local buffer; layout and checks sit in
 * readSuspendBytes and writeSuspendBytes. An object is registered as a suspend-save listener for
 * its lifetime, and one object at a time is published through an atomic pointer.
 */
#include "FieldGalloonManager.h"

#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldGalloonManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
std::atomic<FieldGalloonManager*> gLive{nullptr};

}  // namespace

FieldGalloonManager::FieldGalloonManager() {
    FieldSuspendSaveContainer::registerListener(this);
    FieldGalloonManager* none = nullptr;
    // Succeeds only while the slot is null, so a second object does not displace the first.
    gLive.compare_exchange_strong(none, this);
}

FieldGalloonManager::~FieldGalloonManager() {
    FieldGalloonManager* self = this;
    // Clears the slot only if it holds this object; destroying a second one leaves the first
    // published.
    gLive.compare_exchange_strong(self, nullptr);
    FieldSuspendSaveContainer::unregisterListener(this);
}

FieldGalloonManager* FieldGalloonManager::live() { return gLive.load(); }

void FieldGalloonManager::reset() {
    counter_.store(0);
    name_ = FixedName{};
}

void FieldGalloonManager::writeSuspendBytes(std::uint8_t out[kSuspendSize]) const {
    const std::uint32_t v = std::uint32_t(counter_.load());
    // High byte first: 0x01020304 is written as 01 02 03 04.
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(v >> (24 - 8 * i));
    FixedName::encodeForSave(name_, out + 4);
}

bool FieldGalloonManager::readSuspendBytes(const std::uint8_t* bytes, std::int32_t size) {
    // Cleared first, so both refusals below leave counter 0 and the empty name.
    reset();
    if (bytes == nullptr || size < kSuspendSize) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "Galloon: suspend data of %d bytes, %d expected", size, kSuspendSize);
        return false;
    }
    const FixedName name = FixedName::decodeForSave(bytes + 4);
    // Checked before either field is stored, so a bad name also discards the counter.
    if (name.chars[15] != 0) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "Galloon: the saved mount name has lost its end");
        return false;
    }
    counter_.store(std::int32_t(std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                                std::uint32_t(bytes[2]) << 8 | bytes[3]));
    name_ = name;
    return true;
}

void FieldGalloonManager::readSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    const std::int32_t read = readFixedSuspendSection(serializer, bytes, kSuspendSize);
    // A short read passes null, so a half-filled buffer is not parsed and the count serves the
    // report.
    readSuspendBytes(read == kSuspendSize ? bytes : nullptr, read);
}

void FieldGalloonManager::writeSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    writeSuspendBytes(bytes);
    serializer.write(bytes, kSuspendSize);
}

}  // namespace vireo::field
