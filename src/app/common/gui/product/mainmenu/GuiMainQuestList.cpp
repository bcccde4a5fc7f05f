/*
 * Builds the main menu's quest screen: region tabs, a scrolling quest list, a picture for the
 * region, and the input that drives them. The quest datasheet and quest flags are filtered by
 * category and region and sorted into an entries array, from which rows are filled as they come
 * into view. Button input reaches handleButtons() through the listener and moves the cursor,
 * switches region, or opens the sort menu or a quest's detail window. The tab's selectedArea is
 * the region the list and picture follow, so it must change before they do. Opening either window
 * sets a flag that activate() later uses to restore the screen.
 */
#include <app/common/gui/product/mainmenu/GuiMainQuestList.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuScreens.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestSortMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestWindow.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace vireo::gui {

namespace {

using Quest = db::SheetReader<ds::schema::kQuestCtrlFields, 93>;
// The field positions are resolved by name during compilation, so reading a record at run time
// needs no name search.
constexpr std::size_t kNumber = db::fieldIndex(ds::schema::kQuestCtrlFields, "iQuestIndex");
constexpr std::size_t kTitle = db::fieldIndex(ds::schema::kQuestCtrlFields, "sTitleStrId");
constexpr std::size_t kSort = db::fieldIndex(ds::schema::kQuestCtrlFields, "iSortNo");
constexpr std::size_t kIcon = db::fieldIndex(ds::schema::kQuestCtrlFields, "u3BoardIcon");

constexpr std::int32_t kSoundCancel = 3, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 73, kSoundSort = 74;
// kRepeatMask is the six movement bits joined: 0x1 + 0x2 + 0x4 + 0x8 + 0x100 + 0x800 = 0x90F. The
// sort button is left out, so it neither repeats nor blocks a repeat. A new repeating button has
// to be added here as well as to the loops in handleButtons().
constexpr std::uint32_t kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8, kSortButton = 0x10, kPreviousTab = 0x100,
                        kNextTab = 0x800, kRepeatMask = 0x90F;

GuiQuestServices gServices;
// These two flags let each message be printed once per run, although rebuild() runs again on every
// region change.
bool gSaidNoSheet = false;
bool gSaidFull = false;

bool bigFont() {
    GuiManager* manager = getGuiManager();
    return manager != nullptr && manager->isLargeFont();
}

// Null when there is no manager, or when the current main menu is of another class; callers test
// the result before using it.
GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

// The new label belongs to no tree yet, so the caller has to append it. The font is taken at
// fontSlot + 1, and GuiMainQuestListCell::setRowScale() measures titles with that same index; the
// two must stay in step or long titles are fitted to the wrong width.
GuiQuestTextLabel* makeLabel(float x, float y, bool bigText) {
    auto* label = new GuiQuestTextLabel();
    label->fontSlot = 1;
    // The menu font, wrapping at the box.
    if (GuiManager* manager = getGuiManager()) label->setFont(&manager->getFont(label->fontSlot + 1), 0, 0, 12, 1, nullptr);
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->alignText(1, 216, 18);
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xffffffffu, label->colors[1]);
    if (bigText) label->textOptions |= 0x20;
    label->flags |= kObjectDirty;
    return label;
}

void setLabelColour(GuiLabel* label, std::uint32_t argb) {
    argbToRgba(argb, label->colors[0]);
    label->flags |= kObjectDirty;
}

// An empty code matches no name. Without the n > 0 test, strncmp over zero characters would report
// a match for every quest in the sheet.
bool startsWith(const FixedName& name, const char* code) {
    const std::size_t n = std::strlen(code);
    return n > 0 && std::strncmp(name.chars, code, n) == 0;
}

// The pulse of a shown mark: alpha 0, 1 at frame 20, 0 at frame 60, looping.
void addMarkPulse(GuiActionObject* object) {
    const GuiKey keys[3] = {{0, 0.0f, 2, 0, 0, 1, 1}, {20, 1.0f, 2, 0, 0, 1, 1}, {60, 0.0f, 2, 0, 0, 1, 1}};
    object->addAction(util::makeKeyAction(2, 12, keys, 3, kPlayLoop));
}

}  // namespace

// Looks the id up through GuiString and keeps the result in the label's own string. A null or
// empty id, or one that yields no text, leaves the label blank.
void GuiQuestTextLabel::setText(const char* id) {
    text_.clear();
    if (id != nullptr && id[0] != 0) {
        GuiString resolved;
        resolved.set(id);
        if (resolved.text()) text_ = resolved.text();
    }
    // textId points into text_, and assigning to a std::string may move its buffer, so the pointer
    // has to be taken again after each change.
    textId = text_.c_str();
    flags |= kObjectDirty;
}

// Shows the characters as given, without a text lookup; the state and mark glyphs are set this way
// because they are built byte by byte.
void GuiQuestTextLabel::setLiteral(const char* text) {
    text_ = text ? text : "";
    textId = text_.c_str();
    flags |= kObjectDirty;
}

// The struct is copied, so the caller's object may go away afterwards. Null resets the services to
// their defaults.
void setQuestServices(const GuiQuestServices* services) { gServices = services ? *services : GuiQuestServices{}; }
const GuiQuestServices& questServices() { return gServices; }

