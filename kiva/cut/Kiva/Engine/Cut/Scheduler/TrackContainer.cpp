/*
 * Builds the track tree once in the constructor and afterwards changes only the enabled bytes.
 * Select and DisableChildren write the flags of direct children or siblings and leave deeper
 * tracks alone, because IsEnabled combines a track's flag with its ancestors' at each query.
 */
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/TrackContainer.h>

#include <new>

namespace Varn::Kiva::Engine::Cut::Scheduler {

TrackContainer::TrackContainer(Track* storage, const ScheduleBinary& binary)
    : tracks_(storage), count_(binary.Layout().trackCount), binary_(&binary) {
    for (std::uint32_t t = 0; t < count_; ++t) {
        Track* track = new (&tracks_[t]) Track();
        // The binary check proved every parent comes earlier.
        track->parent = ReadS16(binary.Track(t));
        // For tracks 1 and 2 under track 0, track 0 ends with firstChild 2, track 2 has
        // nextSibling 1, and track 1 ends the list with -1.
        if (track->parent >= 0) {
            track->nextSibling = tracks_[track->parent].firstChild;
            tracks_[track->parent].firstChild = static_cast<std::int32_t>(t);
        }
    }
}

bool TrackContainer::IsEnabled(std::int32_t index) const {
    if (!Inside(index)) return false;
    // Parents are earlier tracks, so this walk ends.
    for (std::int32_t t = index; t >= 0; t = tracks_[t].parent)
        if (!tracks_[t].enabled) return false;
    return true;
}

void TrackContainer::Select(std::int32_t index) {
    if (!Inside(index)) return;
    std::int32_t parent = tracks_[index].parent;
    // A root track has no sibling list, so selecting one leaves the other roots as they were.
    if (parent >= 0)
        for (std::int32_t c = tracks_[parent].firstChild; c >= 0; c = tracks_[c].nextSibling) tracks_[c].enabled = 0;
    tracks_[index].enabled = 1;
}

void TrackContainer::DisableChildren(std::int32_t index) {
    if (!Inside(index)) return;
    for (std::int32_t c = tracks_[index].firstChild; c >= 0; c = tracks_[c].nextSibling) tracks_[c].enabled = 0;
}

void TrackContainer::EnableAll() {
    for (std::uint32_t t = 0; t < count_; ++t) tracks_[t].enabled = 1;
}

const std::uint8_t* TrackContainer::Property(std::int32_t index, std::int16_t kind) const {
    if (!Inside(index)) return nullptr;
    const std::uint8_t* record = binary_->Track(static_cast<std::uint32_t>(index));
    // The low five bits of byte 3 count the listed properties, at most 31; their u16 indices start
    // at byte 4.
    for (int e = 0; e < (record[3] & 31); ++e) {
        const std::uint8_t* property = binary_->TrackProperty(ReadU16(record + 4 + 2 * e));
        if (property && ReadS16(property) == kind) return property;
    }
    return nullptr;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
