/*
 * Turns a marked-up staff text into labels and pictures that rise through the screen, then can
 * show two closing logos. updateOpening loads a pack, copies the staff text and starts it; only
 * then does update count line intervals in elapsed_ and call emitLine, which takes rows from
 * GuiCreditMarkup::next and appends their items to the list. GuiCreditRollList moves the items and
 * deletes those that have left the top, so an empty list is the sign that the text is over. From
 * there endPhase_ and endTimer_ lead through the logos to the close.
 */
#include <app/common/gui/product/title/GuiCreditRoll.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kItemFontSlot = 3;   // "wfnt28"
constexpr std::int32_t kBlockFontSlot = 1;  // "wfnt18"
constexpr float kTitleScale = 0.8f, kNameScale = 0.9f;
constexpr float kEndFadeMs = 2000.0f, kMakerLogoMs = 4000.0f, kSecondFadeMs = 4000.0f, kSecondLogoMs = 6000.0f;
constexpr std::uint32_t kLogoIn = std::uint32_t(-1), kLogoOut = std::uint32_t(-2);

// The text of a staff file: loaded bytes without a terminator, kept for the roll's life.
char* copyText(const std::uint8_t* data, std::uint32_t size) {
    auto* text = static_cast<char*>(std::malloc(size + 1));
    if (!text) return nullptr;
    std::memcpy(text, data, size);
    text[size] = '\0';
    return text;
}

std::uint32_t le32(std::uint32_t v, std::uint8_t* out) {
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(v >> (8 * i));
    return v;
}

// Before the settings are read the roll takes area 0 and language 0.
std::int32_t regionArea() { return main::isRegionSettingsReady() ? main::getAreaRaw() : 0; }
std::int32_t regionLanguage() { return main::isRegionSettingsReady() ? main::getLanguage() : 0; }

}  // namespace

// ---- the markup ----

void GuiCreditMarkup::reset(const char* text, std::int32_t area, std::int32_t language) {
    // The text is walked in place, not copied, so it has to stay allocated while rows are read.
    cursor_ = text;
    area_ = area;
    language_ = language;
    columns_ = 1;
    blockMode_ = false;
    block_[0] = '\0';
}

std::int32_t GuiCreditMarkup::leadByte() const { return language_ >= 8 && language_ <= 10 ? 0x80 : 0x85; }

void GuiCreditMarkup::convert(char* line) const {
    auto* p = reinterpret_cast<unsigned char*>(line);
    const std::int32_t lead = leadByte();
    for (; p[0]; ++p) {
        // Two bytes are replaced by two, so the line keeps its length: in area 2 the pair A1 A7
        // becomes 85 53, or 80 53 for languages 8 to 10. The extra step passes over the pair's
        // second byte.
        if (area_ == 2 && p[0] == 0xA1 && (p[1] == 0xA7 || p[1] == 0xA8)) {
            p[1] = p[1] == 0xA7 ? 0x53 : 0x54;
            p[0] = std::uint8_t(lead);
            ++p;
        } else if ((area_ == 5 || area_ == 6) && language_ >= 8 && language_ <= 10 && p[0] == 0x85) {
            p[0] = 0x80;
        }
    }
}

bool GuiCreditMarkup::readLine(char (&out)[kLineSize]) {
    out[0] = '\0';
    if (atEnd()) return false;
    std::size_t n = 0;
    while (*cursor_ && *cursor_ != '\n') {
        // A line too long for the buffer is cut to kLineSize - 1 bytes, but the cursor still runs
        // to its end, so the rest does not turn up as a line of its own.
        if (*cursor_ != '\r' && n + 1 < kLineSize) out[n++] = *cursor_;
        ++cursor_;
    }
    if (*cursor_ == '\n') ++cursor_;
    out[n] = '\0';
    if (out[0] == '|') std::memmove(out, out + 1, n);
    convert(out);
    return true;
}

