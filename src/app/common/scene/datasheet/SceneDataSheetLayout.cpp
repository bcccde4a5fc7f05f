// The map's layout on the main thread: its creation through the layout system, the game's
// view of each placed instance, the classification into the instance table by base-object
// type and parameter kind, the shared folders in name order, the jump-box numbering and the
// subtype-4 trigger boxes, and the enemy-path check.
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Layout/ScreenEnvBaseObject.h>
#include <Kiva/Engine/Lay/Default/Misc/SeamlessMap/LayToolSeamlessMapController.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/scene/datasheet/ScreenEnvSchedule.h>
#include <app/common/scene/datasheet/WindCoordinator.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::scene {
namespace L = ::Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace Math = ::Varn::Kiva::Engine::Math;
using Layout::VireoLayoutInstanceObject;

namespace {
constexpr std::uint32_t kRoleLayout = 9;
constexpr std::uint32_t kRoleField = 18;
// The parameter kind of a box or marker is its subtype, so the valid kinds are 0 to 28, 0 to 15
// and 0 to 3.
constexpr std::int32_t kTriggerSubtypes = 29, kMarkerSubtypes = 16, kCollisionSubtypes = 4;
constexpr std::int32_t kJumpBoxSubtype = 9, kJumpBoxParamKind = 9;
constexpr std::int32_t kWindBaseType = 16;  // wind volumes carry the "VireoWind" parameter

// The exchange lets a single caller through, whatever the thread. The text goes through "%s", so a
// percent sign in it is printed as it is.
void sayOnce(std::atomic<bool>& said, const char* text) {
    if (!said.exchange(true)) debugPrintf("%s", text);
}

std::atomic<bool> gSaidLanding{false}, gSaidFactories{false}, gSaidMemory{false}, gSaidBinder{false};

// The cells each category has (subtype counts).
constexpr std::int32_t kCellsOfCategory[SceneDataSheet::kCategoryCount] = {
    kTriggerSubtypes, 1, 1, kMarkerSubtypes, kCollisionSubtypes, 1, 1, 1};

// The layout system's set-up listener: resources come from the layout's own binder. Static
// storage, not the layout memory, which goes away with each layout system; never destroyed,
// since its clock would outlive that memory at exit.
L::DefaultSetupListenerWithReferenceResource* setupListener() {
    // Raw storage with placement new has no destructor to run at exit, and the local static builds
    // the object once, on the first call.
    alignas(L::DefaultSetupListenerWithReferenceResource) static unsigned char storage[sizeof(
        L::DefaultSetupListenerWithReferenceResource)];
    static auto* listener = ::new (static_cast<void*>(storage)) L::DefaultSetupListenerWithReferenceResource;
    return listener;
}

}  // namespace

// Looks the current sheet up at each event instead of holding a pointer, so the one static
// listener can serve one sheet after another and does nothing while there is none.
class SceneDataSheet::LayWorldScreenEnvListener : public L::ILayoutScreenEnvObjectAuthoringListener {
public:
    void OnScreenEnvAuthoring(std::uintptr_t) override {
        if (SceneDataSheet* sheet = getCurrentDataSheet()) sheet->sheetFlags |= kFlagScreenEnvEdited;
    }
};

namespace {
SceneDataSheet::LayWorldScreenEnvListener gScreenEnvListener;
// True while the listener counts as registered; it keeps the add and the remove in pairs across
// maps.
bool gScreenEnvListening = false;
}  // namespace

// The view borrows the engine instance, which must not be null, and copies its name. Without a
// base object the type is -1.
Layout::VireoLayoutInstanceObject::VireoLayoutInstanceObject(EngineInstance* instance, std::int32_t paramKind)
    : name_(instance->GetId() != nullptr ? instance->GetId() : ""),
      id_(FixedName::fromText(name_.c_str())),
      type_(instance->GetBaseObject() != nullptr ? instance->GetBaseObject()->GetType() : -1),
      kind_(paramKind),
      engine_(instance),
      userData_(instance->GetUserDataBinary() != 0) {
    // The box: world points into the unit cube, the inverse of the instance's placement.
    Math::Matrix44 local;
    instance->GetLocalMatrix(&local);
    // A placement that cannot be inverted, such as one with an axis scaled to zero, leaves the box
    // an identity; worldMatrix keeps the real placement either way.
    if (!local.inverseGeneral(box_)) box_.setIdentity();
    worldMatrix = local;
    if (type_ == L::kScreenEnvBaseType) {
        // The word is built byte by byte, so it needs no alignment: bytes 01 02 00 00 give 0x201,
        // or 513.
        L::ILayoutBaseObject* base = instance->GetBaseObject();
        envObject = static_cast<EnvObject*>(base);
        // The record's settings word (byte 16, little-endian in the relocated chunk).
        if (const std::uint8_t* record = base->GetChunk().At(base->GetData(), 20))
            envSettings = std::uint32_t(record[16]) | std::uint32_t(record[17]) << 8 |
                          std::uint32_t(record[18]) << 16 | std::uint32_t(record[19]) << 24;
    }
}

