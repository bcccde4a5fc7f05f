// Activation groups: activation and deactivation of named folders through the sheet's
// command ring, the pending names of a map not yet loaded, the activation scripts of the
// position markers, actor modes, activate values and the area queries.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::scene {
namespace {

constexpr std::uint32_t kRoleGenerator = 18;
constexpr std::uint32_t kRoleData = 23;
constexpr std::uint32_t kWarningAlpha = 32791;
constexpr std::int32_t kFloatSpawnTurn = 105;
constexpr std::int32_t kEventActivate = 3, kEventActivated = 4, kEventDeactivate = 5, kEventDeactivated = 6;
constexpr std::int32_t kFlagGenerated = kActivationGenerated;

std::atomic<ISceneActivationServices*> gServices{nullptr};

// The answers used while no field is installed. Character sets count as loaded, so generated
// activations are not held back, while characters count as unknown, so deactivating placed objects
// queues nothing.
class AbsentServices final : public ISceneActivationServices {
public:
    bool isCharaSetLoaded(const FixedName&) override { return absent(true); }
    // The identity matrix puts the player at the origin without rotation, so a caller that ignores
    // the false result, as activate does, still computes with valid numbers.
    bool getPlayerMatrix(float out[16]) override {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(out, kIdentity, sizeof kIdentity);
        return absent(false);
    }
    float fieldFloat(std::int32_t) override { return absent(0.0f); }
    bool isFieldObjectActivated(const FixedName&) override { return absent(false); }
    FixedName fieldAiName(const FixedName&) override { return absent(FixedName{}); }
    bool isKnownCharacter(const FixedName&) override { return absent(false); }
    void setActorMode(const FixedName&, std::int32_t, bool) override { absent(0); }
    bool getCharacterPlacement(const FixedName&, float*, float*) override { return absent(false); }
    void clearFieldObjectActiveBit(const FixedName&) override { absent(0); }
    void finishEffect(std::int32_t) override { absent(0); }
    std::int32_t characterSceneObject(const FixedName&) override { return absent(-1); }

private:
    template <typename T>
    T absent(T value) {
        // A static inside a template exists once for each T, so the line can appear once for each
        // answer type (bool, float, FixedName, int) and not just once overall.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no field services: activation sees no field\n");
        return value;
    }
};

// Without a scene the event is lost, and the caller goes on as usual.
void notifyScene(std::int32_t event) {
    if (Scene* scene = Scene::getInstance()) scene->raiseActivationEvent(event);
}

// The spawn record is the raw matrix: 16 floats of 4 bytes fill its 64 bytes exactly.
void writeMatrix(std::uint8_t out[kSpawnRecordSize], const float m[16]) {
    std::memcpy(out, m, kSpawnRecordSize);
}

}  // namespace

// The installed pointer is read anew on each call, so a change takes effect at the next call,
// while a function already holding the reference keeps using the earlier object. The installer
// must keep it alive for that long.
ISceneActivationServices& activationServices() {
    static AbsentServices absent;
    ISceneActivationServices* installed = gServices.load();
    return installed != nullptr ? *installed : absent;
}

// Null brings back the fallback answers.
void setSceneActivationServices(ISceneActivationServices* services) {
    gServices.store(services);
}

// Keeps activationFolders sorted by name. The pointer itself is stored, so the folder must stay
// alive while it is listed. A folder whose name is already present goes in front of the earlier
// one, and resolveActivationFolder then finds the newer one first.
void SceneDataSheet::registerActivationFolder(Layout::VireoLayoutInstanceSharedFolder* folder) {
    if (folder == nullptr) return;
    auto at = std::lower_bound(activationFolders.begin(), activationFolders.end(), folder,
                               [](const Layout::VireoLayoutInstanceSharedFolder* a,
                                  const Layout::VireoLayoutInstanceSharedFolder* b) {
                                   return std::strcmp(a->getName().c_str(), b->getName().c_str()) < 0;
                               });
    activationFolders.insert(at, folder);
}

// Registered folders take precedence; otherwise the name may belong to an automatic activation,
// whose record holds a folder of its own. That pointer is valid only as long as the record. An
// empty name is never looked up among the records.
Layout::VireoLayoutInstanceSharedFolder* SceneDataSheet::resolveActivationFolder(const FixedName& name) {
    for (Layout::VireoLayoutInstanceSharedFolder* folder : activationFolders)
        if (folder->getName() == name) return folder;
    AutoActivateInfo* record = name.isEmpty() ? nullptr : findAutoActivation(name);
    return record != nullptr ? &record->dummyFolder : nullptr;
}