bool GuiCreditMarkup::isGroupStop(const char* afterTab) const {
    const auto* p = reinterpret_cast<const unsigned char*>(afterTab);
    if (area_ == 0) return p[0] == 0x81 && p[1] == 0x63;
    return p[0] == std::uint8_t(leadByte()) && p[1] == 0x45;
}

void GuiCreditMarkup::readBlock() {
    // Looks ahead to the closing mark, or to the end of the text, without moving the cursor: the
    // same lines still come out one by one through next, while emitLine can measure the whole
    // block first.
    const char* end = cursor_ ? std::strstr(cursor_, "::") : nullptr;
    std::size_t n = end ? std::size_t(end - cursor_) : (cursor_ ? std::strlen(cursor_) : 0);
    if (n >= kBlockSize) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "ライセンスを先読みするバファが足りなかった！");
        n = kBlockSize - 1;
    }
    if (n) std::memcpy(block_, cursor_, n);
    block_[n] = '\0';
}

namespace {

// Text beyond the item's buffer is cut. picture and blockFont are reset here, so a caller has to
// set them after this call.
void setItem(GuiCreditMarkup::Item& item, const char* text, std::int32_t layout, std::int32_t colour, float scale) {
    const std::size_t n = std::min(std::strlen(text), sizeof item.text - 1);
    std::memcpy(item.text, text, n);
    item.text[n] = '\0';
    item.layout = layout;
    item.colour = colour;
    item.scale = scale;
    item.picture = false;
    item.blockFont = false;
}

}  // namespace

GuiCreditMarkup::Row GuiCreditMarkup::next() {
    Row row;
    char line[kLineSize];
    if (!readLine(line)) return row;
    if (std::strncmp(line, "::", 2) == 0) {
        blockMode_ = !blockMode_;
        row.kind = blockMode_ ? kBlockOpen : kBlockClose;
        if (blockMode_) readBlock();
        return row;
    }
    if (line[0] == '\0') {
        row.kind = kEmpty;
        return row;
    }
    row.kind = kItems;
    Item& first = row.items[0];
    // Tested before '<', commas and tabs, so inside a block those are plain text.
    if (blockMode_) {
        setItem(first, line, 10, 0, kTitleScale);
        first.blockFont = true;
        row.count = 1;
        return row;
    }
    if (line[0] == '<') {
        const char* dds = std::strstr(line, ".dds");
        if (dds) {
            const char* name = line + 1;
            while (*name == ' ') ++name;
            char picture[kLineSize] = {};
            std::memcpy(picture, name, std::size_t(dds - name > 0 ? dds - name : 0));
            setItem(first, picture, 0, 0, 1.0f);
            first.picture = true;
        } else {
            setItem(first, line + 1, 0, 1, kTitleScale);
        }
        row.count = 1;
        return row;
    }
    if (line[0] != '\t') {
        // "Artists,3" shows "Artists" and sets three columns for the name lines below it. The
        // count holds until the next line of this kind; without a comma, or with a number that is
        // not above 0, it is 1.
        char* comma = std::strchr(line, ',');
        columns_ = 1;
        if (comma) {
            *comma = '\0';
            columns_ = std::atoi(comma + 1);
            if (columns_ <= 0) columns_ = 1;
        }
        setItem(first, line, 0, 2, kTitleScale);
        row.count = 1;
        return row;
    }
    // Names.
    if (columns_ < 2) {
        // In one column a second tab splits the line into a pair: the left part ends at x 620 and
        // the right part starts at 660.
        char* second = std::strchr(line + 1, '\t');
        if (second) {
            *second = '\0';
            setItem(row.items[0], line + 1, 1, 0, kNameScale);
            setItem(row.items[1], second + 1, 2, 0, kNameScale);
            row.count = 2;
        } else {
            setItem(first, line + 1, 0, 0, kNameScale);
            row.count = 1;
        }
        return row;
    }
    char names[kMaxItems + 8][kLineSize];
    std::int32_t gathered = 0;
    std::strcpy(names[gathered++], line + 1);
    // Takes the following name lines into the same row by looking at the cursor before reading, so
    // a heading, an empty line or a group stop is left for the next call. With three columns, five
    // names in a run are gathered as three and then two.
    while (gathered < columns_ && gathered < kMaxItems + 8 && cursor_ && cursor_[0] == '\t' &&
           !isGroupStop(cursor_ + 1)) {
        char more[kLineSize];
        readLine(more);
        std::strcpy(names[gathered++], more + 1);
    }
    // The first column for each number of names: two use layouts 1 and 2, three use 3 to 5, four
    // use 6 to 9. The table ends at four, so kMaxItems must not go above that.
    static constexpr std::int32_t kFirstLayout[5] = {0, 0, 1, 3, 6};
    const std::int32_t shown = gathered < kMaxItems ? gathered : kMaxItems;
    for (std::int32_t i = 0; i < shown; ++i)
        setItem(row.items[i], names[i], kFirstLayout[shown] + (shown == 1 ? 0 : i), 0, kNameScale);
    row.count = shown;
    return row;
}