// Gives the origin when the box fell back to the identity, where getPlacedPosition still gives the
// stored translation.
void Layout::VireoLayoutInstanceObject::getPosition(float out[3]) const {
    // The placement's translation: the inverse of the box matrix.
    Math::Matrix44 place;
    if (!box_.inverseGeneral(place)) place.setIdentity();
    out[0] = place.row[3].x;
    out[1] = place.row[3].y;
    out[2] = place.row[3].z;
}

void Layout::VireoLayoutInstanceObject::getPlacedPosition(float out[4]) const {
    const Math::Vector& t = worldMatrix.row[3];
    out[0] = t.x;
    out[1] = t.y;
    out[2] = t.z;
    out[3] = t.w;
}

// The matrix, the box derived from it and the engine instance have to move together; with an old
// box, getPosition and the bounds taken from the box would still use the old place.
void Layout::VireoLayoutInstanceObject::setPlacedPosition(const float position[4]) {
    worldMatrix.row[3] = Math::Vector(position[0], position[1], position[2], position[3]);
    if (!worldMatrix.inverseGeneral(box_)) box_.setIdentity();
    if (engine_ != nullptr) engine_->SetLocalTranslation(worldMatrix.row[3]);
}

// One step per call, driven by record->word: 0 looks for a source, 1 makes the layout and the
// instance views, 2 builds blocks over as many calls as they take, 3 reports done. Since done is
// set only by a call that finds the word past 2, even a map without layout needs two calls.
void SceneDataSheet::loadLayoutOnMain(MapLoadProgress* record, std::int32_t* done) {
    *done = 0;
    const MapLoadHooks& hooks = mapLoadHooks();
    switch (record->word) {
        case 0: {
            auto* node = hooks.layoutData != nullptr ? hooks.layoutData() : nullptr;
            if (hooks.layoutData == nullptr) debugPrintf("[SceneDataSheet] no zone layout data source: no layout\n");
            if (node == nullptr || Lay::GetLayoutSystem() == nullptr) {
                if (node != nullptr) debugPrintf("[SceneDataSheet] no layout system: the map has no layout\n");
                layoutManager = nullptr;
                // The views of an earlier map's layout go with it; views handed in without an
                // engine instance stay.
                layoutInstances.erase(std::remove_if(layoutInstances.begin(), layoutInstances.end(),
                                                     [](const auto& v) { return v->getLayoutInstance() != nullptr; }),
                                      layoutInstances.end());
                record->word = 3;
            } else {
                record->word = 1;
            }
            break;
        }
        case 1: {
            // Asked again because this is a later call; if the source has nothing by then, made
            // stays null and is reported below.
            auto* node = hooks.layoutData != nullptr ? hooks.layoutData() : nullptr;
            L::ILayoutManager* made = nullptr;
            if (node != nullptr) {
                // Objects naming resources outside the layout (the area faces' collision models)
                // find them through the binder; the layout system owns it from here.
                L::LayoutBinder* binder = hooks.layoutBinder != nullptr ? hooks.layoutBinder() : nullptr;
                if (binder != nullptr) {
                    Lay::API::Interfaces::LayoutCreationRequest request;
                    request.node = node;
                    request.listener = setupListener();
                    request.binder = binder;
                    made = Lay::GetLayoutSystem()->CreateLayoutWithBinder(request);
                } else {
                    sayOnce(gSaidBinder, "[SceneDataSheet] no layout binder: the layout finds no resources "
                                         "outside its own data\n");
                    made = Lay::GetLayoutSystem()->CreateLayoutFromNode(node, setupListener());
                }
            }
            // A failed creation still moves to 3, so the load ends without a layout rather than
            // trying again.
            if (made == nullptr) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout, "[SceneDataSheet] the map's layout was not made");
                layoutManager = nullptr;
                record->word = 3;
                break;
            }
            layoutManager = made;
            // The scene memory starts over with this layout's blocks.
            if (sceneMemory != nullptr) {
                sceneMemory->BlocksDone = 0;
                sceneMemory->BuildStep = 0;
            }
            // The game's view of the manager; its tables stay empty until the game's layout
            // parameters are read.
            // One manager at a time: the last map's goes before this one is made.
            vireoLayout = nullptr;
            ownedVireoLayout.reset();
            ownedVireoLayout = std::make_unique<Layout::VireoLayoutManager>();
            // The manager gets the address of the sheet's own vector, so the views added below
            // show up in it. It must not outlive the sheet.
            ownedVireoLayout->instances = &layoutInstances;
            ownedVireoLayout->engineLayout = made;
            ownedVireoLayout->environment = environmentManager.get();
            vireoLayout = ownedVireoLayout.get();
            layoutInstances.clear();
            L::LayoutInstanceList all;
            made->CollectInstances(&all);
            for (std::size_t i = 0; i < all.GetCount(); ++i) {
                if (all[i] == nullptr) continue;
                // A null from the factory leaves the instance out; without a factory the plain
                // view is made.
                std::unique_ptr<VireoLayoutInstanceObject> game(
                    hooks.makeLayoutInstance != nullptr ? hooks.makeLayoutInstance(all[i])
                                                        : new VireoLayoutInstanceObject(all[i]));
                if (!game) continue;
                // The game's set-up of the instance, once, now that the engine's is done.
                game->initialize();
                layoutInstances.push_back(std::move(game));
            }
            if (const SceneIndexPathSearch* search = getPathSearch(0))
                for (std::int32_t b = 0; b < search->blockCount(); ++b) setAttributePathBlock(search->blockName(b), b);
            record->word = 2;
            break;
        }
        case 2: {
            // The scene memory builds the layout's blocks, one block step a call.
            bool ok = true;
            // A true result ends the step; false keeps the word at 2, so the next call goes on
            // building. A missing memory or manager ends it at once. ok is separate: a block that
            // fails is reported, which does not by itself end the step.
            if (sceneMemory == nullptr || layoutManager == nullptr ||
                sceneMemory->LoadLayoutBlocks(&ok, layoutManager->GetLayoutId(), false)) {
                if (sceneMemory == nullptr)
                    sayOnce(gSaidMemory, "[SceneDataSheet] no scene memory: the layout's blocks are not built\n");
                record->word = 3;
            }
            if (!ok)
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                                 "[SceneDataSheet] a block of the map's layout was not built");
            break;
        }
        default:
            *done = 1;
            break;
    }
}

