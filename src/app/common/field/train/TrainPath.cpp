/*
 * Reads path records straight out of a packed little-endian block and ties a path to the block's
 * handle. The record accessors test no bounds themselves: attach runs checkTrainPathRecord once
 * and refuses a bad record, and later reads rely on that. A path keeps the handle and an offset
 * instead of a pointer, because the block may move.
 */
#include "TrainPath.h"

#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::field::train {
namespace {

constexpr const char* kReportFile = "TrainPath";
constexpr std::uint32_t kRoleDataFault = 19;

// Reading byte by byte works at any alignment and host byte order: 2C 01 gives 300.
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
float leFloat(const std::uint8_t* p) {
    const std::uint32_t bits =
        std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
void leFloats(const std::uint8_t* p, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = leFloat(p + 4 * i);
}

}  // namespace

std::uint32_t TrainPathRecord::pointCount() const { return le16(data_ + 4); }
float TrainPathRecord::endDistance() const { return leFloat(data_ + 8); }
float TrainPathRecord::startDistance() const { return leFloat(data_ + 12); }
float TrainPathRecord::easedStartDistance() const { return leFloat(data_ + 16); }

FixedName TrainPathRecord::name() const {
    const char* text = reinterpret_cast<const char*>(data_ + kNameOffset);
    return FixedName::fromText(text, strnlen(text, kNameSize - 1));
}

// Reads the one float the segment search needs without decoding the whole point.
float TrainPathRecord::segmentLength(std::uint32_t i) const { return leFloat(data_ + kHeaderSize + kPointSize * i + 12); }

// Triples start every 16 bytes. The float after the position is the length; those after the later
// triples are not read.
TrainPathPoint TrainPathRecord::point(std::uint32_t i) const {
    const std::uint8_t* p = data_ + kHeaderSize + kPointSize * i;
    TrainPathPoint out{};
    leFloats(p, out.position, 3);
    out.length = leFloat(p + 12);
    leFloats(p + 16, out.tangentIn, 3);
    leFloats(p + 32, out.tangentOut, 3);
    leFloats(p + 48, out.rotation, 3);
    leFloats(p + 64, out.rotationIn, 3);
    leFloats(p + 80, out.rotationOut, 3);
    return out;
}

// Each test depends on the ones before it: once offset is known not to exceed size, size - offset
// cannot wrap, and the point count is read only after the header is known to fit. Dividing the
// space left by the point size avoids a product that could overflow. On success *why becomes null;
// why itself may be null.
bool checkTrainPathRecord(const std::uint8_t* block, std::size_t size, std::size_t offset, const char** why) {
    const char* reason = nullptr;
    if (block == nullptr) {
        reason = "no block";
    } else if (offset > size || size - offset < TrainPathRecord::kHeaderSize) {
        reason = "the header lies outside the block";
    } else {
        const std::uint8_t* r = block + offset;
        const std::size_t n = le16(r + 4);
        if (n < TrainPathRecord::kMinPoints)
            reason = "fewer than two points";
        else if ((size - offset - TrainPathRecord::kHeaderSize) / TrainPathRecord::kPointSize < n)
            reason = "the points run past the block";
        else if (std::memchr(r + TrainPathRecord::kNameOffset, 0, TrainPathRecord::kNameSize) == nullptr)
            reason = "the name is not terminated";
    }
    if (why != nullptr) *why = reason;
    return reason == nullptr;
}

bool TrainPath::attach(IHandle* handle, std::uint32_t offset) {
    // The old record is let go before the new one is checked, so a refusal leaves the path
    // unattached.
    release();
    const char* why = nullptr;
    const auto* block = handle != nullptr ? static_cast<const std::uint8_t*>(handle->GetAddress()) : nullptr;
    if (!checkTrainPathRecord(block, handle != nullptr ? handle->GetSize() : 0, offset, &why)) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleDataFault, "Train: path record at %u refused: %s",
                         unsigned(offset), why);
        return false;
    }
    handle_ = handle;
    offset_ = offset;
    listener_ = handle->AddListener(this, 0);
    return true;
}

void TrainPath::release() {
    if (handle_ == nullptr) return;
    // The listener has to be removed while handle_ is still set. The block itself is not freed
    // here.
    if (listener_ != nullptr) handle_->RemoveListener(listener_);
    handle_ = nullptr;
    listener_ = nullptr;
    offset_ = 0;
}

// The result points into the block at its present address, so fetch it anew after a move instead
// of storing it.
TrainPathRecord TrainPath::record() const {
    if (handle_ == nullptr) return TrainPathRecord{};
    return TrainPathRecord(static_cast<const std::uint8_t*>(handle_->GetAddress()) + offset_);
}

// The record is found from the block's address on every use, so a move needs no fix-up here.
void TrainPath::OnHandleMoved(IHandle*, std::uint32_t, std::int32_t) {}

}  // namespace vireo::field::train