// Queues the creation and activation of a folder's members and, outside alpha mode, claims a group
// for the name. The answer is the last member's request id, or 0 when nothing was queued, the last
// push was refused, the name only went to the pending list, or alpha mode was used. Nothing
// reaches the field before the ring is run.
std::int32_t SceneDataSheet::activate(const FixedName& requested, std::int32_t flags) {
    if (requested.isEmpty()) return 0;
    const FixedName name = nameTranslator != nullptr ? nameTranslator(requested) : requested;
    if (!isMapLoaded()) {
        // Beyond 48 the name is dropped without a word, as the field expects.
        if (pendingCount < kPendingNames) pendingNames[pendingCount++] = name;
        return 0;
    }
    const bool alpha = (flags & kFlagAlphaMode) != 0;
    Layout::VireoLayoutInstanceSharedFolder* folder = resolveActivationFolder(name);
    ActivationGroup* group = nullptr;
    if (!alpha) {
        notifyScene(kEventActivate);
        // A name that already has a group is not queued again, which would activate its members
        // twice. The closing event is still raised, and the answer is 0.
        if (findGroup(name) != nullptr) {
            notifyScene(kEventActivated);
            return 0;
        }
        // Takes the lowest clear bit of the mask: with groups 0, 1 and 3 in use, free stops at 2.
        // The mask has 64 bits, so kGroupCount must not exceed 64.
        std::int32_t free = 0;
        while (free < kGroupCount && (groupMask >> free & 1u) != 0) ++free;
        if (free == kGroupCount) {
            // All groups in use: the members are still queued, counted by no group.
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "Activate Areaの生成が溢れました");
        } else {
            // A slot used before still holds its old name, members and counter, so it is reset
            // before the new values go in.
            group = &groups[free];
            *group = ActivationGroup{};
            group->groupName = name;
            // A placed folder gives its own key as the group number. A generated folder, or a name
            // with no folder, takes the number of its automatic activation record if there is one.
            if (folder != nullptr && folder->getGeneratorName().isEmpty())
                group->groupNo = folder->getKey();
            else if (AutoActivateInfo* record = findAutoActivation(name))
                group->groupNo = record->groupId;
            groupMask |= std::uint64_t(1) << free;
            ++groupCount;
        }
    }
    // Bits 2 and 4 of the request become 0x2000 and 0x4000 for the field, so flags of 6 give
    // 0x6000. Bit 2 also makes an alpha request ask for 0 instead of 1.
    std::int32_t activationFlags = ((flags & 2) != 0 ? 0x2000 : 0) | ((flags & 4) != 0 ? 0x4000 : 0);
    const std::int32_t visible = (flags & 2) == 0 ? 1 : 0;
    // Null in alpha mode and when no group was free; pushActivateChara then queues without
    // counting.
    SheetCommandCounterOwner* owner = group != nullptr ? &group->counter : nullptr;
    std::int32_t lastId = 0;
    if (folder != nullptr && !folder->getGeneratorName().isEmpty()) {
        activationFlags |= kFlagGenerated;
        if (group != nullptr) group->generated = 1;
        // The record is looked up by the folder's request name, which need not be the folder's own
        // name.
        AutoActivateInfo* record = findAutoActivation(folder->getRequestName());
        if (record == nullptr) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleGenerator, "自動生成のリクエストがない %s",
                             folder->getRequestName().c_str());
        } else {
            ISceneActivationServices& field = activationServices();
            // memberCount is capped so the loops cannot run past the entries array.
            const std::int32_t n = std::min(record->memberCount, AutoActivateInfo::kMaxEntries);
            // The encounter update activates only after loading: a set still missing skips the
            // activation without a word.
            for (std::int32_t i = 0; i < n; ++i)
                if (!field.isCharaSetLoaded(record->entries[i].spec)) return 0;
            float player[16];
            field.getPlayerMatrix(player);
            const float turnRange = field.fieldFloat(kFloatSpawnTurn);
            for (std::int32_t i = 0; i < n; ++i) {
                const AutoActivateEntry& e = record->entries[i];
                // The player's matrix moved to the pop position and turned about the vertical
                // axis by a random share of the field's range, less the heading to the player.
                const float dx = player[12] - e.popPosition[0], dz = player[14] - e.popPosition[2];
                const float heading = std::atan2(dx, dz);
                // The range is in radians, as it is added to the result of atan2. Take a player
                // without rotation, 3 units along x from the pop position, and a random draw of
                // 0.5: the random share is 0, the heading is pi/2 and the angle is -pi/2. The
                // matrix's third row then becomes (1, 0, 0), pointing at the player.
                const float angle = (Gf::randomFloat() * 2.0f - 1.0f) * turnRange - heading;
                const float c = std::cos(angle), s = std::sin(angle);
                float m[16];
                // The copy supplies what the loop leaves alone: the vertical component of each row
                // and the fourth column. Only x and z change in a turn about the vertical axis.
                std::memcpy(m, player, sizeof m);
                for (std::int32_t row = 0; row < 3; ++row) {
                    const float x = player[row * 4 + 0], z = player[row * 4 + 2];
                    m[row * 4 + 0] = x * c - z * s;
                    m[row * 4 + 2] = x * s + z * c;
                }
                m[12] = e.popPosition[0], m[13] = e.popPosition[1], m[14] = e.popPosition[2];
                // Pushed ahead of the activation, because the ring runs in order and the object
                // has to be created before it can be activated by name.
                commandRing.pushCreateFromSpec(e.name, e.spec);
                if (alpha) {
                    // pushActivateAlpha answers 0 even when it queued the command, so alpha mode
                    // gives the caller no request id.
                    lastId = commandRing.pushActivateAlpha(e.name, visible);
                } else {
                    std::uint8_t spawn[kSpawnRecordSize];
                    writeMatrix(spawn, m);
                    lastId = commandRing.pushActivateChara(e.name, spawn, FixedName{}, owner, activationFlags);
                }
            }
        }
    } else if (folder != nullptr) {
        for (std::int32_t i = 0; i < folder->getInstanceCount(); ++i) {
            const Layout::VireoLayoutInstanceObject* instance = folder->getInstanceAt(i);
            std::uint8_t spawn[kSpawnRecordSize];
            // An instance without a spawn record is passed over in both modes, although alpha mode
            // does not use the record itself.
            if (instance == nullptr || !findSpawnRecord(instance, spawn)) continue;
            FixedName id{};
            instance->getId(&id);
            // An ordinary activation adds the instance's own flags to those of the request, so
            // either side can set a bit and neither can clear one.
            if (alpha)
                lastId = commandRing.pushActivateAlpha(id, visible);
            else
                lastId = commandRing.pushActivateChara(id, spawn, instance->linkedName, owner,
                                                       activationFlags | instance->activationFlags);
        }
    }
    // Marks the end of queueing, not of activation: the field sees the members only when the ring
    // is run.
    if (!alpha) notifyScene(kEventActivated);
    return lastId;
}

