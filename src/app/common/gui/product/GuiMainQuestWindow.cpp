/*
 * Shows the details of one quest, read from its sheet record. The constructor lays out the labels
 * and fills them: state glyph and title for every record, then info, reward and requirement lines
 * when kind is not 0, and the body text with its step pages. Single-line texts go through setLine,
 * which keeps the string in lineTexts_ while the label only points at it. updateOpening holds the
 * opening back until the picture request is done, and update drives the page turns that
 * handleButtons starts. While a page is turning, input is ignored.
 */
#include <app/common/gui/product/GuiMainQuestWindow.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/resident/DatabaseResident.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/GuiFont.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/product/GuiMainQuestList.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo::gui {

namespace {

using Quest = db::SheetReader<ds::schema::kQuestCtrlFields, 93>;
using Item = db::SheetReader<ds::schema::kItemFields, db::kSheetItem>;
// Column positions are looked up by field name at compile time, so reading a record needs no
// search. kClearItems and kClearCounts pair up by index.
constexpr std::size_t kInfo = db::fieldIndex(ds::schema::kQuestCtrlFields, "sInfoStrId");
constexpr std::size_t kReward = db::fieldIndex(ds::schema::kQuestCtrlFields, "sRewardStrId");
constexpr std::size_t kPicture = db::fieldIndex(ds::schema::kQuestCtrlFields, "sPictureId");
constexpr std::size_t kClearItems[3] = {db::fieldIndex(ds::schema::kQuestCtrlFields, "s9ClearItem0"),
                                        db::fieldIndex(ds::schema::kQuestCtrlFields, "s9ClearItem1"),
                                        db::fieldIndex(ds::schema::kQuestCtrlFields, "s9ClearItem2")};
constexpr std::size_t kClearCounts[3] = {db::fieldIndex(ds::schema::kQuestCtrlFields, "u7ClearItemNum0"),
                                         db::fieldIndex(ds::schema::kQuestCtrlFields, "u7ClearItemNum1"),
                                         db::fieldIndex(ds::schema::kQuestCtrlFields, "u7ClearItemNum2")};
constexpr std::size_t kItemName = db::fieldIndex(ds::schema::kItemFields, "sItemNameStringId");
constexpr std::size_t kItemIcon = db::fieldIndex(ds::schema::kItemFields, "u8MenuIcon");

constexpr std::int32_t kSoundClose = 83;
constexpr float kRequirementWidth = 925.0f, kRewardWidth = 920.0f;

// Returns a copy because the text belongs to the local GuiString, which ends with this call. A
// null or empty id gives an empty string, so callers need no test of their own.
std::string resolve(const char* id) {
    if (id == nullptr || id[0] == 0) return std::string();
    GuiString s;
    s.set(id);
    return s.text() ? std::string(s.text()) : std::string();
}

// The label comes back already attached to parent; callers must not append it again.
GuiTextLabel* makeLabel(GuiComponent* parent, float x, float y, std::int32_t box) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    label->boxWidth = box;
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xff000000u, label->colors[1]);
    GuiManager* manager = getGuiManager();
    if (manager && manager->isLargeFont()) label->textOptions |= 0x20;
    label->flags |= kObjectDirty;
    parent->appendChild(label);
    return label;
}

// Null without a manager. The width helpers then measure 0 and leave the label's scale alone.
const GuiFont* labelFont() {
    GuiManager* manager = getGuiManager();
    return manager ? &manager->getFont(2) : nullptr;
}

// The widest line of a text in the labels' font, lines ending at "|", 2,000 pixels wide.
float widestLine(const char* text) {
    const GuiFont* font = labelFont();
    return font ? float(GuiFont::textWidth(*font, 0, text, true, 2000)) : 0.0f;
}

// Only shrinks, never enlarges. The width is measured unscaled, so the new scale replaces the old
// one instead of multiplying it: a text 1850 wide with a limit of 925 ends at scaleX 0.5.
void limitWidth(GuiTextLabel* label, const char* text, float limit) {
    const float width = widestLine(text);
    if (width > 0.0f && width * label->scaleX > limit) {
        label->scaleX = limit / width;
        label->scaleY = 1.0f;
        label->flags |= kObjectDirty;
    }
}

