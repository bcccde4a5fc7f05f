#include <app/common/GameMain/scene/GameSceneSaveServices.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/field/FieldSuspendSave.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {
namespace {

// The field's side of the data sheet's save section: the suspend-save container; the field
// AI's NPC placements are not built yet (none written, none restored).
class GameSceneSaveServices final : public scene::SceneSaveServices {
public:
    bool getNpcPlacement(std::int32_t, FixedName*, FixedName*, float*) override { return false; }
    void resetNpcPlacements() override {}
    void restoreNpcPlacement(const float*, const FixedName& name, const FixedName&, bool, bool) override {
        debugPrintf("[SceneDataSheet] the field AI's NPC placements are not built: <%s> is not restored\n",
                    name.c_str());
    }
    void writeSuspendData(Gf::SaveDataSerializer& writer) override {
        field::FieldSuspendSaveContainer::writeSuspendData(writer);
    }
    void readSuspendData(Gf::SaveDataSerializer& reader) override {
        field::FieldSuspendSaveContainer::readSuspendData(reader);
    }
};

}  // namespace

scene::SceneSaveServices* gameSceneSaveServices() {
    static GameSceneSaveServices saveServices;
    return &saveServices;
}

}  // namespace vireo