// ---- the rows' data ----

namespace questlog {

// Numbers up to 1000 give 1, 1001 to 2000 give 2, and larger ones give 0: 1000 is category 1, 1001
// is category 2, 2001 is category 0. Zero and negative numbers also land in category 1.
std::int32_t categoryOfNumber(std::int32_t number) {
    if (number > 2000) return 0;
    return number > 1000 ? 2 : 1;
}

// Uses the same bounds as categoryOfNumber() and yields the same values today, so a change to the
// number ranges has to be made in both.
std::int32_t windowKindOfNumber(std::int32_t number) {
    if (number <= 1000) return 1;
    return number <= 2000 ? 2 : 0;
}

// Looked up afresh on each call, and null while the manager or the sheet is not there. Callers
// must be ready for that.
const ds::Datasheet* questSheet() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    return manager != nullptr ? manager->find(FixedName::fromText("r_quest_ctrl")) : nullptr;
}

const std::uint8_t* findQuestRecord(const FixedName& name) {
    const ds::Datasheet* sheet = questSheet();
    return sheet != nullptr && !name.isEmpty() ? sheet->findRecord(name) : nullptr;
}

// The readers from here to titleText() accept a null record and return 0 or an empty string, so
// refreshCell() can pass on a failed lookup without testing it first.
std::int32_t questNumber(const std::uint8_t* record) { return record ? Quest::i(record, kNumber) : 0; }
std::int32_t sortNumber(const std::uint8_t* record) { return record ? Quest::i(record, kSort) : 0; }
std::int32_t bulletinIcon(const std::uint8_t* record) {
    // Keeps the low three bits, so the result lies in 0 to 7; setBulletinIcon() has pictures for 1
    // to 3 and shows nothing for the rest.
    return record ? std::int32_t(Quest::u(record, kIcon) & 7u) : 0;
}
const char* titleText(const std::uint8_t* record) {
    const char* t = record ? Quest::text(record, kTitle) : nullptr;
    return t ? t : "";
}

// Flag 7 is tested first and wins over flag 6, so a quest with both set reads as state 2. Quests
// with neither read as 0.
std::int32_t rowState(std::int32_t number) {
    if (db::isQuestFlagSet(number, 7)) return 2;
    return db::isQuestFlagSet(number, 6) ? 1 : 0;
}

// 0 is no mark, 1 is noticed but not yet seen, 2 is noticed again after having been seen.
// GuiMainQuestList::decide() sets the seen flag and clears the notice, which brings the result
// back to 0.
std::int32_t noticeMark(std::int32_t number) {
    if (!db::isQuestNoticed(number)) return 0;
    return db::isQuestSeen(number) ? 2 : 1;
}

// Writes a two-byte glyph and its terminator, so out needs room for three bytes. The language
// picks the byte pair and state 2 adds one to the second byte: language 8 with state 2 gives 0xFE
// 0xC6, while a language without a case of its own gives 0xF2 0x65. Any state other than 1 or 2
// gives an empty string.
void makeStateGlyph(char* out, std::int32_t state, std::int32_t language) {
    out[0] = 0;
    if (state != 1 && state != 2) return;
    std::uint8_t lead = 0xF2, trail = 0x64;
    if (language == 8) lead = 0xFE, trail = 0xC5;
    if (language == 9) lead = 0xAB, trail = 0xC5;
    if (language == 10) lead = 0xFB, trail = 0x64;
    out[0] = char(lead);
    out[1] = char(trail + (state == 2 ? 1 : 0));
    out[2] = 0;
}

std::uint32_t stateColour(std::int32_t state) {
    if (state == 1) return 0xFFDCFFFFu;
    if (state == 2) return 0xFFFF8080u;
    return 0xFFFFFFFFu;
}

const char* regionCode(std::int32_t category, std::int32_t area) {
    static const char* const kCodes[3][4] = {{"mn_cvn", "mn_tsy", "mn_fmc", "mn_asf"},
                                             {"qst_cvn", "qst_tsy", "qst_fmc", "qst_asf"},
                                             {"bbd_cv", "bbd_ts", "bbd_fm", "bbd_as"}};
    // Out-of-range arguments give an empty code, which startsWith() treats as matching nothing, so
    // the list comes out empty instead of reading past the table.
    return category >= 0 && category < 3 && area >= 0 && area < 4 ? kCodes[category][area] : "";
}

// Names with this prefix are listed in all four regions, next to those carrying the region's own
// code. Category 1 has no such prefix.
const char* commonRegionCode(std::int32_t category) {
    if (category == 0) return "mn_cmn";
    return category == 2 ? "bbd_cmn" : "";
}

// The order of the keys is secondary, tertiary, then primary, despite their names: an entry with
// secondary 1 and primary 900 comes before one with secondary 2 and primary 5. All keys sort
// ascending, so rebuild() has to turn a value round to get a descending list.
std::int32_t compareEntries(const SortEntry& x, const SortEntry& y) {
    // Compared, not subtracted: keys from the data may lie more than 2^31 apart.
    const auto cmp = [](std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); };
    if (const std::int32_t c = cmp(x.secondary, y.secondary)) return c;
    if (const std::int32_t c = cmp(x.tertiary, y.tertiary)) return c;
    return cmp(x.primary, y.primary);
}

