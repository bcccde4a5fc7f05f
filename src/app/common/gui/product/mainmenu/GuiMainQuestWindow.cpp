/*
 * Builds the window that shows one quest's details, feeds it button presses and holds its opening
 * back while the quest's picture loads. The constructor does the bulk of the work: it looks up the
 * record, takes the page from the common parts or lays it out in code, and fills the lines through
 * the text builders, which report whether they found something to show so that empty sections can
 * be hidden. Labels keep pointers into strings owned by the window, so line texts go through
 * setLine. After that, update() runs the base product, registers the input listener on state
 * changes and advances the page turn, while the opening and closing steps request and release the
 * picture.
 */
#include <app/common/gui/product/mainmenu/GuiMainQuestWindow.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/resident/DatabaseResident.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestList.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiFontLabelUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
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
// Columns are looked up by field name in constant expressions, so the indices follow the schema
// when fields are moved.
constexpr std::size_t kInfo = db::fieldIndex(ds::schema::kQuestCtrlFields, "sInfoStrId");
constexpr std::size_t kReward = db::fieldIndex(ds::schema::kQuestCtrlFields, "sRewardStrId");
constexpr std::size_t kPicture = db::fieldIndex(ds::schema::kQuestCtrlFields, "sPictureId");
// Slot i here belongs with slot i of kClearCounts; both arrays must keep the same order.
constexpr std::size_t kClearItems[3] = {db::fieldIndex(ds::schema::kQuestCtrlFields, "s9ClearItem0"),
                                        db::fieldIndex(ds::schema::kQuestCtrlFields, "s9ClearItem1"),
                                        db::fieldIndex(ds::schema::kQuestCtrlFields, "s9ClearItem2")};
constexpr std::size_t kClearCounts[3] = {db::fieldIndex(ds::schema::kQuestCtrlFields, "u7ClearItemNum0"),
                                         db::fieldIndex(ds::schema::kQuestCtrlFields, "u7ClearItemNum1"),
                                         db::fieldIndex(ds::schema::kQuestCtrlFields, "u7ClearItemNum2")};
constexpr std::size_t kItemName = db::fieldIndex(ds::schema::kItemFields, "sItemNameStringId");
constexpr std::size_t kItemIcon = db::fieldIndex(ds::schema::kItemFields, "u8MenuIcon");

constexpr std::int32_t kSoundClose = 83;
// Limits for limitWidth, a little below the 940 box that the code-built requirement and reward
// lines get.
constexpr float kRequirementWidth = 925.0f, kRewardWidth = 920.0f;

// Turns a text id into its string. A null or empty id and an id without text all give an empty
// string, so callers can pass record fields unchecked. The result is a copy because the GuiString
// ends with this call.
std::string resolve(const char* id) {
    if (id == nullptr || id[0] == 0) return std::string();
    GuiString s;
    s.set(id);
    return s.text() ? std::string(s.text()) : std::string();
}

// Creates a label of the code-built layout and hangs it under parent, which must not be null. The
// caller gets the pointer for filling the label in later. Text is white, with black as the second
// colour.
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

// Null without a manager. The measuring helpers then work with a width of 0, which leaves the
// label's scale as it is.
const GuiFont* labelFont() {
    GuiManager* manager = getGuiManager();
    return manager ? &manager->getFont(2) : nullptr;
}

// The widest line of a text in the labels' font, lines ending at "|", 2,000 pixels wide.
float widestLine(const char* text) {
    const GuiFont* font = labelFont();
    return font ? float(GuiFont::textWidth(*font, 0, text, true, 2000)) : 0.0f;
}

// Narrows a label whose widest line would pass the limit, and never widens one. The measured width
// is unscaled, so the test multiplies by the current scaleX while the new scale is computed from
// the plain width: 1850 pixels at scale 1 against a limit of 925 gives 0.5. The label must not be
// null.
void limitWidth(GuiLabel* label, const char* text, float limit) {
    const float width = widestLine(text);
    if (width > 0.0f && width * label->scaleX > limit) {
        label->scaleX = limit / width;
        label->scaleY = 1.0f;
        label->flags |= kObjectDirty;
    }
}

