// Writer of joint expression resources ("jeb"), following
// src/app/common/animation/JointExpressionFormat.txt: the header, the records with their token
// streams (the terminator is added), the constant, name, curve, binding, range and weight
// tables, in that order. Written tells where each part landed so that tests can damage it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jointexpr {

struct Record {
    std::int32_t channel = 0;
    std::int32_t joint = 0;
    std::int32_t target = 4;
    std::vector<std::int32_t> tokens;  // without the terminator
};

struct Curve {
    std::int32_t mode = 0;
    std::int32_t steps = 0;
    float minimumBase = 0, minimumJitter = 0, maximumBase = 1, maximumJitter = 0;
    float speedLow = 1, speedHigh = 1, waitLow = 0, waitHigh = 0;
    float speedChangeTime = 0, quantum = 0;
};

struct Binding {
    std::string object;
    std::string parameter;
    std::int32_t curve = 0;
    float low = 0.0f, high = 1.0f;  // written from version 8 on
};

struct Resource {
    std::int32_t version = 8;
    std::vector<Record> records;
    std::vector<float> constants;
    std::vector<std::string> channelNames;
    std::vector<std::string> jointNames;
    bool movement = false;
    std::string movementNames[3];
    float movementHundredths = 0.0f;
    float groundFitWeight = 0.7f;
    float tuningAngle = 1.5707964f;
    float tuningA = 0.4f;
    float tuningB = 0.25f;
    std::vector<Curve> curves;
    std::vector<Binding> bindings;
    std::int32_t weightColumns = 0;  // 0 none, 4 or 6
    std::vector<float> weights;      // records x columns
};

struct Written {
    std::vector<std::uint8_t> bytes;
    // Byte positions in bytes (not offsets from the base).
    std::size_t records = 0, constants = 0, channelTable = 0, jointTable = 0, names = 0, curves = 0, bindings = 0,
                weights = 0;
};

inline constexpr std::int32_t kTerminator = -1;

Written WriteJointExpression(const Resource& resource);

}  // namespace jointexpr
