// One party of the player: up to seven members, of which up to three fight (battle members)
// and up to three walk in the field (field members), a leader, a partner, a name, party
// points and sixteen styles. The party stores member handles only; the party manager owns the
// member records, whose flag bits (1 battle, 2 leader, 3 field, 4 partner) and placement
// bytes (party number, battle slot and position, field slot and position; 255 none) the party
// keeps in step with its lists. The leader sits in battle (field) slot 0 whenever it is a
// battle (field) member. Each party is the saved section "db_party%04d" (version 15,
// revision 0, 1,850 bytes written in a 1,896-byte reserve). Main thread.
#pragma once
#include <app/common/db/party/DatabasePartyStyle.h>
#include <util/lib_gf/SaveData.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kPartyMemberMax = 7;
constexpr std::int32_t kPartyBattleMax = 3;
constexpr std::int32_t kPartyFieldMax = 3;
constexpr std::int32_t kPartyStyleCount = 16;
constexpr std::int32_t kPartyActiveStyles = 3;
constexpr std::int32_t kPartySectionSize = 1850;
constexpr std::int32_t kPartySectionReserve = 1896;

class DatabaseParty : public Gf::SaveDataSerializer {
public:
    DatabaseParty();

    // Lists, leader, name, counts, points and flags cleared; every style reset. The partner
    // and the further saved word stay.
    void reset(std::int32_t partyNumber);
    std::int32_t getPartyNumber() const { return partyNumber_; }
    const FixedName& getName() const { return name_; }
    void setName(const FixedName& name) { name_ = name; }

    std::int32_t getMembers(std::int32_t* out) const;  // 7 handles; the count
    bool isMember(std::int32_t handle, std::int32_t* slot = nullptr) const;
    bool addMember(std::int32_t handle);
    bool removeMember(std::int32_t handle);
    bool addBattleMember(std::int32_t handle);
    bool removeBattleMember(std::int32_t handle);
    bool swapBattleMembers(std::int32_t a, std::int32_t b);
    std::int32_t getBattleMembers(std::int32_t* out) const;  // 3 handles, -1 past the count
    std::int32_t getBattleMemberAtPosition(std::int32_t position) const;
    bool addFieldMember(std::int32_t handle);
    bool removeFieldMember(std::int32_t handle);
    bool swapFieldMembers(std::int32_t a, std::int32_t b);
    std::int32_t getFieldMembers(std::int32_t* out) const;
    std::int32_t getFieldMemberAtPosition(std::int32_t position) const;
    bool setLeader(std::int32_t handle);
    std::int32_t getLeader() const { return leader_; }
    bool setPartner(std::int32_t handle);
    std::int32_t getPartner() const { return partner_; }
    void alignLeader();
    // The current style worn by the leader: its garb's model as the leader's chara-spec
    // replacement, its pieces in the leader's equipment slots, its text and colour.
    void applyLeaderStyle();

    void clearTransientFlags() { transientFlags_ = 0; }
    void setTransientFlag(std::int32_t bit, bool on);
    bool testTransientFlag(std::int32_t bit) const;
    void setCurrentStyle(std::int32_t index);
    std::int32_t getCurrentStyle() const { return currentStyle_; }
    std::int32_t getPartyPoints() const { return partyPoints_; }
    void setPartyPoints(std::int32_t points) { partyPoints_ = points; }
    void updatePartyLevel();
    std::int32_t getPartyLevel() const { return partyLevel_; }

    // Styles by index 0..15 (null outside).
    PartyStyle* style(std::int32_t index);
    const PartyStyle* style(std::int32_t index) const;
    void resetStyle(std::int32_t index);
    void resetAllStyles();
    void setStyleCustomName(std::int32_t index, const char* text, bool autoClear);
    std::int32_t getStyleDisplayName(std::int32_t index, char* out, std::int32_t size) const;
    std::int32_t getStyleEquipment(std::int32_t index, std::int32_t slot) const;
    FixedName getStyleModelName(std::int32_t index, std::int32_t slot) const;
    void setStyleEquipment(std::int32_t index, std::int32_t slot, std::int32_t id);
    void setStyleGarbByName(std::int32_t index, const FixedName& name);
    void setStyleAbility(std::int32_t index, std::int32_t button, std::int32_t id);
    std::int32_t getStyleAbility(std::int32_t index, std::int32_t button) const;
    void swapStyleAbilities(std::int32_t index, std::int32_t i, std::int32_t j);
    void swapStyles(std::int32_t a, std::int32_t b);
    void setStyleColour(std::int32_t index, std::uint8_t colour);
    std::uint8_t getStyleColour(std::int32_t index) const;
    bool isEquippedInAnyStyle(std::int32_t id) const;
    bool isAbilityInAnyStyle(std::int32_t id) const;
    std::int32_t findStyleWithEquipment(std::int32_t id) const;
    std::int32_t findStyleWithAbility(std::int32_t id) const;
    void removeAbilityFromStyles(std::int32_t id);
    // The first text of the preset name's "r_item" row; empty for a missing package's item.
    FixedName getStyleItemText(std::int32_t index) const;
    void refreshStyles();

    // Exactly kPartySectionSize bytes (-1 when capacity is smaller).
    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity) const;
    // false (nothing changed, reported) when size is short. Counts outside their lists, a
    // current style outside 0..15 and a party number other than this party's are mended with
    // a report.
    bool readSavedForm(const std::uint8_t* in, std::int32_t size);

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 15; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return kPartySectionReserve; }
    void getName(FixedName* out) override;

private:
    struct Roster;
    bool addListMember(const Roster& r, std::int32_t handle);
    bool removeListMember(const Roster& r, std::int32_t handle);
    bool swapListMembers(const Roster& r, std::int32_t a, std::int32_t b);
    std::int32_t listAtPosition(const Roster& r, std::int32_t position) const;
    void afterStyleChange(std::int32_t index);
    void refreshLeaderIfCurrent(std::int32_t index);

    std::int32_t members_[kPartyMemberMax];
    std::int32_t battle_[kPartyBattleMax];
    std::int32_t field_[kPartyFieldMax];
    std::int32_t leader_ = -1;
    std::int32_t partner_ = -1;
    FixedName name_{};
    std::int32_t partyNumber_ = 0;
    std::int8_t memberCount_ = 0;
    std::int8_t battleCount_ = 0;
    std::int8_t fieldCount_ = 0;
    std::int8_t currentStyle_ = 0;
    std::int32_t partyPoints_ = 0;
    std::uint8_t transientFlags_ = 0;
    std::uint32_t savedWord_ = 0;
    std::int32_t partyLevel_ = 0;
    PartyStyle styles_[kPartyStyleCount];
};

}  // namespace vireo::db