// Appends a chunk to the line of length *used in a buffer of size bytes, behind the separator
// when the line already holds one, when both fit whole with the terminator; false (nothing
// written) otherwise, so a line that fills ends after its last whole chunk.
bool appendWhole(char* buffer, std::int32_t size, std::int32_t* used, const std::string& separator, const char* chunk,
                 std::int32_t length) {
    // The first chunk gets no separator, so a line cannot start with one.
    const std::int32_t lead = *used > 0 ? std::int32_t(separator.size()) : 0;
    // The extra 1 is the terminator. With size 10, 4 bytes used and a separator of 2, a chunk of 3
    // fits exactly (4 + 2 + 3 + 1), and a chunk of 4 is refused.
    if (length < 0 || *used + lead + length + 1 > size) return false;
    std::memcpy(buffer + *used, separator.data(), std::size_t(lead));
    std::memcpy(buffer + *used + lead, chunk, std::size_t(length));
    *used += lead + length;
    buffer[*used] = 0;
    return true;
}

}  // namespace

// Forwards the first pad's presses, after the manager's mask, and drops them while the window is
// not active. The product is cast without a check, so this listener may be registered only for a
// GuiMainQuestWindow.
void GuiMainQuestWindow::Listener::onInput(std::uint32_t, GuiProduct* product) {
    auto* window = static_cast<GuiMainQuestWindow*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    GuiManager* manager = getGuiManager();
    if (pad == nullptr || manager == nullptr || !window->isActive()) return;
    window->handleButtons(manager->maskInput(pad->pressed));
}