// ---- items ----

GuiCreditText::GuiCreditText(const char* text, const GuiFont& font, std::uint32_t colour, float scale) {
    const char* from = text ? text : "";
    // The row a text comes from is a local of emitLine, so the label keeps its own copy, cut to
    // the buffer.
    const std::size_t n = std::min(std::strlen(from), sizeof text_ - 1);
    std::memcpy(text_, from, n);
    text_[n] = '\0';
    textFlags |= kDrawSwitch;
    setText(text_, font, 4096, 1);
    width_ = float(GuiFont::textWidth(font, 0, text_, false, 4096));
    std::uint8_t rgba[4];
    argbToRgba(colour, rgba);
    setColor(rgba);
    setScale(scale);
}

GuiCreditPicture::GuiCreditPicture(const char* name) {
    // The record has to be filled before setImage gets it: up to 16 bytes of name, then the size
    // written twice, then four equal colours. A picture whose texture is not found gets a size of
    // 0 by 0.
    if (name) std::memcpy(image_, name, std::min<std::size_t>(std::strlen(name), 16));
    std::uint32_t w = 0, h = 0;
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    const GuiTextureManager::TextureInfo* info = textures ? textures->getTexture(reinterpret_cast<char*>(image_)) : nullptr;
    if (const auto* texture = info ? info->drawTexture() : nullptr) {
        w = texture->width;
        h = texture->height;
    }
    le32(w, image_ + 24);
    le32(h, image_ + 28);
    le32(w, image_ + 32);
    le32(h, image_ + 36);
    for (int c = 0; c < 4; ++c) le32(0xff808080u, image_ + 48 + 4 * c);
    setImage(image_);
    // Part 0, draw mode 0: a rectangle draws only with a source.
    setSource(source_);
}

void GuiCreditRollList::update(float ms) {
    const float rise = kRise / divisor_ * ms;
    for (GuiActionObject* child = getFirstChild(); child;) {
        GuiActionObject* next = child->getNextSibling();
        child->position.y -= rise;
        child->flags |= kObjectDirty;
        GuiPrimitive* primitive = child->asPrimitive();
        GuiPrimitiveText* text = primitive ? primitive->asText() : nullptr;
        // A text goes once it is more than a line above the top, a picture once it is more than 40
        // pixels above it.
        const bool gone = text ? child->position.y < -text->lineAdvance() : child->position.y + 40.0f < 0.0f;
        if (gone) {
            child->detach();
            delete child;
        }
        child = next;
    }
    GuiComponent::update(ms);
}

// ---- the roll ----

// A roll keeps the prototype menus off the first pad while it lives.
void GuiCreditRoll::setPrototypeMenuFlag(bool on) { GuiManager::blockPrototypeMenus(on); }

// For areas 0 to 6 this choice goes together with intervalLetter: 63 with 'j', 61 with 'a', 62
// with 'n'. A change to one has to be matched in the other.
std::int32_t GuiCreditRoll::packNumber(std::int32_t area, std::int32_t language) {
    switch (area) {
    case 0: return 63;
    case 2: return 61;
    case 5: case 6: return language == 0 ? 63 : 62;
    case 1: case 3: case 4: return 62;
    default: return 63;
    }
}

