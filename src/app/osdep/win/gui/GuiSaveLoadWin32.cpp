#include <app/osdep/win/gui/GuiSaveLoadWin32.h>

#include <app/osdep/win/gui/SaveSlotTexts.h>

#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>
#include <app/common/main/SaveSlotManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {
namespace {

constexpr const char* kQuestionWindow = "#SaveLoadMsg";
constexpr const char* kProgressWindow = "#SaveLoadMsg2";
constexpr const char* kDescriptionWindow = "#SaveLoadMsg3";
constexpr std::int32_t kTileWidth = GuiSaveLoadWin32::kSlotWidth, kTileHeight = GuiSaveLoadWin32::kSlotHeight;
constexpr float kTileGap = float(kTileWidth + GuiSaveLoadWin32::kSlotGap);
constexpr std::uint32_t kTileColour = 0xC00A1430, kFocusColour = 0xE0183060;  // 0x80 is full intensity
constexpr std::uint32_t kTextColour = 0xFFFFFFFF;
constexpr std::uint32_t kThumbnailColour = 0xFF808080;

// Adds a line to a text ("" stays one line).
void appendLine(char* text, std::size_t size, const char* line) {
    const std::size_t used = std::strlen(text);
    std::snprintf(text + used, size - used, "%s%s", used ? "\n" : "", line);
}

void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}

enum Sound : std::int32_t { kSoundError = 3, kSoundConfirm = 4, kSoundCursor = 5 };

main::SaveSlotManager* slots() { return main::getSaveSlotManager(); }

bool windowOpen(const char* name) { return getGuiManager()->findWindow(name) >= 0; }

void closeNamed(const char* name) {
    std::int32_t id = getGuiManager()->findWindow(name);
    if (id >= 0) getGuiManager()->closeWindow(id);
}

// The text of an id with one value put in its placeholder; "" for an unknown id.
void localize(char* out, std::size_t size, const char* id, const char* value) {
    GuiString text;
    text.set(id);
    GuiTextArgument argument;
    argument.text = value ? value : "";
    util::localizeTextCodes(out, size, text.text() ? text.text() : "", &argument, 1);
}

constexpr std::int32_t kAutomaticSlot = 50;

// A slot's save name as the game gives it: the slot's name, or the save data's title for the
// automatic slot.
void currentGameName(char* out, std::size_t size, std::int32_t slot) {
    if (slot == kAutomaticSlot)
        api::getSaveDataTitle(out, size);
    else
        api::getSaveSlotName(out, size, slot);
}

// Where the lines around the list stand: the title above the focused tile, the focused
// entry's name and detail under it, then the help line, and the button guide at the bottom;
// each centred on the screen, as the screen's message windows are.
constexpr float kTitleY = 180.0f, kNameY = 378.0f, kDetailY = 406.0f, kHelpY = 460.0f, kGuideY = 620.0f;
constexpr std::int32_t kScreenWidth = 1280, kLineHeight = 28;
// The windows the screen opens stand under the help line and above the button guide, so that
// none covers a line it speaks of (a question and "Loading..." under the focused entry's
// detail): a three-line question at kMessageY ends above the guide, and the one-line notice of
// the outcome at kNoticeY under a one-line progress window.
constexpr std::int32_t kMessageY = 500;
constexpr std::int32_t kNoticeY = 560;
constexpr std::int32_t kCentredAtTop = 3;

GuiTextLabel* newCentredLine(float y) {
    GuiTextLabel* line = newTextLabel(0, 0.0f, y);
    line->alignText(kCentredAtTop, kScreenWidth, kLineHeight);
    return line;
}

}  // namespace

