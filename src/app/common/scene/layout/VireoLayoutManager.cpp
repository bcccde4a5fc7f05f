// The manager's scene attributes (unit-header table, selection, gradual change and its log,
// the attribute groups' instances), its visits of the map's game instances by group, the
// map-area unlock and the background block release.
#include "app/common/scene/layout/VireoLayoutManager.h"

#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <app/common/scene/layout/VireoCubeMapBoxInstance.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

namespace vireo::scene::Layout {

namespace {
constexpr const char* kReportFile = "src/app/common/scene/layout/VireoLayoutManager";
constexpr std::int32_t kEveryGroup = 255;
constexpr std::int32_t kTriggerBoxType = 8;
constexpr std::int32_t kOldestUnitVersion = 9;
constexpr std::int32_t kEnvWordsVersion = 11;
constexpr std::uint32_t kRoleLayoutData = 25;
constexpr std::uint32_t kRoleConverter = 12;
constexpr std::uint32_t kEntrySize = 32;
}  // namespace

std::int32_t VireoLayoutManager::attributeGroup(const SceneAttributeEntry& entry) {
    if (entry.flags & 1u) return entry.groupId;
    for (std::int32_t bit = 0; bit < 32; ++bit)
        if (entry.groupMask & (1u << bit)) return bit;
    return kEveryGroup;
}

void VireoLayoutManager::onUnitHeader(const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView& chunk,
                                      std::uint32_t first, std::uint32_t second) {
    std::uint32_t v1 = 0, v2 = 0;
    if (!chunk.U32(first + 12, &v1) || !chunk.U32(second + 12, &v2) ||
        static_cast<std::int32_t>(v1) < kOldestUnitVersion || static_cast<std::int32_t>(v2) < kOldestUnitVersion) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayoutData,
                         ".lybバージョンが古いです。コンバートしなおしてください。");
        return;
    }
    if (attributeCount_ < 0) {
        std::uint8_t count = 0;
        chunk.U8(second + 44, &count);
        const std::int32_t n = static_cast<std::int8_t>(count);
        const std::uint32_t table = chunk.Pointer(second + 40);
        attributes_.clear();
        if (n > 0 && chunk.Array(table, static_cast<std::uint32_t>(n), kEntrySize) == nullptr) {
            // Names and bits read past the data would select arbitrary alternatives.
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayoutData,
                             "[Layout] the scene attribute table of %d entries lies outside the layout data; no attributes",
                             n);
            attributeCount_ = 0;
        } else {
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint32_t at = table + static_cast<std::uint32_t>(i) * kEntrySize;
                SceneAttributeEntry e;
                e.name = chunk.Text(chunk.Pointer(at));
                chunk.U8(at + 4, &e.bit);
                chunk.U8(at + 5, &e.flags);
                chunk.U32(at + 8, &e.groupMask);
                std::uint16_t id = 0;
                chunk.U16(at + 12, &id);
                e.groupId = static_cast<std::int16_t>(id);
                attributes_.push_back(e);
            }
            attributeCount_ = n < 0 ? n : static_cast<std::int32_t>(attributes_.size());
        }
    }
    if (static_cast<std::int32_t>(v1) >= kEnvWordsVersion && static_cast<std::int32_t>(v2) >= kEnvWordsVersion &&
        chunk.Contains(first + 64, 8) && chunk.Contains(second + 64, 8)) {
        // The layout data is the resource's own copy, written in place like the record conversions.
        auto* base = const_cast<std::uint8_t*>(chunk.Base());
        std::memmove(base + first + 64, base + second + 64, 8);
    }
}

std::int32_t VireoLayoutManager::findAttribute(const char* name) const {
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < attributes_.size(); ++i)
        if (attributes_[i].name != nullptr && std::strcmp(attributes_[i].name, name) == 0) return std::int32_t(i);
    return -1;
}

std::int32_t VireoLayoutManager::getAttributeBit(std::int32_t index) const {
    return index >= 0 && std::size_t(index) < attributes_.size() ? attributes_[std::size_t(index)].bit : -1;
}

std::uint32_t VireoLayoutManager::getAttributeMask(std::int32_t index) const {
    const std::int32_t bit = getAttributeBit(index);
    return bit < 0 ? 0u : 1u << (static_cast<std::uint32_t>(bit) & 31u);
}