void sortEntries(SortEntry* e, std::int32_t count) {
    // The recursion on the left part, the loop on the right, as the list has always sorted.
    const auto sortRange = [e](auto& self, std::int32_t l, std::int32_t r) -> void {
        while (l < r) {
            // The middle entry becomes the pivot and waits at l. Smaller entries are gathered
            // behind it up to last, and the pivot is then swapped to last, its final place.
            // Entries with equal keys may change places, so the sort does not keep sheet order for
            // ties.
            std::swap(e[l], e[(l + r) >> 1]);
            std::int32_t last = l;
            for (std::int32_t i = l + 1; i <= r; ++i)
                if (compareEntries(e[i], e[l]) < 0) std::swap(e[++last], e[i]);
            std::swap(e[l], e[last]);
            self(self, l, last - 1);
            l = last + 1;
        }
    };
    // With no entries the range is 0 to -1, and the loop ends before touching the array.
    sortRange(sortRange, 0, count - 1);
}

}  // namespace questlog

void GuiMainQuestListImpl::rebuild(std::int32_t category, std::int32_t area, std::int32_t kind) {
    using questlog::SortEntry;
    // Cleared before the sheet is looked up, so the early return leaves an empty list and not the
    // rows of the previous region.
    count = 0;
    const ds::Datasheet* sheet = questlog::questSheet();
    if (sheet == nullptr) {
        if (!gSaidNoSheet) debugPrintf("[GuiMainQuestList] r_quest_ctrl is not loaded: no quests listed\n");
        gSaidNoSheet = true;
        return;
    }
    // Static storage keeps the array off the stack, and it is shared by every list object, so
    // rebuild() must not run on two threads at once. Old contents do no harm, since only the first
    // kept entries are read.
    static SortEntry work[kMaxEntries];
    std::int32_t kept = 0;
    const char* code = questlog::regionCode(category, area);
    const char* common = questlog::commonRegionCode(category);
    const std::int32_t rows = sheet->getCount(true);
    for (std::int32_t i = 0; i < rows; ++i) {
        FixedName name{};
        if (sheet->getRowNameById(&name, i, true) != 0) continue;
        const std::uint8_t* record = sheet->findRecord(name);
        if (record == nullptr) continue;
        const std::int32_t n = questlog::questNumber(record);
        const std::int32_t s = questlog::sortNumber(record);
        // A row is listed when it passes three tests: its number falls in this category, its name
        // starts with the region's code or the common one, and its flag 0 is set.
        if (questlog::categoryOfNumber(n) != category) continue;
        if (!startsWith(name, code) && !startsWith(name, common)) continue;
        if (!db::isQuestFlagSet(n, 0)) continue;
        // Tested after the filters, so exactly kMaxEntries matching quests fit without a message;
        // one more stops the scan. The cut happens before sorting, so what is left out depends on
        // sheet order, not on the chosen sort.
        if (kept == kMaxEntries) {
            if (!gSaidFull) debugPrintf("[GuiMainQuestList] more than %d quests listed: the rest left out\n", kMaxEntries);
            gSaidFull = true;
            break;
        }
        SortEntry e;
        e.name = name;
        e.rowState = questlog::rowState(n);
        if (category == 0) {
            // 32-bit wrap as the data's own arithmetic, without signed overflow.
            e.primary = kind == 4 ? s : std::int32_t(std::uint32_t(128) - std::uint32_t(s));
        } else {
            // The value of getQuestNumber() serves as the order here, unlike n, which comes from
            // the sheet.
            const std::int32_t order = db::getQuestNumber(n);
            if (kind == 0) {
                // Subtracting from 1000 puts higher orders first: order 30 gives 970 and order 10
                // gives 990, so 30 is listed above 10. Quests without a positive order get -1,
                // which sorts ahead of these.
                e.primary = order > 0 ? 1000 - order : -1;
            } else if (kind == 1) {
                e.primary = order > 0 ? order : -1;
                // Because secondary and tertiary are compared first, this kind groups by bulletin
                // icon, then by row state, and uses the order only inside a group.
                e.secondary = questlog::bulletinIcon(record);
                e.tertiary = e.rowState;
            } else {
                // The remaining kinds, the default 4 among them, group by row state and then
                // follow the sheet's sort number. A state 0 row with sort number 50 therefore
                // stands above a state 2 row with sort number 1.
                e.primary = s;
                e.tertiary = e.rowState;
            }
        }
        work[kept++] = e;
    }
    questlog::sortEntries(work, kept);
    for (std::int32_t i = 0; i < kept; ++i) entries[i] = Entry{work[i].name, work[i].rowState};
    count = std::uint32_t(kept);
}

