/*
 * Gives the field battle code of the database its access to the main queue and the async loaders.
 * The functions capture nothing and look up the application on each call, so they hold no pointer
 * that could go stale.
 */
#include "FieldBattleHooks.h"

#include "AppGame.h"

#include <app/common/loader/AsyncLoader.h>

namespace vireo {

namespace {
constexpr std::int32_t kBgLoader = 4;
}  // namespace

db::FieldBattleServices makeFieldBattleServices() {
    db::FieldBattleServices services;
    services.mainQueue = []() -> DelegateQueue* {
        AppGame* game = getAppGame();
        return game != nullptr ? game->GetMainQueue() : nullptr;
    };
    services.loaderIdle = [] {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
        // The mask has all 64 bits set. Without loaders the answer is idle, as there is nothing to
        // wait for.
        return loaders == nullptr || loaders->isIdle(~0ull);
    };
    services.requestBgSet = [](const FixedName& mapSet) {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
        if (loaders != nullptr) loaders->loader(kBgLoader)->requestBgSet(mapSet, nullptr);
    };
    return services;
}

void installFieldBattleServices() {
    db::setFieldBattleServices(makeFieldBattleServices());
}

}  // namespace vireo
