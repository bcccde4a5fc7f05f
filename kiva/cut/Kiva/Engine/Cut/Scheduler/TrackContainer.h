// The track tree of a schedule: tracks switch groups of clips on and off. Links are indices
// and records are reached through the binary view, so nothing needs re-pointing after a move.
// The tracks live in storage the caller provides (StorageSize bytes, alignment of Track).
// An index naming no track is disabled, and select, disable-children and the property lookup
// do nothing with it. Scheduler thread only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

class ScheduleBinary;

struct Track {
    std::int32_t parent = -1;
    std::int32_t firstChild = -1;
    std::int32_t nextSibling = -1;
    std::uint8_t enabled = 1;
};

class TrackContainer {
public:
    static std::size_t StorageSize(std::uint32_t count) { return sizeof(Track) * count; }
    // Builds the links from the opened binary's "@CTRK" records; a child is linked in as the
    // first child of its parent, so child lists run in reverse record order.
    TrackContainer(Track* storage, const ScheduleBinary& binary);
    std::uint32_t Count() const { return count_; }
    const Track* Get(std::int32_t index) const { return Inside(index) ? &tracks_[index] : nullptr; }
    bool IsEnabled(std::int32_t index) const;  // it and every ancestor
    void Select(std::int32_t index);            // disables its siblings, enables it
    void DisableChildren(std::int32_t index);
    void EnableAll();
    // The first property listed by the track whose kind (its first s16) is `kind`, or null.
    const std::uint8_t* Property(std::int32_t index, std::int16_t kind) const;

private:
    bool Inside(std::int32_t index) const { return index >= 0 && static_cast<std::uint32_t>(index) < count_; }
    Track* tracks_;
    std::uint32_t count_;
    const ScheduleBinary* binary_;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
