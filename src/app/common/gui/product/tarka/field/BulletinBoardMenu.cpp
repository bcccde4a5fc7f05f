#include <app/common/gui/product/tarka/field/BulletinBoardMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/tarka/field/FieldLabelText.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace vireo::gui::tarka::field {
namespace {

constexpr std::uint32_t kReportRole = 18, kListRole = 12;
constexpr std::size_t kEntryBytes = 384;

// A text id localised with one count.
std::string withCount(const char* id, std::int32_t count) {
    std::string pattern;
    resolvedText(&pattern, id);
    const GuiTextArgument argument{GuiString::emptyText(), count};
    char out[256] = {};
    util::localizeTextCodes(out, sizeof out, pattern.c_str(), &argument, 1);
    return out;
}

// Appends piece when it fits whole with the terminator.
bool appendWhole(char* out, std::size_t size, std::size_t* used, const char* piece, std::size_t length) {
    if (*used + length + 1 > size) return false;
    std::memcpy(out + *used, piece, length);
    *used += length;
    out[*used] = 0;
    return true;
}

}  // namespace

void QuestListImpl::clear() {
    std::memset(ids_, 0, sizeof ids_);
    count_ = 0;
}

bool QuestListImpl::append(std::int32_t id) {
    if (count_ >= kCapacity) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "掲示板クエスト数が最大値<%d>を超えています！？",
                         int(kCapacity));
        return false;
    }
    ids_[count_++] = id;
    return true;
}

std::int32_t QuestListImpl::at(std::uint32_t index) const {
    if (index >= kCapacity) {
        reportDebugError(nullptr, __FILE__, __LINE__, kListRole, "選択しているIndex<%d>は最大値を超えた！", int(index));
        return 0;
    }
    return ids_[index];
}

std::int32_t BulletinBoardMenu::detailState(bool singleQuest, std::int32_t id, bool accepted, bool conditionMet) {
    if (!singleQuest && isBoardQuest(id) && conditionMet) return 10;
    return accepted ? 9 : 11;
}

const char* BulletinBoardMenu::rankText(std::int32_t questId, std::int32_t rank) {
    static const char* const kRanks[4] = {"", "$f_bltn_icn03", "$f_bltn_icn04", "$f_bltn_icn05"};
    if (rank >= 0 && rank <= 3) return kRanks[rank];
    reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                     "クエスト<%d>のランク設定が<%d>になっています！１～３に指定してください！", int(questId), int(rank));
    return "";
}

std::size_t BulletinBoardMenu::formatItemList(const ClearItem items[3], char* out, std::size_t size,
                                              const char* separator, std::size_t separatorLength,
                                              std::int32_t iconMode, bool ownedCounts) {
    if (out == nullptr || size == 0) return 0;
    out[0] = 0;
    if (separator == nullptr) separatorLength = 0;
    std::size_t used = 0;
    bool first = true;
    for (std::int32_t i = 0; i < 3; ++i) {
        const ClearItem& item = items[i];
        if (item.name.isEmpty()) continue;
        // One entry at a time in its own buffer, every piece bounded; then the whole entry or
        // nothing goes into out.
        char entry[kEntryBytes] = {};
        std::size_t n = 0;
        if (!first) {
            if (separatorLength + 1 > sizeof entry) break;
            std::memcpy(entry, separator, separatorLength);
            n = separatorLength;
        }
        const db::ItemRef ref(item.name);
        std::string name;
        if (ref.itemRecord() != nullptr) {
            FixedName textId{};
            db::getStyleItemName(&textId, &item.name);
            resolvedText(&name, textId.c_str());
            const std::int32_t icon = ref.getIconKind() & 0xFF;
            char named[kEntryBytes] = {};
            if (iconMode == 1) {
                util::formatNameWithIcon(named, sizeof named, name.c_str(), icon);
            } else {
                char glyph[8] = {};
                util::makeIconGlyph(glyph, icon);
                std::snprintf(named, sizeof named, "%s%s", glyph, name.c_str());
            }
            name = named;
        } else {
            name = item.name.c_str();
        }
        std::string tail = withCount("$f_bltn_info13", item.count);
        if (ownedCounts) tail += withCount("$f_bltn_info10", ref.getBagCount());
        const int written = std::snprintf(entry + n, sizeof entry - n, "%s%s", name.c_str(), tail.c_str());
        if (written < 0 || std::size_t(written) >= sizeof entry - n) break;
        n += std::size_t(written);
        if (!appendWhole(out, size, &used, entry, n)) break;
        first = false;
    }
    return used;
}

}  // namespace vireo::gui::tarka::field
