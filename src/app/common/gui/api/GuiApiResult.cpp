// The facade's answers for the battle result screen: whether scores can be posted, and the
// text of an item-obtained notice.
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/sns/SnsClient.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vireo::gui::api {

bool isSnsPostAvailable() {
    if (!db::hasDatabaseConfig() || db::snsDisabledBySetting() || !sns::isSnsServiceAvailable()) return false;
    return db::getConfigFlag(16) && !db::getConfigFlag(22);
}

char* formatItemGetText(char* out, std::size_t size, const char* item16, std::int32_t count) {
    if (!out || size == 0) return out;
    out[0] = '\0';
    if (!getGuiManager() || !item16) return out;
    FixedName name{};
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
    pattern.set(item.getKind() == 5 ? "$m_res_fl_abi" : (count <= 1 ? "$m_res_fl_iget" : "$m_res_fl_iget2"));
    const GuiTextArgument argument{decorated, count};
    util::localizeTextCodes(out, size, pattern.text() ? pattern.text() : GuiString::emptyText(), &argument, 1);
    return out;
}

char* getItemNameText(char* out, const FixedName& item, std::size_t size) {
    if (!out || size == 0) return out;
    out[0] = '\0';
    const db::ItemRef ref(item);
    // An item without a row in the resident item sheet has no name to show.
    if (item.isEmpty() || !ref.itemRecord()) return out;
    ref.getDisplayName(out, std::int32_t(std::min<std::size_t>(size, 0x7FFFFFFF)));
    return out;
}

char* formatItemPairGetText(char* out, std::size_t size, const FixedName& first, const FixedName& second) {
    if (!out || size == 0) return out;
    out[0] = '\0';
    GuiManager* manager = getGuiManager();
    if (!manager) return out;
    GuiManagerHold hold(manager);
    // At most 127 characters of each name.
    char names[2][128] = {};
    getItemNameText(names[0], first, sizeof names[0]);
    getItemNameText(names[1], second, sizeof names[1]);
    GuiString pattern;
    pattern.set("$m_res_fl_agetn");
    const GuiTextArgument arguments[2] = {{names[0], 1}, {names[1], 1}};
    util::localizeTextCodes(out, size, pattern.text() ? pattern.text() : GuiString::emptyText(), arguments, 2);
    return out;
}

std::int32_t showItemGetMessage(const char*, const FixedName& item, std::int32_t count, const char* extra,
                                std::int32_t, bool convertExtra, std::int32_t, bool special) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    char text[kItemGetTextBytes] = {};
    const bool isItem = !(item == FixedName{});
    if (isItem)
        formatItemGetText(text, sizeof text, item.chars, count);
    else
        formatDovinGetText(text, sizeof text, count);
    if (extra && extra[0]) {
        const std::size_t used = std::strlen(text);
        const std::size_t room = sizeof text - 1 - used;
        bool appended = false;
        if (convertExtra) {
            const std::int32_t need = util::utf8ToText(nullptr, extra);
            if (need >= 0 && std::size_t(need) <= room) {
                std::string converted(std::size_t(need) + 1, '\0');
                util::utf8ToText(converted.data(), extra);
                std::memcpy(text + used, converted.data(), std::size_t(need));
                text[used + std::size_t(need)] = '\0';
                appended = true;
            }
        }
        // Too long once converted (or not to be converted): the bytes as they are, cut.
        if (!appended) std::strncat(text, extra, room);
    }
    const db::ItemRef ref(item);
    // The kinds the tree can tell: a special reward, an ability item (the linked ability's
    // notice), else a plain item or money.
    const std::int32_t type = special ? 6 : (isItem && ref.getKind() == 5) ? 23 : 5;
    GuiManagerHold hold(manager);
    return manager->createBattleStartMessage(type, 2000, text, 0, 4, true);
}

}  // namespace vireo::gui::api
