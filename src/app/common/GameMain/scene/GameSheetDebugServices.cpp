#include <app/common/GameMain/scene/GameSheetDebugServices.h>

#include <app/common/field/PlayerController.h>
#include <app/common/scene/datasheet/SceneDataSheetDebug.h>

#include <cstdint>

namespace vireo {
namespace {

// What the data sheet's debug draw shows of the field: the player controller's state word.
// The formation AI, the death zones' debug view, the field debug hook and the effects' names
// are not built; they stay absent (empty texts, nothing drawn).
class GameSheetDebugServices final : public scene::ISheetDebugServices {
public:
    std::uint32_t playerControllerState() override { return field::PlayerController::currentStateFlags(); }
};

}  // namespace

scene::ISheetDebugServices* gameSheetDebugServices() {
    static GameSheetDebugServices sheetDebug;
    return &sheetDebug;
}

}  // namespace vireo