GuiSaveLoadWin32::GuiSaveLoadWin32(bool saveMode, std::int32_t slotCount, bool gameEntryFlag, std::int32_t gameEntryIndex)
    : GuiSaveLoadScreen("#SaveLoadWin32"),
      saveMode_(saveMode ? 1 : 0),
      slotCount_(slotCount < 0 ? 0 : slotCount),
      gameEntryFlag_(gameEntryFlag),
      gameEntryIndex_(gameEntryIndex) {
    if (slotCount_ >= kMaxSlots) {
        slotCount_ = kMaxSlots;
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "セーブデータ数が最大");
    }
    listFull_ = saveMode_ && slotCount_ >= kMaxSlots ? 1 : 0;
    entryCount_ = slotCount_ + (saveMode_ && !listFull_ ? 1 : 0);
    if (entryCount_ == 0) state_ = 7;
    layOut();
    relabel();
    buildTree();
    refreshTree();
}

void GuiSaveLoadWin32::buildTree() {
    std::memcpy(tileImage_, "none", 4);
    put32(tileImage_ + 0x20, kTileWidth);
    put32(tileImage_ + 0x24, kTileHeight);
    for (int c = 0; c < 4; ++c) put32(tileImage_ + 0x30 + 4 * c, kTileColour);
    put32(tileSource_ + 4, 1);
    auto* root = new GuiFrame();
    list_ = new GuiFrame();
    root->appendChild(list_);
    for (std::int32_t i = 0; i < kMaxEntries; ++i) {
        auto* frame = new GuiFrame();
        auto* rect = new GuiPrimitiveRectangle();
        rect->setImage(tileImage_);
        rect->setSource(tileSource_);
        frame->appendChild(rect);
        // The thumbnail frames the tile by 4 on every side, under the tile's text.
        auto* thumbnail = new GuiPrimitiveRectangle();
        thumbnail->setSource(tileSource_);
        thumbnail->position = GuiActionObject::Vector{float(kSlotMargin), float(kSlotMargin), 0.0f, 1.0f};
        thumbnail->setHidden(true);
        frame->appendChild(thumbnail);
        thumbnails_[i] = thumbnail;
        auto* label = new GuiTextLabel();
        label->fontSlot = 1;  // the 16-pixel font: a saved time fits a line
        label->position = GuiActionObject::Vector{8.0f, 12.0f, 0.0f, 1.0f};
        label->boxWidth = kTileWidth - 16;
        label->boxHeight = kTileHeight - 24;
        std::uint8_t colour[4];
        argbToRgba(kTextColour, colour);
        for (int c = 0; c < 4; ++c) label->colors[0][c] = label->colors[1][c] = colour[c];
        frame->appendChild(label);
        frame->setHidden(true);
        list_->appendChild(frame);
        tileFrames_[i] = frame;
        tiles_[i] = rect;
        tileLabels_[i] = label;
    }
    titleLine_ = newCentredLine(kTitleY);
    nameLine_ = newCentredLine(kNameY);
    detailLine_ = newCentredLine(kDetailY);
    helpLine_ = newCentredLine(kHelpY);
    guideLine_ = newCentredLine(kGuideY);
    for (GuiTextLabel* line : {titleLine_, nameLine_, detailLine_, helpLine_, guideLine_}) root->appendChild(line);
    localize(titleText_, sizeof titleText_, saveMode_ ? "$xsave_09" : "$xsave_10", nullptr);
    titleLine_->textId = titleText_;
    nameLine_->textId = nameText_;
    detailLine_->textId = detailText_;
    helpLine_->textId = helpText_;
    guideLine_->textId = guideText_;
    setRoot(root);
    adoptRootTree();
}

void GuiSaveLoadWin32::rewriteLines() {
    nameText_[0] = detailText_[0] = helpText_[0] = 0;
    main::SaveSlotManager* manager = slots();
    const std::int32_t current = manager ? manager->currentGameSlot() : -1;
    char name[96] = {};
    if (!saveMode_) {
        localize(helpText_, sizeof helpText_, "$xsave_11", nullptr);
    } else if (current < 0) {
        localize(helpText_, sizeof helpText_, "$xsave_00", nullptr);
    } else {
        currentGameName(name, sizeof name, current);
        localize(helpText_, sizeof helpText_, "$xsave_23", name);
    }
    if (usable(focus_)) {
        main::SaveSlotRecord record{};
        const bool isNew = isNewSaveEntry(focus_);
        const bool known = manager && (isNew ? manager->newSlotRecord(&record) : manager->slotRecord(focus_, &record));
        entryName(focus_, nameText_, sizeof nameText_);
        if (known && !record.damaged && record.detail[0])
            localize(detailText_, sizeof detailText_, "$xsave_06", record.detail);
    }
    for (GuiTextLabel* line : {nameLine_, detailLine_, helpLine_})
        if (line) line->flags |= kObjectDirty;
}

