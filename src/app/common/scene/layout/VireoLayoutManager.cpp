// The game layout manager's scene attribute selection (gradual change and its log, the
// attribute groups' instances), operation-group switches, its visits of the map's game
// instances by group, the map-area unlock and the background block release.
#include "app/common/scene/layout/VireoLayoutManager.h"

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutHelper.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Default/Misc/Resource/LayToolSimpleFindResourceBindInfo.h>
#include <Kiva/Engine/Lay/Default/Misc/SeamlessMap/LayToolSeamlessMapController.h>
#include <app/common/scene/datasheet/SceneEnvironmentManager.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <app/common/scene/layout/VireoCubeMapBoxInstance.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene::Layout {

namespace {
constexpr const char* kReportFile = "src/app/common/scene/layout/VireoLayoutManager";
// As a length or count this means every group, and the id list beside it is then not read.
constexpr std::int32_t kEveryGroup = 255;
constexpr std::int32_t kTriggerBoxType = 8;
// A cube-map load mode that binds every slot (0 only clears).
constexpr std::int32_t kCubeMapLoadAll = 65535;
constexpr std::uint32_t kRoleConverter = 12;
constexpr std::int32_t kEnvironmentMapType = 20;
constexpr std::int32_t kScreenEnvType = 13;
}  // namespace

// An unknown name, or that of the current attribute, switches nothing, but a call that is not
// gradual still completes a change in progress.
void VireoLayoutManager::setAttribute(const FixedName& name, bool gradual) {
    // The extra zero byte ends the text even when all 16 characters of the name are used.
    char text[17] = {};
    std::memcpy(text, name.chars, 16);
    const std::int32_t index = findAttribute(text);
    if (index >= 0 && index != currentAttribute_) {
        currentAttribute_ = index;
        applyAttribute();
    }
    if (!gradual && progress_ <= 1.0f) {
        progress_ = 1.0f;
        commitProgress();
    }
}

// Entries past the limit are dropped and reported once per switch, as applyAttribute resets the
// flag.
void VireoLayoutManager::logAttributeChange(const void* item, std::int32_t before, std::int32_t after) {
    if (changeLog_.size() < kChangeLogSize) {
        changeLog_.push_back({item, before, after});
        return;
    }
    // Nothing reads the log beyond emptying it: a switch larger than the log still happens.
    if (!changeLogFullSaid_)
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleConverter,
                         "[Layout] an attribute switch changed more than %u items; the log keeps the first %u",
                         static_cast<unsigned>(kChangeLogSize), static_cast<unsigned>(kChangeLogSize));
    changeLogFullSaid_ = true;
}

void VireoLayoutManager::applyAttribute() {
    // A log that still has entries belongs to the previous switch. It is brought to its end before
    // the log is emptied, or its last step would be lost.
    if (!changeLog_.empty()) {
        progress_ = 1.0f;
        commitProgress();
    }
    changeLog_.clear();
    changeLogFullSaid_ = false;
    // The engine's layouts carry no switchable items: nothing of theirs to switch or log.
    if (!noSwitchableItemsSaid_)
        debugPrintf("[Layout] the layout has no switchable items; attribute %d switches its groups only\n",
                    currentAttribute_);
    noSwitchableItemsSaid_ = true;
    // The flag is set ahead of the early return, so the sheet gets it even when there are no
    // attributes or instances.
    if (SceneDataSheet* sheet = getCurrentDataSheet()) sheet->sheetFlags |= SceneDataSheet::kFlagNewBoxBlend;
    // The index is used only after this test, as an empty list has no entry to look up.
    if (attributes_.empty() || instances == nullptr) return;
    const std::int32_t current = attributeGroup(attributes_[std::size_t(currentAttribute_)]);
    std::vector<std::int32_t> groups;
    for (const SceneAttributeEntry& e : attributes_) groups.push_back(attributeGroup(e));
    std::uint8_t list[256];
    for (const auto& owned : *instances) {
        VireoLayoutInstanceObject* instance = owned.get();
        if (instance == nullptr) continue;
        std::int32_t length = 0;
        instance->getGroupIds(&length, list, sizeof list);
        if (length < 0) plat::os::fatal("[Layout] %s lists %d groups", instance->getInstanceName(), length);
        // An instance in every group belongs to the current one too, so it is turned on without
        // reading its list.
        if (length == kEveryGroup) {
            instance->setEnabled(true);
            continue;
        }
        bool listsCurrent = false, listsOther = false;
        for (std::int32_t i = 0; i < length; ++i)
            for (std::int32_t g : groups)
                if (list[i] == g) (g == current ? listsCurrent : listsOther) = true;
        // The current group wins over the others. With attribute groups 3, 5 and 7 and 5 current,
        // an instance listing 3 and 5 is turned on, one listing only 3 is turned off, and one
        // listing only 9 keeps its state.
        if (listsCurrent)
            instance->setEnabled(true);
        else if (listsOther)
            instance->setEnabled(false);
    }
}

