/*
 * Builds a tip window's tree of labels and pictures in the constructor, fills it with pages of
 * text while the window opens, and then moves through those pages on pad input. The constructor
 * must settle the name, record and caller's texts before build() runs, because build() reads them.
 * updateOpening() requests the picture pack, waits for it and has buildPages() append to the page
 * list. From then on page_ and pageIndex_ are the shared state: turnTo() moves both, and
 * refreshPage() and onRefreshKeyGuide() derive the visible text, pictures, counter and guide from
 * them. The pack stays held until closing has finished.
 */
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tips/GuiTipsWindow.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiFontLabelUtil.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <util/lib_gf/TextUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kTipsDrawLayer = 6;
constexpr std::int32_t kSoundOpen = 82, kSoundClose = 83, kSoundPage = 29;
constexpr std::uint32_t kLeft = io::pad::kLeftButtonLeft, kRight = io::pad::kLeftButtonRight;
constexpr std::uint32_t kBodyColour = 0xFFDCDCDCu;
// The factor 0.6666667 in refreshPage() is half of this scale, so the two have to change together.
constexpr float kLargeBodyScale = 1.3333334f;
constexpr std::int32_t kLinePitch = 26;

// Characters per line and lines per page by picture count, normal and large font.
struct PageShape {
    std::int32_t characters, lines, largeCharacters, largeLines;
};
// The row is the picture count. Large-font pages hold fewer lines because each is a third taller:
// 11 lines of 26 * 4/3 take about 381 pixels, close to the 390 of 15 normal lines.
constexpr PageShape kShapes[3] = {{32, 15, 32, 11}, {27, 15, 20, 11}, {54, 5, 40, 4}};

// Where the body text and the pictures stand by picture count.
struct Placement {
    float bodyX, largeBodyX, textTop;
    std::int32_t pictureWidth, pictureHeight;
    float pictureX[2], pictureY, largePictureY;
};
// Indexed by picture count like kShapes. The zeros stand for pictures that a row does not show;
// refreshPage() hides those before it would read their position.
constexpr Placement kPlacements[3] = {{354, 235, 184, 0, 0, {0, 0}, 0, 0},
                                      {642, 642, 184, 512, 288, {111, 0}, 242, 242},
                                      {110, 110, 188, 410, 230, {167, 703}, 324, 332}};
constexpr std::int32_t kKindOnePicture = 6;
// Body ids of the labelled lists that the double-byte languages re-flow.
constexpr const char* kLabelledLists[] = {"$m_bttp_16_p1", "$m_bttp_18_p0", "$m_bttp_18_p1", "$m_bttp_18_p2",
                                          "$m_bttp_19_p0"};
constexpr std::int32_t kMaxPictureSets = 16;
// The window's frame pieces of "gr_mainmenu" and the glyph sheets of its page counter.
constexpr std::int32_t kMainMenuSlot = 26, kCounterSheetSlot = 8, kCaptionSheetSlot = 9;
constexpr std::int32_t kBackgroundPart = 927, kGuidePlatePart = 948, kFramePart = 1264;
constexpr std::int32_t kFrameActionsPart = 1270, kTitlePart = 1281;
constexpr std::uint32_t kFadeIn = 1, kFadeOut = 3;
constexpr std::int32_t kCaptionFont = 2, kCaptionGap = 8;

// A position change goes together with the dirty flag; refreshPage(), which writes positions
// directly, sets the flag itself for the same reason.
void placeAt(GuiActionObject* object, float x, float y) {
    object->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
    object->flags |= kObjectDirty;
}

// Decides two things: whether the labelled lists are re-flowed before paging, and whether a short
// text is centred on the page instead of standing at a fixed height.
bool isDoubleByteLanguage(std::int32_t language) {
    return language == 0 || language == 8 || language == 9 || language == 10;
}

// Without a GUI manager the normal font is assumed.
bool largeFont() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isLargeFont();
}

// Clamps the count so that it can't index outside the three rows: -1 gives row 0 and 5 gives row
// 2.
const PageShape& shapeFor(std::int32_t pictures) { return kShapes[pictures < 0 ? 0 : pictures > 2 ? 2 : pictures]; }

}  // namespace

