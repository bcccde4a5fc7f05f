// What the zone's two service adapters share: the application's asynchronous loaders by
// index (null outside the loader count, without a game or without a loader manager).
#pragma once
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/loader/AsyncLoader.h>

#include <cstdint>

namespace vireo {

constexpr std::int32_t kSecondLoader = 1;

inline loader::AsyncLoader* loaderOf(AppGame* game, std::int32_t index) {
    loader::AsyncLoaderManager* loaders = game ? game->GetAsyncLoaderManager() : nullptr;
    return loaders && index >= 0 && index < loader::kAsyncLoaderCount ? loaders->loader(index) : nullptr;
}

}  // namespace vireo