char GuiCreditRoll::intervalLetter(std::int32_t area, std::int32_t language) {
    switch (area) {
    case 0: return 'j';
    case 2: return 'a';
    case 5: case 6: return language == 0 ? 'j' : 'n';
    default: return 'n';
    }
}

void GuiCreditRoll::placeText(std::int32_t layout, float width, float scale, float blockWidth, float* x,
                              float* scaleOut) {
    struct Column {
        float limit, left;
        bool centred;
    };
    static constexpr Column kColumns[10] = {
        {1088.0f, 0.0f, false}, {524.0f, 620.0f, false}, {524.0f, 660.0f, false}, {156.42f, 368.0f, true},
        {156.42f, 559.42f, true}, {156.42f, 755.58f, true}, {159.74f, 275.52f, true}, {159.74f, 465.26f, true},
        {159.74f, 655.0f, true}, {159.74f, 844.74f, true},
    };
    // The lines of a block share an x worked out from the block's width, not their own, so their
    // left edges line up; the width limit does not apply.
    if (layout == kBlockLayout) {
        *scaleOut = scale;
        *x = (1088.0f - blockWidth) / 2.0f + 96.0f;
        return;
    }
    const Column& c = kColumns[layout >= 0 && layout < 10 ? layout : 0];
    // Shrinks a text that is too wide and does not enlarge others: in layout 1 a width of 600 at
    // scale 0.9 is 540, above 524, so the scale becomes about 0.873 and x is 620 - 524 = 96.
    if (width * scale > c.limit && width > 0.0f) scale = c.limit / width;
    const float v = width * scale;
    *scaleOut = scale;
    if (layout == 0 || layout >= 10 || layout < 0)
        *x = (1088.0f - v) / 2.0f + 96.0f;
    else if (layout == 1)
        *x = c.left - v;
    else if (layout == 2)
        *x = c.left;
    else
        *x = c.left + (c.limit - v) / 2.0f;
}

GuiCreditRoll::GuiCreditRoll(const char* text) : GuiProduct(kName), text_(text) {
    debugPrintf("GuiCreditRoll()%s\n", DebugAddress(this).c_str());
    char record[16] = "mn_end_scr_";
    // Index 11 is the first free place after the prefix, which gives "mn_end_scr_j" for area 0;
    // the zeros behind it end the name.
    record[11] = intervalLetter(regionArea(), regionLanguage());
    const float value = db::getVireoFloat(FixedName::fromText(record), 0.0f);
    if (value > 0.0f) interval_ = savedInterval_ = value;
    setPrototypeMenuFlag(true);
    auto* root = new GuiComponent();
    root->addAction(GuiAction::createDefaultOut(3));
    // The list takes its interval here, after the value was read. emitLine later changes interval_
    // alone, so a block alters the spacing of the lines and not the speed of the list.
    list_ = new GuiCreditRollList(interval_);
    root->appendChild(list_);
    setRoot(root);
    setDrawLayer(6);
    setFlags(kFlagAutoDestroy, true);
    setFlags(kFlagFocusable, false);
    setState(kCreatedClosed);
    close(true);
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager(); manager && getId() >= 0) manager->addProduct(this);
}

GuiCreditRoll::~GuiCreditRoll() {
    debugPrintf("~GuiCreditRoll()%s\n", DebugAddress(this).c_str());
    if (packRequest_)
        if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releasePackOrIcon(packRequest_);
    // Only the copy made in updateOpening is freed; a text given to the constructor stays with its
    // owner.
    if (ownedText_) std::free(ownedText_);
    setPrototypeMenuFlag(false);
}

void GuiCreditRoll::open(bool immediate, bool withInput) {
    for (GuiActionObject* item = list_->getFirstChild(); item;) {
        GuiActionObject* next = item->getNextSibling();
        item->detach();
        delete item;
        item = next;
    }
    endLogo_ = nullptr;
    GuiProduct::open(immediate, withInput);
}