// Builds the whole tree before the window is registered with the manager. A kind of 0 leaves out
// the detail lines, any other kind adds them, and kind 2 also shows a remaining count. A quest
// without a record still gets its frame, heading, counters and an unfilled page.
GuiMainQuestWindow::GuiMainQuestWindow(const FixedName& questName, std::int32_t kind, std::int32_t stage)
    : GuiProduct("#QuestWindow"), questName_(questName), stage_(stage), kind_(kind) {
    record_ = questlog::findQuestRecord(questName);
    if (record_ == nullptr)
        debugPrintf("[GuiMainQuestWindow] quest %.16s is not in r_quest_ctrl: frame only\n", questName.chars);
    setDrawLayer(6);
    auto* root = new GuiFrame();
    root->appendChild(util::createCommonFrame(Vector(0.0f, 180.0f, 0.0f, 1.0f)));  // null appends nothing
    // Without the common window, a plain label with the same text takes its place at the same
    // position.
    if (GuiActionObject* heading = util::createCommonWindow("$f_qmtxt_00", Vector(114.0f, 182.0f, 0.0f, 1.0f), 1)) {
        root->appendChild(heading);
    } else {
        auto* label = new GuiQuestTextLabel();
        label->fontSlot = 1;
        label->position = Vector(114.0f, 182.0f, 0.0f, 1.0f);
        label->setText("$f_qmtxt_00");
        root->appendChild(label);
    }
    // The counters stand on two narrow common windows, in their glyph labels; without the
    // windows on labels of their own.
    for (std::int32_t i = 0; i < 2; ++i) {
        const float x = i == 0 ? 1035.0f : 1179.0f;
        // A reference to the member itself, so both branches below store straight into the page or
        // step counter.
        GuiLabel*& counter = i == 0 ? pageCounterLabel_ : stepCounterLabel_;
        if (GuiActionObject* window = util::createCommonWindow("", Vector(x, 182.0f, 0.0f, 1.0f), 0)) {
            root->appendChild(window);
            counter = util::asFontLabel(GuiActionObject::findById(window, util::kCommonWindowNarrowTitle));
        } else {
            counter = makeLabel(root, x, 182.0f, i == 0 ? 140 : 100);
        }
    }
    GuiActionObject* parts = util::createCommonParts(kPagePart);
    // fromParts_ and partsTree_ decide how lineLabel finds its labels, so both must be set before
    // its first call. An empty frame stands in for missing parts, which lets the later code append
    // to the page either way.
    fromParts_ = parts != nullptr;
    if (parts == nullptr) parts = new GuiFrame();
    parts->position = Vector(0.0f, 196.0f, 0.0f, 1.0f);
    parts->flags |= kObjectDirty;
    root->appendChild(parts);
    partsTree_ = parts;
    const bool big = getGuiManager() && getGuiManager()->isLargeFont();
    if (record_ != nullptr) {
        const std::int32_t n = questlog::questNumber(record_);
        // The state glyph of the list's rows, then the title.
        lines_[kStateLine] = lineLabel(1883, 96.0f, 8.0f, 24);
        char glyph[4];
        const std::int32_t state = questlog::rowState(n);
        questlog::makeStateGlyph(glyph, state, main::getLanguage());
        setLine(kStateLine, glyph);
        if (lines_[kStateLine]) {
            // State 0 borrows the colour of state 3; its glyph is still the one made for state 0.
            argbToRgba(questlog::stateColour(state == 0 ? 3 : state), lines_[kStateLine]->colors[0]);
            lines_[kStateLine]->flags |= kObjectDirty;
        }
        lines_[kTitleLine] = lineLabel(2066, 118.0f, 8.0f, 900);
        setLine(kTitleLine, resolve(questlog::titleText(record_)).c_str());
        const char* pictureName = Quest::text(record_, kPicture);
        // Decides more than the picture: the step caption's plate and the place of the done stamp
        // depend on it too.
        const bool withPicture = pictureName != nullptr && pictureName[0] != 0;
        if (kind != 0) {
            lines_[kIconCaption] = lineLabel(2076, 940.0f, 8.0f, 90);
            setLine(kIconCaption, resolve("$f_qdetail_00").c_str());
            fadeWithWindow(lines_[kIconCaption]);
            lines_[kIconLine] = lineLabel(2075, 1040.0f, 8.0f, 200);
            static const char* const kIcons[4] = {"", "$f_bltn_icn03", "$f_bltn_icn04", "$f_bltn_icn05"};
            const std::int32_t icon = questlog::bulletinIcon(record_);
            // Entry 0 is the blank, and an icon number outside 1 to 3 also gives an empty line
            // instead of reading past the table. Icon 2, for example, picks "$f_bltn_icn04".
            setLine(kIconLine, resolve(icon >= 1 && icon <= 3 ? kIcons[icon] : "").c_str());
            fadeWithWindow(lines_[kIconLine]);
            lines_[kInfoCaption] = lineLabel(2067, 118.0f, 40.0f, 200);
            setLine(kInfoCaption, resolve("$f_qdetail_01").c_str());
            lines_[kInfoLine] = lineLabel(2068, 300.0f, 40.0f, 940);
            setLine(kInfoLine, resolve(Quest::text(record_, kInfo)).c_str());
            // The caption is squeezed into the space before its line, so a long translation does
            // not run into the text beside it.
            fitLabelToWidth(lines_[kInfoCaption], lineTexts_[kInfoCaption].c_str(), captionRoom(2067, 2068));
            lines_[kRewardCaption] = lineLabel(2071, 118.0f, 64.0f, 200);
            setLine(kRewardCaption, resolve("$f_qdetail_03").c_str());
            fitLabelToWidth(lines_[kRewardCaption], lineTexts_[kRewardCaption].c_str(), captionRoom(2071, 2072));
            // The label must be in lines_ before the builder runs, because buildRewardText
            // compares its argument with that entry to decide whether to store the text.
            lines_[kRewardLine] = lineLabel(2072, 300.0f, 64.0f, 940);
            // Without a reward text the caption and its part go as well, so no heading is left
            // standing over nothing.
            if (!buildRewardText(lines_[kRewardLine], db::isQuestFlagSet(n, 6))) {
                hidePart(lines_[kRewardCaption]);
                hidePart(GuiActionObject::findById(parts, 2430));
            }
            // The same name in the first slot makes buildRequirementText ask the script for its
            // text; caption and text have to switch on the same condition.
            const bool scripted = Quest::listName(record_, kClearItems[0]) == FixedName::fromText("scm_qst_item");
            lines_[kRequirementCaption] = lineLabel(2069, 118.0f, 88.0f, 200);
            setLine(kRequirementCaption, resolve(scripted ? "$f_qdetail_12" : "$f_qdetail_04").c_str());
            fitLabelToWidth(lines_[kRequirementCaption], lineTexts_[kRequirementCaption].c_str(),
                            captionRoom(2069, 2070));
            lines_[kRequirementLine] = lineLabel(2070, 300.0f, 88.0f, 940);
            if (!buildRequirementText(lines_[kRequirementLine], record_)) {
                hidePart(lines_[kRequirementCaption]);
                hidePart(GuiActionObject::findById(parts, 2429));
            }
            // The step caption stands on the plate beside the picture, or on the one without.
            caption_ = lineLabel(withPicture ? 2454 : 2456, 354.0f, 120.0f, 600);
            // The plate that is not in use is hidden: 2455 when there is a picture, 2453 when
            // there is none.
            hidePart(GuiActionObject::findById(parts, withPicture ? 2455 : 2453));
            // Kept in a member because the label stores a pointer to these characters, not a copy
            // of them.
            captionText_ = resolve("$f_qdetail_05");
            if (caption_ != nullptr) {
                caption_->textId = captionText_.c_str();
                // A code-built label has no fades yet. It gets them first so that
                // replaceFadeActions has something to copy to the page turn's ids.
                if (!fromParts_) util::addFadeActions(caption_);
                replaceFadeActions(caption_);
                if (big) {
                    caption_->textOptions |= 0x20;
                    // Large font mode enlarges the caption by a third; the body text below gets
                    // the same factor.
                    caption_->scaleX = caption_->scaleY = 1.3333334f;
                }
            }
            if (kind == 2) {
                const GuiQuestServices& services = questServices();
                // A missing service counts as 0, and a count of 0 or less leaves both remaining
                // lines unfilled.
                const std::int32_t left = services.remainingCount ? services.remainingCount(n) : 0;
                if (left > 0) {
                    lines_[kRemainingCaption] = lineLabel(2079, 900.0f, 40.0f, 160);
                    setLine(kRemainingCaption, resolve("$f_qdetail_02").c_str());
                    fadeWithWindow(lines_[kRemainingCaption]);
                    lines_[kRemainingLine] = lineLabel(2077, 1060.0f, 40.0f, 200);
                    // A count of one has a wording of its own; from two upwards the number is put
                    // into the general text.
                    if (left == 1) {
                        setLine(kRemainingLine, resolve("$f_bltn_info04").c_str());
                    } else {
                        char out[256];
                        const GuiTextArgument argument{nullptr, left};
                        util::localizeTextCodes(out, sizeof out, resolve("$f_bltn_info05").c_str(), &argument, 1);
                        setLine(kRemainingLine, out);
                    }
                    fadeWithWindow(lines_[kRemainingLine]);
                }
            }
        } else {
            // The plain kind fills none of the detail lines, so the parts that go with them are
            // hidden here.
            for (const std::int32_t id : {2430, 2429, 2455, 2453}) hidePart(GuiActionObject::findById(parts, id));
        }
        // The picture's place: the anchor part, never shown itself.
        Vector anchor(96.0f, 95.0f, 0.0f, 1.0f);
        // The page's own anchor replaces the default position. It is looked up only when the page
        // came from the parts, since the code-built frame has no such ids.
        if (GuiActionObject* place = fromParts_ ? GuiActionObject::findById(parts, 2081) : nullptr) {
            anchor = place->position;
            hidePart(place);
        }
        if (withPicture) {
            picture_ = new GuiAutoClipPicture();
            picture_->setHidden(true);
            picture_->setFrameVisible(true);
            picture_->position = anchor;
            parts->appendChild(picture_);
        }
        // A quest done (state bit 6) carries its marks: the stamp beside the picture or over
        // the page, the title's plate and the "done" tag with its two glyph lines.
        GuiManager* manager = getGuiManager();
        GuiResourceProvider* hud = manager ? manager->getProvider(kHudResourceSlot) : nullptr;
        // The plate and the tag below depend on this stamp: if the provider is missing, the quest
        // is not done or the stamp cannot be created, none of the three marks appear.
        GuiActionObject* stamp = hud != nullptr && db::isQuestFlagSet(n, 6) ? hud->createParts(kDoneStampPart) : nullptr;
        if (stamp != nullptr) {
            stamp->position = Vector(withPicture ? 900.0f : 640.0f, 390.0f, 0.0f, 1.0f);
            stamp->flags |= kObjectDirty;
            root->appendChild(stamp);
            doneMarks_[0] = stamp;
            if (GuiActionObject* plate = util::createCommonParts(kDonePlatePart)) {
                plate->position = Vector(560.0f, 118.0f, 0.0f, 1.0f);
                plate->flags |= kObjectDirty;
                root->appendChild(plate);
                doneMarks_[1] = plate;
            }
            if (GuiActionObject* tag = hud->createParts(kDoneTagPart)) {
                tag->position = Vector(1175.0f, 126.0f, 0.0f, 1.0f);
                tag->flags |= kObjectDirty;
                root->appendChild(tag);
                doneMarks_[2] = tag;
                if (GuiActionObject* first = tag->getFirstChild()) {
                    util::setFontLabelText(util::asFontLabel(first), "$f_qdetail_11");
                    util::setFontLabelText(util::asFontLabel(first->getNextSibling()), "$f_qdetail_11");
                }
            }
        }
        auto* body = new GuiTextLabel();
        body->fontSlot = 1;
        body->boxWidth = 540;
        argbToRgba(0xffffffffu, body->colors[0]);
        argbToRgba(0xff000000u, body->colors[1]);
        body_ = body;
        argbToRgba(0xffdcdcdcu, body_->colors[0]);
        // The page turn plays the resource's own body animations; without them plain fades.
        GuiActionObject* template2084 = fromParts_ ? GuiActionObject::findById(parts, 2084) : nullptr;
        // The page itself is refused as a template, so the body cannot take over the actions of
        // the whole tree.
        if (template2084 != nullptr && template2084 != parts)
            GuiActionObject::copyActions(body_, template2084);
        else
            util::addFadeActions(body_);
        // Must follow the step above, which supplies the actions that are copied to the page
        // turn's ids here.
        replaceFadeActions(body_);
        if (big) {
            body_->textOptions |= 0x20;
            body_->scaleX = body_->scaleY = 1.3333334f;
        }
        body_->flags |= kObjectDirty;
        parts->appendChild(body_);
        buildStepPages();
        showPage();
    }
    // The finished tree is handed over before the first close and update. That update with zero
    // time also brings lastState_ in line with the closed state, so the manager receives a window
    // whose state is already settled.
    setRoot(root);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

// Finds the page's label by its id, or builds one from the position and box when the page is
// code-built; the other arguments go unused in each case. The result can be null when the page
// lacks the id, so callers must pass it to helpers that accept null or test it first.
GuiLabel* GuiMainQuestWindow::lineLabel(std::int32_t partsId, float x, float y, std::int32_t box) {
    if (fromParts_) return util::asLabel(GuiActionObject::findById(partsTree_, partsId));
    return makeLabel(static_cast<GuiComponent*>(partsTree_), x, y, box);
}

// The room of a caption: the distance to its line on the page, or the code-built layout's.
float GuiMainQuestWindow::captionRoom(std::int32_t captionId, std::int32_t lineId) const {
    // 182 is the distance between the two columns of the code-built layout, 300 - 118. It also
    // serves when either part is not found.
    if (!fromParts_) return 182.0f;
    const GuiActionObject* caption = GuiActionObject::findById(partsTree_, captionId);
    const GuiActionObject* line = GuiActionObject::findById(partsTree_, lineId);
    return caption && line ? line->position.x - caption->position.x : 182.0f;
}

// Gives a label the window's slow fades as actions 1 and 3. Unlike replaceFadeActions it discards
// the old ones without keeping copies, so it suits lines that take no part in the page turn.
void GuiMainQuestWindow::fadeWithWindow(GuiLabel* label) {
    if (label == nullptr) return;
    // The window's own fades go first, ahead of what the resource gave the label.
    GuiActionObject::removeActions(label, 1);
    GuiActionObject::removeActions(label, 3);
    label->addAction(GuiAction::createSlowFadeIn(1));
    label->addAction(GuiAction::createSlowFadeOut(3));
}

// Accepts null, so the result of a search can be passed in directly. The page itself is left
// alone, because hiding it would take every line on it away.
void GuiMainQuestWindow::hidePart(GuiActionObject* part) {
    if (part != nullptr && part != partsTree_) part->setHidden(true);
}

// The pages form a linked list owned by the window; each next pointer is read before its page is
// deleted.
GuiMainQuestWindow::~GuiMainQuestWindow() {
    for (QuestWindowPage* p = first_; p != nullptr;) {
        QuestWindowPage* next = p->next;
        delete p;
        p = next;
    }
    // Covers a window destroyed before updateClosing has seen the closed state.
    pictureRequest_.release();
}

// Stores the text in the window and points the label at it. The text is kept even when the label
// is null, and a null text becomes an empty one. Changing lineTexts_ elsewhere could leave textId
// pointing at freed characters, so changes belong here.
void GuiMainQuestWindow::setLine(std::int32_t which, const char* text) {
    lineTexts_[which] = text ? text : "";
    if (lines_[which] == nullptr) return;
    lines_[which]->textId = lineTexts_[which].c_str();
    lines_[which]->flags |= kObjectDirty;
}

// Narrows a label to the given width. The scale is set from the unscaled text width and ignores
// the label's current scale: 260 pixels in a room of 182 gives 0.7. Text that fits keeps its
// scale, and so does any text when there is no font.
void GuiMainQuestWindow::fitLabelToWidth(GuiLabel* label, const char* text, float width) {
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

// Separates the fades of the page turn from those of the window. The object's own actions 1 and 3
// are first copied to ids -1 and -2, and then slow fades take over the old ids; removing before
// copying would lose the originals.
void GuiMainQuestWindow::replaceFadeActions(GuiActionObject* object) {
    if (object == nullptr) return;
    GuiActionObject::copyActionAs(object, std::uint32_t(-1), 1);
    GuiActionObject::copyActionAs(object, std::uint32_t(-2), 3);
    GuiActionObject::removeActions(object, 1);
    GuiActionObject::removeActions(object, 3);
    object->addAction(GuiAction::createSlowFadeIn(1));
    object->addAction(GuiAction::createSlowFadeOut(3));
}

// Writes one item as icon, name, count and, on request, the number held. Returns the bytes written
// without the terminator. An item without a row gives 0 and an empty buffer, which callers use to
// skip it.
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
        // The first item uses a different text for the number held than the items after it.
        util::localizeTextCodes(owned, sizeof owned, resolve(firstItem ? "$f_qdetail_14" : "$f_qdetail_13").c_str(),
                                &ownedArgument, 1);
    }
    const int n = std::snprintf(buffer, std::size_t(size), "%s%s%s%s", glyph, name.c_str(), countText, owned);
    // What was written, never what would have been.
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    // snprintf returns the length it wanted: with a size of 16 and a text of 20 bytes it reports
    // 20 though 15 were stored, so 15 is returned.
    return n < size ? n : size - 1;
}

