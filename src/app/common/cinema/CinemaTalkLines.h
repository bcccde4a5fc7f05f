// The talk lines of a live event as camera requests. A live event's description holds up to
// 14 steps; its talk steps start chains of talk lines whose records come from the field data.
// Everything read from a record is checked: words past the record read 0, and a name-table
// index outside its table gives the empty name.
#pragma once
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <app/common/cinema/CinemaServices.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <cstring>

namespace vireo::cinema {

struct LiveEventDescription {
    static constexpr std::int32_t kMaxSteps = 14;

    // Four 16-byte name slots, or sixteen 32-bit words over the same bytes.
    struct Step {
        unsigned char bytes[64] = {};

        FixedName slot(std::int32_t i) const {
            FixedName name{};
            std::memcpy(name.chars, bytes + 16 * i, 16);
            name.chars[15] = 0;
            return name;
        }
        void setSlot(std::int32_t i, const FixedName& name) { std::memcpy(bytes + 16 * i, name.chars, 16); }
        std::int32_t word(std::int32_t i) const {
            std::int32_t value;
            std::memcpy(&value, bytes + 4 * i, 4);
            return value;
        }
        void setWord(std::int32_t i, std::int32_t value) { std::memcpy(bytes + 4 * i, &value, 4); }
    };

    std::int32_t stepTypes[kMaxSteps] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    Step steps[kMaxSteps];
    std::int32_t stepCount = 0;

    // The step count within 0..14.
    std::int32_t usableSteps() const {
        return stepCount < 0 ? 0 : (stepCount > kMaxSteps ? kMaxSteps : stepCount);
    }
};

// One talk line's record.
class CinemaTalkLine {
public:
    CinemaTalkLine(CinemaServices& services, const FixedName& talkId);
    bool found() const { return record_ != nullptr; }
    // Word i of the record, 0 past its end; half-word i likewise.
    std::uint32_t word(std::int32_t i) const;
    std::uint32_t halfWord(std::int32_t i) const;
    // Text column of the name table at index; empty outside the table.
    FixedName text(std::int32_t column, std::uint32_t index) const;
    // The texts a talk line names, each at its index field of the record.
    FixedName speakerName() const { return text(0, word(7) >> 12 & 0x1FFu); }    // text 0
    FixedName listenerName() const { return text(1, word(8) >> 13 & 0x1FFu); }   // text 1
    FixedName thirdName() const { return text(2, word(9) & 0x1FFu); }             // text 2
    FixedName lineText() const { return text(5, word(10) & 0x1FFFu); }            // text 5
    FixedName nextTalkId() const { return text(8, halfWord(23) & 0x1FFFu); }      // text 8
    FixedName cameraName() const { return text(9, word(14) & 0x1FFu); }           // text 9

private:
    CinemaServices& services_;
    const std::uint8_t* record_ = nullptr;
    std::uint32_t size_ = 0;
};

constexpr std::int32_t kMaxTalkRequests = 32;

// The two names of a line: override B (else the record's text 0) speaks to override A (else
// its text 1); without a record or a speaker, "lasttarget" speaks to the party leader. Both
// are announced to the talk manager.
void resolveTalkNames(CinemaServices& services, ICinemaTalkManager* talk, const FixedName& talkId,
                      const FixedName& overrideA, const FixedName& overrideB, FixedName* first, FixedName* second);

// The camera requests of every talk step's chain, in step order, at most capacity (32); the count.
std::int32_t collectCameraRequests(CinemaServices& services, ICinemaTalkManager* talk,
                                   const LiveEventDescription& description, AutomaticTalkCameraRequest* out,
                                   std::int32_t capacity);

}  // namespace vireo::cinema
