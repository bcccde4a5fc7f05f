/*
 * Saves the controller's mask as a single word and, on loading, copies the section's raw bytes
 * into a zero-filled buffer that replaces the previous copy.
 */
#include <app/common/sound/GfSerializerStream.h>
#include <app/common/sound/SnapshotProcessor.h>
#include <app/common/sound/layout/LayoutController.h>

#include <algorithm>
#include <cstring>

namespace vireo::sound {

bool writeSnapshot(IDataStream& stream, layout::LayoutController* controller) {
    stream.writeInt32(controller ? controller->getMask() : 0);
    return true;
}

SnapshotProcessor::~SnapshotProcessor() { delete[] restored_; }

void SnapshotProcessor::serialize() {
    GfSerializerStream stream(this);
    writeSnapshot(stream, controller_);
}

void SnapshotProcessor::deserialize() {
    auto* copy = new std::uint8_t[kSizeEstimate]();
    // Only what the section holds: the section written by serialize is one word.
    const std::int32_t held = std::clamp(getLoadedSize() - getReadPos(), 0, kSizeEstimate);
    read(copy, held);
    // Pointers obtained from restored() end here; on the first read restored_ is null, which
    // delete[] accepts.
    delete[] restored_;
    restored_ = copy;
}

void SnapshotProcessor::getName(FixedName* out) {
    // The length 15 cuts the text to "Sound::Snapshot": 7 characters plus 8.
    static constexpr char kName[] = "Sound::SnapshotProcessor";
    *out = FixedName::fromText(kName, 15);
}

}  // namespace vireo::sound
