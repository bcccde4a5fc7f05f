/*
 * Decides which block instance follows another by walking packed records of varying length.
 * ChooseNextInstance steps through an instance's connections, each connection combines its
 * conditions, and each condition compares one clip's result with the number or text stored in the
 * record. Every step size comes from the records themselves, so one wrong count or kind byte would
 * misplace all records after it.
 */
#include <Kiva/Engine/Cut/Scheduler/Conditions.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstring>

namespace Varn::Kiva::Engine::Cut::Scheduler {

std::size_t ConditionLength(const std::uint8_t* condition) { return condition[1] == 1 ? 20 : 8; }

std::size_t ConnectionLength(const std::uint8_t* connection) {
    // A connection with one numeric and one text condition is 4 + 8 + 20 = 32 bytes long.
    std::size_t length = 4;
    for (int k = connection[1]; k > 0; --k) length += ConditionLength(connection + length);
    return length;
}

bool EvaluateCondition(const std::uint8_t* condition, const IClipResults& clips) {
    std::int16_t value = 0;
    const char* text = nullptr;
    // A clip that isn't found fails the condition, even under comparison 0, which otherwise holds
    // for every result.
    if (!clips.FindResult(ReadS16(condition + 2), &value, &text)) return false;
    std::uint8_t comparison = condition[0];
    if (condition[1] == 1) {
        // At most 16 bytes are compared, so a text filling the whole field needs no terminator.
        bool equal = std::strncmp(text ? text : "", reinterpret_cast<const char*>(condition + 4), 16) == 0;
        switch (comparison) {
            case 0: return true;
            case 1: return equal;
            case 2: return !equal;
            default: return false;
        }
    }
    std::int32_t constant = ReadS32(condition + 4);
    switch (comparison) {
        case 0: return true;
        case 1: return value == constant;
        case 2: return value != constant;
        case 3: return value > constant;
        case 4: return value >= constant;
        case 5: return value < constant;
        case 6: return value <= constant;
        default: return false;
    }
}

bool EvaluateConditions(std::uint8_t combination, const std::uint8_t* conditions, int count,
                        const IClipResults& clips) {
    if (combination > 1) return false;
    bool any = false;
    for (; count > 0; --count) {
        bool holds = EvaluateCondition(conditions, clips);
        if (combination == 0 && !holds) return false;
        any = any || holds;
        conditions += ConditionLength(conditions);
    }
    return combination == 0 ? true : any;
}

bool EvaluateConnection(const std::uint8_t* connection, const IClipResults& clips) {
    return EvaluateConditions(connection[2], connection + 4, connection[1], clips);
}

std::int32_t ChooseNextInstance(const std::uint8_t* instance, const IClipResults& clips) {
    int count = instance[1];
    if (count == 0) return -1;
    const std::uint8_t* connection = instance + 16;
    for (; count > 0; --count) {
        // Record order is priority: later connections aren't looked at once one holds.
        if (EvaluateConnection(connection, clips)) return connection[0];
        connection += ConnectionLength(connection);
    }
    return 0;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