// List cells are reused for different rows, so both paths set every part of the cell; a part left
// out would keep showing the quest the cell held before.
void GuiMainQuestListImpl::refreshCell(GuiMainQuestListCell& cell, std::int32_t index) const {
    if (index < 0 || std::uint32_t(index) >= count) {
        cell.setTitle("");
        // State 3 has no glyph, which leaves the row blank. Clearing the mark and the quest's
        // number and name as well keeps the old quest from lingering in an unused row.
        cell.setState(3);
        cell.setMark(0);
        cell.setBulletinIcon(0);
        cell.questNumber = 0;
        cell.questName = FixedName{};
        return;
    }
    const Entry& e = entries[index];
    const std::uint8_t* record = questlog::findQuestRecord(e.name);
    const std::int32_t n = questlog::questNumber(record);
    cell.setBulletinIcon(questlog::bulletinIcon(record));
    cell.setTitle(questlog::titleText(record));
    // The state is the one stored by rebuild(), whereas the mark below is read from the quest
    // flags now. A quest whose flags 6 or 7 change keeps its old glyph until the next rebuild.
    cell.setState(e.rowState);
    cell.setMark(record ? questlog::noticeMark(n) : 0);
    cell.questNumber = n;
    cell.questName = e.name;
}

// The casts in the overrides below rely on this class being the one created here.
GuiComponent* GuiMainQuestListImpl::createCell(std::uint32_t) { return new GuiMainQuestListCell(); }

void GuiMainQuestListImpl::refreshCell(GuiComponent* cell, std::uint32_t index) {
    // An index that does not fit a signed 32-bit value is turned into -1, which the other overload
    // shows as a blank row.
    refreshCell(*static_cast<GuiMainQuestListCell*>(cell), index > 0x7FFFFFFFu ? -1 : std::int32_t(index));
}

void GuiMainQuestListImpl::setRowScale(GuiComponent* cell, float scale) {
    static_cast<GuiMainQuestListCell*>(cell)->setRowScale(scale);
}

void GuiMainQuestListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    static_cast<GuiMainQuestListCell*>(cell)->setScaleOrigin(kind);
}

// ---- a row ----

GuiMainQuestListCell::GuiMainQuestListCell() {
    const bool big = bigFont();
    GuiActionObject* row = util::createCommonParts(kRowPart);
    background = row ? row->asComponent() : nullptr;
    // Without a usable row part a plain frame takes its place, so background is non-null for the
    // rest of the class.
    if (background == nullptr) {
        delete row;
        background = new GuiFrame();
    }
    appendChild(background);
    // The row part's last child carries the bulletin icon; a plain row gets a label of its own.
    GuiActionObject* last = background->getFirstChild();
    while (last != nullptr && last->getNextSibling() != nullptr) last = last->getNextSibling();
    // Has to be done before the labels below are appended to the background, as the last child
    // would then be one of them.
    iconLabel = row != nullptr ? util::asLabel(last) : nullptr;
    stateLabel = makeLabel(96.0f, 4.0f, big);
    titleLabel = makeLabel(118.0f, 4.0f, true);
    markLabel = makeLabel(96.0f, 4.0f, big);
    background->appendChild(stateLabel);
    background->appendChild(titleLabel);
    background->appendChild(markLabel);
    if (row == nullptr) {
        iconLabel = makeLabel(440.0f, 4.0f, big);
        background->appendChild(iconLabel);
    }
    addMarkPulse(markLabel);
    // Starts hidden; setMark() reveals it when the quest has a mark.
    markLabel->setHidden(true);
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(background), static_cast<GuiActionObject*>(titleLabel),
                               static_cast<GuiActionObject*>(stateLabel)})
        o->scalePivotY = 14.0f;
}

// The new text may be wider or narrower than the old, so the fit has to be worked out again. The
// current scale is taken from stateLabel because titleLabel's own scaleX may already be squeezed
// to fit the previous title.
void GuiMainQuestListCell::setTitle(const char* text) {
    titleLabel->setText(text);
    setRowScale(stateLabel->scaleX);
}

void GuiMainQuestListCell::setState(std::int32_t t) {
    state = t;
    char glyph[4];
    questlog::makeStateGlyph(glyph, t, main::getLanguage());
    stateLabel->setLiteral(glyph);
    // For other states the glyph is empty, so whatever colour the label had before does not show.
    if (t == 1 || t == 2) setLabelColour(stateLabel, questlog::stateColour(t));
}

void GuiMainQuestListCell::setMark(std::int32_t t) {
    markType = t;
    char glyph[16] = {};
    if (t == 1 || t == 2) util::makeMarkGlyph(glyph, t == 1 ? 2 : 33);
    markLabel->setLiteral(glyph);
    markLabel->setHidden(t == 0);
}

// Indexes outside 1 to 3 clear the icon. A row part whose last child is no label has nowhere to
// show one, and the call is then ignored.
void GuiMainQuestListCell::setBulletinIcon(std::int32_t i) {
    if (iconLabel == nullptr) return;
    iconIndex = i;
    static const char* const kIcons[4] = {"", "$f_bltn_icn03", "$f_bltn_icn04", "$f_bltn_icn05"};
    GuiString text;
    if (i >= 1 && i <= 3) text.set(kIcons[i]);
    iconText_ = text.text() ? text.text() : "";
    iconLabel->textId = iconText_.c_str();
    if (bigFont()) iconLabel->textOptions |= 0x20;
    iconLabel->flags |= kObjectDirty;
}

