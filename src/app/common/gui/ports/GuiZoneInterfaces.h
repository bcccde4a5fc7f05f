// The interfaces through which GUI screens ask the zone for data: the battle result screen
// and the Annalis cross. The zone state machine implements both. The operations keep the
// screens' slot order; the destructor comes last.
#pragma once
#include <cstdint>

namespace vireo::gui {

class IGuiResultInterface {
public:
    // Whether the result screen may close (the zone is no longer busy with the result).
    virtual bool isResultClosable() = 0;
    virtual std::int32_t resultReserved() = 0;
    // The rank's title text into a 16-byte name; empty when there is none.
    virtual void getRankTitle(std::int32_t rank, char* name16) = 0;
    virtual ~IGuiResultInterface() = default;
};

class IGuiAnnalisCrossInterface {
public:
    virtual std::int32_t getDestinationKind(const char* name) = 0;
    virtual std::int32_t getMessageCount() = 0;
    virtual void openCross() = 0;
    virtual void closeCross() = 0;
    virtual void setInputSuspended(bool on) = 0;
    virtual void showDestination(const char* name) = 0;
    // One step of the save before a jump; true once the sequence is over.
    virtual bool saveBeforeJump(const char* selected, std::int32_t value, const char* name16,
                                std::int32_t pendingRequest, std::int32_t argument) = 0;
    virtual void crossUnused() = 0;
    virtual std::int32_t crossReserved() = 0;
    virtual void formatProgress(char* buffer, std::int32_t size) = 0;
    virtual ~IGuiAnnalisCrossInterface() = default;
};

}  // namespace vireo::gui

namespace vireo::zone {

// Told when a zone jump that a caller requested starts. Kept beside the GUI's zone interfaces
// so that the GUI, which the zone sits above, can hand the zone one of its own.
class IZoneJumpListener {
public:
    virtual ~IZoneJumpListener() = default;
    virtual void onZoneJumpStarted() = 0;
};

}  // namespace vireo::zone
