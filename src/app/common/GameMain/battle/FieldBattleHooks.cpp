/*
 * Builds the set of callbacks through which the field battle set-up reaches the running
 * application, and hands it over. The callbacks that need the game, its loaders or the field's
 * objects look them up on every call instead of capturing a pointer, so the set can be installed
 * before those exist. When the target is missing they do nothing, or answer null, false or idle.
 * No state is kept here between calls.
 */
#include <app/common/GameMain/battle/FieldBattleHooks.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/loader/AsyncLoader.h>

namespace vireo {

namespace {
// Positions in the loader manager: character specs and sound banks go to the first, background
// sets to the second.
constexpr std::int32_t kCharaLoader = 0;
constexpr std::int32_t kBgLoader = 4;

// Null as soon as the game, its manager or the loader is missing; the hooks below then drop their
// request without a report.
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
        // No manager counts as idle, so a wait on this hook ends even without a game. The argument
        // has all 64 bits set.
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
    services.releaseCharaSpec = [](const FixedName& charaSpec) {
        if (loader::AsyncLoader* l = loaderAt(kCharaLoader)) l->requestChrRelease(charaSpec, 1);
    };
    // Battle banks load in the music layers' group, as the field's music loads its banks.
    services.requestSoundBank = [](const FixedName& bank, std::int32_t argument) {
        if (loader::AsyncLoader* l = loaderAt(kCharaLoader))
            l->requestSoundBank(FixedName::fromText("_bgm_script"), bank, 1, std::uint32_t(argument), 0);
    };
    // The encounter's record: the touched symbol as the field keeps it (no enemy-symbol list
    // numbers it), the player's matrix, and the symbol marked as in battle while the record
    // holds it.
    services.symbolObject = [](std::int32_t objectId, FixedName* name, FixedName* group, db::Matrix44* matrix,
                               std::int32_t* symbolIndex) {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects != nullptr ? objects->getObject(objectId) : nullptr;
        // An unknown object returns before any output is written, so the caller's values stay as
        // they were.
        if (record == nullptr) return false;
        *name = record->name;
        *group = FixedName{};
        field::api::GetObjectMatrix(objectId, matrix);
        *symbolIndex = -1;
        return true;
    };
    services.playerState = [](db::Matrix44* matrix, db::Matrix44* second, float* value) {
        // One matrix is fetched and copied, so both outputs are equal, and the value is a fixed 0.
        field::api::GetPlayerMatrix(matrix);
        *second = *matrix;
        *value = 0.0f;
    };
    services.markSymbol = [](std::int32_t objectId) {
        field::api::MarkObject(objectId);
        // Asked again after marking, so the answer is the symbol's actual state and not just that
        // the request was made.
        return field::api::IsObjectMarked(objectId);
    };
    services.unmarkSymbol = [](std::int32_t objectId) { field::api::UnmarkObject(objectId); };
    return services;
}

void installFieldBattleServices() {
    db::setFieldBattleServices(makeFieldBattleServices());
}

}  // namespace vireo
