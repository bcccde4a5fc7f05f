/*
 * Prepares story texts for display and reads facts out of their ids. readTextLine cuts a line from
 * a running cursor and passes it through localizeSpecialCodes, which depends on the current
 * language and area. The id routines find the speaker code by its position and leave the lookup to
 * the speaker table, while isForcedSubtitle asks a datasheet first and the field's text record
 * second.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/util/GuiSpeakerTable.h>
#include <app/common/gui/util/GuiStoryText.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>

namespace vireo::gui::util {

void localizeSpecialCodes(char* text, std::int32_t language, std::int32_t area) {
    if (!text) return;
    const bool eastern = language >= 8 && language <= 10;
    const bool marks = area == 2;
    const bool latinRow = (area == 5 || area == 6) && eastern;
    if (!marks && !latinRow) return;
    auto* p = reinterpret_cast<unsigned char*>(text);
    // The walk goes by whole characters, since a trail byte can also be 0xA1 or 0x85 and must not
    // be taken for a lead. In area 2 and language 8, 0xA1 0xA7 becomes 0x80 'S'.
    while (*p) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // A lead right before the terminator has no partner: the text ends there.
        if (!p[1]) return;
        if (marks && p[0] == 0xA1 && (p[1] == 0xA7 || p[1] == 0xA8)) {
            p[1] = p[1] == 0xA7 ? 'S' : 'T';
            p[0] = eastern ? 0x80 : 0x85;
        } else if (latinRow && p[0] == 0x85) {
            p[0] = 0x80;
        }
        p += 2;
    }
}

void localizeSpecialCodes(char* text) {
    // An area of -1 matches no case, so the text stays as it is until the region settings are
    // ready.
    const std::int32_t area = main::isRegionSettingsReady() ? main::getAreaRaw() : -1;
    localizeSpecialCodes(text, currentTextLanguage(), area);
}

char* readTextLine(char* buffer, std::int32_t length, const char** cursor) {
    if (!buffer || length <= 0 || !cursor) return buffer;
    const char* p = *cursor ? *cursor : "";
    std::int32_t n = 0;
    // A full buffer ends the loop before the newline is reached, and the next call goes on with
    // the rest of the same line. Dropped carriage returns take no room.
    while (*p && n < length - 1) {
        if (*p == '\n') {
            ++p;
            break;
        }
        if (*p != '\r') buffer[n++] = *p;
        ++p;
    }
    buffer[n] = '\0';
    if (*cursor) *cursor = p;
    localizeSpecialCodes(buffer);
    return buffer;
}

const char* speakerTextIdForCode(const char* textId) {
    if (!textId || textId[0] != '$') return nullptr;
    const std::size_t n = std::strlen(textId);
    if (n < 2) return nullptr;
    return speakerNameTextId(speakerIndexForCode(textId + n - 2));
}

std::int32_t speakerIndexForTextId(const char* textId) {
    if (!textId || textId[0] != '$') return -1;
    const std::size_t n = strnlen(textId, 16);
    if (n <= 10) return -1;
    // With the code at 13 an id needs at least 15 characters: at 14, 13 + 2 > 14 gives -1.
    const std::size_t at = textId[1] == 'm' || textId[1] == 'z' ? 10 : 13;
    if (at + 2 > n) return -1;
    return speakerIndexForCode(textId + at);
}

bool isForcedSubtitle(const char* textId, IGuiFieldInterface* field) {
    if (!textId || !*textId) return false;
    FixedName id{};
    std::memcpy(id.chars, textId, strnlen(textId, FixedName::kSize));
    if (ds::DatasheetManager* sheets = ds::DatasheetManager::instance()) {
        // find takes the manager's lock; the row is read while the sheet stays mapped.
        if (ds::Datasheet* options = sheets->find(FixedName::fromText("r_txt_opt"))) {
            const std::uint8_t* row = options->findRecord(id);
            if (row && (row[0] & 1) != 0) return true;
        }
    }
    if (!field) return false;
    // The key is the id moved down by one byte, which drops the leading character and leaves the
    // last byte zero.
    char key[FixedName::kSize] = {};
    std::memcpy(key, id.chars + 1, FixedName::kSize - 1);
    char linked[FixedName::kSize] = {};
    if (!field->findTalkLinkedName(key, linked)) return false;
    for (char c : linked)
        if (c) return false;
    return true;
}

}  // namespace vireo::gui::util