// Fills the requirement line and tells whether there is any text, which the constructor uses to
// hide the caption. A scripted quest gets its wording and numbers from the services; any other
// lists up to three items with their counts.
bool GuiMainQuestWindow::buildRequirementText(GuiLabel* label, const std::uint8_t* record) {
    // Zero-filled, so a path that writes nothing leaves an empty text and the result is false.
    std::vector<char> buffer(kLineBufferSize, 0);
    const FixedName first = Quest::listName(record, kClearItems[0]);
    std::int32_t used = 0;
    if (!first.isEmpty() && first == FixedName::fromText("scm_qst_item")) {
        const GuiQuestServices& services = questServices();
        const std::int32_t n = questlog::questNumber(record);
        // Each service may be unset; a missing one gives 0 or an empty name. An empty text name in
        // the end leaves the line blank.
        const std::int32_t count = services.callScriptInt ? services.callScriptInt("#QuestWindow", "scm_qst_count", n) : 0;
        const std::int32_t max = services.callScriptInt ? services.callScriptInt("#QuestWindow", "scm_qst_max", n) : 0;
        const FixedName itemName = services.scriptItemName ? services.scriptItemName(n) : FixedName{};
        const FixedName textName =
            services.callScriptName ? services.callScriptName("#QuestWindow", "scm_qst_item", itemName) : FixedName{};
        const GuiTextArgument arguments[2] = {{nullptr, count}, {nullptr, max}};
        if (!textName.isEmpty())
            util::localizeTextCodes(buffer.data(), buffer.size(), resolve(textName.c_str()).c_str(), arguments, 2);
    } else if (!first.isEmpty()) {
        const std::string separator = resolve("$f_qdetail_10");
        for (std::int32_t i = 0; i < 3; ++i) {
            const FixedName item = Quest::listName(record, kClearItems[i]);
            // A gap does not end the list: with slots 0 and 2 filled, both items are shown.
            if (item.isEmpty()) continue;
            std::vector<char> chunk(kLineBufferSize);
            const std::int32_t n = buildItemText(chunk.data(), kLineBufferSize, item,
                                                 std::int32_t(Quest::u(record, kClearCounts[i])), true, i == 0);
            // An item without its row adds nothing, not even a separator.
            if (n > 0 && !appendWhole(buffer.data(), kLineBufferSize, &used, separator, chunk.data(), n)) break;
        }
    }
    // When the page has no such label, the argument and the entry are both null and still match,
    // so setLine keeps the text. Any other label is given no text, because the buffer ends with
    // this call and no pointer into it may remain.
    const std::int32_t which = label == lines_[kRequirementLine] ? kRequirementLine : -1;
    if (which >= 0)
        setLine(which, buffer.data());
    else if (label)
        label->textId = nullptr;
    if (label) limitWidth(label, buffer.data(), kRequirementWidth);
    return buffer[0] != 0;
}