// The old table is cleared first, since the loop overwrites its pointers. Cells past a category's
// count are not made, and readers take null there as no such subtype. The lists are made here, but
// the instances in them belong to layoutInstances.
void SceneDataSheet::allocateInstanceCells() {
    clearMapInstances();
    for (std::int32_t c = 0; c < kCategoryCount; ++c)
        for (std::int32_t s = 0; s < kCellsOfCategory[c]; ++s) instanceCells[c][s] = new InstanceList;
    sharedFolders.clear();
    enemyPathBase = nullptr;
}

// Rejects a pair outside the table before indexing it, such as 4/4, as category 4 has subtypes 0
// to 3.
void SceneDataSheet::addToCell(std::int32_t category, std::int32_t subtype, VireoLayoutInstanceObject* instance) {
    if (category < 0 || category >= kCategoryCount || subtype < 0 || subtype >= kCellsOfCategory[category] ||
        instanceCells[category][subtype] == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout, "[SceneDataSheet] no cell %d/%d", category, subtype);
        return;
    }
    instanceCells[category][subtype]->push_back(instance);
}

// Files the box under its parameter kind. Kind 29 is reported along with the highest valid one,
// 28, and the box is left out of the table.
void SceneDataSheet::registerTriggerBox(VireoLayoutInstanceObject* instance) {
    const std::int32_t kind = instance->getBaseObjectParamKind();
    if (kind < 0 || kind >= kTriggerSubtypes) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                         "トリガーボックス[%s]のサブタイプがタイプの最大数[%d]を超えています。[%d]",
                         instance->getInstanceName(), kTriggerSubtypes - 1, kind);
        return;
    }
    addToCell(0, kind, instance);
}

