// The field's character-set manager as far as the scene's encounters reach it: requests of
// character sets by name and whether they have loaded. No set is loaded for real in this
// build: nothing is resident, requests are kept and every one reports loaded at once, unless
// a test holds them. Game update thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <vector>

namespace vireo::field {

class FieldCharaSetManager {
public:
    static FieldCharaSetManager& instance();
    // Resident sets need no request: none in this build.
    bool isResident(const FixedName& set) const;
    void request(const FixedName& set);
    // Every kept request has loaded (false while held).
    bool areRequestsLoaded() const { return !held_; }
    void releaseRequests() { requests_.clear(); }
    const std::vector<FixedName>& requests() const { return requests_; }
    // Tests: requests stay loading while held.
    void hold(bool on) { held_ = on; }

private:
    std::vector<FixedName> requests_;
    bool held_ = false;
};

}  // namespace vireo::field
