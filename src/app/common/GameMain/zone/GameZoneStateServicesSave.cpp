// The zone's save before a jump, answered by the application's save-data creators, the party
// manager's history name, the history sheet and the zone interface.
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/PlayerController.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/main/SaveScreenControl.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo {
namespace {

constexpr std::int32_t kSheetHistory = 29;  // "r_annalis"
constexpr std::uint32_t kHistoryZoneWord = 2;
constexpr std::uint32_t kHistoryZoneMask = 0x1FFF;
constexpr std::uint32_t kHistorySavableBit = 1u << 30;

const std::uint8_t* historyRow(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    const ds::Datasheet* sheet = db::getResidentDatasheet(kSheetHistory);
    return sheet ? sheet->findRecord(FixedName::fromText(name)) : nullptr;
}

// Where the heroine stands goes into the party manager's section, which the load reads back
// to place her (a save without her on the field keeps the placement it had).
void recordPlayerPlacement() {
    const field::PlayerController* player = field::PlayerController::getInstance();
    if (player == nullptr || player->playerObjectId() < 0) return;
    Varn::Kiva::Engine::Math::Matrix44 placement;
    field::api::GetPlayerMatrix(&placement);
    const Varn::Kiva::Engine::Math::Matrix44 before = db::getHistoryPlacement();
    db::setHistoryPlacement(placement);
    const auto& p = placement.row[3];
    if (before.row[3].x != p.x || before.row[3].y != p.y || before.row[3].z != p.z)
        debugPrintf("[ZoneSave] the heroine's placement (%.2f, %.2f, %.2f) goes with the save\n", double(p.x),
                    double(p.y), double(p.z));
}

// The creator's one step; a missing creator writes nothing, so the step is a failure.
std::int32_t stepSave(Gf::SaveDataCreator* creator, const char* which) {
    if (creator == nullptr) {
        debugPrintf("[ZoneSave] no %s creator: nothing is saved\n", which);
        return -1;
    }
    recordPlayerPlacement();
    return creator->updateSave();
}

}  // namespace

std::int32_t GameZoneStateServices::autoSaveStep() {
    return stepSave(game_ ? game_->GetAutoSaveDataCreator() : nullptr, "automatic-save");
}

std::int32_t GameZoneStateServices::slotSaveStep() {
    return stepSave(game_ ? game_->GetSaveDataCreator() : nullptr, "slot-save");
}

namespace {
constexpr const char* kRefusalWindow = "savenotice";
}  // namespace

// The save flows' notice in the system message window, which the player puts away.
bool GameZoneStateServices::showSaveRefusal() {
    return main::getSaveScreenControl()->openSystemNotice(kRefusalWindow, "$save_fail_02", nullptr, nullptr);
}

bool GameZoneStateServices::saveRefusalUp() { return main::getSaveScreenControl()->isSystemMessageOpen(kRefusalWindow); }

void GameZoneStateServices::setSlotSaveBusy(bool on) {
    if (main::SaveDataCreator* creator = game_ ? game_->GetSaveDataCreator() : nullptr) creator->setBusy(on);
}

// The request the slot creator serves on the main thread's next update (hidden 3 s later).
void GameZoneStateServices::showAutoSaveIcon(bool on) {
    if (on)
        main::showAutoSaveIcon();
    else
        main::hideAutoSaveIcon();
}

void GameZoneStateServices::setKeepWorldState(bool on) { main::QuickSaveDataCreator::setKeepWorldState(on); }

const char* GameZoneStateServices::partyRecordName() {
    const FixedName name = db::getPartyRecordName();
    std::memcpy(partyName_, name.chars, sizeof name.chars);
    partyName_[sizeof partyName_ - 1] = '\0';
    return partyName_;
}

// Only a history row with its savable bit clear keeps the world state of the last load: no
// history chosen, or one the sheet does not know, saves the world as it stands (keeping an
// older world would put the party back where that load left it).
bool GameZoneStateServices::historySavable(const char* name) {
    const std::uint8_t* row = historyRow(name);
    return row == nullptr || (ds::readRecordWord(row, kHistoryZoneWord) & kHistorySavableBit) != 0;
}

bool GameZoneStateServices::destinationZone(const char* name, std::int32_t* zone) {
    const std::uint8_t* row = historyRow(name);
    if (row == nullptr || zone == nullptr) return false;
    *zone = std::int32_t(ds::readRecordWord(row, kHistoryZoneWord) & kHistoryZoneMask);
    return true;
}

// A save from the pause: the key guide goes while the slot creator's screens stand, and comes
// back at the end while the GUI is still paused (the pause choice follows).
void GameZoneStateServices::startSaveNotice() { gui::api::closeKeyGuide(); }

bool GameZoneStateServices::saveConfirmationUp() { return gui::api::isPaused(); }

void GameZoneStateServices::closeSaveConfirmation() { gui::api::openKeyGuide(); }

bool GameZoneStateServices::zoneSlotExists(std::int32_t zone) {
    const zone::ZoneInterface* zones = game_ ? game_->GetZoneInterface() : nullptr;
    return zones != nullptr && zones->findSlotById(zone) != nullptr;
}

}  // namespace vireo