std::int32_t SceneDataSheet::activateAlpha(const FixedName& requested, std::int32_t flag) {
    // activate translates the name itself: it is handed the name as asked for.
    const FixedName name = nameTranslator != nullptr ? nameTranslator(requested) : requested;
    // 10 is 8 plus bit 2, so a zero flag reaches the members as 0 and any other flag as 1. The
    // group is looked up by the translated name because activate stores it that way.
    if (findGroup(name) != nullptr) return activate(requested, flag != 0 ? 8 : 10);
    reportDebugError(nullptr, __FILE__, __LINE__, kWarningAlpha,
                     "Activate されていないのに、ActivateAlphaが呼ばれました");
    // With no group to change, a non-zero flag falls back to an ordinary activation, and a zero
    // flag does nothing beyond the report.
    return flag != 0 ? activate(requested, 1) : 0;
}

void SceneDataSheet::flushPendingActivations() {
    // The names are copied first: a map still unloaded would append to the list being walked.
    FixedName names[kPendingNames];
    const std::int32_t n = pendingCount;
    std::copy(pendingNames, pendingNames + n, names);
    // Emptied before the loop, so names put back by activate while the map is still unloaded start
    // again at slot 0 and wait for the next flush.
    pendingCount = 0;
    for (std::int32_t i = 0; i < n; ++i) activate(names[i], 1);
}

