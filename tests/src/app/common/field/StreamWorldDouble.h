// A loader, sheet and light-probe store double for the light streams: map sets, schedules and
// light sets by name, load requests that stay pending until finished, and what the store got.
#pragma once
#include <app/common/field/FieldStreamManager.h>
#include <gtest/gtest.h>
#include <writers/ProbeDataWriter.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vireo::field::test {

// Answers the light streams from maps that a test fills beforehand, and records the calls, so the
// test can check both what was asked for and what was done with the answer. A name missing from
// its map is a failed lookup. A load request stays pending from requestLightSets until
// finishRequests. Locks, references and handle listeners are kept as running balances, which are
// back at zero once each take has its release.
struct StreamWorld : IFieldStreamServices {
    std::map<std::string, std::vector<std::int32_t>> mapSets;
    std::map<std::string, std::string> blockSchedules;  // key -> schedule
    std::map<std::string, std::vector<std::uint32_t>> schedules;
    std::string defaultName;
    std::int32_t loadedFirst = -1, loadedSecond = -1;
    std::vector<std::vector<std::int32_t>> requests;  // block, id 0, id 1
    std::map<std::uint64_t, bool> pending;
    std::map<std::string, ::fixtures::Bytes> lightSets;  // "%03d_%02d" -> data
    std::vector<std::string> finds;
    std::map<std::int32_t, float> weights;
    std::vector<std::int32_t> added;  // blocks handed data
    std::int32_t removed = 0, references = 0, registrations = 0, locked = 0;
    float targetWeight = 0.0f;
    std::vector<std::string> targets;

    bool mapSetColumns(const FixedName& mapSet, std::int32_t columns[kMapSetColumns]) override {
        auto it = mapSets.find(mapSet.c_str());
        if (it == mapSets.end()) return false;
        // A short column list is filled up with zeros and a longer one is cut at kMapSetColumns.
        // An unknown map set returns earlier and leaves columns untouched.
        for (std::int32_t i = 0; i < kMapSetColumns; ++i)
            columns[i] = i < std::int32_t(it->second.size()) ? it->second[std::size_t(i)] : 0;
        return true;
    }
    bool mapBlockSchedule(const FixedName& key, FixedName* schedule) override {
        auto it = blockSchedules.find(key.c_str());
        if (it == blockSchedules.end()) return false;
        *schedule = FixedName::fromText(it->second.c_str());
        return true;
    }
    FixedName defaultScheduleName() override { return FixedName::fromText(defaultName.c_str()); }
    const std::uint32_t* scheduleRecord(const FixedName& schedule, std::int32_t* wordCount) override {
        auto it = schedules.find(schedule.c_str());
        if (it == schedules.end()) return nullptr;
        *wordCount = std::int32_t(it->second.size());
        // Points into the test's own vector, so it holds only until that schedule is resized,
        // replaced or erased.
        return it->second.data();
    }
    void loadedLightSets(std::int32_t, std::int32_t, std::int32_t* first, std::int32_t* second) override {
        *first = loadedFirst;
        *second = loadedSecond;
    }
    std::uint64_t requestLightSets(std::int32_t block, std::int32_t id0, std::int32_t id1) override {
        requests.push_back({block, id0, id1});
        // The id is the number of requests so far, this one included, so the first is 1 and 0 is
        // never given out.
        const std::uint64_t id = requests.size();
        pending[id] = true;
        return id;
    }
    // An id that was never issued is added to the map as false, and so reads as finished.
    bool requestPending(std::uint64_t id) override { return pending[id]; }
    void finishRequests() {
        // Finishes the requests made so far; later ones start out pending again.
        for (auto& p : pending) p.second = false;
    }
    void lockResources() override { ++locked; }
    void unlockResources() override { --locked; }
    void* findLightSet(const char* name, const std::uint8_t** data, std::int64_t* size) override {
        // Exactly one lock must be held: a find outside the lock sees 0, and one under a nested
        // lock sees 2.
        EXPECT_EQ(1, locked) << "finds run under the resource lock";
        // Noted before the lookup, so names that are not found are listed too.
        finds.push_back(name);
        auto it = lightSets.find(name);
        if (it == lightSets.end()) return nullptr;
        *data = it->second.data();
        *size = std::int64_t(it->second.size());
        // The map entry's address serves as the handle. std::map does not move its entries, so
        // adding other light sets leaves this handle and the data pointer valid.
        return &it->second;
    }
    void addReference(void*) override { ++references; }
    void dropReference(void*) override { --references; }
    // Returns the balance after this call, 1 for the first listener. The cancel ignores its
    // arguments and just lowers the balance.
    std::uint32_t registerHandleListener(void*, StreamResourceSet*) override { return std::uint32_t(++registrations); }
    void cancelHandleListener(void*, std::uint32_t) override { --registrations; }
    void probeAdd(std::int32_t block, void*, const std::uint8_t*, std::int64_t) override { added.push_back(block); }
    void probeRemove(void*) override { ++removed; }
    void probeWeight(std::int32_t block, float weight) override { weights[block] = weight; }
    void* loadBlendTarget(const char* resource, const char* object) override {
        targets.push_back(std::string(resource) + "/" + object);
        // Each target gets the same address, so a weight set through one is read back through all
        // of them.
        return &targetWeight;
    }
    float blendTargetWeight(void* target) override { return *static_cast<float*>(target); }
    void setBlendTargetWeight(void* target, float weight) override { *static_cast<float*>(target) = weight; }

    void addLightSet(std::int32_t block, std::int32_t id) {
        char name[16];
        // Pads with zeros to match the keys that findLightSet looks up: block 12 with id 3 gives
        // "012_03".
        std::snprintf(name, sizeof name, "%03d_%02d", block, id);
        lightSets[name] = ::fixtures::WriteProbeData(::fixtures::TwoTetrahedra());
    }
};

}  // namespace vireo::field::test