// Appends piece to the line of length *used in a buffer of size bytes when the whole piece
// fits with the terminator; false (nothing written) otherwise.
bool appendWhole(char* buffer, std::int32_t size, std::int32_t* used, const char* piece, std::int32_t length) {
    // The extra 1 keeps room for the terminator: with size 10 and 4 bytes used, a piece of 5 just
    // fits and one of 6 is refused.
    if (length < 0 || *used + length + 1 > size) return false;
    std::memcpy(buffer + *used, piece, std::size_t(length));
    *used += length;
    buffer[*used] = 0;
    return true;
}

}  // namespace

void GuiMainQuestWindow::Listener::onInput(std::uint32_t, GuiProduct* product) {
    // update hands listener_ to onStateChanged together with its own window, which is why the
    // static cast holds.
    auto* window = static_cast<GuiMainQuestWindow*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    GuiManager* manager = getGuiManager();
    if (pad == nullptr || manager == nullptr || !window->isActive()) return;
    // Only fresh presses are passed on, so holding a direction does not run through the pages.
    window->handleButtons(manager->maskInput(pad->pressed));
}

GuiMainQuestWindow::GuiMainQuestWindow(const FixedName& questName, std::int32_t kind, std::int32_t stage)
    : GuiProduct("#QuestWindow"), questName_(questName), stage_(stage), kind_(kind) {
    record_ = questlog::findQuestRecord(questName);
    // A quest without a record still gets a window with the heading and two counter labels.
    // Everything below that reads the record is skipped, so code using record_, body_ or the line
    // labels has to allow for their absence.
    if (record_ == nullptr)
        debugPrintf("[GuiMainQuestWindow] quest %.16s is not in r_quest_ctrl: frame only\n", questName.chars);
    setDrawLayer(6);
    auto* root = new GuiFrame();
    auto* heading = new GuiQuestTextLabel();
    heading->fontSlot = 1;
    heading->position = Vector(114.0f, 182.0f, 0.0f, 1.0f);
    heading->setText("$f_qmtxt_00");
    root->appendChild(heading);
    pageCounterLabel_ = makeLabel(root, 1035.0f, 182.0f, 140);
    stepCounterLabel_ = makeLabel(root, 1179.0f, 182.0f, 100);
    auto* parts = new GuiFrame();
    parts->position = Vector(0.0f, 196.0f, 0.0f, 1.0f);
    root->appendChild(parts);
    const bool big = getGuiManager() && getGuiManager()->isLargeFont();
    if (record_ != nullptr) {
        const std::int32_t n = questlog::questNumber(record_);
        // The state glyph of the list's rows, then the title.
        lines_[kStateLine] = makeLabel(parts, 96.0f, 8.0f, 24);
        char glyph[4];
        const std::int32_t state = questlog::rowState(n);
        questlog::makeStateGlyph(glyph, state, main::getLanguage());
        setLine(kStateLine, glyph);
        // State 0 is drawn in the colour of state 3; the other states use their own.
        argbToRgba(questlog::stateColour(state == 0 ? 3 : state), lines_[kStateLine]->colors[0]);
        lines_[kTitleLine] = makeLabel(parts, 118.0f, 8.0f, 900);
        // The resolved string lives only until the end of this statement. That is enough because
        // setLine copies it.
        setLine(kTitleLine, resolve(questlog::titleText(record_)).c_str());
        // Kind 0 stops at title, picture and body. Kind 2 gets the lines of the other nonzero
        // kinds and, when any are left, a remaining count.
        if (kind != 0) {
            lines_[kIconLine] = makeLabel(parts, 1040.0f, 8.0f, 200);
            static const char* const kIcons[4] = {"", "$f_bltn_icn03", "$f_bltn_icn04", "$f_bltn_icn05"};
            const std::int32_t icon = questlog::bulletinIcon(record_);
            // An icon number outside 1 to 3 becomes an empty text, which also keeps the index
            // inside kIcons.
            setLine(kIconLine, resolve(icon >= 1 && icon <= 3 ? kIcons[icon] : "").c_str());
            lines_[kInfoCaption] = makeLabel(parts, 118.0f, 40.0f, 200);
            setLine(kInfoCaption, resolve("$f_qdetail_01").c_str());
            lines_[kInfoLine] = makeLabel(parts, 300.0f, 40.0f, 940);
            setLine(kInfoLine, resolve(Quest::text(record_, kInfo)).c_str());
            // 182 is the distance from the caption at x 118 to its value at x 300, so a long
            // caption is squeezed instead of running into the value.
            fitLabelToWidth(lines_[kInfoCaption], lineTexts_[kInfoCaption].c_str(), 182.0f);
            lines_[kRewardCaption] = makeLabel(parts, 118.0f, 64.0f, 200);
            setLine(kRewardCaption, resolve("$f_qdetail_03").c_str());
            fitLabelToWidth(lines_[kRewardCaption], lineTexts_[kRewardCaption].c_str(), 182.0f);
            lines_[kRewardLine] = makeLabel(parts, 300.0f, 64.0f, 940);
            // The label has to be in lines_ before this call, since buildRewardText compares it
            // with that slot to decide whether to store the text. With no reward to show, the
            // caption is hidden so that it does not stand alone.
            if (!buildRewardText(lines_[kRewardLine], db::isQuestFlagSet(n, 6))) lines_[kRewardCaption]->setHidden(true);
            // The name "scm_qst_item" in the first item column is a marker, not an item: the
            // requirement then comes from script calls and gets another caption.
            const bool scripted = Quest::listName(record_, kClearItems[0]) == FixedName::fromText("scm_qst_item");
            lines_[kRequirementCaption] = makeLabel(parts, 118.0f, 88.0f, 200);
            setLine(kRequirementCaption, resolve(scripted ? "$f_qdetail_12" : "$f_qdetail_04").c_str());
            fitLabelToWidth(lines_[kRequirementCaption], lineTexts_[kRequirementCaption].c_str(), 182.0f);
            lines_[kRequirementLine] = makeLabel(parts, 300.0f, 88.0f, 940);
            if (!buildRequirementText(lines_[kRequirementLine], record_))
                lines_[kRequirementCaption]->setHidden(true);
            caption_ = makeLabel(parts, 354.0f, 120.0f, 600);
            // textId keeps a bare pointer, so the resolved text is held in a member that lives as
            // long as the window.
            captionText_ = resolve("$f_qdetail_05");
            caption_->textId = captionText_.c_str();
            util::addFadeActions(caption_);
            replaceFadeActions(caption_);
            if (big) caption_->scaleX = caption_->scaleY = 1.3333334f;
            if (kind == 2) {
                const GuiQuestServices& services = questServices();
                // Without the service the count is 0 and no remaining line is made.
                const std::int32_t left = services.remainingCount ? services.remainingCount(n) : 0;
                if (left > 0) {
                    lines_[kRemainingCaption] = makeLabel(parts, 900.0f, 40.0f, 160);
                    setLine(kRemainingCaption, resolve("$f_qdetail_02").c_str());
                    lines_[kRemainingLine] = makeLabel(parts, 1060.0f, 40.0f, 200);
                    // A single one left has a text of its own without a number; larger counts are
                    // inserted into the other text.
                    if (left == 1) {
                        setLine(kRemainingLine, resolve("$f_bltn_info04").c_str());
                    } else {
                        char out[256];
                        const GuiTextArgument argument{nullptr, left};
                        util::localizeTextCodes(out, sizeof out, resolve("$f_bltn_info05").c_str(), &argument, 1);
                        setLine(kRemainingLine, out);
                    }
                }
            }
        }
        const char* pictureName = Quest::text(record_, kPicture);
        if (pictureName != nullptr && pictureName[0] != 0) {
            picture_ = new GuiAutoClipPicture();
            // Starts hidden because its image is not set until updateOpening has the picture
            // request finished.
            picture_->setHidden(true);
            picture_->setFrameVisible(true);
            picture_->position = Vector(96.0f, 120.0f, 0.0f, 1.0f);
            parts->appendChild(picture_);
        }
        body_ = makeLabel(parts, 354.0f, 95.0f, 540);
        argbToRgba(0xffdcdcdcu, body_->colors[0]);
        util::addFadeActions(body_);
        // Comes after addFadeActions because it works on the actions the label already has.
        replaceFadeActions(body_);
        if (big) body_->scaleX = body_->scaleY = 1.3333334f;
        buildStepPages();
        showPage();
    }
    setRoot(root);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    // This also runs pageTurn once, which is after the pages have been built.
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

// The window owns its linked list of pages, and next is read before the page holding it is
// deleted. Labels and picture are not deleted here; they hang in the tree handed to setRoot.
GuiMainQuestWindow::~GuiMainQuestWindow() {
    for (QuestWindowPage* p = first_; p != nullptr;) {
        QuestWindowPage* next = p->next;
        delete p;
        p = next;
    }
    pictureRequest_.release();
}

// The string is stored even when the slot has no label. The pointer is set again on each call
// because assigning a longer text may move the string's storage, leaving the old textId dangling.
// A null text counts as empty.
void GuiMainQuestWindow::setLine(std::int32_t which, const char* text) {
    lineTexts_[which] = text ? text : "";
    if (lines_[which] == nullptr) return;
    lines_[which]->textId = lineTexts_[which].c_str();
    lines_[which]->flags |= kObjectDirty;
}

// Unlike limitWidth it ignores the scale the label already has: a caption 364 wide in a space of
// 182 gets scaleX 0.5 whatever it had before. A text that fits, a null label or a missing manager
// changes nothing.
void GuiMainQuestWindow::fitLabelToWidth(GuiTextLabel* label, const char* text, float width) {
    if (label == nullptr) return;
    const GuiFont* font = labelFont();
    const std::int32_t w = font ? GuiFont::textWidth(*font, 0, text, false, 0) : 0;
    if (float(w) > width) {
        label->scaleX = width / float(w);
        label->scaleY = 1.0f;
        label->textOptions |= 0x20;
        label->flags |= kObjectDirty;
    }
}

// Puts slow fades in place of actions 1 and 3. The order matters: the old ones are copied to the
// ids -1 and -2 while they still exist, then removed, and only then are the new ones added, since
// a removal after that would take them out too.
void GuiMainQuestWindow::replaceFadeActions(GuiActionObject* object) {
    if (object == nullptr) return;
    GuiActionObject::copyActionAs(object, std::uint32_t(-1), 1);
    GuiActionObject::copyActionAs(object, std::uint32_t(-2), 3);
    GuiActionObject::removeActions(object, 1);
    GuiActionObject::removeActions(object, 3);
    object->addAction(GuiAction::createSlowFadeIn(1));
    object->addAction(GuiAction::createSlowFadeOut(3));
}

// Writes icon, name, count and, if asked, the held count as one string and returns its length
// without the terminator. The buffer is emptied first, so an item missing from the sheet leaves an
// empty string and a length of 0.
std::int32_t GuiMainQuestWindow::buildItemText(char* buffer, std::int32_t size, const FixedName& itemName,
                                               std::int32_t count, bool withOwned, bool firstItem) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = 0;
    const std::uint8_t* row = db::findResidentRow(db::kSheetItem, itemName);
    if (row == nullptr) return 0;
    char glyph[16] = {};
    util::makeIconGlyph(glyph, std::int32_t(Item::u(row, kItemIcon)));
    const std::string name = resolve(Item::text(row, kItemName));
    char countText[128];
    const GuiTextArgument countArgument{nullptr, count};
    util::localizeTextCodes(countText, sizeof countText, resolve("$f_bltn_info13").c_str(), &countArgument, 1);
    char owned[128] = {};
    if (withOwned) {
        const GuiTextArgument ownedArgument{nullptr, db::getItemHeldCount(&itemName)};
        // The first item of a list uses a different text for the held count than the items after
        // it.
        util::localizeTextCodes(owned, sizeof owned, resolve(firstItem ? "$f_qdetail_14" : "$f_qdetail_13").c_str(),
                                &ownedArgument, 1);
    }
    const int n = std::snprintf(buffer, std::size_t(size), "%s%s%s%s", glyph, name.c_str(), countText, owned);
    // What was written, never what would have been.
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    // snprintf returns the length it wanted. With a size of 64 and 80 characters wanted, the
    // buffer holds 63, and that is the length the caller may copy.
    return n < size ? n : size - 1;
}

