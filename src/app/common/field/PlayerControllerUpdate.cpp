// The player controller's field frame and its encounter step: the map area under the
// heroine, her area attributes, the nearest enemy, the encounter tables' candidates and the
// territory folder that decide the territory she is in.
#include <app/common/field/EncountTables.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::field {

namespace {
// Runs the heroine's field frame in two stages. update() looks up the map area she stands in,
// passes map and area changes to the services, then runs encounterStep() or leaves the territory,
// depending on events, physics and scene flags. encounterStep() describes the local encounter in a
// descriptor, compares it with the territory folder and narrows the result to one choice: -1 for
// none, kNearEnemyTerritory for an enemy close by, or a folder's territory. territoryId_ carries
// the outcome between frames, so entering and leaving depend on the step before.
constexpr std::uint32_t kDataFault = 19;
constexpr std::uint32_t kModeCameraFree = 1u << 17;
constexpr std::int32_t kNearEnemyTerritory = 0xfffffff;
constexpr float kNearEnemyDistance = 20.0f;
constexpr float kFolderDwellSeconds = 3.0f;
constexpr std::int32_t kFilterNotMob = 32;

// The near-enemy value is positive, so plain sign tests accept it. This test leaves it out, which
// lets it skip the active and already-held checks made on folder territories.
bool isChosen(std::int32_t t) {
    return t != -1 && t != kNearEnemyTerritory;
}
}  // namespace

void PlayerController::update() {
    PlayerFieldServices& s = playerFieldServices();
    MapAreaInfo info;
    const std::int32_t index = s.mapAreaInfo(objectId_, &info);
    if (index < 0) info = MapAreaInfo{};
    const bool cameraFree = (s.fieldModeWord() & kModeCameraFree) != 0;
    s.postCommand174(s.cameraPlayerMarker() && !cameraFree ? 1 : 0, 64);
    // 100 lies beyond kNearEnemyDistance, so when encounterStep() finds no position, an old
    // distance cannot trigger the near-enemy branch.
    nearestEnemyDistance_ = 100.0f;
    guiState_ = s.guiPlayerState() ? 1 : 0;
    const bool mayAct = s.playerMayAct();

    if (info.mapId >= 0) {
        if (info.recordsVisit && mayAct && info.mapId < 63) s.markMapVisited(info.mapId);
        const std::int32_t previous = s.navigationMapId();
        if (previous != info.mapId) s.onMapChanged(previous, info.mapId);
        s.setNavigationMapId(info.mapId);
    }
    if (index >= 0) s.setCurrentAreaNames(info.areaName, info.mapName);
    {
        ThreadUtil::MutexExLock guard(lock_);
        // lastMapAreaIndex_ moves only inside this branch, so an area change met while the camera
        // is free or she may not act is handled on the first later frame that allows it.
        if (index != lastMapAreaIndex_ && !cameraFree && mayAct) {
            if (s.isCurrentSceneCamera() && index >= 0 && info.mapName.isEmpty()) {
                reportDebugError(nullptr, __FILE__, __LINE__, kDataFault,
                                 "MapAreaInformationBox<%s>のMapNameが設定されていないようです",
                                 info.instanceName.c_str());
                // The zone may have no slot: the map name is then left empty.
                const char* slot = s.currentZoneSlotName();
                s.setCurrentMapName(slot != nullptr ? FixedName::fromText(slot) : FixedName{});
            }
            s.refreshAreaDisplay();
            lastMapAreaIndex_ = index;
        }
        mapAreaInfo_ = info;
    }

    if (s.isEventRunning()) return;
    // With physics not ready or scene flag 6 set, the territory is kept unless flag 5 is set; the
    // blink ends either way.
    if (physicsReady_ != 0 && !s.sceneFlag(6)) {
        if (s.isFieldIdle() && s.disableCounter() == 0) {
            encounterStep(s);
            return;
        }
        exitTerritory();
    } else if (s.sceneFlag(5)) {
        exitTerritory();
    }
    endBlink(s);
}