// Kinds 0 to 15 fit. A route marker is also put in routeMarkers, which keeps layout order while
// the cell is sorted by name.
void SceneDataSheet::registerPositionMarker(VireoLayoutInstanceObject* instance) {
    const std::int32_t kind = instance->getBaseObjectParamKind();
    if (kind < 0 || kind >= kMarkerSubtypes) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                         "ポジションマーカー[%s]のサブタイプがタイプの最大数[%d]を超えています。[%d]",
                         instance->getInstanceName(), kMarkerSubtypes - 1, kind);
        return;
    }
    addToCell(3, kind, instance);
    if (instance->isRouteMarker()) routeMarkers.push_back(instance);
}

void SceneDataSheet::registerCollisionBox(VireoLayoutInstanceObject* instance) {
    const std::int32_t kind = instance->getBaseObjectParamKind();
    if (kind < 0 || kind >= kCollisionSubtypes) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                         "コリジョンボックス[%s]のサブタイプがタイプの最大数[%d]を超えています。[%d]",
                         instance->getInstanceName(), kCollisionSubtypes - 1, kind);
        return;
    }
    addToCell(4, kind, instance);
}

// One step per call: 0 files the instances, 1 lists the shared folders, 2 counts jump boxes and
// collects walls, 3 takes the bounds of the subtype-4 boxes, 4 starts the listener. It reads the
// views loadLayoutOnMain made, and steps 2 and 3 read the cells step 0 filled, so the order
// matters.
void SceneDataSheet::classifyStep(MapLoadProgress* record) {
    switch (record->word) {
        case 0: {
            allocateInstanceCells();
            routeMarkers.clear();
            for (const auto& owned : layoutInstances) {
                VireoLayoutInstanceObject* instance = owned.get();
                const std::int32_t type = instance->getBaseObjectType();
                switch (type) {
                    // Both types share category 5, and only with user data; without it the
                    // instance is reported and left out.
                    case 1:
                    case 2:
                        if (instance->hasUserData())
                            addToCell(5, 0, instance);
                        else if (type == 1)
                            reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                                             "%sのBG_CHIPベースオブジェクトにVireoユーザーデータがありませんでした。",
                                             instance->getInstanceName());
                        else
                            reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                                             "%sのBG_PARTSベースオブジェクトにVireoユーザーデータがありませんでした。",
                                             instance->getInstanceName());
                        break;
                    case 3:
                        // Each further enemy path is reported, and the last one found is kept.
                        if (enemyPathBase != nullptr)
                            reportDebugError(nullptr, __FILE__, __LINE__, kRoleField,
                                             "複数のエネミーパスベースオブジェクトが見つかりました。"
                                             "現在の仕様では１つしか扱えません。");
                        enemyPathBase = instance;
                        break;
                    // The category is not the base type: type 4 goes to category 6, type 11 to 2
                    // and type 15 to 1.
                    case 4: addToCell(6, 0, instance); break;
                    case 5: registerPositionMarker(instance); break;
                    case 6: addToCell(7, 0, instance); break;
                    case 8: registerTriggerBox(instance); break;
                    case 9: registerCollisionBox(instance); break;
                    case 11: addToCell(2, 0, instance); break;
                    case 15: addToCell(1, 0, instance); break;
                    // Known types with no cell, passed over without a report. Type 16 is picked up
                    // from layoutInstances by collectWindVolumes.
                    case 7:
                    case 10:
                    case 12:
                    case 13:
                    case 16:
                    case 17:
                    case 18:
                    case 19:
                    case 20:
                        break;
                    // A view without a base object has type -1 and ends here too.
                    default:
                        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                                         "認識できない新しく作られたタイプのオブジェクトが追加されました。[%s]",
                                         instance->getInstanceName());
                        break;
                }
            }
            // Category 5's cell is kept by parameter kind, every other by name (the table's
            // look-ups search them so).
            for (std::int32_t c = 0; c < kCategoryCount; ++c)
                for (std::int32_t s = 0; s < kSubtypeCount; ++s) {
                    // The loop covers the full table, so subtypes a category does not have show up
                    // as null.
                    InstanceList* cell = instanceCells[c][s];
                    if (cell == nullptr) continue;
                    // The stable sorts keep layout order among equal keys, such as two instances
                    // of one name.
                    if (c == 5)
                        std::stable_sort(cell->begin(), cell->end(), [](auto* a, auto* b) {
                            return a->getBaseObjectParamKind() < b->getBaseObjectParamKind();
                        });
                    else
                        std::stable_sort(cell->begin(), cell->end(), [](auto* a, auto* b) {
                            return std::strcmp(a->getInstanceName(), b->getInstanceName()) < 0;
                        });
                }
            record->word = 1;
            record->phase = 0;
            break;
        }
        case 1: {
            // Shared folders by name; a folder goes after folders of an equal name. Naming
            // trigger boxes after their folder needs the game's trigger parameters (not built).
            if (layoutManager != nullptr) {
                const std::int32_t count = layoutManager->GetSharedFolderCount();
                for (std::int32_t i = 0; i < count; ++i) {
                    L::ILayoutInstanceSharedFolder* folder = layoutManager->GetSharedFolder(i);
                    if (folder == nullptr) continue;
                    // A folder without a name counts as the empty string and so sorts first.
                    const char* name = folder->GetName() != nullptr ? folder->GetName() : "";
                    // upper_bound finds the slot after equal names: a second "b" put into a, b, c
                    // lands at index 2.
                    auto at = std::upper_bound(sharedFolders.begin(), sharedFolders.end(), name,
                                               [](const char* key, L::ILayoutInstanceSharedFolder* f) {
                                                   const char* n = f->GetName() != nullptr ? f->GetName() : "";
                                                   return std::strcmp(key, n) < 0;
                                               });
                    sharedFolders.insert(at, folder);
                }
            }
            record->word = 2;
            break;
        }
        case 2: {
            // Phase 0: number the jump boxes; a subtype-9 box whose parameter kind is not 9 is
            // reported and left unnumbered. Phase 2: the walls, at most 64.
            jumpBoxCount = 0;
            if (const InstanceList* jump = getMapInstance(0, kJumpBoxSubtype)) {
                for (VireoLayoutInstanceObject* box : *jump) {
                    if (box->getBaseObjectParamKind() != kJumpBoxParamKind) {
                        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                                         "[SceneDataSheet] jump box %s has parameter kind %d, not 9: not numbered",
                                         box->getInstanceName(), box->getBaseObjectParamKind());
                        continue;
                    }
                    ++jumpBoxCount;
                }
            }
            walls.clear();
            if (const InstanceList* candidates = getMapInstance(2, 0)) {
                for (VireoLayoutInstanceObject* wall : *candidates) {
                    if (!wall->isWall()) continue;
                    // Tested before the push, so exactly kMaxWalls walls fit without a report; the
                    // next one is reported and ends the search.
                    if (std::int32_t(walls.size()) >= kMaxWalls) {
                        reportDebugError(nullptr, __FILE__, __LINE__, 0x8009,
                                         "[%d]個以上のWallを検出できずジャンプボックスのとび先計算に失敗", kMaxWalls);
                        break;
                    }
                    walls.push_back(wall);
                }
            }
            record->wallCount = std::int32_t(walls.size());
            if (jumpBoxCount > 0)
                sayOnce(gSaidLanding,
                        "[SceneDataSheet] jump-box landings are not built yet: the jump boxes are counted only\n");
            debugPrintf("initVireoLayoutObject count=%d/%d\n", 0, jumpBoxCount);
            record->word = 3;
            break;
        }
        case 3: {
            // The subtype-4 trigger boxes with their bounds: centre +- the largest half extent.
            subtype4TriggerBoxes.clear();
            subtype4TriggerBounds.clear();
            if (const InstanceList* boxes = getMapInstance(0, 4)) {
                for (VireoLayoutInstanceObject* box : *boxes) {
                    Math::Matrix44 place;
                    // A box whose matrix cannot be inverted is left out of both lists, which keeps
                    // them in step.
                    if (!box->getBoxMatrix().inverseGeneral(place)) continue;
                    // The rows are the box's axes scaled by its size: lengths 2, 4 and 10 give
                    // half = 5, and the bounds run 5 units each way on all three axes.
                    float half = 0.0f;
                    for (int axis = 0; axis < 3; ++axis) {
                        const Math::Vector& r = place.row[axis];
                        half = std::max(half, 0.5f * std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z));
                    }
                    const Math::Vector& c = place.row[3];
                    // Six floats per box, minimum corner then maximum: the bounds of box i start
                    // at 6 * i, so box and bounds are added together.
                    subtype4TriggerBoxes.push_back(box);
                    const float bounds[6] = {c.x - half, c.y - half, c.z - half, c.x + half, c.y + half, c.z + half};
                    subtype4TriggerBounds.insert(subtype4TriggerBounds.end(), bounds, bounds + 6);
                }
            }
            sayOnce(gSaidFactories, "[SceneDataSheet] trigger-box actor factories are not built yet\n");
            record->word = 4;
            break;
        }
        case 4:
            // The result is kept, so a failed registration leaves the flag false and is tried
            // again when a later map reaches this step.
            if (!gScreenEnvListening && Lay::GetLayoutWorld() != nullptr)
                gScreenEnvListening = Lay::GetLayoutWorld()->AddScreenEnvAuthoringListener(&gScreenEnvListener);
            record->word = 5;
            break;
        default:
            break;
    }
}

