// The scene's task ids over the game's script task ids: kind 6 in the top five bits over the
// counter all servers share; the server goes from the list with its scene.
#include <app/common/GameMain/GameScene.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneActorFsm.h>
#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/SceneTaskIdServer.h>
#include <gtest/gtest.h>
#include <util/lib_sys/ThreadUtil.h>

namespace {

// Another issuer on the same counter.
class KindTwo final : public vireo::main::ScriptTaskIdServer {
public:
    std::uint32_t getKind() const override { return 2; }
};

// Installs the game's scene hooks for one test and takes them all back afterwards.
struct GameSceneHooks {
    GameSceneHooks() { vireo::installGameScene(); }
    ~GameSceneHooks() {
        namespace s = vireo::scene;
        s::setSceneTaskIdServerFactory(nullptr);
        s::setSceneScriptCaller(nullptr);
        s::setFsmScriptInvoker(nullptr);
        s::setPlayerHandleSource(nullptr);
        s::setSceneFactory(nullptr);
        s::setSuspendSizeSource(nullptr);
        s::setMainQueueSource(nullptr);
    }
};

TEST(GameSceneTaskIds, SceneIdsCarryKindSixOverTheSharedCounterAndWrapBelowIt) {
    vireo::ThreadUtil::initialize();
    struct Case {
        std::int32_t seed;
        std::uint32_t first;
    } cases[] = {{0, 0x30000001u}, {0x7FFFFFE, 0x37FFFFFFu}, {0x7FFFFFF, 0x30000000u}, {0x0FFFFFFF, 0x30000000u}};
    for (const Case& c : cases) {
        vireo::main::initScriptTaskIds(c.seed);
        {
            GameSceneHooks hooks;
            const std::int32_t servers = vireo::main::ScriptTaskIdServer::getServerCount();
            auto* scene = new vireo::scene::Scene;
            EXPECT_EQ(vireo::main::ScriptTaskIdServer::getServerCount(), servers + 1);
            const std::uint32_t id = scene->nextTaskId();
            EXPECT_EQ(id, c.first) << std::hex << c.seed;
            EXPECT_TRUE(scene->isKnownTaskId(id));
            KindTwo other;
            EXPECT_EQ(other.issueId(), (2u << 27) | ((id + 1) & 0x7FFFFFFu));
            EXPECT_EQ(scene->nextTaskId() >> 27, 6u);
            scene->releaseTaskId(id);
            EXPECT_FALSE(scene->isKnownTaskId(id));
            delete scene;
            EXPECT_EQ(vireo::main::ScriptTaskIdServer::getServerCount(), servers + 1);  // KindTwo remains
        }
        EXPECT_EQ(vireo::main::ScriptTaskIdServer::getServerCount(), 0);
        vireo::main::testing::resetScriptTaskIds();
    }
}

}  // namespace