void VireoLayoutManager::setInstanceEnabledVisitor(std::intptr_t user, VireoLayoutInstanceObject* instance,
                                                   InstanceVisitor*) {
    instance->setEnabled(user != 0);
}

// Works on the manager from getInstance and calls the visitor at most once per instance, however
// many groups match. A count of 0 visits nothing, and a negative count is fatal.
void VireoLayoutManager::forEachInstanceInGroups(std::int32_t count, const std::uint8_t* ids,
                                                 InstanceVisitor* visitor) {
    VireoLayoutManager* manager = getInstance();
    if (manager == nullptr || manager->instances == nullptr) return;
    if (count < 0) plat::os::fatal("[Layout] a group visit of %d groups", count);
    std::uint8_t list[256];
    for (const auto& owned : *manager->instances) {
        VireoLayoutInstanceObject* instance = owned.get();
        if (instance == nullptr) continue;
        std::int32_t length = 0;
        instance->getGroupIds(&length, list, sizeof list);
        if (length < 0) plat::os::fatal("[Layout] %s lists %d groups", instance->getInstanceName(), length);
        bool visit = false;
        // An instance in every group matches any request that names at least one group. In turn, a
        // request for every group takes each instance that lists at least one, so an instance with
        // no groups is never visited. Otherwise one shared id is enough: a request for 2 and 4
        // visits an instance listing 4 and 9.
        if (length == kEveryGroup)
            visit = count > 0;
        else if (count == kEveryGroup)
            visit = length > 0;
        else
            for (std::int32_t i = 0; i < length && !visit; ++i)
                for (std::int32_t j = 0; j < count && !visit; ++j) visit = list[i] == ids[j];
        if (visit) invokeInstanceVisitor(visitor, instance);
    }
}

void VireoLayoutManager::setGroupsEnabled(std::int32_t count, const std::uint8_t* ids, bool enable) {
    // The switch travels as the visitor's user value, 1 or 0. The visitor lives on the stack,
    // which is enough because the visit ends before this returns.
    InstanceVisitor visitor{enable ? 1 : 0, setInstanceEnabledVisitor};
    forEachInstanceInGroups(count, ids, &visitor);
}

void VireoLayoutManager::unlockMapArea(std::int32_t area) {
    // Bits are only added here, so areas unlocked earlier stay unlocked. The area number is taken
    // modulo 32, which keeps the shift in range: area 33 shares bit 1 with area 1.
    mapAreaMask |= 1u << (static_cast<std::uint32_t>(area) & 31u);
    if (mapAreaMask == 0 || instances == nullptr) return;
    for (const auto& owned : *instances) {
        if (owned == nullptr || owned->getBaseObjectType() != kTriggerBoxType) continue;
        auto* box = dynamic_cast<MapAreaInformationBoxInstanceObject*>(owned.get());
        if (box == nullptr) continue;
        // The whole mask is tested, not just the new bit, so boxes of areas unlocked before are
        // hidden again as well.
        if (mapAreaMask & (1u << (static_cast<std::uint32_t>(box->getAreaNumber()) & 31u))) box->hide();
    }
}

// A group that is not operable is reported and left as it is.
void VireoLayoutManager::OperationGroup::setEnabled(bool enable) const {
    if (!operable) {
        char text[17] = {};
        std::memcpy(text, name.chars, 16);
        reportDebugError(nullptr, kReportFile, __LINE__, 0, "グループ<%s>は操作不可です", text);
        return;
    }
    // Instances list 8-bit ids: a group above 255 has none.
    if (id > 255) return;
    // The narrowing is exact only because larger ids returned above; 259 would otherwise become 3
    // and switch another group.
    const std::uint8_t ids[1] = {static_cast<std::uint8_t>(id)};
    setGroupsEnabled(1, ids, enable);
}

