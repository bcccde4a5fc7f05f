// A skeleton of named joints for the pose controller tests: local poses, rotation offsets and
// named parameter objects held in plain tables, with a journal of what the controllers wrote.
#pragma once
#include <app/common/animation/PoseJoints.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace animtest {

using vireo::animation::JointLocalPose;
using vireo::animation::Vector;

class TestJoints : public vireo::animation::PoseJoints {
public:
    explicit TestJoints(std::vector<std::string> names) : names_(std::move(names)) {
        // Sizes come from names_, as the parameter is empty-handed after the move. The four tables
        // share one index per joint.
        poses_.resize(names_.size());
        offsets_.assign(names_.size(), Vector{0, 0, 0, 0});
        driven_.assign(names_.size(), false);
    }
    std::int32_t findJoint(const char* name) const override {
        if (!name) return -1;
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return std::int32_t(i);
        return -1;
    }
    // Controllers write the offset in place through this pointer, and get null for a joint that
    // does not exist.
    Vector* rotationOffset(std::int32_t j) override { return valid(j) ? &offsets_[std::size_t(j)] : nullptr; }
    bool readLocalPose(std::int32_t j, JointLocalPose& out) const override {
        if (!valid(j)) return false;
        out = poses_[std::size_t(j)];
        return true;
    }
    void writeLocalAngles(std::int32_t j, const Vector& angles) override {
        if (valid(j)) poses_[std::size_t(j)].angles = angles;
        // The journal takes the index even when it is not valid, so a write to a missing joint
        // still shows up in a test.
        angleWrites.push_back(j);
    }
    void markDriven(std::int32_t j) override {
        if (valid(j)) driven_[std::size_t(j)] = true;
    }
    std::int32_t findParameterObject(const char* name) const override {
        // Parameter objects match regardless of case, unlike joints, whose names must match
        // exactly.
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (strcasecmp(objects[i].c_str(), name) == 0) return std::int32_t(i);
        return -1;
    }
    void setParameter(std::int32_t object, const char* parameter, float value) override {
        // The entry uses the spelling in objects: "Body" and "size" are logged as "Body.size". The
        // index must be one that findParameterObject found, because it is not checked here.
        parameters.push_back({objects[std::size_t(object)] + "." + parameter, value});
    }

    float fatScale() const override { return scale; }
    bool jointWorldPosition(std::int32_t j, Vector& out) const override {
        // World positions exist only for joints the test has entered, so by default the query
        // fails for each joint.
        const auto it = world.find(j);
        if (it == world.end()) return false;
        out = it->second;
        return true;
    }

    // These three accessors are for tests and need a name that exists; the -1 of an unknown one is
    // not caught before indexing.
    JointLocalPose& pose(const char* name) { return poses_[std::size_t(findJoint(name))]; }
    Vector& offset(const char* name) { return offsets_[std::size_t(findJoint(name))]; }
    bool driven(const char* name) const { return driven_[std::size_t(findJoint(name))]; }

    std::vector<std::string> objects;
    std::vector<std::pair<std::string, float>> parameters;
    std::vector<std::int32_t> angleWrites;
    float scale = 1.0f;
    std::map<std::int32_t, Vector> world;

private:
    bool valid(std::int32_t j) const { return j >= 0 && std::size_t(j) < names_.size(); }
    std::vector<std::string> names_;
    std::vector<JointLocalPose> poses_;
    std::vector<Vector> offsets_;
    std::vector<bool> driven_;
};

}  // namespace animtest