// Fills the requirement line either from script calls or from up to three item columns and returns
// whether there is any text. The constructor hides the caption on false.
bool GuiMainQuestWindow::buildRequirementText(GuiTextLabel* label, const std::uint8_t* record) {
    // Zero filled, so the buffer is a valid empty string when no branch writes to it.
    std::vector<char> buffer(kLineBufferSize, 0);
    const FixedName first = Quest::listName(record, kClearItems[0]);
    std::int32_t used = 0;
    if (!first.isEmpty() && first == FixedName::fromText("scm_qst_item")) {
        const GuiQuestServices& services = questServices();
        const std::int32_t n = questlog::questNumber(record);
        // Each service may be absent. Numbers then become 0 and names empty, and an empty text
        // name leaves the whole line empty.
        const std::int32_t count = services.callScriptInt ? services.callScriptInt("#QuestWindow", "scm_qst_count", n) : 0;
        const std::int32_t max = services.callScriptInt ? services.callScriptInt("#QuestWindow", "scm_qst_max", n) : 0;
        const FixedName itemName = services.scriptItemName ? services.scriptItemName(n) : FixedName{};
        const FixedName textName =
            services.callScriptName ? services.callScriptName("#QuestWindow", "scm_qst_item", itemName) : FixedName{};
        // The order is fixed by the text: the current count is the first argument, the maximum the
        // second.
        const GuiTextArgument arguments[2] = {{nullptr, count}, {nullptr, max}};
        if (!textName.isEmpty())
            util::localizeTextCodes(buffer.data(), buffer.size(), resolve(textName.c_str()).c_str(), arguments, 2);
    } else if (!first.isEmpty()) {
        const std::string separator = resolve("$f_qdetail_10");
        for (std::int32_t i = 0; i < 3; ++i) {
            const FixedName item = Quest::listName(record, kClearItems[i]);
            if (item.isEmpty()) continue;
            // The test is on used, not on i: when the first item gave no text, the next one must
            // not start with a separator.
            if (used > 0 && !appendWhole(buffer.data(), kLineBufferSize, &used, separator.c_str(),
                                         std::int32_t(separator.size())))
                break;
            std::vector<char> piece(kLineBufferSize);
            const std::int32_t n = buildItemText(piece.data(), kLineBufferSize, item,
                                                 std::int32_t(Quest::u(record, kClearCounts[i])), true, i == 0);
            // A piece that does not fit ends the list instead of being cut in the middle.
            if (!appendWhole(buffer.data(), kLineBufferSize, &used, piece.data(), n)) break;
        }
    }
    // Only the window's own requirement label goes through setLine, which copies the text. The
    // buffer ends with this call, so another label gets a null textId instead of a pointer into
    // it.
    const std::int32_t which = label == lines_[kRequirementLine] ? kRequirementLine : -1;
    if (which >= 0)
        setLine(which, buffer.data());
    else if (label)
        label->textId = nullptr;
    if (label) limitWidth(label, buffer.data(), kRequirementWidth);
    return buffer[0] != 0;
}

