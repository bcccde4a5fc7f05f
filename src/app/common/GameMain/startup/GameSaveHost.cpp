/*
 * Connects the save code to the application by forwarding its requests to the game's threads,
 * flags and loaders. File work travels as a function and argument packed into integers, is queued
 * for the initializer thread and is unpacked there by a small trampoline. Requests that can fail
 * report it through their return value.
 */
#include <app/common/GameMain/startup/GameSaveHost.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/loader/AsyncLoader.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo {

namespace {

// The loader the game routes save icons and GUI group loads to.
constexpr std::int32_t kSaveIconLoader = 1;

// Matches the queue's three-integer callback form; the casts must mirror those in postSaveWork,
// and the third integer is unused.
std::uintptr_t runWork(std::uintptr_t work, std::uintptr_t argument, std::uintptr_t) {
    reinterpret_cast<void (*)(void*)>(work)(reinterpret_cast<void*>(argument));
    return 0;
}

}  // namespace

// The creators' file work runs on "GameInitializer", the save worker.
bool GameSaveHost::postSaveWork(void (*work)(void*), void* argument) {
    DelegateQueue* queue = game_->GetInitializerQueue();
    AppThread* thread = game_->GetInitializerThread();
    // On false nothing was queued, so the work will not run and the caller still has its argument
    // to deal with.
    if (!queue || !thread || thread->isExitRequested()) return false;
    queue->postQueued(&runWork, thread, reinterpret_cast<std::uintptr_t>(work), reinterpret_cast<std::uintptr_t>(argument));
    // Signalled after the post, so the woken thread finds the work already queued. True means
    // queued, not finished: the argument must stay valid until the work has run.
    ThreadUtil::releaseSemaphore(thread->wakeSemaphore, 1);
    return true;
}

void GameSaveHost::setPause(bool paused) { game_->SetPause(paused, 0); }
bool GameSaveHost::isPaused() { return game_->IsPaused(); }
void GameSaveHost::pushFrameRateMode(std::int32_t mode) { game_->PushFrameRateMode(mode); }
void GameSaveHost::popFrameRateMode() { game_->PopFrameRateMode(); }
void GameSaveHost::waitFrame() { game_->WaitForInterval(1); }

bool GameSaveHost::isQuitting() {
    return game_->IsQuitRequested() || (game_->GetFlags() & (AppGame::FLAG_SHUTDOWN | AppGame::FLAG_SHUTDOWN_REQUEST));
}

bool GameSaveHost::wakeTrophyThread() {
    AppThread* thread = game_->GetTrophyThread();
    // False when the thread does not exist or the semaphore release fails.
    return thread && ThreadUtil::releaseSemaphore(thread->wakeSemaphore, 1);
}

// The scan's answer reaches the title menu (1 save files found, 2 none).
void GameSaveHost::setTitleStorageState(std::int32_t state) { gui::api::setTitleStorageStatus(state); }

bool GameSaveHost::requestSaveIcon(std::uint64_t fileId, std::uint32_t index, bool load) {
    loader::AsyncLoaderManager* loaders = game_->GetAsyncLoaderManager();
    loader::AsyncLoader* gui = loaders ? loaders->loader(kSaveIconLoader) : nullptr;
    return gui && gui->requestSaveIcon(fileId, index, load) != 0;
}

}  // namespace vireo