// Queues the removal of a folder's members and frees its group at once, without waiting for the
// ring to run. The group is freed even when no folder is found for the name. The answer is the
// last deactivation's request id, or 0.
std::int32_t SceneDataSheet::deactivate(const FixedName& requested, bool translate) {
    if (requested.isEmpty()) return 0;
    const FixedName name = translate && nameTranslator != nullptr ? nameTranslator(requested) : requested;
    notifyScene(kEventDeactivate);
    std::int32_t lastId = 0;
    Layout::VireoLayoutInstanceSharedFolder* folder = resolveActivationFolder(name);
    if (folder != nullptr && !folder->getGeneratorName().isEmpty()) {
        AutoActivateInfo* record = findAutoActivation(folder->getRequestName());
        if (record == nullptr) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleGenerator, "自動生成のリクエストがない %s",
                             folder->getRequestName().c_str());
        } else {
            const std::int32_t n = std::min(record->memberCount, AutoActivateInfo::kMaxEntries);
            for (std::int32_t i = 0; i < n; ++i) {
                // Generated members were made by a create command, so each one gets a remove
                // command as well as its deactivation. Placed members, handled below, are only
                // deactivated.
                commandRing.pushRemove(record->entries[i].name);
                lastId = commandRing.pushDeactivateChara(record->entries[i].name, 0);
            }
        }
    } else if (folder != nullptr) {
        ISceneActivationServices& field = activationServices();
        for (std::int32_t i = 0; i < folder->getInstanceCount(); ++i) {
            const Layout::VireoLayoutInstanceObject* instance = folder->getInstanceAt(i);
            if (instance == nullptr) continue;
            FixedName id{};
            instance->getId(&id);
            // Instances the field does not know as characters get no command and leave lastId
            // unchanged.
            if (field.isKnownCharacter(id)) lastId = commandRing.pushDeactivateChara(id, 0);
        }
    }
    // Only a group that exists is freed: the count must keep matching the groups in use.
    for (std::int32_t i = 0; i < kGroupCount; ++i) {
        // The mask bit is tested first because a freed group keeps its old name, and that name
        // alone must not count as a match.
        if ((groupMask >> i & 1u) == 0 || groups[i].groupName != name) continue;
        groupMask &= ~(std::uint64_t(1) << i);
        --groupCount;
        break;
    }
    notifyScene(kEventDeactivated);
    return lastId;
}

void SceneDataSheet::deactivateAll() {
    // The mask is read again at each step, so the bits deactivate clears along the way do not
    // upset the walk.
    for (std::int32_t i = 0; i < kGroupCount; ++i)
        if ((groupMask >> i & 1u) != 0) deactivate(groups[i].groupName, true);
}

// Puts value in the group's lowest free slot and answers the slot number, or -1 when every slot is
// taken.
std::int32_t SceneDataSheet::addGroupObject(const FixedName& name, std::int32_t value) {
    ActivationGroup* group = findGroup(name);
    if (group == nullptr) return groupCount;
    for (std::int32_t slot = 0; slot < ActivationGroup::kSlots; ++slot) {
        // The slot bits are spread over 64-bit words: slot 70 is bit 6 of word 1.
        std::uint64_t& word = group->slotMask[slot / 64];
        const std::uint64_t bit = std::uint64_t(1) << (slot % 64);
        if ((word & bit) != 0) continue;
        word |= bit;
        group->slots[slot] = value;
        ++group->memberTotal;
        return slot;
    }
    debugPrintf("OBJ OOSUGI DAYO");
    return -1;
}

// Chooses a method name from the position marker and calls it as a script on that name. The answer
// is 1 when the call was made, and 0 when no method was chosen or there is no scene. A name
// without a marker still runs the dummy method.
std::int32_t SceneDataSheet::runActivateScript(const FixedName& name) {
    const Layout::VireoLayoutInstanceObject* marker = findPositionMarker(name.c_str());
    FixedName method{};
    const FixedName dummy = FixedName::fromText("activate_dummy");
    if (marker == nullptr) {
        method = dummy;
    } else {
        const FixedName* names = marker->markerNames;
        // The parameter type decides which names count. Types 2 and 3 prefer the marker's
        // activateName; types 1 and 3 end at the dummy method, while type 2 ends at names[2],
        // which may be empty and then runs nothing. Any other type runs nothing.
        switch (marker->markerParamType) {
        case 1: method = names[0].isEmpty() ? dummy : names[0]; break;
        case 2: method = !marker->activateName.isEmpty() ? marker->activateName : names[2]; break;
        case 3:
            method = !marker->activateName.isEmpty() ? marker->activateName : !names[0].isEmpty() ? names[0] : dummy;
            break;
        default: break;
        }
    }
    if (method.isEmpty()) return 0;
    Scene* scene = Scene::getInstance();
    if (scene == nullptr) return 0;
    scene->callScript(name.c_str(), method.c_str());
    return 1;
}

