/*
 * Sends the GUI's picture loads to loader 0 of the asynchronous loader manager, and falls back to
 * the base class when there is no such loader. Both command methods end in requestGuiGroup and
 * return its task id. isTaskKnown later answers for such an id through the script task id server.
 */
#include <app/common/GameMain/gui/GameGuiLoadServices.h>

#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>

#include <array>
#include <cstdio>

#include <util/lib_sys/DebugLog.h>

namespace vireo {
namespace {

constexpr std::int32_t kGroupCommand = 51;
constexpr std::int32_t kShopGroup = 1, kAutoClipGroup = 2, kTutorialGroup = 3, kFaceGroup = 5, kPackGroup = 6;
constexpr std::int32_t kFaceNames = 1000;

// The face pictures' names: the loader reads the name after the command returns, so each
// lives for the run.
const char* faceName(std::int32_t faceId) {
    static std::array<std::array<char, 8>, kFaceNames> names{};
    // The index is not checked here, so faceCommand must reject ids outside 0 to 999 first. Eight
    // bytes just hold "face", three digits and the terminator: id 7 gives "face007".
    char* name = names[std::size_t(faceId)].data();
    if (!name[0]) std::snprintf(name, 8, "face%03d", int(faceId));
    return name;
}

}  // namespace

std::uint32_t GameGuiLoadServices::menuCommand(const gui::GuiLoadCommand& command) {
    const bool picturePack =
        command.number == kGroupCommand &&
        (command.subKind == kShopGroup || command.subKind == kAutoClipGroup || command.subKind == kTutorialGroup ||
         command.subKind == kPackGroup);
    // Stays null for any other command, so a face group (5) arriving this way also takes the
    // base's answer.
    loader::AsyncLoader* first = picturePack && loaders_ ? loaders_->loader(0) : nullptr;
    if (!first) return gui::GuiLoadServices::menuCommand(command);
    return first->requestGuiGroup(std::uint32_t(command.subKind), std::uint32_t(command.value), nullptr,
                                  command.load == 1);
}

std::uint32_t GameGuiLoadServices::faceCommand(std::int32_t faceId, bool load) {
    loader::AsyncLoader* first = loaders_ ? loaders_->loader(0) : nullptr;
    if (!first) return gui::GuiLoadServices::faceCommand(faceId, load);
    if (faceId < 0 || faceId >= kFaceNames) {
        debugPrintf("[GUI] face %d has no picture name\n", int(faceId));
        return 0;
    }
    return first->requestGuiGroup(std::uint32_t(kFaceGroup), 0, faceName(faceId), load);
}

bool GameGuiLoadServices::isTaskKnown(std::uint32_t task) { return main::ScriptTaskIdServer::isValidId(task); }

void installGameGuiLoadServices(loader::AsyncLoaderManager* loaders) {
    // The first call fixes the loader manager, since a later call does not construct the static
    // again.
    static GameGuiLoadServices services(loaders);
    gui::GuiLoadManager::createInstance(&services);
}

}  // namespace vireo