void PlayerController::encounterStep(PlayerFieldServices& s) {
    // A frame of 31.25 ms gives 31.25 * 0.032 / 30, about 0.033.
    updateBlink(s.frameMilliseconds() * 0.032f / 30.0f, s);
    if (s.hasLeftoverFldd())
        reportDebugError(nullptr, __FILE__, __LINE__, kDataFault, "危険！ flddが残っていませんか？");

    // The step goes on without a block: d stays null, the encounter name below is then empty, and
    // no folder is created or refreshed.
    void* block = s.allocateDescriptor(sizeof(EncounterDescriptor));
    EncounterDescriptor* d = block != nullptr ? new (block) EncounterDescriptor() : nullptr;

    float position[4] = {0, 0, 0, 1};
    bool hasAi = false;
    if (s.objectPosition(handles_[0], position)) {
        s.clearReasons();
        updateAreaAttributes(position, s);
        nearestEnemyDistance_ = s.nearestEnemyDistance(kFilterNotMob, &hasAi);
    }

    const scene::SceneNpcTables* tables = s.encounterTables();
    auto area = [&](std::int32_t id) -> const scene::DatasheetElementBtEncountAreaAtr* {
        const scene::DatasheetElementBtEncountAreaAtr* e = tables ? findEncountArea(*tables, id) : nullptr;
        return e != nullptr && e->row != nullptr ? e : nullptr;
    };
    auto reportNoArea = [](std::int32_t id) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataFault, "バトルエリアの設定がない <%d>", id);
    };
    const std::int32_t battleArea = areaAttributes_[kAreaBattle];
    std::int32_t chosen = -1;
    // While the heroine has no position yet or her map's ground is still loading, no area face
    // has been met: there is no area to look up, and reporting its settings missing is wrong.
    const bool onArea = areaAttributesRead_;

    if (nearestEnemyDistance_ < kNearEnemyDistance) {
        s.pushReason(1);
        if (const auto* e = area(battleArea)) {
            if (d != nullptr) {
                const FixedName names[6] = {FixedName{},           e->name,     e->name,
                                            s.encountAreaName(*e), FixedName{}, FixedName{}};
                for (std::int32_t i = 0; i < 6; ++i) d->descriptorNames[i] = names[i];
                d->territoryKey = kNearEnemyTerritory;
                d->weight = 1.0f;
                d->extra = 0;
            }
        } else if (onArea) {
            reportNoArea(battleArea);
        }
        if (hasAi) s.notifyNearestEnemy();
        chosen = kNearEnemyTerritory;
    }

    // From here the field holds the unfiltered distance; the filtered one served the near-enemy
    // test above.
    nearestEnemyDistance_ = s.nearestEnemyDistance(0, nullptr);
    const std::int32_t monsterPop = areaAttributes_[kAreaMonsterPop];
    const scene::DatasheetElementBtSceneTableAtr* pop =
        tables ? findSceneTableAtr(*tables, monsterPop) : nullptr;
    if (pop != nullptr && pop->row == nullptr) pop = nullptr;
    const scene::BtRareEncountNode* rare =
        tables ? findRareEncountArea(*tables, areaAttributes_[kAreaRareMonster]) : nullptr;
    if (pop != nullptr && onArea) {
        // In script mode 6, battle area 1 takes its settings from area 4, yet the key below is
        // still built from area 1.
        const std::int32_t lookedUp = battleArea == 1 && s.scriptMode6() ? 4 : battleArea;
        if (const auto* e = area(lookedUp)) {
            const EncounterChoice choice =
                chooseEncounter(s.encounterRecords(), pop, rare, s.encounterClock());
            const std::uint32_t key = encounterTerritoryKey(choice.code, battleArea, choice.window);
            if (d != nullptr) {
                const FixedName names[6] = {territoryKeyName(key), e->name,          e->name,
                                            s.encountAreaName(*e), choice.entryName, choice.encounterName};
                for (std::int32_t i = 0; i < 6; ++i) d->descriptorNames[i] = names[i];
                d->territoryKey = std::int32_t(key);
                d->weight = choice.weight;
                d->extra = choice.extra;
            }
        } else {
            reportNoArea(lookedUp);
        }
    } else if (onArea) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataFault, "モンスターポップの設定がない <%d>",
                         monsterPop);
    }

    // A non-empty name implies that d is not null, which is what lets the branches below
    // dereference it.
    const FixedName encounter = d != nullptr ? d->descriptorName(6) : FixedName{};
    const std::int32_t descriptorKey = d != nullptr ? d->territoryKey : -1;
    TerritoryFolderView folder;
    const bool hasFolder = s.findFolder(&folder);
    if (encounter == FixedName::fromText("safe_area")) {
        if (hasFolder && folder.state == 12) {
            chosen = folder.territory;
        } else {
            s.pushReason(2);
            chosen = -1;
        }
    } else if (encounter == FixedName::fromText("safe_area2")) {
        s.pushReason(3);
        chosen = -1;
    } else if (!encounter.isEmpty()) {
        if (s.encountersOff()) {
            s.pushReason(4);
            chosen = -1;
        } else if (hasFolder) {
            if (folder.key == descriptorKey) {
                s.refreshFolder(*d);
            } else if (folder.state >= 4 || folder.dwellSeconds < kFolderDwellSeconds) {
                // A different key does not displace the folder at once. In state 2 with 1.5
                // seconds of dwell it is kept; at 3.0 seconds it moves on if nextKey matches, and
                // otherwise gives reason 5.
                chosen = folder.territory;
                s.refreshFolder(*d);
            } else if (folder.nextKey == descriptorKey) {
                s.moveFolderOn(*d, chosen);
            } else {
                s.pushReason(5);
                chosen = -1;
            }
        } else {
            // hasFolder stays false for the rest of this call, so the new folder's territory can
            // be chosen in a later step at the earliest.
            s.createFolder(*d, d->descriptorName(1));
        }
    } else {
        chosen = -1;
    }

    if (d != nullptr && s.followsPlayer()) s.giveDescriptorNames(*d);

    // A -1 from the branches above is not final: with a folder of territory 7, chosen becomes 7
    // and the key becomes the folder's own. A near-enemy choice keeps the descriptor's key
    // instead. A locked folder leaves the followed key unchanged.
    if (hasFolder && folder.territory != chosen) {
        std::int32_t key = descriptorKey;
        if (chosen == -1) {
            chosen = folder.territory;
            key = folder.key;
        }
        if (!folder.locked) s.setFollowedKey(key, key != -1 && chosen >= 0);
    }

    if (isChosen(chosen) && !s.isTerritoryActive(chosen)) {
        s.pushReason(6);
        chosen = -1;
    }
    // One territory is never swapped straight for another. Holding 3 with 7 chosen turns the
    // choice into -1, so this call leaves 3, and 7 has to be chosen again later to be entered.
    if (isChosen(chosen) && territoryId_ >= 0 && chosen != territoryId_) {
        s.pushReason(7);
        chosen = -1;
    }

    // A held territory with a surviving choice matches no branch and simply continues, which
    // includes a near-enemy choice made while a folder territory is held.
    if (territoryId_ >= 0 && chosen == -1) {
        exitTerritory();
    } else if (territoryId_ < 0 && chosen != -1) {
        s.notifyTerritory(chosen, FixedName{}, true);
        enterTerritory(chosen, s.territoryName(chosen));
    } else if (chosen == -1) {
        territoryId_ = -1;
        territoryName_ = FixedName{};
    }

    if (d != nullptr) {
        // Placement new needs this explicit destructor call before the block goes back. A return
        // added anywhere above, after the allocation, would leak the descriptor.
        d->~EncounterDescriptor();
        s.freeDescriptor(block);
    }
}

}  // namespace vireo::field