// The counterpart of runActivateScript, but with no dummy method: a missing marker or an empty
// name means no call and the answer 0.
std::int32_t SceneDataSheet::runDeactivateScript(const FixedName& name) {
    const Layout::VireoLayoutInstanceObject* marker = findPositionMarker(name.c_str());
    if (marker == nullptr) return 0;
    FixedName method{};
    FixedName id{};
    marker->getId(&id);
    const FixedName* names = marker->markerNames;
    // Type 1 uses the marker's second name directly. Types 2 and 3 first ask the field for an AI
    // name under the marker's id, and fall back to names[0] and names[1] respectively when it is
    // empty, as it is with no field services installed.
    switch (marker->markerParamType) {
    case 1: method = names[1]; break;
    case 2: {
        const FixedName ai = activationServices().fieldAiName(id);
        method = !ai.isEmpty() ? ai : names[0];
        break;
    }
    case 3: {
        const FixedName ai = activationServices().fieldAiName(id);
        method = !ai.isEmpty() ? ai : names[1];
        break;
    }
    default: break;
    }
    if (method.isEmpty()) return 0;
    Scene* scene = Scene::getInstance();
    if (scene == nullptr) return 0;
    scene->callScript(name.c_str(), method.c_str());
    return 1;
}

// Sets the mode of each member directly on the field, without going through the ring. A name that
// is not activated yet is reported, but the work goes on. The answer is the last deactivation's
// request id, so it is 0 for any mode other than 2.
std::int32_t SceneDataSheet::setGroupActorMode(const FixedName& name, std::int32_t mode) {
    ISceneActivationServices& field = activationServices();
    if (!field.isFieldObjectActivated(name))
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleGenerator, "アクティベートが完了していないのにエフェクト発行をした %s",
                         name.c_str());
    Layout::VireoLayoutInstanceSharedFolder* folder = resolveActivationFolder(name);
    if (folder == nullptr) return 0;
    // One placed character of one map fades in when its mode returns to 0.
    const bool specialMap = mapLayoutName == FixedName::fromText("s00204") &&
                            mapRecordKey == FixedName::fromText("h_aa_AD0400_a");
    std::int32_t lastId = 0;
    for (std::int32_t i = 0; i < folder->getInstanceCount(); ++i) {
        const Layout::VireoLayoutInstanceObject* instance = folder->getInstanceAt(i);
        if (instance == nullptr) continue;
        FixedName id{};
        instance->getId(&id);
        field.setActorMode(id, mode, mode == 0 && specialMap && id == FixedName::fromText("en_npcF01_0018"));
    }
    // Mode 2 also takes the members out. This second pass starts after each member has its mode,
    // and the 1 it passes becomes effect = true when the ring runs the command.
    if (mode == 2) {
        for (std::int32_t i = 0; i < folder->getInstanceCount(); ++i) {
            const Layout::VireoLayoutInstanceObject* instance = folder->getInstanceAt(i);
            if (instance == nullptr) continue;
            FixedName id{};
            instance->getId(&id);
            if (field.isKnownCharacter(id)) lastId = commandRing.pushDeactivateChara(id, 1);
        }
    }
    return lastId;
}

// Answers -1 while the map is not loaded, 0 when no folder carries the key, and otherwise the
// number of instances examined, at most 3.
std::int32_t SceneDataSheet::applyActivateValues(std::int32_t key, std::int32_t a, std::int32_t b, std::int32_t c) {
    if (!isMapLoaded()) return -1;
    auto kindPair = [](const Layout::VireoLayoutInstanceSharedFolder* f) { return f->kindA == 4 && f->kindB == 7; };
    auto first = std::find_if(activationFolders.begin(), activationFolders.end(), kindPair);
    Layout::VireoLayoutInstanceSharedFolder* folder = nullptr;
    // Only the first unbroken run of folders with this kind pair is searched; the loop ends at the
    // first folder of another kind.
    for (auto it = first; it != activationFolders.end() && kindPair(*it); ++it) {
        if ((*it)->parameterKey == key) {
            folder = *it;
            break;
        }
    }
    if (folder == nullptr) return 0;
    const std::int32_t taken = std::min(folder->getInstanceCount(), 3);
    const std::int32_t values[3] = {a, b, c};
    for (std::int32_t i = 0; i < taken; ++i) {
        Layout::VireoLayoutInstanceObject* instance = folder->getInstanceAt(i);
        // The low byte picks the value: a word of 0x0102 gives 2 and so takes c. An instance whose
        // byte is 3 or more keeps its old value but still counts in the answer.
        const std::uint32_t which = instance->paramSecondWord & 0xFFu;
        if (which < 3) instance->activateValue = values[which];
    }
    return taken;
}

