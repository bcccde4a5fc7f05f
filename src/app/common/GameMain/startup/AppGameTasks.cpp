// The application's frame tasks: the 36 nodes, the 34 that are linked into the task table,
// and their bodies. Every body but the menu-texture and company-logo draws (and the motion
// node that is never linked) does nothing until the game is ready, and nothing for a
// service that does not exist.
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/gui/GameGuiHooks.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/debug/DebugUi.h>
#include <app/common/debug/LoadViewer/ViewerManager.h>
#include <app/common/debug_terminal/Terminal.h>
#include <app/common/gui/product/title/CompanyLogo.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/PrototypeMenuTour.h>

#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Util/Kinet/DebugUtility/Common/Control/PageInfo.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Fw/Framework/Movie/IPlayer.h>
#include <app/common/loader/AppGameFrame.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo {

namespace {
namespace Fw = Varn::Kiva::Engine::Fw::Framework;
using Varn::Kiva::Engine::Common::kMainThreadSlot;
using Varn::Kiva::Engine::Common::kSharedSlot;
}  // namespace

void AppGame::constructTasks() {
    using G = AppGame;
    auto* t = gameTasks_;
    constexpr std::int32_t M = kMainThreadSlot;
    constexpr std::int32_t S = kSharedSlot;
    t[0].Set<&G::DrawMenuTexture>(this, Fw::DRAW_FADE_SNAP1 + 1, M, "DRAW_MENU_TEXTURE_VIREO");
    t[1].Set<&G::DrawMovieTexture>(this, Fw::DRAW_FADE_SNAP1 + 3, M, "DRAW_MOVIE_TEXTURE_VIREO");
    t[2].Set<&G::DrawMovieScreen>(this, Fw::DRAW_MOVIE + 1, M, "DRAW_MOVIE_SCREEN_VIREO");
    t[3].Set<&G::DrawCompanyLogo>(this, Fw::DRAW_PLANE_FADE + 1, M, "DRAW_COMPANY_LOGO_VIREO");
    t[4].Set<&G::DrawBackBuffer>(this, Fw::DRAW_BACK_BUFFER + 1, M, "DRAW_BACK_BUFFER_VIREO");
    t[5].Set<&G::UpdateBattle>(this, Fw::UPDATE_CUT_SCHEDULER + 1, M, "UPDATE_BATTLE_VIREO");
    t[6].Set<&G::UpdateActor>(this, Fw::UPDATE_CUT_SCHEDULER + 3, M, "UPDATE_ACTOR_VIREO");
    t[7].Set<&G::UpdateActorCle>(this, Fw::UPDATE_CUT_SCHEDULER + 5, M, "UPDATE_ACTOR_VIREO_CLE");
    t[8].Set<&G::UpdateActor2>(this, Fw::UPDATE_CUT_SCHEDULER + 7, M, "UPDATE_ACTOR_VIREO_2");
    t[9].Set<&G::UpdateActorOth>(this, Fw::UPDATE_CUT_SCHEDULER + 9, M, "UPDATE_ACTOR_VIREO_OTH");
    t[10].Set<&G::UpdateActor3>(this, Fw::UPDATE_CUT_SCHEDULER + 11, M, "UPDATE_ACTOR_VIREO_3");
    t[11].Set<&G::UpdateActorHi>(this, Fw::UPDATE_CUT_SCHEDULER + 13, M, "UPDATE_ACTOR_VIREO_HI");
    t[12].Set<&G::UpdateActorLow>(this, Fw::UPDATE_CUT_SCHEDULER + 15, M, "UPDATE_ACTOR_VIREO_LOW");
    t[13].Set<&G::UpdateActor4>(this, Fw::UPDATE_CUT_SCHEDULER + 17, M, "UPDATE_ACTOR_VIREO_4");
    t[14].Set<&G::UpdateActorFix>(this, Fw::UPDATE_CUT_SCHEDULER + 19, M, "UPDATE_ACTOR_VIREO_FIX");
    t[15].Set<&G::UpdateActor5>(this, Fw::UPDATE_CUT_SCHEDULER + 21, M, "UPDATE_ACTOR_VIREO_5");
    t[16].Set<&G::UpdateGui>(this, Fw::UPDATE_CUT_SCHEDULER + 23, M, "UPDATE_GUI_VIREO");
    t[17].Set<&G::UpdateBg>(this, Fw::UPDATE_CUT_SCHEDULER + 25, M, "UPDATE_BG_VIREO");
    t[18].Set<&G::UpdateEffect>(this, Fw::UPDATE_CUT_SCHEDULER + 27, M, "UPDATE_EFFECT_VIREO");
    t[19].Set<&G::UpdatePreTransform>(this, Fw::UPDATE_MODEL_TRANSFORM + 49, M, "UPDATE_PRE_TRANSFORM_VIREO");
    t[20].Set<&G::UpdateActorWait>(this, Fw::UPDATE_ACTOR_END, M, "UPDATE_ACTOR_WAIT_VIREO");
    t[21].Set<&G::UpdatePhysicsLock>(this, Fw::UPDATE_MODEL_PHYSICS - 1, M, "UPDATE_PHYSICS_LOCK_VIREO");
    t[22].Set<&G::UpdatePhysicsUnlock>(this, Fw::UPDATE_MODEL_PHYSICS + 1, M, "UPDATE_PHYSICS_UNLOCK_VIREO");
    t[23].Set<&G::UpdateScene>(this, Fw::UPDATE_SCENE + 1, M, "UPDATE_SCENE_VIREO");
    t[24].Set<&G::UpdateSceneChr>(this, Fw::UPDATE_SCENE + 3, M, "UPDATE_SCENE_VIREO_CHR");
    t[25].Set<&G::UpdateScene2>(this, Fw::UPDATE_SCENE + 5, M, "UPDATE_SCENE_VIREO_2");
    t[26].Set<&G::UpdateSceneCle>(this, Fw::UPDATE_SCENE + 7, M, "UPDATE_SCENE_VIREO_CLE");
    t[27].Set<&G::UpdateScene3>(this, Fw::UPDATE_SCENE + 9, M, "UPDATE_SCENE_VIREO_3");
    t[28].Set<&G::UpdateScenePath>(this, Fw::UPDATE_SCENE + 10, S, "UPDATE_SCENE_VIREO_PATH");
    // Three nodes of one name that differ only in the part they pass.
    t[29].Set<&G::UpdateScenePathPart0>(this, Fw::UPDATE_SCENE + 11, S, "UPDATE_SCENE_VIREO_PATH_");
    t[30].Set<&G::UpdateScenePathPart1>(this, Fw::UPDATE_SCENE + 11, S, "UPDATE_SCENE_VIREO_PATH_");
    t[31].Set<&G::UpdateScenePathPart2>(this, Fw::UPDATE_SCENE + 11, S, "UPDATE_SCENE_VIREO_PATH_");
    t[32].Set<&G::UpdateVfxSniffCamera>(this, Fw::UPDATE_MULTI_SCREEN_MANAGER + 1, M, "UPDATE_VFX_SNIFF_CAMERA");
    t[33].Set<&G::UpdateModelMotion2nd>(this, Fw::UPDATE_MODEL_MOTION + 51, M, "UPDATE_MODEL_MOTION_2ND");
    t[34].Set<&G::IntervalDebugMenu>(this, Fw::INTERVAL_DEBUG_MENU + 1, M, "INTERVAL_DEBUG_MENU_VIREO");
    // The blank node: no call, no name, outside every row.
    t[35].invoker = nullptr;
    t[35].object = nullptr;
    t[35].row = -1;
    t[35].threadSlot = kSharedSlot;
    t[35].name = nullptr;
}