void GuiSaveLoadWin32::entryName(std::int32_t entry, char* out, std::size_t size) const {
    out[0] = 0;
    main::SaveSlotManager* manager = slots();
    if (isNewSaveEntry(entry)) return localize(out, size, "$save_new", nullptr);
    main::SaveSlotRecord record{};
    if (!manager || !manager->slotRecord(entry, &record)) return;
    if (record.damaged) return localize(out, size, "$xsave_17", nullptr);
    if (record.number < 0) return;
    // The game entry (the automatic slot) goes by its own slot's save name: the current game's
    // slot moves to each slot saved into, and named after it the entry read as that slot did.
    if (gameEntryFlag_ && entry == gameEntryIndex_) return currentGameName(out, size, record.number);
    // The automatic slot goes by the save data's title, as the game that owns it does.
    if (record.number == kAutomaticSlot) return currentGameName(out, size, kAutomaticSlot);
    char number[16];
    std::snprintf(number, sizeof number, "%d", record.number + 1);
    localize(out, size, "$xsave_08", number);
    // The name ends before its second comma.
    if (char* comma = std::strchr(out, ','))
        if (char* second = std::strchr(comma + 1, ',')) *second = 0;
}

void GuiSaveLoadWin32::showGuide() {
    if (!guideLine_ || std::strcmp(shownGuide_, guide_) == 0) return;
    std::snprintf(shownGuide_, sizeof shownGuide_, "%s", guide_);
    // The guide's labels, in their order, one line.
    GuiTextBuffer line;
    char id[sizeof guide_];
    for (const char* p = guide_; *p;) {
        const char* bar = std::strchr(p, '|');
        const std::size_t n = bar ? std::size_t(bar - p) : std::strlen(p);
        std::snprintf(id, sizeof id, "%.*s", int(n), p);
        line.append(id);
        p += n + (bar ? 1 : 0);
    }
    std::snprintf(guideText_, sizeof guideText_, "%s", line.text());
    guideLine_->flags |= kObjectDirty;
}

GuiActionObject* GuiSaveLoadWin32::listFrame() const { return list_; }

const GuiTextLabel* GuiSaveLoadWin32::line(int i) const {
    const GuiTextLabel* lines[kLineCount] = {titleLine_, nameLine_, detailLine_, helpLine_, guideLine_};
    return i >= 0 && i < kLineCount ? lines[i] : nullptr;
}

GuiActionObject* GuiSaveLoadWin32::tileFrame(std::int32_t entry) const {
    return entry >= 0 && entry < entryCount_ ? tileFrames_[entry] : nullptr;
}

const char* GuiSaveLoadWin32::tileText(std::int32_t entry) const {
    return entry >= 0 && entry < entryCount_ ? tileTexts_[entry] : "";
}