// The set is added to the character code of the id's last character. For "$m_bttp_18_p0", set 1
// leaves the id as it is and set 3 adds 2, giving "$m_bttp_18_p2". An empty id is left alone, as
// it has no last character to change.
void makeTipsTextId(char* buffer, std::size_t size, const TipsRecord& record, std::int32_t pictureSet) {
    if (!buffer || size == 0) return;
    copyString(buffer, record.body ? record.body : "", std::int32_t(size));
    const std::size_t length = std::strlen(buffer);
    if (pictureSet > 1 && length > 0) buffer[length - 1] = char(buffer[length - 1] + (pictureSet - 1));
}

GuiTipsWindow::GuiTipsWindow(const char* tipsName, const char* texts, std::int32_t listFlag, GuiProduct* owner)
    : GuiProduct("#TipsWin"), tipsName_(FixedName::fromText(tipsName ? tipsName : "")), owner_(owner) {
    // The rules name is cleared, so no row is looked up and build() marks nothing as read. The
    // caller's texts are replaced by one fixed id, and the list flag is dropped because that id is
    // a single text, not a zero-separated block.
    if (tipsName && std::strcmp(tipsName, "_sns_rule") == 0) {
        tipsName_ = FixedName{};
        convert_ = false;
        texts = "$g_sns_rule_p1";
        listFlag = 0;
    } else if (tipsName_.c_str()[0] != 0) {
        db::TipsRow row;
        if (db::readTipsRow(&tipsName_, &row)) {
            // The record keeps pointers to the row's texts, not copies, and updateOpening() still
            // reads them later. The masks limit the kind to 0-15 and the read flag index to 0-255.
            record_ = TipsRecord{row.title, row.body, row.pack, row.kind & 15, row.flagIndex & 255};
            hasRecord_ = true;
        }
    }
    // The argument is compared again because tipsName_ has been emptied for this name. The title
    // has to wait until after build(), which creates title_; the area is asked for only once the
    // region settings are ready.
    const bool rules = tipsName && std::strcmp(tipsName, "_sns_rule") == 0;
    build(texts, listFlag);
    if (rules && title_) setTitle(main::isRegionSettingsReady() && main::getAreaRaw() == 1 ? "$g_sns_n_ru_t" : "$g_sns_rule_t");
}

GuiTipsWindow::~GuiTipsWindow() = default;

void GuiTipsWindow::setTitle(const char* text) {
    // Only the id's first 15 characters name the title.
    copyString(titleText_, text ? text : "", std::int32_t(sizeof titleText_));
    // The title part can be one of three label types, each taking its text differently. The plain
    // label is told whether the text is an id, which a leading '$' marks.
    if (auto* label = dynamic_cast<GuiTextLabel*>(title_)) {
        label->setText(titleText_);
    } else if (GuiFontLabel* glyphs = title_ ? title_->asFontLabel() : nullptr) {
        util::setFontLabelText(glyphs, titleText_);
    } else if (title_) {
        title_->setTextData(titleText_, titleText_[0] == '$');
    }
}