void AppGame::linkTasks() {
    Varn::Kiva::Engine::Common::TaskTable* table = GetTaskScheduler().GetTable();
    // The five draw tasks, the 28 update tasks, then the debug menu; the motion node (33)
    // and the blank node (35) stay out.
    for (std::int32_t i = 0; i <= 32; ++i) table->AddTask(&gameTasks_[i]);
    table->AddTask(&gameTasks_[34]);
}

// --- Draw rows ---

void AppGame::DrawMenuTexture(std::int32_t*) {
    if (services_.gui && services_.guiSteps) services_.guiSteps->drawMenuTexture();
}

void AppGame::DrawMovieTexture(std::int32_t*) {
    // The player's frame goes into the render interface's movie texture, which does not
    // exist yet: nothing to draw into.
    if (!IsReady() || !services_.moviePlayer || !services_.moviePlayer->IsPlaying()) return;
}

void AppGame::DrawMovieScreen(std::int32_t*) {
    // The full-screen copy onto the back buffer waits for the render interface as well.
    if (!IsReady() || !services_.moviePlayer || !services_.moviePlayer->IsPlaying()) return;
}

void AppGame::DrawCompanyLogo(std::int32_t*) {
    // Runs before the game is ready too, while the logos last.
    if (services_.companyLogo && services_.companyLogo->isRunning()) services_.companyLogo->draw();
}

void AppGame::DrawBackBuffer(std::int32_t*) {
    if (IsReady() && services_.guiSteps) services_.guiSteps->drawBackBuffer();
}

// --- Update rows ---

void AppGame::UpdateBattle(std::int32_t* ticks) {
    if (IsReady() && services_.battle) services_.battle->onUpdate(ticks);
}

void AppGame::UpdateActor(std::int32_t* ticks) {
    if (IsReady() && services_.actor) services_.actor->onUpdate(ticks);
}

#define VIREO_ACTOR_ROW(Body, Call)                                      \
    void AppGame::Body(std::int32_t* ticks) {                            \
        if (IsReady() && services_.actorRows) services_.actorRows->Call; \
    }