void GuiSaveLoadWin32::refreshTree() {
    if (!list_) return;
    list_->position.x = listX_;
    list_->flags |= kObjectDirty;
    for (std::int32_t i = 0; i < kMaxEntries; ++i) {
        GuiFrame* frame = tileFrames_[i];
        if (!usable(i)) {
            frame->setHidden(true);
            continue;
        }
        frame->setHidden(false);
        frame->position = GuiActionObject::Vector{entries_[i].x, entries_[i].y, 0.0f, 1.0f};
        frame->flags |= kObjectDirty;
        thumbnails_[i]->setHidden(!(entries_[i].hasPicture && entries_[i].pictureVisible));
        argbToRgba(entries_[i].focused ? kFocusColour : kTileColour, tiles_[i]->corners[0]);
        for (int c = 1; c < 4; ++c) std::memcpy(tiles_[i]->corners[c], tiles_[i]->corners[0], 4);
        tiles_[i]->flags |= kObjectDirty;
        // The tile's text: the entry's name, then for a slot its saved time in the label
        // format and its play time.
        const Label& label = entries_[i].label;
        std::snprintf(tileTexts_[i], sizeof tileTexts_[i], "%s", label.name);
        if (label.textId && std::strcmp(label.textId, "$ps3svstr0") == 0) {
            char line[96];
            localize(line, sizeof line, label.textId, label.insert);
            appendLine(tileTexts_[i], sizeof tileTexts_[i], line);
            if (label.playTime[0]) {
                localize(line, sizeof line, "$xsave_06", label.playTime);
                appendLine(tileTexts_[i], sizeof tileTexts_[i], line);
            }
        }
        tileLabels_[i]->textId = tileTexts_[i];
        tileLabels_[i]->flags |= kObjectDirty;
    }
}

GuiSaveLoadWin32::~GuiSaveLoadWin32() = default;

void GuiSaveLoadWin32::publish() {
    GuiSaveLoadScreen::setFactory([](bool saveMode, std::int32_t count, bool flag, std::int32_t index) -> GuiSaveLoadScreen* {
        return new GuiSaveLoadWin32(saveMode, count, flag, index);
    });
}

bool GuiSaveLoadWin32::isNewSaveEntry(std::int32_t entry) const {
    return saveMode_ && !listFull_ && entry == slotCount_ && entry < entryCount_;
}

bool GuiSaveLoadWin32::usable(std::int32_t entry) const {
    return entry >= 0 && entry < entryCount_ && !entries_[entry].disabled;
}

std::int32_t GuiSaveLoadWin32::usableCount() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < entryCount_; ++i) n += usable(i) ? 1 : 0;
    return n;
}

bool GuiSaveLoadWin32::getResult(std::int32_t* slot) const {
    if (state_ != 6) return false;
    if (slot) *slot = focus_;
    return true;
}

bool GuiSaveLoadWin32::isIdle() const { return !windowOpen(kDescriptionWindow); }

bool GuiSaveLoadWin32::acceptsInput() const {
    if (state_ == 3 || state_ == 4) return false;
    if (getGuiManager()->getInputState() & GuiManager::kTextEntryActive) return false;
    return isActive();
}

bool GuiSaveLoadWin32::getPointer(float* x, float* y) const {
    if (focus_ < 0 || state_ == 3 || state_ == 4 || usableCount() == 0) return false;
    if (x) *x = 480.0f;
    if (y) *y = 296.0f;
    return true;
}

float GuiSaveLoadWin32::getListTargetX() const {
    std::int32_t before = 0;
    for (std::int32_t i = 0; i < focus_ && i < entryCount_; ++i) before += usable(i) ? 1 : 0;
    return kTileGap * float(before - kMaxEntries);
}

void GuiSaveLoadWin32::layOut() {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < entryCount_; ++i) {
        if (!usable(i)) continue;  // disabled entries take no place
        entries_[i].x = 488.0f + float(kMaxEntries - n) * kTileGap;
        entries_[i].y = 230.0f;
        ++n;
    }
}

void GuiSaveLoadWin32::markSelectedSlot() {
    if (focus_ >= 0) confirmRequested_ = 1;
}

void GuiSaveLoadWin32::relabel() {
    main::SaveSlotManager* manager = slots();
    for (std::int32_t i = 0; i < entryCount_; ++i) {
        Label& label = entries_[i].label;
        label.textId = isNewSaveEntry(i) ? "$save_new" : nullptr;
        label.insert[0] = label.playTime[0] = 0;
        entryName(i, label.name, sizeof label.name);
        if (isNewSaveEntry(i) || !manager) continue;
        main::SaveSlotRecord record{};
        if (!manager->slotRecord(i, &record)) continue;
        if (record.damaged) {
            label.textId = "$xsave_17";
            continue;
        }
        // The saved time in the label format; the play time picked out of the description (a
        // description without one, an older file, is shown as it is).
        label.textId = "$ps3svstr0";
        std::snprintf(label.insert, sizeof label.insert, "%s", record.timeText);
        char playTime[kPlayTimeTextSize];
        extractPlayTime(record.detail, playTime);
        std::snprintf(label.playTime, sizeof label.playTime, "%s", playTime[0] ? playTime : record.detail);
        if (record.number >= 0) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", record.number);
            extractSlotNumber(number, label.slotNumber);
        }
    }
}