// Counts in layoutInstances instead of using enemyPathBase, so it does not depend on classifyStep
// having run. One path or none passes.
void SceneDataSheet::checkEnemyPath() {
    // A map without layout has no instances to check.
    std::int32_t count = 0;
    for (const auto& instance : layoutInstances) count += instance->getBaseObjectType() == 3 ? 1 : 0;
    if (count > 1)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleField,
                         "エネミーパスベースオブジェクトが複数見つかりました。現仕様上１つしか対応致しません。");
}

// Rebuilds the coordinator's objects from the current layout; clearing first keeps a second call
// from adding the volumes twice.
void SceneDataSheet::collectWindVolumes(WindCoordinator* wind) {
    if (wind == nullptr) return;
    wind->clearObjects();
    for (const auto& owned : layoutInstances) {
        const VireoLayoutInstanceObject* instance = owned.get();
        // The same number is kNullBaseType further down, so the base type alone does not prove
        // wind and the parameter type name decides.
        if (instance->getBaseObjectType() != kWindBaseType || instance->paramTypeName != "VireoWind") continue;
        // The placement: axes scaled by the volume's size, translation in row 3.
        Math::Matrix44 place;
        if (!instance->getBoxMatrix().inverseGeneral(place)) continue;
        WindObjData volume;
        std::snprintf(volume.name, sizeof volume.name, "%s", instance->getInstanceName());
        const auto& p = instance->wind;
        volume.direction = Math::Vector(p.direction[0], p.direction[1], p.direction[2], 1.0f);
        volume.strength = p.strength;
        volume.bytes[0] = p.bytes[0];
        volume.bytes[1] = p.bytes[1];
        volume.centre = Math::Vector(place.row[3].x, place.row[3].y, place.row[3].z, 1.0f);
        float half[3];
        // Each row is split into a unit direction and half its length: (0, 0, 6) gives (0, 0, 1)
        // and 3. An axis of length 0 gets a zero row instead of a division by zero.
        for (int axis = 0; axis < 3; ++axis) {
            const Math::Vector& r = place.row[axis];
            const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
            half[axis] = 0.5f * length;
            volume.rows[axis] = length > 0.0f ? Math::Vector(r.x / length, r.y / length, r.z / length, 0.0f)
                                              : Math::Vector(0.0f, 0.0f, 0.0f, 0.0f);
        }
        volume.halfExtents = Math::Vector(half[0], half[1], half[2], 0.0f);
        // Centre to corner: half extents 1, 2 and 2 give 3.
        volume.boundingRadius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
        volume.shape = 1;
        // Type 16 has no collision part, so this is the view's own flag.
        volume.enabled = instance->isEnabled();
        wind->addObject(volume);
    }
}

