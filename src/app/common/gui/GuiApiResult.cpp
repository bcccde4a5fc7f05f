// The facade's answers for the battle result screen: whether scores can be posted, and the
// text of an item-obtained notice.
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/sns/SnsClient.h>

#include <cstring>

namespace vireo::gui::api {

// The config check comes first, so the flags are read only when a config exists. Posting then
// needs flag 16 set and flag 22 clear.
bool isSnsPostAvailable() {
    if (!db::hasDatabaseConfig() || db::snsDisabledBySetting() || !sns::isSnsServiceAvailable()) return false;
    return db::getConfigFlag(16) && !db::getConfigFlag(22);
}

char* formatItemGetText(char* out, std::size_t size, const char* item16, std::int32_t count) {
    if (!out || size == 0) return out;
    // Emptied before the next test, so an early return still leaves the caller a terminated
    // string.
    out[0] = '\0';
    if (!getGuiManager() || !item16) return out;
    FixedName name{};
    // Copies the full fixed size whatever the text's length, so item16 must point to that many
    // readable bytes.
    std::memcpy(name.chars, item16, FixedName::kSize);
    const db::ItemRef item(name);
    char shown[128] = {};
    if (item.itemRecord()) {
        item.getDisplayName(shown, sizeof shown);
    } else {
        std::memcpy(shown, item16, FixedName::kSize);  // 16 bytes need not end in a NUL
    }
    char decorated[256] = {};
    util::formatItemName(decorated, sizeof decorated, shown, item.getIconKind());
    GuiString pattern;
    // Kind 5 is tested before the count: kind 5 with count 3 still takes $m_res_fl_abi, while
    // another kind takes $m_res_fl_iget for count 1 and $m_res_fl_iget2 for count 2.
    pattern.set(item.getKind() == 5 ? "$m_res_fl_abi" : (count <= 1 ? "$m_res_fl_iget" : "$m_res_fl_iget2"));
    const GuiTextArgument argument{decorated, count};
    util::localizeTextCodes(out, size, pattern.text() ? pattern.text() : GuiString::emptyText(), &argument, 1);
    return out;
}

}  // namespace vireo::gui::api