void GuiSaveLoadWin32::updateGuide() {
    guide_[0] = 0;
    if (usableCount() == 0) {
        std::snprintf(guide_, sizeof guide_, "$m_res_fl_wmb06");
        return;
    }
    std::snprintf(guide_, sizeof guide_, "%s$m_res_fl_wmb06%s", entryCount_ > 0 ? "$pause_04|" : "",
                  slotCount_ > 0 ? "|$pause_11" : "");
}

void GuiSaveLoadWin32::chooseInitialFocus() {
    const std::int32_t last = isNewSaveEntry(slotCount_) ? slotCount_ : slotCount_ - 1;
    std::int32_t focus = last;
    main::SaveSlotManager* manager = slots();
    const std::int32_t current = manager ? manager->currentGameSlot() : -1;
    if (current >= 0 && manager) {
        std::int32_t used = manager->lastUsedSlot(current);
        if (used < 0) used = last;
        if (gameEntryFlag_ && used == gameEntryIndex_) used = gameEntryIndex_ == last ? last - 1 : last;
        focus = used > last ? last : used;
    }
    setFocus(focus);
}

void GuiSaveLoadWin32::setFocus(std::int32_t entry) {
    if (entry != focus_) {
        focus_ = entry;
        for (std::int32_t i = 0; i < entryCount_; ++i) {
            Entry& e = entries_[i];
            e.focused = i == entry;
            e.pictureVisible = e.hasPicture && e.focused;
            e.thumbnail = i == entry ? Thumbnail{1, kThumbnailDelay} : Thumbnail{0, 0};
        }
        if (slots() && entry >= 0 && entry < slotCount_) slots()->prepareThumbnail(entry);
        scrollTimer_ = 0;
    }
    getGuiManager()->recomputeInputFocus();
}

void GuiSaveLoadWin32::createThumbnail(std::int32_t entry) {
    if (entry < 0 || entry >= entryCount_) return;
    Entry& e = entries_[entry];
    if (e.hasPicture) {
        Varn::Kiva::Engine::EngineLog("createSaveDataThumbnail exists\n", 5);
        return;
    }
    const FixedName name = FixedName::formatHexIdPair(1234, std::uint32_t(entry));
    char text[FixedName::kSize + 1] = {};
    std::memcpy(text, name.chars, FixedName::kSize);
    if (!getGuiManager()->hasTexture(text)) return;  // missing thumbnails are not shown
    // The whole texture at the slot's base size, in grey corners (0x80 is full intensity).
    std::uint32_t width = kSlotBaseWidth, height = kSlotBaseHeight;
    if (GuiTextureManager* textures = GuiTextureManager::getInstance())
        if (const GuiTextureManager::TextureInfo* info = textures->getTexture(text))
            if (const auto* texture = info->drawTexture(); texture && texture->width && texture->height) {
                width = std::uint32_t(texture->width);
                height = std::uint32_t(texture->height);
            }
    std::uint8_t* image = thumbnailImages_[entry];
    std::memset(image, 0, 64);
    std::memcpy(image, name.chars, FixedName::kSize);
    put32(image + 0x18, width);
    put32(image + 0x1C, height);
    put32(image + 0x20, kSlotBaseWidth);
    put32(image + 0x24, kSlotBaseHeight);
    for (int c = 0; c < 4; ++c) put32(image + 0x30 + 4 * c, kThumbnailColour);
    thumbnails_[entry]->setImage(image);
    e.hasPicture = true;
    e.pictureVisible = e.focused;
}