void GuiTipsWindow::build(const char* texts, std::int32_t listFlag) {
    setDrawLayer(kTipsDrawLayer);
    if (texts && listFlag) {
        // Each step skips one text and its zero byte, so the block has to end with an empty text
        // unless 16 texts come first. "ab", "cd", "" gives two texts; "ab", "c", "de" stops after
        // the first, as "c" is too short.
        for (const char* at = texts; textCount_ < kMaxTexts && at[0] && at[1]; at += std::strlen(at) + 1)
            texts_[textCount_++].set(at, convert_);
    } else if (texts) {
        // A single text is taken whatever its length, even an empty one, and from then on it
        // stands in for the record's body.
        texts_[textCount_++].set(texts, convert_);
    }
    // The main menu's tips list marks what it opens as read.
    if (owner_ && tipsName_.c_str()[0] != 0) db::setClipRead(record_.kind, record_.flagIndex);
    auto* root = new GuiFrame();
    // Under a main menu the window sits below its header.
    placeAt(root, 0.0f, owner_ ? 38.0f : 0.0f);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* frames = manager ? manager->getProvider(kMainMenuSlot) : nullptr;
    // Without the main menu's provider the frame, title and counter stay null, which is why later
    // code tests those members. The body, the pictures and the guide are made regardless.
    if (frames) {
        if (!owner_) {
            if (GuiActionObject* header = util::createCommonTextPart740("$m_fltu_head_00")) {
                if (GuiLabel* label = util::findLastChildLabel(header)) label->addAction(GuiAction::createDefaultOut(kFadeOut));
                placeAt(header, 420.0f, 116.0f);
                root->appendChild(header);
            }
        }
        GuiActionObject* background = frames->createParts(kBackgroundPart);
        frame_ = frames->createParts(kFramePart);
        if (background) {
            // The background takes over the actions of a part inside the frame, so the frame has
            // to be created first even though the background is appended before it.
            if (GuiActionObject* source = GuiActionObject::findById(frame_, kFrameActionsPart))
                GuiActionObject::copyActions(background, source);
            placeAt(background, 0.0f, 142.0f);
            root->appendChild(background);
        }
        if (frame_) {
            title_ = util::asLabel(GuiActionObject::findById(frame_, kTitlePart));
            root->appendChild(frame_);
        }
        auto* caption = new GuiFontLabel(manager->getProvider(kCaptionSheetSlot), -2, nullptr);
        caption->setText("$m_atcl_page00");
        if (title_) GuiActionObject::copyActions(caption, title_);
        placeAt(caption, 98.0f, 144.0f);
        root->appendChild(caption);
        // The caption is a text id drawn in the 16-pixel font, not a glyph run: the counter
        // stands after its measured width, or the two would overlap.
        float captionWidth = float(caption->textWidth());
        // A '$' at the start means the id was not turned into text, so there is nothing to
        // measure. If the glyph width is 0 and the text measures 100 pixels, the counter starts at
        // 98 + 100 + 8 = 206.
        if (caption->textId && caption->textId[0] && caption->textId[0] != '$')
            captionWidth += float(GuiFont::measureText(manager->getFont(kCaptionFont), false, caption->textId, 1280, 2).width +
                                  kCaptionGap);
        counterLabel_ = new GuiFontLabel(manager->getProvider(kCounterSheetSlot), -2, nullptr);
        counterLabel_->scaleX = counterLabel_->scaleY = 0.8f;
        counterLabel_->fixedAdvance = 26;
        if (title_) GuiActionObject::copyActions(counterLabel_, title_);
        placeAt(counterLabel_, 98.0f + captionWidth, 144.0f);
        root->appendChild(counterLabel_);
        if (!owner_) {
            if (GuiActionObject* plate = frames->createParts(kGuidePlatePart)) {
                // The negative scale mirrors the plate horizontally and widens it by a quarter.
                plate->scaleX = -1.25f;
                plate->scaleY = 1.0f;
                plate->addAction(GuiAction::createDefaultIn(kFadeIn));
                plate->addAction(GuiAction::createDefaultOut(kFadeOut));
                placeAt(plate, 1536.0f, 638.0f);
                root->appendChild(plate);
            }
        }
    }
    // Under a main menu the guide goes to the menu's guide line.
    if (!owner_) {
        // The box runs from x 500 to 1184, the edge the guide is aligned to. Under an owner guide_
        // stays null, and setKeyGuideText() relies on that.
        guide_ = new GuiTextLabel();
        placeAt(guide_, 500.0f, 642.0f);
        guide_->boxWidth = 684;
        guide_->boxHeight = 18;
        guide_->alignmentKind = 4;  // right-aligned in the box
        for (int c = 0; c < 4; ++c) guide_->colors[0][c] = 0xFF;
        guide_->addAction(GuiAction::createDefaultIn(kFadeIn));
        guide_->addAction(GuiAction::createDefaultOut(kFadeOut));
        root->appendChild(guide_);
    }
    body_ = new GuiTextLabel();
    argbToRgba(kBodyColour, body_->colors[0]);
    argbToRgba(kBodyColour, body_->colors[1]);
    if (largeFont()) body_->scaleX = body_->scaleY = kLargeBodyScale;
    body_->addAction(GuiAction::createDelayedFadeIn(kFadeIn));
    body_->addAction(GuiAction::createDefaultOut(kFadeOut));
    body_->flags |= kObjectDirty;
    root->appendChild(body_);
    // Both pictures exist from the start but stay hidden until refreshPage() gives them a set, a
    // size and a place.
    for (GuiAutoClipPicture*& picture : picture_) {
        picture = new GuiAutoClipPicture();
        picture->setHidden(true);
        root->appendChild(picture);
    }
    if (hasRecord_ && title_) setTitle(record_.title);
    setRoot(root);
}