void GuiMainQuestListCell::setRowScale(float s) {
    background->scaleY = s;
    float sx = s;
    if (GuiManager* manager = getGuiManager()) {
        const std::int32_t width = GuiFont::textWidth(manager->getFont(titleLabel->fontSlot + 1), 0, titleLabel->text(), false, 0);
        // A title that would pass the limit at this scale is narrowed to end exactly on it: were
        // the limit 300, a title 400 wide would get 0.75. The width > 0 test keeps an empty title
        // out of the division.
        if (width > 0 && float(width) * sx > float(titleLimit())) sx = float(titleLimit()) / float(width);
    }
    titleLabel->scaleX = sx;
    titleLabel->scaleY = 1.0f;
    stateLabel->scaleX = s;
    markLabel->scaleX = s;
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(background), static_cast<GuiActionObject*>(titleLabel),
                               static_cast<GuiActionObject*>(stateLabel), static_cast<GuiActionObject*>(markLabel)})
        o->flags |= kObjectDirty;
}

void GuiMainQuestListCell::setScaleOrigin(std::int32_t kind) {
    // Chooses the line the row is scaled about: a negative kind holds the top edge, a positive one
    // the bottom edge, and 0 the middle.
    const float y = kind < 0 ? 0.0f : kind > 0 ? float(GuiMainQuestListImpl::kRowHeight)
                                                : float(GuiMainQuestListImpl::kRowHeight) / 2.0f;
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(background), static_cast<GuiActionObject*>(titleLabel),
                               static_cast<GuiActionObject*>(stateLabel)}) {
        o->scalePivotX = 0.0f;
        o->scalePivotY = y;
        o->flags |= kObjectDirty;
    }
}

// ---- the region tabs ----

CategoryTab::CategoryTab() {
    if (GuiActionObject* plate = util::createCommonTextPart740("")) {
        plate->position = Vector(517.0f, 163.0f, 0.0f, 1.0f);
        plate->flags |= kObjectDirty;
        appendChild(plate);
        caption = util::findLastChildLabel(plate);
    }
    // Reached when the plate could not be created or holds no label. refresh() uses caption
    // without a test, so the constructor must not leave it null.
    if (caption == nullptr) {
        caption = makeLabel(517.0f, 163.0f, bigFont());
        appendChild(caption);
    }
    if (GuiActionObject* strip = util::createCommonParts(kTabsPart)) {
        strip->position = Vector(116.0f, 191.0f, 0.0f, 1.0f);
        strip->flags |= kObjectDirty;
        appendChild(strip);
        tabParts = strip;
        // The shoulder buttons that switch the region.
        for (const std::int32_t id : {1911, 1916}) {
            GuiLabel* button = util::asLabel(GuiActionObject::findById(strip, id));
            if (button == nullptr) continue;
            // The glyph is kept in a member because textId is a bare pointer; the local buffer is
            // gone once the loop body ends.
            std::string& kept = buttonTexts_[id == 1911 ? 0 : 1];
            char glyph[16] = {};
            util::makeButtonGlyph(glyph, id == 1911 ? 6 : 7);
            kept = glyph;
            button->textId = kept.c_str();
            button->flags |= kObjectDirty;
        }
        for (std::int32_t i = 0; i < 4; ++i) tabs[i] = util::asLabel(GuiActionObject::findById(strip, 1912 + i));
    } else {
        for (std::int32_t i = 0; i < 4; ++i) {
            auto* tab = makeLabel(116.0f + 96.0f * float(i), 191.0f, bigFont());
            tab->partsId = 1912 + i;
            appendChild(tab);
            tabs[i] = tab;
        }
    }
    // Each tab reads its region's name, so the tab the shoulder buttons reach can be told.
    static const char* const kNames[4] = {"$f_qarea_00", "$f_qarea_01", "$f_qarea_02", "$f_qarea_03"};
    for (std::int32_t i = 0; i < 4; ++i) {
        if (tabs[i] == nullptr) continue;
        GuiString name;
        name.set(kNames[i]);
        tabNames_[i] = name.text() ? name.text() : "";
        tabs[i]->textId = tabNames_[i].c_str();
        tabs[i]->flags |= kObjectDirty;
    }
    std::int32_t area = questServices().mainArea ? questServices().mainArea() : 0;
    // Areas past the four regions read as the first (their codes and pictures do not exist).
    selectedArea = area >= 1 && area <= 4 ? area - 1 : 0;
    refresh();
}

// Brings the caption and tab highlight in line with selectedArea, so it must follow each change of
// it. The index must already be 0 to 3, as it is used on the caption table unchecked.
void CategoryTab::refresh() {
    static const char* const kCaptions[4] = {"$f_qarea_00", "$f_qarea_01", "$f_qarea_02", "$f_qarea_03"};
    GuiString text;
    text.set(kCaptions[selectedArea]);
    captionText_ = text.text() ? text.text() : "";
    caption->textId = captionText_.c_str();
    caption->flags |= kObjectDirty;
    for (std::int32_t i = 0; i < 4; ++i) {
        if (tabs[i] == nullptr) continue;
        // The selected tab is white and runs action 58; the other tabs are grey, with that action
        // stopped. Tabs the strip did not provide are skipped.
        setLabelColour(tabs[i], i == selectedArea ? 0xFFFFFFFFu : 0xFF333333u);
        if (i == selectedArea)
            tabs[i]->playAction(58);
        else
            tabs[i]->stopAction(58);
    }
}

