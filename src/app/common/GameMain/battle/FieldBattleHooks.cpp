#include <app/common/GameMain/battle/FieldBattleHooks.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/field/FieldObjectManager.h>
#include <app/common/loader/AsyncLoader.h>

namespace vireo {

namespace {
constexpr std::int32_t kCharaLoader = 0;
constexpr std::int32_t kBgLoader = 4;

loader::AsyncLoader* loaderAt(std::int32_t index) {
    AppGame* game = getAppGame();
    loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
    return loaders != nullptr ? loaders->loader(index) : nullptr;
}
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
        return loaders == nullptr || loaders->isIdle(~0ull);
    };
    // The battle takes the light streams' sets down; the field's next map set streams again.
    services.stopFieldStreaming = [] {
        if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) objects->streams().releaseAll();
    };
    services.requestBgSet = [](const FixedName& mapSet) {
        if (loader::AsyncLoader* l = loaderAt(kBgLoader)) l->requestBgSet(mapSet, nullptr);
    };
    services.requestCharaSpec = [](const FixedName& charaSpec) {
        if (loader::AsyncLoader* l = loaderAt(kCharaLoader)) l->requestChrLoad(charaSpec, nullptr, 1);
    };
    // Battle banks load in the music layers' group, as the field's music loads its banks.
    services.requestSoundBank = [](const FixedName& bank, std::int32_t argument) {
        if (loader::AsyncLoader* l = loaderAt(kCharaLoader))
            l->requestSoundBank(FixedName::fromText("_bgm_script"), bank, 1, std::uint32_t(argument), 0);
    };
    return services;
}

void installFieldBattleServices() {
    db::setFieldBattleServices(makeFieldBattleServices());
}

}  // namespace vireo
