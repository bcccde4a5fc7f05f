// The play log's counters as the field API reads and adds to them, and the party-equipment
// record the main menu asks for when it closes. Counters past the table read 0 and are not
// written (logged): the index comes from scripts. Owned by the field root.
#pragma once
#include <cstdint>

namespace vireo::field {

class FieldPlayLogger {
public:
    static constexpr std::int32_t kCounters = 256;

    std::int32_t getValue(std::int32_t index) const;
    void setValue(std::int32_t index, std::int32_t value);
    // Records the world time; the members' equipment needs the database's party, which the
    // field cannot reach yet (said once). Answers 0.
    std::int32_t logPartyEquipment();
    std::uint64_t lastEquipmentTime() const { return equipmentTime_; }

private:
    std::int32_t values_[kCounters] = {};
    std::uint64_t equipmentTime_ = 0;
};

}  // namespace vireo::field
