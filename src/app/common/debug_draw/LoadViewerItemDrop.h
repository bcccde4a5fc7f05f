// The load viewer's log of placed item drops: its last ten lines, newest first, each the drop's
// background name, count, position-marker name, search range, position and random draw. The
// page exists only while the viewer keeps it (instance() is null otherwise, and the drop
// manager then logs nothing); drawing it belongs to the viewer. No lock: the field's drops
// and the viewer run on the main thread.
#pragma once
#include <cstdint>

namespace vireo::debug::LoadViewer {

class ItemDrop {
public:
    static constexpr std::int32_t kEntries = 10;
    static constexpr std::int32_t kLineSize = 128;

    // The page of the viewer; null while it has none.
    static ItemDrop* instance();
    // The viewer's page made (the one already made is kept) and destroyed.
    static ItemDrop* create();
    static void destroy();

    ItemDrop();
    ItemDrop(const ItemDrop&) = delete;
    ItemDrop& operator=(const ItemDrop&) = delete;

    // One line "%-16s %-3d %-16s %-8.3f %-8.3f  %-8.3f  %-8.3f  %d" at the head of the log; the
    // oldest line makes room once ten are kept.
    void addLog(const char* bgName, std::int32_t num, const char* posMarker, float range, float x, float y, float z,
                std::int32_t rand);
    std::int32_t count() const { return usedCount_; }
    // Line i, newest first; null past the count.
    const char* line(std::int32_t i) const;

private:
    struct Entry {
        std::int32_t next = -1, prev = -1;
        char text[kLineSize] = {};
    };
    void unlink(std::int32_t e, std::int32_t* head, std::int32_t* tail, std::int32_t* count);
    void pushFront(std::int32_t e, std::int32_t* head, std::int32_t* tail, std::int32_t* count);
    Entry entries_[kEntries];
    std::int32_t usedHead_ = -1, usedTail_ = -1, usedCount_ = 0;
    std::int32_t freeHead_ = -1, freeTail_ = -1, freeCount_ = 0;
};

}  // namespace vireo::debug::LoadViewer
