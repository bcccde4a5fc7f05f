#include <app/common/GameMain/gui/GameGuiLoadServices.h>

#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>

namespace vireo {
namespace {

constexpr std::int32_t kGroupCommand = 51;
constexpr std::int32_t kShopGroup = 1, kAutoClipGroup = 2, kTutorialGroup = 3, kPackGroup = 6;

}  // namespace

std::uint32_t GameGuiLoadServices::menuCommand(const gui::GuiLoadCommand& command) {
    const bool picturePack =
        command.number == kGroupCommand &&
        (command.subKind == kShopGroup || command.subKind == kAutoClipGroup || command.subKind == kTutorialGroup ||
         command.subKind == kPackGroup);
    loader::AsyncLoader* first = picturePack && loaders_ ? loaders_->loader(0) : nullptr;
    if (!first) return gui::GuiLoadServices::menuCommand(command);
    return first->requestGuiGroup(std::uint32_t(command.subKind), std::uint32_t(command.value), nullptr,
                                  command.load == 1);
}

bool GameGuiLoadServices::isTaskKnown(std::uint32_t task) { return main::ScriptTaskIdServer::isValidId(task); }

void installGameGuiLoadServices(loader::AsyncLoaderManager* loaders) {
    static GameGuiLoadServices services(loaders);
    gui::GuiLoadManager::createInstance(&services);
}

}  // namespace vireo