// The flag drops even when the layout world is gone, so the next map registers afresh.
void SceneDataSheet::stopScreenEnvListening() {
    if (gScreenEnvListening && Lay::GetLayoutWorld() != nullptr)
        Lay::GetLayoutWorld()->RemoveScreenEnvAuthoringListener(&gScreenEnvListener);
    gScreenEnvListening = false;
}

// Undoes the load. The tables that hold plain pointers to the views are emptied before
// layoutInstances destroys the views, so none of them is left dangling. The engine's layout is
// only let go of here, not destroyed.
void SceneDataSheet::releaseMapLayout() {
    clearLightSwitches();
    stopScreenEnvListening();
    for (auto*& shown : shownRouteMarkers) shown = nullptr;
    shownRouteMarkerCount = 0;
    clearMapInstances();
    routeMarkers.clear();
    subtype4TriggerBoxes.clear();
    subtype4TriggerBounds.clear();
    walls.clear();
    sharedFolders.clear();
    enemyPathBase = nullptr;
    baseScreenEnv = nullptr;
    jumpBoxCount = 0;
    if (screenEnvController) screenEnvController->resetAll();
    if (cubeMapController) cubeMapController->resetAll();
    cubeMapEnv.reset();
    cubeMapChr.reset();
    // The schedules are an array that may not exist; its entries are reset and the array itself is
    // kept.
    if (screenEnvSchedules)
        for (std::int32_t i = 0; i < kScheduleCount; ++i) screenEnvSchedules[i].reset();
    layoutInstances.clear();
    layoutManager = nullptr;
    // vireoLayout only observes what ownedVireoLayout owns, so it is cleared before the object
    // goes.
    vireoLayout = nullptr;
    ownedVireoLayout.reset();
}

}  // namespace vireo::scene