// Picks the reward text in order: the quest's own text, done or not; a fixed text while the quest
// is not done; otherwise the list built from its rewards. Returns false when nothing was found,
// for example when the rewards cannot be read.
bool GuiMainQuestWindow::buildRewardText(GuiLabel* label, bool completed) {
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
        bool alternative = false;
        // Quests 1 to 1000 and 1001 to 2000 have separate bit sets, each counted from 0: quest
        // 1500 tests bit 499 of the second. Numbers outside both ranges stay with the first chain.
        if (n >= 1 && n <= 1000) alternative = db::testKindBit150(14, n - 1);
        if (n >= 1001 && n <= 2000) alternative = db::testKindBit512(14, n - 1001);
        if (db::readQuestRewards(questName_, &rewards)) {
            // The chain walk ends at a loop (a walk longer than the sheet's rows).
            constexpr std::int32_t kMaxLinks = 4096;
            std::vector<db::TreasureLink> links(kMaxLinks);
            const FixedName head = rewards.chain[alternative ? 1 : 0];
            // An empty head means this chain has no rewards, so the walk is skipped and the text
            // stays empty.
            const std::int32_t count = head.isEmpty() ? 0 : db::readTreasureChain(&head, links.data(), kMaxLinks);
            const std::string separator = resolve("$f_qdetail_10");
            const std::string amountText = resolve("$f_qdetail_09");
            std::int32_t used = 0;
            for (std::int32_t i = 0; i < count; ++i) {
                std::vector<char> chunk(kLineBufferSize, 0);
                std::int32_t length = 0;
                // A link without an item name stands for an amount: it gets glyph 51 and the
                // amount text in place of icon and name.
                if (!links[i].item.isEmpty()) {
                    length = buildItemText(chunk.data(), kLineBufferSize, links[i].item, links[i].count, false, false);
                } else {
                    char glyph[16] = {};
                    util::makeIconGlyph(glyph, 51);
                    char amount[256];
                    const GuiTextArgument argument{nullptr, links[i].count};
                    util::localizeTextCodes(amount, sizeof amount, amountText.c_str(), &argument, 1);
                    length = std::snprintf(chunk.data(), chunk.size(), "%s%s", glyph, amount);
                    if (length < 0) length = 0;
                }
                // The length may exceed what the chunk holds if the text was cut. appendWhole
                // refuses such a length, since the line buffer is the same size as the chunk, and
                // nothing is read past the chunk's end.
                if (length > 0 && !appendWhole(buffer.data(), kLineBufferSize, &used, separator, chunk.data(), length))
                    break;
            }
            text = buffer.data();
        }
    }
    if (label == lines_[kRewardLine]) setLine(kRewardLine, text.c_str());
    if (label) limitWidth(label, text.c_str(), kRewardWidth);
    return !text.empty();
}

