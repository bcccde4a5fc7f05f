// The debug menu's story-progress page: the selected quest-control entry, main-quest region
// and mission record, and the three status blocks the quest, main-quest and mission viewers
// draw inside their panes. Each block is printed through the current debug text printer from
// its origin (x + 2, lines 12 pixels apart) and reads the stored progress as it is when drawn;
// nothing is cached. Main thread (the viewers' draw pass).
#pragma once
#include <app/common/debug/menu/DebugMenuPage.h>

#include <cstdint>

namespace vireo::DebugMenu {

class DebugMenuPageLevel : public DebugMenuPage {
public:
    static constexpr std::int32_t kMissionCount = 1350;
    static constexpr std::int32_t kRegionCount = 5;
    static constexpr std::uint32_t kHeading = 0xFF2FFFADu;  // (173, 255, 47, 255)
    static constexpr std::uint32_t kData = 0xFFE0E0E0u;     // (224, 224, 224, 255)

    DebugMenuPageLevel() = default;
    ~DebugMenuPageLevel() override;
    // The page; never null.
    static DebugMenuPageLevel* getInstance();

    // Nothing without the "r_quest_ctrl" sheet, a list entry at the position or its record.
    void drawQuestControlStatus(std::int32_t x, std::int32_t y) const;
    // Nothing for a region outside 0-4.
    void drawMainQuestStatus(std::int32_t x, std::int32_t y) const;
    // Counters 0 and flags clear for an index outside 0-1349 or without a scene data sheet.
    void drawMissionStatus(std::int32_t x, std::int32_t y) const;

    // Replaces the offered quest-control ids (copied into debug memory; the old list freed
    // there). False, with no list, when the memory cannot be had.
    bool setQuestControlList(const std::int32_t* ids, std::int32_t count);
    const std::int32_t* questControlList() const { return questControlList_; }
    std::int32_t questControlCount() const { return questControlCount_; }

    std::int32_t missionIndex = 0;
    std::int32_t questControlPosition = 0;
    std::int32_t region = 0;  // kept in 0-4 by whoever sets it

private:
    std::int32_t* questControlList_ = nullptr;  // debug space
    std::int32_t questControlCount_ = 0;
};

// A quest-control state as the block names it: "BeforeAccept", "Acceptable", "Cleared" or
// the decimal number (into a buffer of at least 12 bytes).
const char* questStateName(std::int32_t state, char* buffer);

}  // namespace vireo::DebugMenu
