// The mission NPC's binding to its NPC definition and chara spec.
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field::ai {

namespace {
constexpr std::uint32_t kDataCode = 19;
}

void MissionNpc::bindDefinition(IMissionNpcWorld& world, std::int32_t entryIndex, std::uint32_t version) {
    debugPrintf("A-MissionNpc      : %s - %s\n", instance.c_str(), objectName.c_str());
    battleId = battleGroup = -1;
    hasDefinition = false;
    flags &= ~kFromSpec;
    if (!world.hasSpecSheet()) return;
    specName = instance;
    NpcDefinition def;
    if (world.findNpcDefinition(instance, &def)) {
        hasDefinition = true;
        specName = version != 0 ? formName("%s%02u", def.specId.c_str(), version) : def.specId;
        battleGroup = def.battleGroup > 0 ? def.battleGroup : -1;
        battleId = def.battleId != 0 ? def.battleId : -1;
        if (def.index != entryIndex) {
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "正しいindexは %d でないでしょうか？[%s / %s]",
                             entryIndex - 1, instance.c_str(), objectName.c_str());
            specName = FixedName::fromText("index_error");
        }
    }
    specRecord = world.findCharaSpec(specName);
    if (specRecord == nullptr) {
        for (const std::uint8_t*& p : parts) p = nullptr;
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "Specがないです[%s / %s]", instance.c_str(),
                         specName.c_str());
        return;
    }
    if (readPackedField(specRecord, {10, 30, 1}) != 0) flags |= kFromSpec;
    for (std::int32_t k = 0; k < kParts; ++k) parts[k] = world.findSpecPart(specRecord, k);
}

}  // namespace vireo::field::ai