void GuiCreditRoll::startText() {
    markup_.reset(text_, regionArea(), regionLanguage());
    elapsed_ = 0.0f;
    // update emits a line when an interval boundary is passed, so the line at time 0 has to be put
    // in here.
    emitLine(0.0f);
    list_->update(0.0f);
}

void GuiCreditRoll::updateOpening(float ms) {
    GuiLoadManager* loads = GuiLoadManager::instance();
    switch (packStep_) {
    case 0:
        packRequest_ = loads ? loads->requestPack(packNumber(regionArea(), regionLanguage()), false) : nullptr;
        packStep_ = packRequest_ ? 1 : 2;
        return;
    case 1:
        if (packRequest_->state >= kLoadLoaded) packStep_ = 2;
        return;
    case 2: {
        std::uint32_t size = 0;
        GuiManager* manager = getGuiManager();
        const std::uint8_t* staff = manager ? manager->findResourceData(kPackName, kStaffFile, &size) : nullptr;
        // With no request pending and no pack, the roll goes on without text (its end).
        if (!text_ && staff) text_ = ownedText_ = copyText(staff, size);
        startText();
        packStep_ = 3;
        return;
    }
    default:
        GuiProduct::updateOpening(ms);
        return;
    }
}

void GuiCreditRoll::emitLine(float offset) {
    GuiManager* manager = getGuiManager();
    for (;;) {
        const GuiCreditMarkup::Row row = markup_.next();
        // An empty line uses up its moment and leaves a gap, while the block marks below go on to
        // the next row at once.
        if (row.kind == GuiCreditMarkup::kEnd || row.kind == GuiCreditMarkup::kEmpty) return;
        if (row.kind == GuiCreditMarkup::kBlockOpen) {
            const GuiFont& font = manager->getFont(kBlockFontSlot);
            blockWidth_ = float(GuiFont::textWidth(font, 0, markup_.blockText(), false, 4096)) * kTitleScale;
            savedInterval_ = interval_;
            interval_ = kBlockInterval;
            continue;
        }
        if (row.kind == GuiCreditMarkup::kBlockClose) {
            interval_ = savedInterval_;
            blockWidth_ = 0.0f;
            continue;
        }
        for (std::int32_t i = 0; i < row.count; ++i) {
            const GuiCreditMarkup::Item& item = row.items[i];
            GuiActionObject* object = nullptr;
            if (item.picture) {
                auto* picture = new GuiCreditPicture(item.text);
                picture->position = Vector(pictureX(picture->pictureWidth()), kEntryY + offset, 0.0f, 1.0f);
                object = picture;
            } else {
                const GuiFont& font = manager->getFont(item.blockFont ? kBlockFontSlot : kItemFontSlot);
                auto* text = new GuiCreditText(item.text, font, GuiCreditRollList::kColours[item.colour], item.scale);
                float x = 0.0f, scale = item.scale;
                placeText(item.layout, text->width(), item.scale, blockWidth_, &x, &scale);
                text->setScale(scale);
                text->position = Vector(x, kEntryY + offset, 0.0f, 1.0f);
                object = text;
            }
            object->flags |= kObjectDirty;
            list_->appendChild(object);
        }
        return;
    }
}

GuiActionObject* GuiCreditRoll::makeLogo(const char* name, float y) {
    auto* logo = new GuiCreditPicture(name);
    logo->position = Vector(pictureX(logo->pictureWidth()), y, 0.0f, 1.0f);
    logo->addAction(GuiAction::createDefaultIn(kLogoIn));
    logo->addAction(GuiAction::createDefaultOut(kLogoOut));
    // Hung on the root and not on the list, so the list neither moves nor deletes it and still
    // counts as empty.
    getRoot()->appendChild(logo);
    return logo;
}