void CategoryTab::next() {
    selectedArea = (selectedArea + 1) % 4;
    refresh();
}

void CategoryTab::previous() {
    // Adding 3 is one step back modulo 4 without going negative: from 0 it gives 3, whereas (0 -
    // 1) % 4 would be -1.
    selectedArea = (selectedArea + 3) % 4;
    refresh();
}

// ---- the region picture ----

CategoryImage::CategoryImage(std::int32_t area) : selectedArea(area) {
    // Only asks for the package; the pictures are created by build(), which update() calls once
    // the load has finished.
    if (GuiManager* manager = getGuiManager()) loadRequest = manager->requestScreenLoad(31);
}

CategoryImage::~CategoryImage() {
    // Teardown runs in the reverse of build(): pictures first, then the provider that created
    // them, then the load request behind the provider's data.
    for (GuiActionObject*& image : images) {
        if (image == nullptr) continue;
        image->detach();
        delete image;
        image = nullptr;
    }
    delete provider;
    if (loadRequest != nullptr)
        if (GuiManager* manager = getGuiManager()) manager->releaseScreenLoad(loadRequest);
}

void CategoryImage::build() {
    GuiManager* manager = getGuiManager();
    std::uint32_t size = 0;
    std::uint8_t* data = manager ? manager->findResourceData("shopmenu", "gr_shop", &size) : nullptr;
    if (data == nullptr) {
        // Without the package the pictures never show; the request is given back at once.
        if (manager) manager->releaseScreenLoad(loadRequest);
        // With the request cleared, update() does not try to build again and the destructor does
        // not release it a second time.
        loadRequest = nullptr;
        return;
    }
    provider = new GuiResourceProvider(data, size, 0, "gr_shop");
    for (std::int32_t i = 0; i < 4; ++i) {
        images[i] = provider->isValid() ? provider->createParts(i) : nullptr;
        if (images[i] == nullptr) continue;
        images[i]->position = Vector(786.0f, 444.0f, 0.0f, 1.0f);
        appendChild(images[i]);
        if (i == selectedArea) {
            images[i]->playAction(1);
            images[i]->setHidden(false);
        } else {
            // Starting action 3 and finishing it at once puts the picture where it would be after
            // being switched away from.
            images[i]->playAction(3);
            images[i]->finishAction(3);
            images[i]->setHidden(true);
        }
    }
    // The caption also marks the build as done: update() calls build() only while it is null. It
    // is created even if no picture could be, so a failed provider is not retried each frame.
    caption = makeLabel(786.0f, 420.0f, bigFont());
    appendChild(caption);
    // The area is already current, so nothing is switched away; the call shows the picture, plays
    // action 1 and fills in the caption.
    select(selectedArea);
}

void CategoryImage::update(float ms) {
    if (caption == nullptr && loadRequest != nullptr && loadRequest->state == kLoadLoaded) build();
    // select() leaves the old picture visible so that its action 3 can play, and the hiding is
    // done here. Comparing with the selected picture keeps one that was chosen again in the
    // meantime from vanishing.
    for (GuiActionObject* image : images)
        if (image != nullptr && image->isActionPlaying(3) && !image->isAnyActionPlaying(0) &&
            image != images[selectedArea])
            image->setHidden(true);
    GuiComponent::update(ms);
}

void CategoryImage::select(std::int32_t area) {
    if (area < 0 || area > 3) area = 0;
    if (images[selectedArea] != nullptr && area != selectedArea) {
        images[selectedArea]->stopAction(1);
        images[selectedArea]->playAction(3);
    }
    // Before the package has loaded there are no pictures or caption, and this assignment is the
    // whole effect; build() later starts from the area stored here.
    selectedArea = area;
    if (images[area] != nullptr) {
        images[area]->setHidden(false);
        images[area]->stopAction(3);
        images[area]->playAction(1);
    }
    static const char* const kCaptions[4] = {"$f_qarea_10", "$f_qarea_11", "$f_qarea_12", "$f_qarea_13"};
    if (caption != nullptr) {
        caption->setText(kCaptions[area]);
        caption->playAction(1);
    }
}

// ---- the screen ----

void GuiMainQuestList::Listener::onInput(std::uint32_t, GuiProduct* product) {
    // The cast is unchecked, so this listener may be attached to a GuiMainQuestList and nothing
    // else.
    auto* list = static_cast<GuiMainQuestList*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    GuiManager* manager = getGuiManager();
    if (pad == nullptr || manager == nullptr || !list->isActive()) return;
    list->handleButtons(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated),
                        manager->maskInput(pad->buttons));
}

