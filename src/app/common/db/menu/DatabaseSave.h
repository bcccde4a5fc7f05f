// What the save code asks of the game database: the current and last-used save slots, the
// save icon, the play time and the party's history name (the save-busy counter is the
// content list's: DatabaseDlc.h). The slot numbers are held here (they start as "none" on
// every run); the icon, the play time and the history name are the party manager's, which
// answers 0 and an empty name before it is created. Slot numbers: any thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>

namespace Gf {
class SaveDataSerializer;
}

namespace vireo::db {

// How the database's saved sections reach the application's save data: the application
// hands in its registration at start-up (a second registration of one section keeps one
// entry); until then registering does nothing.
using SectionRegisterer = void (*)(Gf::SaveDataSerializer* serializer);
void setSectionRegisterer(SectionRegisterer registerer);
void registerSaveSection(Gf::SaveDataSerializer* serializer);

// -1 when no slot is current.
std::int32_t getCurrentSaveSlot();
void setCurrentSaveSlot(std::int32_t slot);
// The last slot saved to or loaded from by hand; -1 when none.
std::int32_t getLastSaveSlot();
void setLastSaveSlot(std::int32_t slot);

// The on-load flag: set when a save has been loaded, read and cleared by the field's return
// to play (which then runs the zone script's load callback). Any thread.
void setOnLoadFlag(std::int32_t value);
std::int32_t getOnLoadFlag();
// The flag's value, cleared at once: true when it was set.
bool takeOnLoadFlag();

// The icon of the next save header: the save kind (automatic saves shift a non-zero kind by 7).
std::int32_t getSaveIconIndex(bool automatic);
// Play time in the database's ticks (300,000 per second).
std::uint64_t getPlayTimeTicks();

// The party manager's 16-byte history name (all zero until set; not kept without the manager).
FixedName getPartyRecordName();
void setPartyRecordName(const FixedName& name);
// The party manager's second and third names and its save-step flag (empty, 0 and nothing
// without the manager).
FixedName getPartySecondName();
FixedName getPartyThirdName();
void setPartyThirdName(const FixedName& name);
void setPartySaveStepFlag(std::uint32_t value);
std::uint32_t getPartySaveStepFlag();

}  // namespace vireo::db
