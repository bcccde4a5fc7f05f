// The game's save slots as the save and load screen sees them: slot records, thumbnails,
// the save and load machines and deletion. The game application owns the one manager and
// publishes it; until it exists getSaveSlotManager answers null (logged once).
#pragma once
#include <cstdint>

namespace vireo::main {

struct SaveSlotRecord {
    char timeText[64];     // the label's time text
    std::int32_t number;   // the slot's stored number, negative when none
    bool damaged;
    char detail[128];      // the detail text
};

class SaveSlotManager {
public:
    virtual ~SaveSlotManager() = default;
    // The most recently used slot of the current game slot, or a negative value.
    virtual std::int32_t lastUsedSlot(std::int32_t currentSlot) = 0;
    virtual void prepareThumbnail(std::int32_t slot) = 0;
    // Copies the record under the slot's lock; false for an unknown slot.
    virtual bool slotRecord(std::int32_t slot, SaveSlotRecord* out) = 0;
    virtual bool newSlotRecord(SaveSlotRecord* out) = 0;
    // Start the save or load machine; false when busy.
    virtual bool saveNew() = 0;
    virtual bool saveOver(std::int32_t slot) = 0;
    virtual bool load(std::int32_t slot) = 0;
    virtual bool isMachineDone() = 0;
    // True on success; the manager then tells the screen (onSlotChanged).
    virtual bool deleteSlot(std::int32_t slot, bool loadMode) = 0;
    virtual std::int32_t slotCount() = 0;
    virtual bool isSpaceShort() = 0;
    virtual std::uint32_t bytesNeeded() = 0;
    // The current game's slot number, -1 when none, 50 for the special slot.
    virtual std::int32_t currentGameSlot() = 0;
};

SaveSlotManager* getSaveSlotManager();
void setSaveSlotManager(SaveSlotManager* manager);
// Clears the published manager only when it is this one (its owner is going).
void withdrawSaveSlotManager(SaveSlotManager* manager);

}  // namespace vireo::main