// The state before the base update is saved so that onStateChanged can compare it with the new one
// and deal with the listener. The page turn comes last and so works on the state of this frame.
void GuiMainQuestWindow::update(float ms) {
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    pageTurn();
}

void GuiMainQuestWindow::activate() {
    GuiProduct::activate();
    if (GuiManager* manager = getGuiManager()) manager->setHelpText("$m_atcl_dtl_h", nullptr, false);
    onRefreshKeyGuide();
}

void GuiMainQuestWindow::deactivate() {
    GuiManager* manager = getGuiManager();
    // The closing window loses the focus after the list behind it has taken it and written its
    // own header: only the window's own header is cleared.
    auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
    // Headers are compared over at most 255 characters. Once another window has written a
    // different header, it stays untouched.
    if (menu != nullptr && std::strncmp(menu->headerText(), header_.c_str(), 255) == 0) menu->setHeaderText("");
    GuiProduct::deactivate();
}

void GuiMainQuestWindow::getCursorRect(Vector* out) { *out = Vector(0.0f, 0.0f, 0.0f, 0.0f); }

// Runs the opening as a small state machine: request the picture, wait, set it, then hand over to
// the base. The loop lets steps follow each other within one call, so a picture that needs no
// waiting goes through states 0, 2 and 3 at once. While it loads, the base is not called and the
// opening stands still.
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
            // Comes before the loading test so that a dropped request does not keep the window
            // waiting; state 2 then finds it empty and sets no picture.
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

// The base runs first because it may reach the closed state in this very call. Until then the
// picture is kept, as the window is still on screen while it closes.
void GuiMainQuestWindow::updateClosing(float ms) {
    GuiProduct::updateClosing(ms);
    if (stateByte() == kClosed) pictureRequest_.release();
}

// Carries out one action per call, the first match in this order: confirm, cancel, pages, steps.
// Bits 0x4 and 0x1 together turn the page and leave the step alone. During a page turn every
// button is ignored, cancel included.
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