void GuiSaveLoadWin32::onThumbnailPicture(std::int32_t entry, bool present) {
    if (entry < 0 || entry >= entryCount_) return;
    Entry& e = entries_[entry];
    if (present) {
        // The focus rested its full delay before the picture came: it shows now.
        if (e.thumbnail.state == 2) createThumbnail(entry);
        return;
    }
    if (!e.hasPicture) return;
    e.hasPicture = e.pictureVisible = false;
    thumbnails_[entry]->setImage(nullptr);
    // A focused entry waits again for the picture that replaces it (a slot saved over).
    if (e.focused) e.thumbnail = Thumbnail{1, kThumbnailDelay};
}

void GuiSaveLoadWin32::showDescription(std::int32_t kind) {
    closeNamed(kProgressWindow);
    const bool second = kind != 0;
    if (deleteConfirmed_)
        description_ = second ? "$xsave_32" : "$xsave_31";
    else if (!saveMode_)
        description_ = second ? "$xsave_15" : "$xsave_14";
    else if (second && isNewSaveEntry(focus_) && slots() && slots()->isSpaceShort())
        description_ = "$trc_mes_08";
    else
        description_ = second ? "$xsave_05" : "$xsave_04";
    getGuiManager()->openMessage(kDescriptionWindow, description_, false, kNoticeY);
    if (saveMode_ && focus_ >= 0 && focus_ < entryCount_) entries_[focus_].thumbnail = Thumbnail{1, kThumbnailDelay};
}

void GuiSaveLoadWin32::reportResult(bool success) {
    if (!saveMode_ || !success) return;
    closeNamed(kProgressWindow);
    description_ = "$xsave_05";
    getGuiManager()->openNotice(kDescriptionWindow, description_, kNoticeY, kSavedNoticeSeconds);
    debugPrintf("[SaveLoad] saved: the notice shows\n");
}

void GuiSaveLoadWin32::onSlotChanged(std::int32_t entry) {
    if (entry < 0 || entry >= entryCount_) return;
    entries_[entry].disabled = true;
    entries_[entry].pictureVisible = false;
    if (focus_ == entry) {
        std::int32_t to = -1;
        for (std::int32_t i = entry + 1; i < entryCount_ && to < 0; ++i)
            if (usable(i)) to = i;
        for (std::int32_t i = entry - 1; i >= 0 && to < 0; --i)
            if (usable(i)) to = i;
        if (to >= 0) setFocus(to);
    }
    layOut();
}

void GuiSaveLoadWin32::addNewSaveEntry() {
    listFull_ = 0;
    entryCount_ = slotCount_ + 1;
    entries_[slotCount_] = Entry{};
    layOut();
}

void GuiSaveLoadWin32::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    setState(kActive);
}

void GuiSaveLoadWin32::close(bool immediate) {
    closeNamed(kQuestionWindow);
    closeNamed(kProgressWindow);
    closeNamed(kDescriptionWindow);
    closeNamed("#SaveLoadHelp");
    GuiProduct::close(immediate);
    setState(kClosed);
}

void GuiSaveLoadWin32::Listener::onInput(std::uint32_t hidId, GuiProduct*) {
    io::Hid* hid = io::getHid();
    io::PadState* pad = hid && hidId >= 1 && hidId <= 2 ? hid->pads[hidId - 1] : nullptr;
    if (pad) owner_->onInput({pad->pressed, pad->repeated});
}

void GuiSaveLoadWin32::onInput(const GuiInputEvent& event) {
    if (!acceptsInput()) return;
    if ((state_ >= 4 && state_ <= 6) || (state_ >= 8 && state_ <= 11)) return;
    if (event.pressed & io::confirmButtonMask) {
        markSelectedSlot();
    } else if (event.pressed & io::cancelButtonMask) {
        getGuiManager()->playSound(kSoundError);
        close(true);
        state_ = 12;
        return;
    } else if (event.pressed & io::pad::kRightButtonUp) {
        deleteRequested_ = 1;
    }
    std::int32_t to = focus_;
    if (event.moves & io::pad::kLeftButtonLeft) {
        for (std::int32_t i = focus_ + 1; i < entryCount_; ++i)
            if (usable(i)) {
                to = i;
                break;
            }
    } else if (event.moves & io::pad::kLeftButtonRight) {
        std::int32_t found = -1;
        for (std::int32_t i = focus_ - 1; i >= 0; --i)
            if (usable(i)) {
                found = i;
                break;
            }
        // A focus left on a disabled entry goes to the first usable one after it.
        if (found < 0 && !usable(focus_))
            for (std::int32_t i = focus_ + 1; i < entryCount_ && found < 0; ++i)
                if (usable(i)) found = i;
        if (found >= 0) to = found;
    } else {
        return;
    }
    if (to != focus_) {
        getGuiManager()->playSound(kSoundCursor);
        setFocus(to);
        layOut();
    }
}

