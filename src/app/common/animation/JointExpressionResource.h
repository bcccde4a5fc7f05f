// The joint expression resource read into owned tables (layout: JointExpressionFormat.txt).
// The whole resource is checked once against its size; nothing is kept that points into the
// bytes, so the tables outlive a block that moves or goes. Any thread; no state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::animation {

inline constexpr std::uint32_t kJointExpressionType = 0x006A6562;  // "jeb"
inline constexpr std::int32_t kJointExpressionMaxNesting = 32;

// Token words of the expression streams.
enum JointExpressionToken : std::int32_t {
    kTokenJoint = 0,
    kTokenConstant = 13,
    kTokenAdd = 14,
    kTokenSubtract = 15,
    kTokenMultiply = 16,
    kTokenDivide = 17,
    kTokenOpen = 19,
    kTokenClose = 20,
    kTokenNegate = 25,
    kTokenFunction = 26,
    kTokenInput = 27,
};

struct JointExpressionRecord {
    std::int32_t channel = 0;  // index of its channel-type name
    std::int32_t joint = 0;    // index of its joint name
    std::int32_t target = 4;   // component 4-9
    char kind = 0;             // 'O', 'A', 'C', 'M', or 0 for a plain channel
    std::vector<std::int32_t> tokens;  // the stream, its terminator last
};

struct RandomCurveDefinition {
    std::int32_t mode = 0;
    std::int32_t steps = 0;
    float minimumBase = 0, minimumJitter = 0, maximumBase = 0, maximumJitter = 0;
    float speedLow = 0, speedHigh = 0, waitLow = 0, waitHigh = 0;
    float speedChangeTime = 0, quantum = 0;
};

struct RandomCurveBinding {
    std::string object;
    std::string parameter;
    std::int32_t curve = 0;
    bool ranged = false;  // version 8 on
    float low = 0.0f, high = 1.0f;
};

struct JointExpressionData {
    std::int32_t version = 0;
    std::vector<JointExpressionRecord> records;
    std::vector<float> constants;  // as far as the streams index them
    std::vector<std::string> channelNames;
    std::vector<std::string> jointNames;
    bool hasMovement = false;
    std::string movement[3];  // the sub-block names
    float movementHundredths = 0.0f;
    float groundFitWeight = 0.7f;
    float tuningAngle = 1.5707964f;
    float tuningA = 0.4f;
    float tuningB = 0.25f;
    std::vector<RandomCurveDefinition> curves;
    std::vector<RandomCurveBinding> bindings;
    std::int32_t weightColumns = 0;  // 0 without a weight table, else 4 or 6
    std::vector<float> weights;      // records x columns
};

// Null when the resource passes every check (out then holds it); else the check that failed,
// a fixed text (out is then left in no particular state).
const char* readJointExpression(const std::uint8_t* data, std::size_t size, JointExpressionData& out);

}  // namespace vireo::animation