// Works in two steps: the area instance is found by category, subtype and name, and its paramName
// then names the folder. Only registered folders are searched, so unlike resolveActivationFolder
// this never answers the folder of an automatic activation record.
Layout::VireoLayoutInstanceSharedFolder* SceneDataSheet::findAreaFolder(std::int32_t category, std::int32_t subtype,
                                                                       const FixedName& name) {
    const Layout::VireoLayoutInstanceObject* area = findInstanceInCell(category, subtype, name.c_str());
    if (area == nullptr || area->paramName.isEmpty()) return nullptr;
    for (Layout::VireoLayoutInstanceSharedFolder* folder : activationFolders)
        if (folder->getName() == area->paramName) return folder;
    return nullptr;
}

// Looks among areas of subtype 1. out receives the folder's request name, not its own name, and is
// left untouched when no folder is found.
Layout::VireoLayoutInstanceSharedFolder* SceneDataSheet::findAreaFolderName1(const FixedName& name, FixedName* out) {
    Layout::VireoLayoutInstanceSharedFolder* folder = findAreaFolder(3, 1, name);
    if (folder != nullptr && out != nullptr) *out = folder->getRequestName();
    return folder;
}

// The same lookup for subtype 3.
Layout::VireoLayoutInstanceSharedFolder* SceneDataSheet::findAreaFolderName3(const FixedName& name, FixedName* out) {
    Layout::VireoLayoutInstanceSharedFolder* folder = findAreaFolder(3, 3, name);
    if (folder != nullptr && out != nullptr) *out = folder->getRequestName();
    return folder;
}

// The same lookup for subtype 2.
Layout::VireoLayoutInstanceSharedFolder* SceneDataSheet::findAreaFolderName2(const FixedName& name, FixedName* out) {
    Layout::VireoLayoutInstanceSharedFolder* folder = findAreaFolder(3, 2, name);
    if (folder != nullptr && out != nullptr) *out = folder->getRequestName();
    return folder;
}

// Finds the trigger box nearest to point among those that share the folder's key, and answers its
// areaValue with its id in out. When the folder or a usable box is missing, the answer is -1 and
// out is emptied.
std::int32_t SceneDataSheet::findNearestAreaBox(const FixedName& folderName, const float point[3], FixedName* out) {
    std::int32_t key = -1;
    for (const Layout::VireoLayoutInstanceSharedFolder* folder : activationFolders)
        if (folder->getName() == folderName) key = folder->getKey();
    const Layout::VireoLayoutInstanceObject* nearest = nullptr;
    if (key >= 0) {
        float best = 0.0f;
        for (std::size_t i = 0; i < subtype4TriggerBoxes.size(); ++i) {
            const Layout::VireoLayoutInstanceObject* box = subtype4TriggerBoxes[i];
            // Each box owns six floats, the three minimums and then the three maximums, at the
            // same index as the box. Box 2 uses floats 12 to 17, so it is skipped unless at least
            // 18 are stored.
            if (box->areaKey != key || subtype4TriggerBounds.size() < 6 * (i + 1)) continue;
            // The distance to the box's faces (0 inside), squared.
            const float* bounds = &subtype4TriggerBounds[6 * i];
            float d2 = 0.0f;
            for (std::int32_t k = 0; k < 3; ++k) {
                // At most one of the two is positive when the bounds are in order. For bounds 0 to
                // 10, a point at 13 gives below -13 and above 3, adding 9 to the sum; a point at 4
                // adds nothing.
                const float below = bounds[k] - point[k], above = point[k] - bounds[3 + k];
                const float d = below > 0.0f ? below : above > 0.0f ? above : 0.0f;
                d2 += d * d;
            }
            // Squared distances are enough for comparing. On a tie the earlier box stays, so a
            // point inside several boxes gets the first of them.
            if (nearest == nullptr || d2 < best) nearest = box, best = d2;
        }
    }
    // A negative areaValue on the nearest box counts as no result; the next nearest box is not
    // tried.
    if (nearest == nullptr || nearest->areaValue < 0) {
        if (out != nullptr) *out = FixedName{};
        return -1;
    }
    if (out != nullptr) nearest->getId(out);
    return nearest->areaValue;
}

}  // namespace vireo::scene