void GuiSaveLoadWin32::update(float elapsed) {
    // Thumbnails appear once the focus has rested for the full delay.
    for (std::int32_t i = 0; i < entryCount_; ++i) {
        Thumbnail& t = entries_[i].thumbnail;
        if (t.state != 1) continue;
        t.delay -= elapsed;
        if (t.delay <= 0) {
            t.state = 2;
            createThumbnail(i);
        }
    }
    scrollTimer_ += elapsed;
    if (scrollTimer_ > kScrollTime) scrollTimer_ = kScrollTime;
    listX_ += (getListTargetX() - listX_) * (scrollTimer_ / kScrollTime);
    // Records change under the screen (a slot's header is read after the list is shown), so
    // the labels and lines are read again each update, not only after a focus change.
    relabel();
    rewriteLines();
    stepMachine();
    refreshTree();
    showGuide();
    // The screen has no opening or closing of its own: its tree is moved here.
    if (GuiComponent* root = getRoot()) root->update(elapsed);
    // The pad reaches the screen through its listener while it is active.
    onStateChanged(&seenState_, &listener_);
    seenState_ = stateByte();
}

void GuiSaveLoadWin32::enter() {
    chooseInitialFocus();
    scrollTimer_ = kScrollTime;
    listX_ = getListTargetX();
    updateGuide();
    entered_ = true;
}

void GuiSaveLoadWin32::restart() {
    if (state_ == 0 && !entered_) enter();
    state_ = 1;
}

void GuiSaveLoadWin32::startOperation() {
    main::SaveSlotManager* manager = slots();
    getGuiManager()->openMessage(kProgressWindow, saveMode_ ? "$xsave_03" : "$xsave_13", false, kMessageY);
    bool started = false;
    if (manager) {
        if (!saveMode_)
            started = manager->load(focus_);
        else if (isNewSaveEntry(focus_))
            started = manager->saveNew();
        else
            started = manager->saveOver(focus_);
    }
    if (!started) {
        // A busy or missing manager: nothing runs, so nothing may be reported as done.
        closeNamed(kProgressWindow);
        getGuiManager()->playSound(kSoundError);
        state_ = 1;
        return;
    }
    debugPrintf("[SaveLoad] the %s of slot %d starts\n", saveMode_ ? "save" : "load", int(focus_));
    // The screen goes while the slot's sections are restored and the zone is made: the mark
    // shows over the black meanwhile, and the zone's own loading takes it over (a load that
    // fails lets it go).
    if (!saveMode_) api::showNowLoading(2, 0, 0);
    guide_[0] = 0;
    state_ = 5;
}

