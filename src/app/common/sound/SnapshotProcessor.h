// The sound layer's save section "Sound::Snapshot": it stores the layout sound controller's
// mask (the bits that silence placed sounds) as one big-endian word, and keeps a copy of what
// a read save held for the sound root to restore from.
#pragma once
#include <util/lib_gf/SaveData.h>

#include <cstddef>
#include <cstdint>

namespace vireo::sound {

class IDataStream;

namespace layout {
class LayoutController;
}

// The snapshot's body: the controller's mask (0 without a controller). True when written.
bool writeSnapshot(IDataStream& stream, layout::LayoutController* controller);

class SnapshotProcessor final : public Gf::SaveDataSerializer {
public:
    static constexpr std::int32_t kSizeEstimate = 10240;

    // The controller is not owned (null: the mask reads 0).
    explicit SnapshotProcessor(layout::LayoutController* controller) : controller_(controller) {}
    ~SnapshotProcessor() override;

    std::int32_t isWorldState() override { return 0; }
    void serialize() override;
    // Keeps a copy of what the section holds (at most the estimate; the rest is zero). A later
    // read replaces the copy: loading a second save is ordinary play.
    void deserialize() override;
    std::uint32_t getVersion() override { return 0; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return kSizeEstimate; }
    void getName(FixedName* out) override;

    // The copy of the last read section (kSizeEstimate bytes), or null before a read.
    const std::uint8_t* restored() const { return restored_; }

private:
    layout::LayoutController* controller_;
    std::uint8_t* restored_ = nullptr;
};

}  // namespace vireo::sound