VIREO_ACTOR_ROW(UpdateActorCle, updateActorCle(ticks))
VIREO_ACTOR_ROW(UpdateActor2, updateActor2(ticks))
VIREO_ACTOR_ROW(UpdateActorOth, updateActorOth(ticks))
VIREO_ACTOR_ROW(UpdateActor3, updateActor3(ticks))
VIREO_ACTOR_ROW(UpdateActorHi, updateActorHi(ticks))
VIREO_ACTOR_ROW(UpdateActorLow, updateActorLow(ticks))
VIREO_ACTOR_ROW(UpdateActor4, updateActor4(ticks))
VIREO_ACTOR_ROW(UpdateActorFix, updateActorFix(ticks))
VIREO_ACTOR_ROW(UpdateActor5, updateActor5(ticks))
VIREO_ACTOR_ROW(UpdatePreTransform, updatePreTransform(ticks))
VIREO_ACTOR_ROW(UpdateSceneChr, updateSceneChr(ticks))
VIREO_ACTOR_ROW(UpdateScene2, updateScene2(ticks))
VIREO_ACTOR_ROW(UpdateSceneCle, updateSceneCle(ticks))
VIREO_ACTOR_ROW(UpdateScene3, updateScene3(ticks))
VIREO_ACTOR_ROW(UpdateScenePath, updateScenePath(ticks))
VIREO_ACTOR_ROW(UpdateScenePathPart0, updateScenePathPart(ticks, 0))
VIREO_ACTOR_ROW(UpdateScenePathPart1, updateScenePathPart(ticks, 1))
VIREO_ACTOR_ROW(UpdateScenePathPart2, updateScenePathPart(ticks, 2))
VIREO_ACTOR_ROW(UpdateVfxSniffCamera, updateVfxSniffCamera(ticks))

#undef VIREO_ACTOR_ROW

void AppGame::UpdateGui(std::int32_t* ticks) {
    if (!IsReady()) return;
    // The field's pre-GUI step comes with the field interface.
    if (services_.gui) services_.gui->onUpdate(ticks);
    if (debugOptionWord(kDebugFieldPhotoWord) & kDebugFieldPhotoSwitch) stepSnsCameraStart();
}

void AppGame::UpdateBg(std::int32_t* ticks) {
    if (IsReady() && services_.bg) services_.bg->onUpdate(ticks);
}

void AppGame::UpdateEffect(std::int32_t* ticks) {
    if (IsReady() && services_.effect) services_.effect->onUpdate(ticks);
}

void AppGame::UpdateActorWait(std::int32_t*) {}

void AppGame::UpdatePhysicsLock(std::int32_t*) {
    if (!IsReady()) return;
    ThreadUtil::MutexEx::lock(&physicsLock_, 0);
    if (physicsLock_.lockCount != 1)
        plat::os::fatal("[appGame] the physics lock was already held (count %d) when its row began", physicsLock_.lockCount - 1);
    physicsOwnerThread_ = ThreadUtil::getCurrentThreadId();
}

void AppGame::UpdatePhysicsUnlock(std::int32_t*) {
    // Only the row that took the lock gives it back.
    if (!IsReady() || physicsOwnerThread_ != ThreadUtil::getCurrentThreadId()) return;
    physicsOwnerThread_ = 0;
    ThreadUtil::MutexEx::unlock(&physicsLock_);
}

void AppGame::UpdateScene(std::int32_t* ticks) {
    if (!IsReady()) return;
    if (services_.battle) services_.battle->updateScene(ticks);
    if (services_.actor) services_.actor->updateScene(ticks);
}

void AppGame::UpdateModelMotion2nd(std::int32_t*) {
    // Never linked: the population manager's motion step stays out of the frame.
}

void AppGame::IntervalDebugMenu(std::int32_t* ticks) {
    // Every frame, the product too: the printed lines start again at the top.
    debug::DebugDraw::resetPrintLine();
    if (!IsReady()) return;
    // The prototype menus' frame update; only a developer's run has their manager, and it
    // runs them with the other debug components off.
    if (PrototypeMenu::getPrototypeMenuManager()) {
        PrototypeMenu::updateMenus(ticks ? *ticks : 0);
        PrototypeMenu::stepPrototypeMenuTour();
    }
    // The debug UI toolkit (started only with "enable_chervil"; nothing before that); a
    // developer's run with the debug tool windows runs it with the other debug components off.
    const bool toolWindows = (debugOptionWord(kDebugToolWindowsWord) & kDebugToolWindowsSwitch) != 0;
    if (toolWindows) debug::updateDebugUi(ticks ? std::uint32_t(*ticks) : 0);
    if (GetFlags() & kFlagDebugOff) return;
    // The physics debug pages' control, with the frame's time in seconds.
    ::Varn::Kiva::Util::Kinet::DebugUtility::Common::Control::physicsDebugPageControl().Update(
        float(ticks ? *ticks : 0) / 300000.0f);
    if (!toolWindows) debug::updateDebugUi(ticks ? std::uint32_t(*ticks) : 0);
    // The debug terminal's step, then the viewers' refresh and tiling.
    debug::terminal::updateTerminal();
    if (auto* viewers = debug::LoadViewer::ViewerManager::instance()) viewers->update();
}

}  // namespace vireo