void GuiSaveLoadWin32::stepMachine() {
    GuiManager* gui = getGuiManager();
    main::SaveSlotManager* manager = slots();
    switch (state_) {
    case 0:
        enter();
        break;
    case 1:
        // Back from a question: the screen takes the pad again.
        if (!(flags() & kFlagFocusable)) setFocusable(true);
        gui->recomputeInputFocus();
        state_ = 2;
        [[fallthrough]];
    case 2: {
        if (windowOpen(kProgressWindow)) break;
        if (entryCount_ == 0 || usableCount() == 0) {
            state_ = 7;
            break;
        }
        if (confirmRequested_) {
            confirmRequested_ = 0;
            deleteRequested_ = deleteConfirmed_ = 0;
            if (usable(focus_)) {
                gui->playSound(kSoundConfirm);
                state_ = 3;
            } else {
                gui->playSound(kSoundError);
            }
        } else if (deleteRequested_) {
            deleteRequested_ = 0;
            const bool isNew = isNewSaveEntry(focus_);
            bool allowed = usable(focus_) && !(gameEntryFlag_ && focus_ == gameEntryIndex_);
            if (allowed && saveMode_) {
                if (isNew) allowed = false;
                main::SaveSlotRecord record{};
                if (allowed && manager && manager->slotRecord(focus_, &record) && record.number >= 0 &&
                    record.number == manager->currentGameSlot())
                    allowed = false;
            }
            if (allowed) {
                gui->playSound(kSoundConfirm);
                deleteConfirmed_ = 1;
                state_ = 3;
            } else if (!(saveMode_ && isNew && entryCount_ == 1)) {
                gui->playSound(kSoundError);
            }
        }
        break;
    }
    case 3: {
        const char* question = deleteConfirmed_   ? "$xsave_24|$theme_sel_yes|$theme_sel_no"
                               : !saveMode_        ? "$xsave_12|$theme_sel_yes|$theme_sel_no"
                               : isNewSaveEntry(focus_) ? "$xsave_01|$theme_sel_yes|$theme_sel_no"
                                                        : "$xsave_02|$theme_sel_yes|$theme_sel_no";
        const bool overwrite = saveMode_ && !deleteConfirmed_ && !isNewSaveEntry(focus_);
        questionId_ = gui->openMessage(kQuestionWindow, question, overwrite, kMessageY);
        // The question has the pad until it is answered: the screen takes none meanwhile.
        setFocusable(false);
        state_ = 4;
        break;
    }
    case 4: {
        const std::int32_t answer = gui->getAnswer(questionId_);
        if (answer == GuiManager::kNoAnswer) {
            // A window that vanished unanswered counts as no.
            if (questionId_ >= 0 && windowOpen(kQuestionWindow)) break;
        }
        questionId_ = -1;
        // A question that waits for decide or cancel stays up once answered: it is the
        // asker's to close, or it keeps the pad and the screen never gets it back.
        closeNamed(kQuestionWindow);
        if (answer != GuiManager::kYes) {
            deleteConfirmed_ = 0;
            state_ = 1;
        } else if (deleteConfirmed_) {
            state_ = 10;
        } else if (saveMode_ && isNewSaveEntry(focus_) && manager && manager->isSpaceShort()) {
            state_ = 8;
        } else {
            startOperation();
        }
        break;
    }
    case 5:
        if (manager && manager->isMachineDone()) state_ = 6;
        break;
    case 7:
        gui->openMessage(kQuestionWindow, "$xsave_07", false, kMessageY);
        state_ = 12;
        break;
    case 8: {
        char text[64];
        const std::uint32_t bytes = manager ? manager->bytesNeeded() : 0;
        std::snprintf(text, sizeof text, "$trc_mes_08:%u", (bytes + 512) / 1024);
        gui->openMessage(kProgressWindow, text, false, kMessageY);
        state_ = 9;
        break;
    }
    case 9:
        if (!windowOpen(kProgressWindow)) {
            close(true);
            state_ = 12;
        }
        break;
    case 10: {
        const bool wasFull = listFull_ != 0;
        const bool deleted = manager && manager->deleteSlot(focus_, !saveMode_);
        deleteConfirmed_ = 0;
        if (deleted) {
            gui->openMessage(kProgressWindow, "$xsave_25", false, kMessageY);
            relabel();
            if (wasFull && manager->slotCount() < kMaxSlots) addNewSaveEntry();
            updateGuide();
        } else {
            gui->openMessage(kProgressWindow, "$xsave_26", false, kMessageY);
        }
        state_ = 11;
        break;
    }
    case 11:
        if (windowOpen(kProgressWindow)) break;
        if (!(flags() & kFlagFocusable)) setFocusable(true);
        state_ = 2;
        break;
    default:
        break;
    }
}

}  // namespace vireo::gui