void VireoLayoutManager::setAttribute(const FixedName& name, bool gradual) {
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

void VireoLayoutManager::commitProgress() {
    if (progress_ > 1.0f) progress_ = 1.0f;
    if (!(progress_ > 0.0f)) progress_ = 0.0f;
    if (progress_ == 1.0f) changeLog_.clear();
}

void VireoLayoutManager::setAttributeProgress(float progress) {
    if (progress != progress_) progress_ = progress;
    commitProgress();
}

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
    if (SceneDataSheet* sheet = getCurrentDataSheet()) sheet->sheetFlags |= SceneDataSheet::kFlagNewBoxBlend;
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
        if (length == kEveryGroup) {
            instance->setEnabled(true);
            continue;
        }
        bool listsCurrent = false, listsOther = false;
        for (std::int32_t i = 0; i < length; ++i)
            for (std::int32_t g : groups)
                if (list[i] == g) (g == current ? listsCurrent : listsOther) = true;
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
    InstanceVisitor visitor{enable ? 1 : 0, setInstanceEnabledVisitor};
    forEachInstanceInGroups(count, ids, &visitor);
}

void VireoLayoutManager::unlockMapArea(std::int32_t area) {
    mapAreaMask |= 1u << (static_cast<std::uint32_t>(area) & 31u);
    if (mapAreaMask == 0 || instances == nullptr) return;
    for (const auto& owned : *instances) {
        if (owned == nullptr || owned->getBaseObjectType() != kTriggerBoxType) continue;
        auto* box = dynamic_cast<MapAreaInformationBoxInstanceObject*>(owned.get());
        if (box == nullptr) continue;
        if (mapAreaMask & (1u << (static_cast<std::uint32_t>(box->getAreaNumber()) & 31u))) box->hide();
    }
}

void VireoLayoutManager::bindGameData(const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView& chunk,
                                      std::uint32_t block) {
    std::uint8_t version = 0;
    chunk.U8(block + 12, &version);
    gameDataByte_ = version;
    gameDataBase_ = chunk.Base();
    gameDataLength_ = chunk.Length();
    gameDataBlock_ = block;
}

void VireoLayoutManager::buildOperationGroups() {
    if (groupsBuilt_) return;
    groupsBuilt_ = true;
    if (gameDataBase_ == nullptr) return;
    const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView chunk(gameDataBase_, gameDataLength_);
    std::uint8_t count = 0;
    chunk.U8(gameDataBlock_ + 52, &count);
    const std::uint32_t records = chunk.Pointer(gameDataBlock_ + 48);
    if (count == 0) return;
    if (chunk.Array(records, count, 16) == nullptr) {
        // Names and ids read past the data would switch arbitrary instances.
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayoutData,
                         "[Layout] the %u operation groups lie outside the layout data; no groups",
                         static_cast<unsigned>(count));
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = records + 16 * i;
        OperationGroup group;
        const char* name = chunk.Text(chunk.Pointer(at));
        group.name = FixedName::fromText(name != nullptr ? name : "");
        std::uint8_t low = 0, flags = 0, high = 0;
        chunk.U8(at + 4, &low);
        chunk.U8(at + 5, &flags);
        chunk.U8(at + 6, &high);
        group.id = std::int32_t(high) << 8 | low;
        group.operable = (flags & 1u) != 0;
        groups_.push_back(group);
    }
}

std::int32_t VireoLayoutManager::operationGroupCount() {
    buildOperationGroups();
    return static_cast<std::int32_t>(groups_.size());
}

std::int32_t VireoLayoutManager::findOperationGroup(const FixedName& name) {
    buildOperationGroups();
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (std::memcmp(groups_[i].name.chars, name.chars, sizeof name.chars) == 0) return std::int32_t(i);
    return -1;
}

const VireoLayoutManager::OperationGroup& VireoLayoutManager::getOperationGroup(std::int32_t index) {
    buildOperationGroups();
    if (index < 0 || std::size_t(index) >= groups_.size())
        plat::os::fatal("[Layout] operation group %d of %d", index, static_cast<int>(groups_.size()));
    return groups_[std::size_t(index)];
}

void VireoLayoutManager::OperationGroup::setEnabled(bool enable) const {
    if (!operable) {
        char text[17] = {};
        std::memcpy(text, name.chars, 16);
        reportDebugError(nullptr, kReportFile, __LINE__, 0, "グループ<%s>は操作不可です", text);
        return;
    }
    // Instances list 8-bit ids: a group above 255 has none.
    if (id > 255) return;
    const std::uint8_t ids[1] = {static_cast<std::uint8_t>(id)};
    setGroupsEnabled(1, ids, enable);
}

void VireoLayoutManager::onBlockUnloaded(std::int32_t block) {
    if (instances != nullptr)
        for (const auto& owned : *instances)
            if (auto* box = dynamic_cast<VireoCubeMapBoxInstance*>(owned.get())) box->textureTable().onBlockUnloaded(block);
    if (SceneDataSheet* sheet = getCurrentDataSheet()) sheet->applyCubeMaps();
}

void VireoLayoutManager::releaseBlockLayoutObjects(std::int32_t block) {
    if (VireoLayoutManager* manager = getInstance()) manager->onBlockUnloaded(block);
}

}  // namespace vireo::scene::Layout
