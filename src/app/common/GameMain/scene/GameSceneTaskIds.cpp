#include <app/common/GameMain/scene/GameSceneTaskIds.h>

#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/SceneTaskIdServer.h>

#include <cstdint>

namespace vireo {
namespace {

class GameSceneTaskIds final : public scene::SceneTaskIdServer, public main::ScriptTaskIdServer {
public:
    static constexpr std::uint32_t kTaskKind = 6;
    std::uint32_t getKind() const override { return kTaskKind; }
    std::uint32_t issueId() override { return main::ScriptTaskIdServer::issueId(); }
    void releaseId(std::uint32_t id) override { main::ScriptTaskIdServer::releaseId(id); }
    bool isKnownId(std::uint32_t id) const override { return main::ScriptTaskIdServer::isValidId(id); }
};

}  // namespace

scene::SceneTaskIdServer* makeSceneTaskIds() {
    // The script task ids are set up at start-up; without them (a bare test) no server.
    return main::scriptTaskIdsInitialised() ? new GameSceneTaskIds : nullptr;
}

}  // namespace vireo