GuiMainQuestList::GuiMainQuestList(GuiComponent* statusContainer, std::int32_t category)
    : GuiProduct("#QuestList"), statusContainer_(statusContainer), category_(category) {
    setDrawLayer(6);
    setFlags(0x180, true);
    auto* root = new GuiFrame();
    content_ = new GuiFrame();
    root->appendChild(content_);
    util::addQuestListActions(content_);
    // The tab is created before rebuildList() and CategoryImage below, since both take their
    // region from its selectedArea. list_ and scrollBar_ must likewise exist before rebuildList().
    tab_ = new CategoryTab();
    content_->appendChild(tab_);
    content_->appendChild(util::createCommonFrame(Vector(-751.0f, 215.0f, 0.0f, 1.0f)));  // null appends nothing
    for (std::int32_t i = 0; i < (category != 0 ? 2 : 1); ++i) {
        const char* text = i == 0 ? "$f_qmtxt_01" : "$f_qmtxt_02";
        const float x = i == 0 ? 114.0f : 518.0f;
        // If the common window cannot be made, a plain text heading at the same spot replaces it.
        if (GuiActionObject* window = util::createCommonWindow(text, Vector(x, 217.0f, 0.0f, 1.0f), i == 0 ? 1 : 0)) {
            content_->appendChild(window);
            continue;
        }
        auto* heading = makeLabel(x, 217.0f, bigFont());
        heading->setText(text);
        content_->appendChild(heading);
    }
    list_ = new ListBox();
    list_->popupEnabled = bigFont();
    list_->position = Vector(-1.0f, 231.0f, 0.0f, 1.0f);
    content_->appendChild(list_);
    scrollBar_ = new GuiMainScrollBar(388, 14);
    scrollBar_->position = Vector(518.0f, 232.0f, 0.0f, 1.0f);
    content_->appendChild(scrollBar_);
    rebuildList(4);
    image_ = new CategoryImage(tab_->selectedArea);
    root->appendChild(image_);
    setRoot(root);
    adoptRootTree();
    setFlags(kFlagAutoDestroy, true);
    setState(kCreatedClosed);
    close(true);
    // Runs one update with no time passed, which already reads list_ and scrollBar_; the screen is
    // handed to the manager only after this.
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

GuiMainQuestList::~GuiMainQuestList() = default;

void GuiMainQuestList::rebuildList(std::int32_t kind) {
    list_->impl.rebuild(category_, tab_->selectedArea, kind);
    // The cursor returns to the first row and a scroll still under way is ended before the jump to
    // the top, so no leftover motion carries the new list away.
    list_->setCursor(0, list_->scrolling ? list_->targetTop : list_->top);
    list_->finishScroll();
    list_->resetToTop();
    // An empty list is reported to the scroll bar as one item.
    scrollBar_->setItemCount(std::max<std::int32_t>(std::int32_t(list_->impl.count), 1));
    // Set directly, because update() moves the bar only for scrolling that happens inside its own
    // GuiProduct::update() call.
    scrollBar_->setPosition(0);
}

// The top row as a fraction while scrolling: a scrollPos of two and a half row pitches gives 2.5,
// so the bar glides along with the list.
float GuiMainQuestList::shownRow() const {
    return list_->scrolling ? list_->scrollPos / float(kRowPitch) : float(list_->top);
}

void GuiMainQuestList::update(float ms) {
    const float shown = shownRow();
    // Taken before lastState_ is overwritten, as onStateChanged() needs the state from the
    // previous update.
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    if (shownRow() != shown) {
        scrollBar_->setPositionFloat(shownRow());
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    }
    onStateChanged(&previous, &listener_);
}

void GuiMainQuestList::activate() {
    list_->highlight = true;
    list_->refreshCells();
    GuiComponent* root = getRoot();
    // Undoes what decide() did: the status container returns, and the root's action -7 is swapped
    // for the default way in. The old action is removed first because decide() added its way out
    // under the same id.
    if (detailOpen_) {
        if (statusContainer_) statusContainer_->setHidden(false);
        detailOpen_ = false;
        if (root) {
            root->stopAction(std::uint32_t(-7));
            GuiActionObject::removeActions(root, std::uint32_t(-7));
            root->addAction(GuiAction::createDefaultIn(std::uint32_t(-7)));
            root->playAction(std::uint32_t(-7));
        }
    }
    // Reverses the dimming by openSortMenu(), which ran action -1 on the content; action -2 is its
    // counterpart.
    if (sortDimmed_) {
        if (content_) {
            content_->stopAction(std::uint32_t(-1));
            content_->playAction(std::uint32_t(-2));
        }
        sortDimmed_ = false;
    }
    GuiProduct::activate();
    onActivate();
    onRefreshKeyGuide();
}

void GuiMainQuestList::deactivate() {
    if (GuiManager* manager = getGuiManager()) manager->setHelpText("", nullptr, false);
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
    list_->highlight = false;
    GuiProduct::deactivate();
}

void GuiMainQuestList::onActivate() {
    if (GuiManager* manager = getGuiManager()) manager->setHelpText("$m_atcl_sub_h", nullptr, false);
}

void GuiMainQuestList::onRefreshKeyGuide() {
    // Static, so the text handed to the menu still exists after the return. It therefore keeps its
    // contents between calls and has to be cleared first, or the header would grow each time.
    static GuiTextBuffer header;
    header.clear();
    header.append("$f_ite_but_00");
    header.append("$f_quest_but_00");
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText(header.text());
}

void GuiMainQuestList::getCursorRect(Vector* out) { list_->getCursorPosition(*out); }

// Returns whether the cursor moved, and handleButtons() plays its sound only in that case.
bool GuiMainQuestList::moveCursor(std::int32_t step, bool noWrap) {
    return step < 0 ? list_->moveCursorUp(noWrap) : list_->moveCursorDown(noWrap);
}

bool GuiMainQuestList::pageMove(std::int32_t direction) { return direction < 0 ? list_->pageUp() : list_->pageDown(); }

void GuiMainQuestList::changeRegion(bool forward) {
    if (forward)
        tab_->next();
    else
        tab_->previous();
    if (image_) image_->select(tab_->selectedArea);
    // Sort kind 4 is used again here, so an order chosen for the previous region is not carried
    // over.
    rebuildList(4);
    onActivate();
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    playMenuSE(kSoundPage);
}

void GuiMainQuestList::openSortMenu() {
    auto* menu = new GuiMainQuestSortMenu(this);
    menu->setFlags(kFlagAutoDestroy, true);
    menu->open(false, true);
    playMenuSE(kSoundSort);
    if (content_) {
        content_->stopAction(std::uint32_t(-2));
        content_->playAction(std::uint32_t(-1));
    }
    // Read by activate() when this screen becomes active again, to bring the content back.
    sortDimmed_ = true;
}

void GuiMainQuestList::decide() {
    // With an empty list the cursor 0 is not below the count 0, so this also covers having nothing
    // to open.
    if (list_->cursor >= list_->impl.count) {
        playMenuSE(kSoundBeep);
        return;
    }
    // Subtracted in 64 bits, so a cursor above the top row gives a negative value, for instance 2
    // - 5 = -3, which the range test rejects instead of a huge wrapped index.
    const std::int64_t row = std::int64_t(list_->cursor) - std::int64_t(list_->top);
    GuiMainQuestListCell* c = row >= 0 && row < std::int64_t(ListBox::C) ? cell(std::int32_t(row)) : nullptr;
    if (c == nullptr) return;
    // Opening a marked quest uses up its mark. The flags are changed as well as the cell,
    // otherwise the next refresh would read the mark back through noticeMark().
    if (c->markType != 0) {
        db::setQuestSeen(c->questNumber, true);
        db::setQuestNotice(c->questNumber, false);
        c->setMark(0);
    }
    // The stage is the highest of flags 7 to 0 that is set: with 0, 2 and 6 set it is 6. It stays
    // 0 if none is.
    std::int32_t stage = 0;
    for (std::int32_t b = 7; b >= 0; --b)
        if (db::isQuestFlagSet(c->questNumber, b)) {
            stage = b;
            break;
        }
    auto* window = new GuiMainQuestWindow(c->questName, questlog::windowKindOfNumber(c->questNumber), stage);
    window->setFlags(0x88, true);
    window->open(false, true);
    if (statusContainer_) statusContainer_->setHidden(true);
    if (GuiComponent* root = getRoot()) {
        root->stopAction(std::uint32_t(-7));
        GuiActionObject::removeActions(root, std::uint32_t(-7));
        root->addAction(GuiAction::createDefaultOut(std::uint32_t(-7)));
        root->playAction(std::uint32_t(-7));
    }
    // Tells activate() to bring back the status container and the root.
    detailOpen_ = true;
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

// At most one action is carried out per call. Confirm comes first, then cancel, new direction and
// tab presses, the sort button, and last the repeats; a press hides those after it.
void GuiMainQuestList::handleButtons(std::uint32_t pressed, std::uint32_t repeated, std::uint32_t held) {
    GuiManager* manager = getGuiManager();
    // A move that had no effect, such as one stopped at the end of the list, changes nothing and
    // stays silent. Region changes do not pass through here, as changeRegion() plays its own
    // sound.
    const auto follow = [&](bool moved, std::int32_t sound) {
        if (!moved) return;
        onActivate();
        if (manager) manager->updateFingerCursor();
        playMenuSE(sound);
    };
    if (pressed & io::confirmButtonMask) {
        decide();
        return;
    }
    if (pressed & io::cancelButtonMask) {
        close(false);
        playMenuSE(kSoundCancel);
        return;
    }
    const auto run = [&](std::uint32_t bit, bool noWrap) {
        switch (bit) {
        case kUp: follow(moveCursor(-1, noWrap), kSoundCursor); break;
        case kDown: follow(moveCursor(1, noWrap), kSoundCursor); break;
        case kLeft: follow(pageMove(-1), kSoundPage); break;
        case kRight: follow(pageMove(1), kSoundPage); break;
        case kPreviousTab: changeRegion(false); break;
        case kNextTab: changeRegion(true); break;
        default: break;
        }
    };
    for (const std::uint32_t bit : {kUp, kDown, kLeft, kRight, kPreviousTab, kNextTab})
        if (pressed & bit) {
            // A fresh press may wrap from one end of the list to the other; the repeat below
            // passes true for noWrap, so holding the button stops at the end.
            run(bit, false);
            return;
        }
    if (pressed & kSortButton) {
        openSortMenu();
        return;
    }
    // A repeat counts only if its button is the sole one held within kRepeatMask. Up and right
    // together give 0x9, which equals neither bit, so nothing moves; right with the sort button
    // gives 0x18, masked to 0x8, and still repeats.
    for (const std::uint32_t bit : {kUp, kDown, kLeft, kRight, kPreviousTab, kNextTab})
        if ((repeated & bit) && (held & kRepeatMask) == bit) {
            run(bit, true);
            return;
        }
}

}  // namespace vireo::gui