// The engine's objects are bound first, then the cube maps are loaded and applied, and last the
// sky textures are looked up. Each stage copes with its own source being absent, except that
// without an environment the sky stage is left out.
void VireoLayoutManager::setUpEnvironment() {
    namespace L = ::Varn::Kiva::Engine::Lay::Calyra::Layout;
    namespace Misc = ::Varn::Kiva::Engine::Lay::Default::Misc;
    if (engineLayout != nullptr) {
        Misc::Resource::LayToolSimpleFindResourceBindInfo info;
        info.LayoutId = engineLayout->GetLayoutId();
        for (const std::int32_t kind : {kEnvironmentMapType, kScreenEnvType}) {
            L::LayoutBaseObjectList objects;
            engineLayout->GetBaseObjects(kind, &objects);
            Misc::SeamlessMap::BindBaseObjects(engineLayout, objects.GetData(), objects.GetCount(), &info);
            objects.Reset();
        }
        // One bind info serves both kinds, so its resources are released only after the loop.
        info.Resources.Reset();
    }
    CubeMapBlockIdList used;
    if (instances != nullptr)
        for (const auto& owned : *instances)
            if (auto* box = dynamic_cast<VireoCubeMapBoxInstance*>(owned.get())) {
                // Each box loads before its block ids are gathered. The ids of all boxes collect
                // in one list, which is handed to the engine once after the loop.
                box->textureTable().loadTextures(kCubeMapLoadAll, cubeMapPackages);
                box->textureTable().gatherBlockIds(&used);
            }
    ::Varn::Kiva::Engine::Lay::Calyra::LayoutHelper::setCubeMapIds(used.count, used.ids);
    // This comes after the loading, so that the sheet applies cube maps with the boxes' textures
    // already requested.
    if (SceneDataSheet* sheet = getCurrentDataSheet()) sheet->applyCubeMaps();
    if (environment == nullptr) return;
    static constexpr std::uint32_t kTextureType = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("bxt");
    for (std::int32_t slot = 0; slot < SceneEnvironmentManager::kSkyTextureCount; ++slot) {
        // The slot is cleared first, so it stays null when there is no sky resource.
        environment->skyTextures[slot] = nullptr;
        CubeMapResourceNode* sky = skyResource != nullptr ? skyResource() : nullptr;
        if (sky == nullptr) continue;
        const char* name = kSkyTextureNames[slot];
        const std::size_t length = std::strlen(name);
        // Only the last 15 characters of a longer name form the key: a name of 20 is taken from
        // its sixth character on. The key must be cut this way to match on the end of the name.
        const FixedName key = FixedName::fromText(length > 15 ? name + (length - 15) : name);
        environment->skyTextures[slot] = sky->FindResource(&kTextureType, key, false);
    }
}

// The boxes are told about the block first, and then the sheet applies its cube maps again to
// follow what they now hold.
void VireoLayoutManager::onBlockUnloaded(std::int32_t block) {
    if (instances != nullptr)
        for (const auto& owned : *instances)
            if (auto* box = dynamic_cast<VireoCubeMapBoxInstance*>(owned.get())) box->textureTable().onBlockUnloaded(block);
    if (SceneDataSheet* sheet = getCurrentDataSheet()) sheet->applyCubeMaps();
}

void VireoLayoutManager::releaseBlockLayoutObjects(std::int32_t block) {
    // Without a manager there is nothing to release, so the call does nothing.
    if (VireoLayoutManager* manager = getInstance()) manager->onBlockUnloaded(block);
}

// The pointers written are borrowed: the manager's list keeps ownership, so they must not be
// deleted or kept beyond it. A result equal to capacity may mean that more instances of the type
// exist.
std::int32_t VireoLayoutManager::collectInstances(std::int32_t type, VireoLayoutInstanceObject** out,
                                                 std::int32_t capacity) const {
    if (instances == nullptr || out == nullptr) return 0;
    std::int32_t n = 0;
    for (const std::unique_ptr<VireoLayoutInstanceObject>& instance : *instances) {
        if (n >= capacity) break;
        if (instance != nullptr && instance->getBaseObjectType() == type) out[n++] = instance.get();
    }
    return n;
}

}  // namespace vireo::scene::Layout
