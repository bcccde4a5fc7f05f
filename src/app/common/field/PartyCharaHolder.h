// The field root's holder of the party's field characters, as far as the field API places and
// releases them: up to three member object ids, the marker index a load request gave it and
// the matrices of the last placement. The population that makes the members' characters is
// not built yet: placing stores the matrices and moves the members' scene objects that exist.
// Field update thread and script threads in turn, like the object records.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::field {

class PartyCharaHolder {
public:
    static constexpr std::int32_t kMembers = 3;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

    std::int32_t markerIndex() const { return markerIndex_; }
    void setMarkerIndex(std::int32_t index) { markerIndex_ = index; }
    // Member i's field object id, -1 none.
    std::int32_t member(std::int32_t i) const { return i >= 0 && i < kMembers ? members_[i] : -1; }
    void setMember(std::int32_t i, std::int32_t objectId) {
        if (i >= 0 && i < kMembers) members_[i] = objectId;
    }
    // Places the members at the matrices (count at least 1; missing ones are the first):
    // member i's scene object is moved to matrix i. The player's id leads the party.
    void placeMembers(std::int32_t playerId, const Matrix44* matrices, std::int32_t count,
                      std::int32_t markerIndex);
    // The last placement's matrix i (the identity before any).
    const Matrix44& placement(std::int32_t i) const { return placement_[i >= 0 && i < kMembers ? i : 0]; }
    std::int32_t leader() const { return leader_; }
    // Takes the members out of the list: their ids go to out (room for three), how many.
    std::int32_t releaseMembers(std::int32_t out[kMembers]);
    // Actor parameter 29 = 1 on each member's scene object.
    void restoreMembers();
    // The party AI's hook on a scene object, set by the party AI while it runs (borrowed; null
    // none).
    class IAiHook {
    public:
        virtual ~IAiHook() = default;
        virtual std::int32_t call(std::int32_t sceneObject) = 0;
    };
    void setAiHook(IAiHook* hook) { aiHook_ = hook; }
    IAiHook* aiHook() const { return aiHook_; }

private:
    std::int32_t markerIndex_ = -1;
    std::int32_t members_[kMembers] = {-1, -1, -1};
    std::int32_t leader_ = -1;
    IAiHook* aiHook_ = nullptr;
    Matrix44 placement_[kMembers] = {identity(), identity(), identity()};
    static Matrix44 identity() {
        Matrix44 m;
        m.setIdentity();
        return m;
    }
};

}  // namespace vireo::field