// Three sources in order: the quest's own reward text, a fixed text while the quest is not
// completed, and after that the items of its treasure chain. Returns false when the result is
// empty, for instance when the quest has no rewards or an empty chain.
bool GuiMainQuestWindow::buildRewardText(GuiTextLabel* label, bool completed) {
    std::vector<char> buffer(kLineBufferSize, 0);
    const char* own = record_ ? Quest::text(record_, kReward) : nullptr;
    std::string text;
    if (own != nullptr && own[0] != 0) {
        text = resolve(own);
    } else if (!completed) {
        text = resolve("$fl_atcn_drop");
    } else {
        db::QuestRewards rewards;
        const std::int32_t n = questlog::questNumber(record_);
        // Selects the second chain instead of the first. Numbers 1 to 1000 and 1001 to 2000 are
        // kept in separate bit sets, each counted from 0, so quest 1005 tests bit 4 of the second.
        // Any other number keeps the first chain.
        bool alternative = false;
        if (n >= 1 && n <= 1000) alternative = db::testKindBit150(14, n - 1);
        if (n >= 1001 && n <= 2000) alternative = db::testKindBit512(14, n - 1001);
        if (db::readQuestRewards(questName_, &rewards)) {
            // The chain walk ends at a loop (a walk longer than the sheet's rows).
            constexpr std::int32_t kMaxLinks = 4096;
            std::vector<db::TreasureLink> links(kMaxLinks);
            const FixedName head = rewards.chain[alternative ? 1 : 0];
            const std::int32_t count = head.isEmpty() ? 0 : db::readTreasureChain(&head, links.data(), kMaxLinks);
            const std::string separator = resolve("$f_qdetail_10");
            const std::string amountText = resolve("$f_qdetail_09");
            std::int32_t used = 0;
            for (std::int32_t i = 0; i < count; ++i) {
                if (i > 0 && !appendWhole(buffer.data(), kLineBufferSize, &used, separator.c_str(),
                                          std::int32_t(separator.size())))
                    break;
                std::vector<char> piece(kLineBufferSize, 0);
                std::int32_t length = 0;
                // A link without an item name is shown as an amount behind icon 51; the others use
                // the same item text as the requirements, without the held count.
                if (!links[i].item.isEmpty()) {
                    length = buildItemText(piece.data(), kLineBufferSize, links[i].item, links[i].count, false, false);
                } else {
                    char glyph[16] = {};
                    util::makeIconGlyph(glyph, 51);
                    char amount[256];
                    const GuiTextArgument argument{nullptr, links[i].count};
                    util::localizeTextCodes(amount, sizeof amount, amountText.c_str(), &argument, 1);
                    length = std::snprintf(piece.data(), piece.size(), "%s%s", glyph, amount);
                    // A failed format becomes an empty piece. A length beyond the piece needs no
                    // clamp here, because appendWhole refuses whatever would not fit into a buffer
                    // of the same size.
                    if (length < 0) length = 0;
                }
                if (!appendWhole(buffer.data(), kLineBufferSize, &used, piece.data(), length)) break;
            }
            text = buffer.data();
        }
    }
    // text is local, so the label has to go through setLine. For another label only the width is
    // adjusted.
    if (label == lines_[kRewardLine]) setLine(kRewardLine, text.c_str());
    if (label) limitWidth(label, text.c_str(), kRewardWidth);
    return !text.empty();
}

