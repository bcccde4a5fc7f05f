/*
 * Resolves a handle's word through the battle's object table anew at each call; get stops the
 * program when nothing answers, while isValid reports and returns false.
 */
#include <app/common/battle/chara/BattleCharaHandle.h>
#include <app/common/battle/main/BattleMain.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

namespace vireo::battle {

BattleObject* BattleCharaHandle::get() const {
    BattleObject* object = BattleMain::getBattleObject(word_);
    if (object == nullptr)
        plat::os::fatal("BattleCharaHandle::get: handle 0x%08x names no character", unsigned(word_));
    return object;
}

bool BattleCharaHandle::isValid() const {
    if (word_ == -1) return false;
    const std::int32_t at = slot();
    // Slots from 0x8000 up read as negative and fail before the lookup.
    if (at >= 0 && at < kBattleObjectCount && BattleMain::getBattleObject(word_) != nullptr) return true;
    reportDebugError(nullptr, "src/app/common/battle/BattleChara", 151, 14,
                     "不正なバトルキャラハンドル握ってるのは誰でしょう。");
    return false;
}

}  // namespace vireo::battle