const char* GuiTipsWindow::text(std::int32_t index) const {
    return index >= 0 && index < textCount_ ? texts_[index].text() : nullptr;
}

// The old state is saved first because onStateChanged() gets the address of seenState_. Comparing
// it with the state afterwards makes onClosed() run once, on the change to closed, and not on each
// later update.
void GuiTipsWindow::update(float ms) {
    GuiProduct::update(ms);
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, this);
    seenState_ = stateByte();
    if (previous != kClosed && seenState_ == kClosed) onClosed();
}

void GuiTipsWindow::open(bool immediate, bool withInput) {
    getGuiManager()->playSE(kSoundOpen);
    GuiProduct::open(immediate, withInput);
}

void GuiTipsWindow::activate() {
    GuiProduct::activate();
    if (owner_) getGuiManager()->setHelpText("$m_atcl_dtl_h", nullptr, false);
    onRefreshKeyGuide();
}

// The empty text differs from the guide's own buffer, so setKeyGuideText() clears the buffer, or
// empties the main menu's header line.
void GuiTipsWindow::deactivate() {
    setKeyGuideText("");
    GuiProduct::deactivate();
}

// Runs in steps: 0 requests the pack, 1 waits for it, 2 cuts the pages and 3 is done. The base
// class's opening is not advanced until step 3, so the window does not start to open before its
// first page is ready.
void GuiTipsWindow::updateOpening(float ms) {
    if (openingStep_ == 0) {
        // The pages wait for the picture pack: they count the pictures it holds.
        pictures_.request(hasRecord_ ? record_.pack : nullptr, owner_ != nullptr);
        openingStep_ = pictures_.isLoading() ? 1 : 2;
        return;
    }
    if (openingStep_ == 1) {
        pictures_.releaseIfDropped();
        if (pictures_.isLoading()) return;
        openingStep_ = 2;
    }
    if (openingStep_ == 2) {
        pages_.clear();
        // Texts from the caller win over the record's body. They all go into one page list and
        // count their pictures from set 1.
        if (textCount_ > 0) {
            for (std::int32_t i = 0; i < textCount_; ++i) buildPages(1, texts_[i].text());
        } else if (hasRecord_) {
            const std::int32_t language = main::getLanguageIndex();
            // The first id that does not resolve ends the tip, so the sets must follow each other
            // without a gap: with texts for sets 1, 2 and 4, set 4 is never reached.
            for (std::int32_t set = 1; set <= kMaxPictureSets; ++set) {
                char id[17];
                makeTipsTextId(id, sizeof id, record_, set);
                GuiString body;
                body.set(id);
                if (!body.isResolved()) break;
                char* flowed = nullptr;
                if (isDoubleByteLanguage(language))
                    for (const char* list : kLabelledLists)
                        if (std::strcmp(id, list) == 0)
                            flowed = reflowLabelledText(getGuiManager()->getFont(1), body.text(), largeFont(), language);
                // The re-flowed text belongs to this loop and may be freed right after the call,
                // because the pages hold their own copies.
                buildPages(set, flowed ? flowed : body.text());
                GuiMemoryAllocator::free(flowed);
            }
        }
        // Reached when no text resolved or the texts were empty. One page is still made, since
        // onDecide() ignores input without a current page.
        if (pages_.count == 0) {
            if (auto* page = new TipsPage()) {
                page->pictureSet = 1;
                if (hasRecord_) {
                    page->text.set(record_.body ? record_.body : "");
                    page->pictureCount = pictures_.isEmpty()                ? 0
                                         : record_.kind == kKindOnePicture ? 1
                                                                           : countSnapTextures(1);
                } else {
                    page->text.set("");
                }
                pages_.append(page);
            }
        }
        pageIndex_ = 0;
        page_ = pages_.first;
        refreshPage();
        onRefreshKeyGuide();
        openingStep_ = 3;
    }
    GuiProduct::updateOpening(ms);
}

