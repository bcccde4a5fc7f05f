/*
 * Builds the profile window from a tree of common parts and fills its labels with a player's name,
 * counts, comment, abilities and equipment. The constructor looks up the labels once and keeps the
 * pointers; a setter whose label was not found returns without drawing anything. Texts are written
 * into buffers and strings owned by the window, which the labels are then pointed at, so those
 * must stay in place while the labels are in use. Two static functions drive the setters: one
 * reads the player's current style from the database, the other a key and value list. Neither of
 * them touches the nickname, the nickname's highlight, the comment or the picture, which are set
 * by separate calls.
 */
#include <app/common/gui/product/tarka/common/SnsProfileWindow.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/common/SnsPictures.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/main/GameFlags.h>
#include <app/common/sns/SnsParamList.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui::tarka::common {
namespace {

using Vector = GuiActionObject::Vector;

// Option bit for the labels that carry the player's own words, the nickname and the comment.
constexpr std::uint32_t kTextFromString = 0x100;
const Vector kPicturePosition{138.0f, 197.0f, 0.0f, 1.0f};
// The highest ability id that is looked up; a style's id outside 0 to 487 gives the row an empty
// name.
constexpr std::int32_t kLastAbilityId = 487;
// Indexed by row, so the order must match the button glyphs the constructor puts on the rows.
constexpr const char* kAbilityKeys[4] = {"a_triangle", "a_square", "a_circle", "a_cross"};
// Indexed by slot, in step with kSlotKinds, the equipment labels and the icons.
constexpr const char* kEquipmentKeys[4] = {"e_costume", "e_weapon", "e_shield", "e_decoration"};
constexpr const char* kEquipmentHeadings[4] = {"$f_equ_mtxt_20", "$f_equ_mtxt_02", "$f_equ_mtxt_21", "$f_equ_mtxt_22"};
// The buttons of rows 0 to 3 in the style's button order.
constexpr std::int32_t kStyleButtons[4] = {2, 3, 0, 1};

// Label and position fields are changed by plain assignment here, so the object has to be marked
// by hand afterwards.
void dirty(GuiActionObject* object) {
    if (object) object->flags |= kObjectDirty;
}

// Highest byte first: 0x11223344 becomes 0x11, 0x22, 0x33, 0x44.
void setRgba(std::uint8_t out[4], std::uint32_t rgba) {
    out[0] = std::uint8_t(rgba >> 24);
    out[1] = std::uint8_t(rgba >> 16);
    out[2] = std::uint8_t(rgba >> 8);
    out[3] = std::uint8_t(rgba);
}

// A heading: a text label's or a glyph-font label's own text id.
void setHeading(GuiActionObject* root, std::int32_t part, const char* textId) {
    // A part that is missing or is neither kind of label is passed over.
    GuiActionObject* object = GuiActionObject::findById(root, part);
    if (auto* font = util::asFontLabel(object))
        font->setText(textId);
    else if (auto* text = dynamic_cast<GuiTextLabel*>(object))
        text->setText(textId);
}

// The width is 0 without a label, font or text, so setItemLine then places the value at the
// heading's own x.
float measured(const GuiLabel* label, const char* text) {
    const GuiFont* font = label ? label->font() : nullptr;
    if (!font || !text || !*text) return 0.0f;
    return float(GuiFont::textWidth(*font, 0, text, false, 0));
}

// A value of the service as a bounded, terminated text (the bytes may end anywhere).
std::size_t copyValue(char* out, std::size_t size, const sns::SnsParamList& list, const char* key) {
    out[0] = 0;
    const sns::SnsParam* entry = list.findEntry(key);
    if (!entry || size == 0) return 0;
    const char* value = entry->value();
    std::size_t n = 0;
    // Three limits end the copy: room kept for the terminator, the entry's stated length, and a
    // zero byte inside it. Five bytes into a buffer of four give three bytes and the terminator. A
    // result of 0 means the key is absent or its value is empty, which the callers treat alike.
    while (n + 1 < size && n < entry->valueLength() && value[n] != 0) {
        out[n] = value[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

// The name starts zeroed and at most kSize - 1 bytes are copied, so it stays terminated; a longer
// text is cut.
FixedName nameOf(const char* text) {
    FixedName name{};
    std::memcpy(name.chars, text, std::min(std::strlen(text), FixedName::kSize - 1));
    return name;
}

}  // namespace

SnsProfileWindow::SnsProfileWindow() : GuiProduct("#SnsProfWindow") {
    nickname_.copyText(nullptr);  // the empty text with its parts end
    comment_.copyText(nullptr);
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    setFocusable(false);

    GuiActionObject* parts = util::createCommonParts(kRootPart);
    GuiComponent* root = parts ? parts->asComponent() : nullptr;
    // An empty component stands in when the parts are not there or are no component, so the window
    // still has a root; the lookups below then find nothing to fill.
    if (!root) {
        delete parts;
        root = new GuiComponent();
    }
    setRoot(root);
    setHeading(root, 2389, "$f_sns_36");
    setHeading(root, 2392, "$f_sns_37");
    setHeading(root, 2395, "$f_sns_38");
    setHeading(root, 2408, "$f_sns_mtxt_03");

    account_ = util::asLabel(GuiActionObject::findById(root, kAccountPart));
    likes_ = util::asLabel(GuiActionObject::findById(root, kLikePart));
    posts_ = util::asLabel(GuiActionObject::findById(root, kPostPart));
    itemHeading_ = util::asLabel(GuiActionObject::findById(root, kItemHeadingPart));
    nicknameLabel_ = util::asLabel(GuiActionObject::findById(root, kNicknamePart));
    commentLabel_ = util::asLabel(GuiActionObject::findById(root, kCommentPart));
    for (std::int32_t i = 0; i < kRows; ++i) {
        abilities_[i] = util::asLabel(GuiActionObject::findById(root, kAbilityParts[i]));
        icons_[i] = util::asLabel(GuiActionObject::findById(root, kIconParts[i]));
        GuiActionObject* name = GuiActionObject::findById(root, kEquipmentParts[i]);
        // The layout decides: a glyph-font label there is the slot's heading.
        if (auto* font = util::asFontLabel(name))
            font->setText(kEquipmentHeadings[i]);
        else
            equipment_[i] = util::asLabel(name);
        buttons_[i] = util::asLabel(GuiActionObject::findById(root, kButtonParts[i]));
    }
    // The layout has one label for the item line, so a second is made for the value. Being a
    // sibling of the heading, it is hidden and shown together with it through their parent. The
    // position copied here is only a start; setItemLine moves it.
    if (itemHeading_ && itemHeading_->getParent()) {
        itemValue_ = new GuiTextLabel();
        itemValue_->fontSlot = 0;
        util::copyLabelStyle(itemValue_, itemHeading_);
        // Cleared after the style copy, so that the copy cannot bring the bit back.
        itemValue_->textOptions &= ~0x20u;
        itemValue_->position = itemHeading_->position;
        itemHeading_->insertAfter(itemValue_);
    }
    // The last two rows' buttons change places under the opposite confirm layout.
    const bool opposite = confirmLayoutOppositeFlag.load();
    // The flag is read once, at construction: row 2 gets glyph 0 and row 3 glyph 1, or 1 and 0
    // under the opposite layout. A later change does not reach a window already built.
    const std::int32_t glyphs[4] = {3, 2, opposite ? 1 : 0, opposite ? 0 : 1};
    for (std::int32_t i = 0; i < kRows; ++i) {
        util::makeButtonGlyph(buttonText_[i], glyphs[i]);
        if (buttons_[i]) {
            buttons_[i]->setTextData(buttonText_[i], false);
            buttons_[i]->textId = buttonText_[i];
            dirty(buttons_[i]);
        }
    }

    // The tree is complete by now, including the added value label, before it is adopted.
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    // Registration comes last, when the tree, state and owner are set. Without a manager the
    // window stays unregistered.
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

SnsProfileWindow::~SnsProfileWindow() = default;

GuiLabel* SnsProfileWindow::label(std::int32_t part) const {
    return getRoot() ? util::asLabel(GuiActionObject::findById(getRoot(), part)) : nullptr;
}

// Puts text into the window's buffer and points the label at it. A leading "$" makes the text an
// id to resolve, unless literal is set, as it must be for names that come from outside the text
// tables. Null gives an empty text.
void SnsProfileWindow::show(GuiLabel* label, char* buffer, std::size_t size, const char* text, bool literal) {
    if (!label) return;
    // The count setters format straight into the buffer and pass it back as text; copying it onto
    // itself, or reading a leading "$" as an id, is avoided by this test.
    if (text == buffer) {
        // Already the window's own copy.
    } else if (text && text[0] == '$' && !literal) {
        GuiString resolved;
        resolved.set(text);
        buffer[util::copyBounded(buffer, size - 1, resolved.text() ? resolved.text() : "")] = 0;
    } else {
        buffer[util::copyBounded(buffer, size - 1, text ? text : "")] = 0;
    }
    // A bounded copy may stop inside a multi-byte character, so the text is ended again at the
    // length this call returns.
    buffer[db::snsTrimTrailingLeadByte(buffer, std::int32_t(std::strlen(buffer)))] = 0;
    label->setTextData(buffer, false);
    label->textId = buffer;
    dirty(label);
}

void SnsProfileWindow::setAccountName(const char* text) { show(account_, accountText_, sizeof accountText_, text); }

void SnsProfileWindow::setLikeCount(std::int32_t n) {
    // Stored before the label check, so the count is kept even when the layout has no label for
    // it.
    likeCount_ = n;
    if (!likes_) return;
    GuiString form;
    form.set("$f_sns_23");
    GuiTextArgument argument;
    argument.text = "";
    argument.count = n;
    util::localizeTextCodes(likeText_, sizeof likeText_, form.text() ? form.text() : "", &argument, 1);
    show(likes_, likeText_, sizeof likeText_, likeText_);
}

// Works as setLikeCount does, but the number itself is not kept.
void SnsProfileWindow::setPostCount(std::int32_t n) {
    if (!posts_) return;
    GuiString form;
    form.set("$f_sns_24");
    GuiTextArgument argument;
    argument.text = "";
    argument.count = n;
    util::localizeTextCodes(postText_, sizeof postText_, form.text() ? form.text() : "", &argument, 1);
    show(posts_, postText_, sizeof postText_, postText_);
}

// Does not go through show: the text is held in a GuiString instead of a fixed buffer, and no id
// is resolved.
void SnsProfileWindow::setNickname(const char* text) {
    if (!nicknameLabel_) return;
    // The player's own words: a leading "$" is no text id.
    nickname_.copyFrom(text);
    nicknameLabel_->textOptions |= kTextFromString;
    nicknameLabel_->setTextData(nickname_.text(), false);
    nicknameLabel_->textId = nickname_.text();
    dirty(nicknameLabel_);
}

void SnsProfileWindow::setComment(const char* text) {
    if (!commentLabel_) return;
    comment_.copyFrom(text);
    commentLabel_->textOptions |= kTextFromString;
    commentLabel_->setTextData(comment_.text(), false);
    commentLabel_->textId = comment_.text();
    const float w = measured(commentLabel_, comment_.text());
    // Only the width is squeezed: a text twice kCommentWidth wide gets scaleX 0.5 at full height.
    // The scale is set on each call, so a shorter comment returns to 1.
    commentLabel_->scaleX = w > kCommentWidth ? kCommentWidth / w : 1.0f;
    commentLabel_->scaleY = 1.0f;
    dirty(commentLabel_);
}

// Null hides the whole line, heading included; any other text, even an empty one, shows it again.
void SnsProfileWindow::setItemLine(const char* text) {
    if (!itemHeading_) return;
    GuiActionObject* line = itemHeading_->getParent();
    if (!text) {
        if (line) line->setHidden(true);
        return;
    }
    GuiString form;
    form.set("$f_sns_25");
    GuiTextArgument argument;
    argument.text = "";
    argument.count = 1;
    util::localizeTextCodes(headingText_, sizeof headingText_, form.text() ? form.text() : "", &argument, 1);
    show(itemHeading_, headingText_, sizeof headingText_, headingText_);
    const float headingWidth = measured(itemHeading_, headingText_);
    if (itemValue_) {
        // Literal, so an item name beginning with "$" is shown as it stands.
        show(itemValue_, itemText_, sizeof itemText_, text, true);
        // The value starts where the heading ends: a heading at x 100 that measures 60 puts it at
        // 160, with kItemLineWidth - 60 left to fit into. It is worked out anew each time because
        // the heading's width depends on its text.
        itemValue_->position = Vector(itemHeading_->position.x + headingWidth, itemHeading_->position.y,
                                      itemHeading_->position.z, 1.0f);
        util::fitLabelWidth(itemValue_, float(kItemLineWidth) - headingWidth);
    }
    if (line) line->setHidden(false);
}

void SnsProfileWindow::setAbilityName(std::int32_t row, const char* text) {
    if (row < 0 || row >= kRows) {
        debugPrintf("[GUI]profile ability row %d is outside 0-3\n", row);
        return;
    }
    if (!abilities_[row]) return;
    // The text goes in before the fitting, which works on the label's current text; each row has
    // its own width.
    show(abilities_[row], abilityText_[row], sizeof abilityText_[row], text ? text : "");
    util::fitLabelWidth(abilities_[row], float(kAbilityWidths[row]));
}

void SnsProfileWindow::setEquipmentName(std::int32_t slot, const char* text) {
    if (slot < 0 || slot >= kRows) {
        debugPrintf("[GUI]profile equipment slot %d is outside 0-3\n", slot);
        return;
    }
    // Null also where the layout uses this part as a glyph-font heading; the slot's name is then
    // not shown.
    if (!equipment_[slot]) return;
    show(equipment_[slot], equipmentText_[slot], sizeof equipmentText_[slot], text ? text : "");
    util::fitLabelWidth(equipment_[slot], float(kEquipmentWidth));
}

void SnsProfileWindow::setEquipmentIcon(std::int32_t slot, std::int32_t iconKind) {
    if (slot < 0 || slot >= kRows) {
        debugPrintf("[GUI]profile equipment slot %d is outside 0-3\n", slot);
        return;
    }
    if (!icons_[slot]) return;
    // A negative kind leaves the text empty, which clears an icon shown before.
    iconText_[slot][0] = 0;
    if (iconKind >= 0) util::makeIconGlyph(iconText_[slot], iconKind);
    icons_[slot]->setTextData(iconText_[slot], false);
    icons_[slot]->textId = iconText_[slot];
    dirty(icons_[slot]);
}

void SnsProfileWindow::setHighlight(bool on) {
    if (!nicknameLabel_) return;
    setRgba(nicknameLabel_->colors[0], on ? kHighlightText : kPlain);
    setRgba(nicknameLabel_->colors[1], on ? kHighlightSecond : kPlain);
    dirty(nicknameLabel_);
}

void SnsProfileWindow::showPicture() {
    // The picture is made once; later calls change nothing. If the parts cannot be made the
    // pointer stays null, so a later call tries again.
    if (pictureGroup_) return;
    GuiActionObject* parts = util::createCommonParts(kPicturePart);
    GuiComponent* group = parts ? parts->asComponent() : nullptr;
    if (!group) {
        delete parts;
        return;
    }
    group->position = kPicturePosition;
    dirty(group);
    getRoot()->appendChild(group);
    pictureGroup_ = group;
    GuiActionObject* place = GuiActionObject::findById(group, kPicturePlacePart);
    // The lookup may return the group itself, which must not be replaced: it would be deleted
    // while pictureGroup_ still points at it.
    if (place && place != group) {
        // The picture takes over the placeholder's position, actions and place among its siblings.
        // All of that is read before the placeholder is detached and deleted.
        auto* picture = new SnsProfilePicture();
        picture->position = place->position;
        dirty(picture);
        GuiActionObject::copyActions(picture, place);
        place->insertAfter(picture);
        place->detach();
        delete place;
    }
    // Set after the exchange, when the new picture is already in the group.
    group->setOwnerProduct(this);
}

void SnsProfileWindow::fillWithPlayer(SnsProfileWindow* window) {
    if (!window) return;
    char user[64] = {};
    plat::os::userName(user, sizeof user);
    // A login name is no text id.
    window->show(window->account_, window->accountText_, sizeof window->accountText_, user, true);
    window->setLikeCount(db::getSnsLikeCount());
    window->setPostCount(db::getSnsPostCount());
    window->setItemLine(nullptr);

    const std::int32_t style = db::getCurrentStyleIndex();
    for (std::int32_t row = 0; row < kRows; ++row) {
        char name[80] = {};
        // Rows and style buttons are numbered differently: row 0 reads button 2, row 3 reads
        // button 1.
        const std::int32_t id = db::getStyleAbilityId(style, kStyleButtons[row]);
        if (id >= 0 && id <= kLastAbilityId) {
            db::DatabaseAbilityItemManager* abilities = db::DatabaseAbilityItemManager::instance();
            const db::AbilityItem* item = abilities ? abilities->getItem(db::AbilityId(id)) : nullptr;
            if (item && !item->isEmpty()) db::getAbilityDisplayName(item->getName(), name, sizeof name);
        }
        // Set even when no ability was found, so an empty name replaces whatever the row showed.
        window->setAbilityName(row, name);
    }
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        char name[65] = {};
        std::int32_t icon = -1;
        FixedName equipment{};
        // With no equipment the name stays empty and the icon -1, which clears the slot.
        if (db::getStyleEquipmentId(style, slot) >= 0 && db::getStyleEquipmentName(style, slot, &equipment)) {
            const db::ItemRef item(kSlotKinds[slot], equipment);
            item.getDisplayName(name, sizeof name);
            icon = item.getIconKind();
        }
        window->setEquipmentName(slot, name);
        window->setEquipmentIcon(slot, icon);
    }
    // Slot 3 stands outside the loop because its name comes from a query of its own, by style
    // alone.
    FixedName decoration{};
    db::getStyleDecorationName(style, &decoration);
    const db::ItemRef item(kSlotKinds[3], decoration);
    char name[65] = {};
    item.getDisplayName(name, sizeof name);
    window->setEquipmentName(3, name);
    window->setEquipmentIcon(3, item.getIconKind());
}

void SnsProfileWindow::fillFromProfileList(SnsProfileWindow* window, const sns::SnsParamList& list) {
    if (!window) return;
    for (std::int32_t row = 0; row < kRows; ++row) {
        char value[FixedName::kSize] = {};
        char name[80] = {};
        if (copyValue(value, sizeof value, list, kAbilityKeys[row]) > 0)
            db::getAbilityDisplayName(nameOf(value), name, sizeof name);
        // A missing key gives an empty name, so the row is cleared.
        window->setAbilityName(row, name);
    }
    for (std::int32_t slot = 0; slot < kRows; ++slot) {
        char value[FixedName::kSize] = {};
        // Unlike an ability row, a slot without a value keeps the name and icon it already has.
        if (copyValue(value, sizeof value, list, kEquipmentKeys[slot]) == 0) continue;
        char name[80] = {};
        std::int32_t icon = -1;
        // A record that cannot be described ends the loop, leaving this slot and those after it
        // unchanged.
        if (!db::describeItemRecord(nameOf(value), kSlotKinds[slot], name, sizeof name, &icon)) break;
        window->setEquipmentName(slot, name);
        // Only the low byte is passed on, so 0x0102 gives kind 2.
        window->setEquipmentIcon(slot, icon & 0xFF);
    }
}

}  // namespace vireo::gui::tarka::common