void GuiCreditRoll::update(float ms) {
    const std::uint8_t state = stateByte();
    if (state == kClosing || state == kOpening || state == kActive) {
        if (packStep_ >= 3 && interval_ > 0.0f) {
            // Counts the interval boundaries passed in this step: with an interval of 500, going
            // from 490 to 510 gives k0 = 0 and k1 = 1, one line. Only the difference matters, so a
            // changed interval does not bring back earlier lines.
            const std::int32_t k0 = std::int32_t(elapsed_ / interval_);
            const std::int32_t k1 = std::int32_t((elapsed_ + ms) / interval_);
            // Each line enters at y 760 at its own moment: it is placed where the list's rise
            // (42 pixels per list interval) would have taken it since then.
            const float rise = GuiCreditRollList::kRise / list_->divisor();
            // In that example the line is due at 500 and is 10 ms old, but the list still moves by
            // the full 20 ms later in this step; the line is therefore placed 10 ms of rise below
            // the entry and ends up 10 ms above it.
            for (std::int32_t j = 0; j < k1 - k0; ++j)
                emitLine(-rise * ((elapsed_ + ms - interval_ * float(k0 + j + 1)) - ms));
            elapsed_ += ms;
        }
        if (endPhase_ == 1 && endLogo_) {
            // A negative timer means the logo is still rising; 0 or more is the time since it
            // stopped.
            if (endTimer_ < 0.0f) {
                // The logo rises with the list until its centre reaches the stop line.
                const float half = static_cast<GuiCreditPicture*>(endLogo_)->pictureHeight() / 2.0f;
                float y = endLogo_->position.y - GuiCreditRollList::kRise / interval_ * ms;
                if (y + half <= kLogoStopY) {
                    y = kLogoStopY - half;
                    endTimer_ = 0.0f;
                }
                endLogo_->position.y = y;
                endLogo_->flags |= kObjectDirty;
            }
            if (endTimer_ >= 0.0f) {
                const float before = endTimer_;
                endTimer_ += ms;
                // True in just the one step that crosses 2000 ms, such as from 1990 to 2010, so
                // the out action is started once.
                if (before < kEndFadeMs && endTimer_ >= kEndFadeMs) endLogo_->playAction(kLogoOut);
                if (endTimer_ > kMakerLogoMs) {
                    endLogo_->detach();
                    delete endLogo_;
                    endLogo_ = nullptr;
                    auto* second = new GuiCreditPicture(kSecondLogo);
                    // Puts the picture's centre at y 360 whatever its height: a height of 200
                    // gives 300 - 40 = 260.
                    second->position = Vector(pictureX(second->pictureWidth()),
                                              (800.0f - second->pictureHeight()) / 2.0f - 40.0f, 0.0f, 1.0f);
                    second->addAction(GuiAction::createDefaultIn(kLogoIn));
                    second->addAction(GuiAction::createDefaultOut(kLogoOut));
                    getRoot()->appendChild(second);
                    second->playAction(kLogoIn);
                    endLogo_ = second;
                    endPhase_ = 2;
                    endTimer_ = 0.0f;
                }
            }
        } else if (endPhase_ == 2 && endLogo_) {
            const float before = endTimer_;
            endTimer_ += ms;
            if (before < kSecondFadeMs && endTimer_ >= kSecondFadeMs) {
                endLogo_->stopAction(kLogoIn);
                endLogo_->playAction(kLogoOut);
            }
            if (endTimer_ > kSecondLogoMs) {
                if (stateByte() != kClosing) close(false);
                // endLogo_ stays set, which keeps the test at the end of update from starting the
                // logos again.
                endPhase_ = 0;
            }
        }
    }
    GuiProduct::update(ms);
    // Looked at after the base update, which may have changed the state and emptied the list. The
    // elapsed_ test keeps a roll whose text has not started from counting as finished.
    if (stateByte() == kActive && elapsed_ != 0.0f && list_->empty() && !endLogo_ && endPhase_ == 0) {
        if (showEndLogos_) {
            endLogo_ = makeLogo(kMakerLogo, kEntryY);
            endPhase_ = 1;
            endTimer_ = -1.0f;
        } else {
            close(false);
        }
    }
}

}  // namespace vireo::gui