void GuiTipsWindow::updateClosing(float ms) {
    GuiProduct::updateClosing(ms);
    // Released only after the base class reports the closed state, as the pictures are still on
    // screen while the window closes.
    if (stateByte() == kClosed) pictures_.release();
}

// Appends to pages_ and never clears it, so several texts or sets run on as one sequence. The
// picture count is found first because it selects the line length and the lines per page.
void GuiTipsWindow::buildPages(std::int32_t pictureSet, const char* text) {
    // Without a picture pack no page has pictures.
    const std::int32_t pictures = pictures_.isEmpty()                ? 0
                                  : record_.kind == kKindOnePicture ? 1
                                                                    : countSnapTextures(pictureSet);
    const PageShape& shape = shapeFor(pictures);
    const bool large = largeFont();
    const std::int32_t language = main::getLanguageIndex();
    const std::int32_t spacing = language == 0 ? 1 : 2;
    const GuiFont& font = getGuiManager()->getFont(1);
    const std::int32_t characters = large ? shape.largeCharacters : shape.characters;
    // The glossary tip lays its terms and descriptions out in two columns first.
    char* glossary = nullptr;
    if (std::strcmp(tipsName_.c_str(), "atps_000") == 0 && text) {
        // The glossary gets the full width of a page line, so the lines it has wrapped still fit
        // when the pages are cut. The buffer must live until paginateTipsText() has copied from
        // it.
        glossary = formatGlossaryText(font, text, (std::int32_t(font.cell) + spacing) * characters, spacing, language);
        if (glossary) text = glossary;
    }
    paginateTipsText(pages_, font, pictureSet, pictures, characters, large ? shape.largeLines : shape.lines, spacing,
                     text, language);
    GuiMemoryAllocator::free(glossary);
}

void GuiTipsWindow::refreshPage() {
    const std::int32_t count = pages_.count;
    // Page 3 shows as "3/9" in a tip of nine pages and as "03/12" in one of twelve.
    std::snprintf(counter_, sizeof counter_, count < 10 ? "%d/%d" : "%02d/%d", pageIndex_ + 1, count);
    if (counterLabel_) counterLabel_->setText(counter_);
    if (!page_) {
        body_->setTextData(nullptr, false);
        for (GuiAutoClipPicture* picture : picture_)
            if (picture) picture->setHidden(true);
        return;
    }
    const std::int32_t pictures = page_->pictureCount < 0 ? 0 : page_->pictureCount > 2 ? 2 : page_->pictureCount;
    const bool large = largeFont();
    const std::int32_t language = main::getLanguageIndex();
    const PageShape& shape = shapeFor(pictures);
    const Placement& place = kPlacements[pictures];
    const std::int32_t characters = large ? shape.largeCharacters : shape.characters;
    const std::int32_t lines = large ? shape.largeLines : shape.lines;
    // The one pixel between 19 and 20 matches the smaller letter spacing that buildPages() uses
    // for language 0. A one-picture page is 27 * 20 = 540 wide, or 20 * 20 = 400 in the large
    // font.
    body_->boxWidth = characters * (language == 0 ? 19 : 20);
    body_->setTextData(page_->text.text(), false);
    // Counted at the label's own box width, so that the centring below agrees with the lines the
    // label shows.
    const std::int32_t textLines =
        countTextLines(getGuiManager()->getFont(1), body_->textId, body_->boxWidth, language);
    float y;
    if (!isDoubleByteLanguage(language) && pictures != 2 && textLines < 9) {
        y = 238.0f;
    } else {
        // Centres the text in the page's full height. Nine normal lines on a 15-line page start at
        // 184 + (15 - 9) * 26 * 0.5 = 262; in the large font, five lines of 11 start at 184 + 6 *
        // 26 * 2/3 = 288.
        y = place.textTop + float(lines * kLinePitch - textLines * kLinePitch) * (large ? 0.6666667f : 0.5f);
    }
    body_->position = GuiActionObject::Vector{large ? place.largeBodyX : place.bodyX, y, 0.0f, 1.0f};
    body_->flags |= kObjectDirty;
    // Explicit texts and one-picture tips show set 1 on every page.
    const std::int32_t set = record_.kind == kKindOnePicture || textCount_ > 0 ? 1 : page_->pictureSet;
    const bool framed = std::strcmp(tipsName_.c_str(), "tips_014") != 0;
    for (std::int32_t i = 0; i < 2; ++i) {
        GuiAutoClipPicture* picture = picture_[i];
        if (!picture) continue;
        // The page shown before may have had more pictures, so the surplus ones are hidden each
        // time.
        if (i >= pictures) {
            picture->setHidden(true);
            continue;
        }
        picture->setPicture(set, i, place.pictureWidth, place.pictureHeight);
        picture->setFrameVisible(framed);
        picture->position =
            GuiActionObject::Vector{place.pictureX[i], large ? place.largePictureY : place.pictureY, 0.0f, 1.0f};
        picture->flags |= kObjectDirty;
    }
}