void GuiMainQuestWindow::update(float ms) {
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    // Called after the base update, with the state from before it, so a change made in this update
    // is seen at once.
    onStateChanged(&previous, &listener_);
    pageTurn();
}

void GuiMainQuestWindow::activate() {
    GuiProduct::activate();
    if (GuiManager* manager = getGuiManager()) manager->setHelpText("$m_atcl_dtl_h", nullptr, false);
    onRefreshKeyGuide();
}

// The main menu's header is emptied here so that no hint of this window stays behind. Without a
// main menu the cast gives null and this is skipped.
void GuiMainQuestWindow::deactivate() {
    GuiManager* manager = getGuiManager();
    if (auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr) menu->setHeaderText("");
    GuiProduct::deactivate();
}

void GuiMainQuestWindow::getCursorRect(Vector* out) { *out = Vector(0.0f, 0.0f, 0.0f, 0.0f); }

// The loop passes through several steps in one call: with nothing to load it goes 0, 2, 3 and on
// to the base opening at once. While the picture is loading it returns before the base class is
// reached, so the opening does not advance. Step 3 is the default case, which runs for the rest of
// the opening.
void GuiMainQuestWindow::updateOpening(float ms) {
    for (;;) {
        switch (openingState_) {
        case 0: {
            const char* name = record_ ? Quest::text(record_, kPicture) : nullptr;
            pictureRequest_.request(name != nullptr && name[0] != 0 ? name : nullptr, true);
            openingState_ = pictureRequest_.isLoading() ? 1 : 2;
            break;
        }
        case 1:
            pictureRequest_.releaseIfDropped();
            if (pictureRequest_.isLoading()) return;
            openingState_ = 2;
            break;
        case 2:
            onRefreshKeyGuide();
            // A pack that did not come (no pack, or dropped) shows no picture.
            if (picture_ != nullptr && !pictureRequest_.isEmpty()) {
                picture_->setPicture(1, 0, 512, 288);
                picture_->update(0.0f);
            }
            openingState_ = 3;
            break;
        default: GuiProduct::updateOpening(ms); return;
        }
    }
}

void GuiMainQuestWindow::updateClosing(float ms) {
    GuiProduct::updateClosing(ms);
    // Tested after the base call, which may be what reaches kClosed. Until then the picture is
    // still on screen and its request must be kept.
    if (stateByte() == kClosed) pictureRequest_.release();
}

// One action per press, tested in this order. Bits 0x4 and 0x8 turn pages, 0x1 and 0x2 change the
// step.
void GuiMainQuestWindow::handleButtons(std::uint32_t pressed) {
    if (turning_) return;
    if (pressed & io::confirmButtonMask) {
        decidePage();
    } else if (pressed & io::cancelButtonMask) {
        close(false);
        if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundClose);
    } else if (pressed & 0x4u) {
        previousPage();
    } else if (pressed & 0x8u) {
        nextPage();
    } else if (pressed & 0x1u) {
        previousStep(true);
    } else if (pressed & 0x2u) {
        nextStep();
    }
}

}  // namespace vireo::gui