namespace vireo::scene {

// Fires code on the scene object of that name. A missing scene, a missing object or one that
// cannot be a trigger source ends the call quietly.
void SceneDataSheet::sendTriggerEvent(const FixedName& objectName, std::int32_t code, const SceneValue16& first,
                                      const SceneValue16& second) {
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    // At most 15 characters are read, so the scan stops even if no terminator comes in that span.
    const FixedName name = FixedName::fromText(objectName.chars, strnlen(objectName.chars, 15));
    SceneObject* object = scene->findObjectByName(name);
    // An object of that name that cannot take bindings has none to fire.
    if (!object || !object->asTriggerSource()) return;
    object->fireTriggerEvent(code, first, second);
}

}  // namespace vireo::scene

namespace vireo::scene::Layout {

namespace {
namespace EK = ::Varn::Kiva::Engine::Lay::Calyra::External::Kinet;
// The same number as kWindBaseType in the sheet's code: switching such an instance goes to the
// scene wind under its name.
constexpr std::int32_t kNullBaseType = 16;
constexpr std::uint32_t kRoleLayoutWarning = 0x8017;
}  // namespace

// Null means there is no body to switch: the view has no engine instance, its type is not one of
// these four, or the engine gives no property or no body. The view does not own the part.
VireoLayoutInstanceObject::CollisionPart* VireoLayoutInstanceObject::getCollisionObject() const {
    if (!engine_) return nullptr;
    switch (type_) {
        case 8:
        case 9:
        case 11:
        case 13:
            break;
        default:
            return nullptr;
    }
    L::ILayoutInstanceObjectProperty* property = engine_->GetProperty();
    return property ? property->GetRigidBodyManipulator() : nullptr;
}

// With a collision part both the flag and the body have to be on; without one the flag decides
// alone.
bool VireoLayoutInstanceObject::isEnabled() const {
    EK::ILayRigidBodyManipulator* part = getCollisionObject();
    return part ? enabled_ && part->IsActive() : enabled_;
}

// enabled_ is changed before onEnabledChanged, which reads it and may set it back. Without an
// engine instance only the flag changes and onEnabledChanged does not run.
void VireoLayoutInstanceObject::setEnabled(bool on) {
    if (!engine_) {
        enabled_ = on;
        return;
    }
    if (enabled_ != on) {
        enabled_ = on;
        onEnabledChanged();
    }
    // Runs also when the flag did not change, so a body whose state has drifted is brought back in
    // line with it.
    if (EK::ILayRigidBodyManipulator* part = getCollisionObject()) part->SetActive(enabled_);
}

// Wind is switched by name. An instance with a collision part needs nothing more here, as
// setEnabled sets the body.
void VireoLayoutInstanceObject::onEnabledChanged() {
    if (type_ == kNullBaseType) {
        api::SetSceneWind(FixedName::fromText(name_.c_str()), enabled_ ? 1 : 0);
        return;
    }
    // Switching on needs no support. Switching off an instance with no body, such as a type 5
    // marker, is refused: the flag goes back to true and the instance is reported.
    if (getCollisionObject() || enabled_) return;
    enabled_ = true;
    reportDebugError(nullptr, "src/app/common/scene/layout/VireoLayoutInstanceObject", __LINE__, kRoleLayoutWarning,
                     "disableできないLayoutInstanceです<%s>", name_.c_str());
}

}  // namespace vireo::scene::Layout