// Page and index have to move together and before the refresh, which reads both. The guide is
// rebuilt too, because its text changes on the last page.
void GuiTipsWindow::turnTo(TipsPage* page, std::int32_t index) {
    page_ = page;
    pageIndex_ = index;
    refreshPage();
    onRefreshKeyGuide();
    getGuiManager()->playSE(kSoundPage);
}

// On the first page nothing happens, not even the sound, since that is played by turnTo().
// nextPage() does the same at the other end.
void GuiTipsWindow::previousPage() {
    if (pages_.count >= 2 && pageIndex_ > 0 && page_ && page_->previous) turnTo(page_->previous, pageIndex_ - 1);
}

void GuiTipsWindow::nextPage() {
    if (pages_.count >= 2 && page_ && page_->next) turnTo(page_->next, pageIndex_ + 1);
}

// Ignored until the pages exist. Before the last page it only turns the page, with that sound and
// not the closing one.
void GuiTipsWindow::onDecide() {
    if (!page_) return;
    if (pages_.count > 1 && !onLastPage()) return nextPage();
    close(false);
    getGuiManager()->playSE(kSoundClose);
}

void GuiTipsWindow::onCancel() {
    // Without an owning menu an earlier page keeps the window: the player reads on first.
    if (!owner_ && pages_.count > 1 && !onLastPage()) return;
    close(false);
    getGuiManager()->playSE(kSoundClose);
}

// The page-turning part appears only with two or more pages and has its own text for keyboard
// glyphs. The second part depends on whether the last page is showing.
void GuiTipsWindow::onRefreshKeyGuide() {
    keyGuide_.clear();
    if (page_) {
        if (pages_.count > 1) keyGuide_.append(GuiFont::keyboardGlyphMode() ? "$m_fltu_btn_03" : "$m_fltu_btn_02");
        keyGuide_.append(onLastPage() ? "$m_fltu_btn_01" : "$m_fltu_btn_00");
    }
    setKeyGuideText(keyGuide_.text());
}

void GuiTipsWindow::setKeyGuideText(const char* text) {
    if (auto* menu = dynamic_cast<GuiMainMenu*>(owner_)) {
        menu->setHeaderText(text);
        return;
    }
    // This compares addresses, not contents. onRefreshKeyGuide() passes the buffer's own text,
    // which must survive; deactivate() passes another pointer, so the buffer is emptied and the
    // label goes blank.
    if (text != keyGuide_.text()) keyGuide_.clear();
    if (!guide_) return;
    guide_->setTextData(keyGuide_.text(), false);
    guide_->flags |= kObjectDirty;
}

void GuiTipsWindow::onInput(std::uint32_t hidId, GuiProduct*) {
    io::Hid* hid = io::getHid();
    // Ids below the first pad are rejected before the subtraction, which would otherwise wrap
    // around in unsigned arithmetic.
    io::PadState* pad = hid && hidId >= kFirstPadHidId ? hid->pads[hidId - kFirstPadHidId] : nullptr;
    if (!pad) return;
    const std::uint32_t pressed = getGuiManager()->maskInput(pad->pressed);
    // One action a call, in this order: with confirm and right pressed together, only onDecide()
    // runs.
    if (pressed & io::confirmButtonMask) {
        onDecide();
    } else if (pressed & io::cancelButtonMask) {
        onCancel();
    } else if (pressed & kLeft) {
        previousPage();
    } else if (pressed & kRight) {
        nextPage();
    }
}

}  // namespace vireo::gui
