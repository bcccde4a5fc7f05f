// The style screen's garb colours (pages 3-5, modes 16-20): the garb's four colour sets, its
// colourable parts, the palette's two rows of swatches and the colour wheel. The colours live
// in the field's colour store, reached through the GUI's field interface.
#include <app/common/gui/product/tarka/field/StyleMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {

namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;
using Vector = GuiActionObject::Vector;

// These index pages_. The build functions fill the pages under the same numbers, and
// forgetColourPage tests for them.
constexpr std::int32_t kPageSets = 3, kPageParts = 4, kPageWheel = 5;
// Action numbers of a swatch. refreshPalette stops one and plays the other, so a swatch is either
// marked or idle.
constexpr std::int32_t kSwatchIdle = 2, kSwatchCursor = 35;
// Distance from the wheel's centre at saturation 1; a saturation of 0.5 puts the cursor 48 units
// out.
constexpr float kWheelRadius = 96.0f;
constexpr float kPi = 3.14159265358979f;
// A stick length at or below this counts as rest, so a slightly off-centre stick leaves hue and
// saturation alone.
constexpr float kStickDeadZone = 0.2f;

// Where the colour pages' widgets stand (their one layout table).
struct Layout {
    float x, y;
};
// The sets stand at the left, the parts and the palette beside them, the wheel at the right.
constexpr Layout kSetTitle{96.0f, 96.0f}, kSetGarbLabel{96.0f, 130.0f}, kSetGarb{80.0f, 150.0f},
    kSetList{80.0f, 216.0f}, kPartTitle{496.0f, 130.0f}, kPartList{480.0f, 150.0f}, kPartSwatch{740.0f, 150.0f},
    kPaletteRowA{496.0f, 360.0f}, kPaletteRowB{496.0f, 400.0f}, kWheelCentre{1080.0f, 300.0f},
    kWheelValue{1040.0f, 430.0f}, kWheelSaturation{1110.0f, 430.0f};
// Swatch i stands at the row's x plus 56 * i, so swatch 3 of row A is at 496 + 168 = 664.
constexpr float kSwatchPitch = 56.0f;
constexpr float kRowPartX = GuiMainMenuFrameList::kRowPartX;
constexpr const char* kSwatchText = "##";

// Looks the store up afresh on each call and may return null. Callers test for that and go on with
// white, or with set 0 and no parts.
IGuiFieldInterface* colourStore() {
    GuiInterface* frame = getGuiInterface();
    IGuiFieldInterface* field = frame ? frame->fieldInterfaceB : nullptr;
    if (!field) {
        // Static, so the message is printed once however often the colour code asks for a missing
        // store.
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) Printer::GetInstance()->Print(3, "[GUI] StyleMenu: no field colour store: garbs keep white");
    }
    return field;
}

GuiTextLabel* makeLabel(float x, float y, const char* text) { return makeStyleLabel(x, y, text); }

// Takes the x at which the rows shall appear. The list's own position lies kRowPartX further left,
// and colourCursorRect adds the same amount back.
GuiMainMenuFrameList* makeList(float x, float y) {
    auto* list = new GuiMainMenuFrameList(1);
    list->setWidth(312.0f);
    list->position = Vector{x - kRowPartX, y, 0.0f, 1.0f};
    return list;
}

// Writes one colour, given as floats from 0 to 1, to both of the label's colour entries. A null
// label is ignored, so callers may pass widgets of a page that is not built.
void tint(GuiLabel* label, const float rgba[4]) {
    if (!label) return;
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 4; ++c) label->colors[k][c] = std::uint8_t(std::lround(std::clamp(rgba[c], 0.0f, 1.0f) * 255.0f));
    // The colour bytes are written directly, so the label has to be marked as changed here. The
    // clamp above keeps the cast to a byte from wrapping: 0.5 becomes 128, and 1.2 becomes 255.
    label->flags |= kObjectDirty;
}

// Gives hue in degrees, saturation and value from 0 to 1. For (1, 0, 0.5) the largest is red and d
// is 1, so the hue is 60 * -0.5 = -30, which the last line turns into 330. Black gives 0 for all
// three, without dividing by zero.
void rgbToHsv(const float rgb[3], float* h, float* s, float* v) {
    const float maxC = std::max({rgb[0], rgb[1], rgb[2]}), minC = std::min({rgb[0], rgb[1], rgb[2]});
    const float d = maxC - minC;
    *v = maxC;
    *s = maxC > 0.0f ? d / maxC : 0.0f;
    // A grey has no hue. It keeps 0, which places the cursor's angle straight up.
    float hue = 0.0f;
    if (d > 0.0f) {
        // The exact comparison works because maxC is a copy of one of the three. On a tie the
        // first match wins with the same result: yellow (1, 1, 0) gives 60 from the red branch and
        // from the green one.
        if (maxC == rgb[0])
            hue = 60.0f * std::fmod((rgb[1] - rgb[2]) / d, 6.0f);
        else if (maxC == rgb[1])
            hue = 60.0f * ((rgb[2] - rgb[0]) / d + 2.0f);
        else
            hue = 60.0f * ((rgb[0] - rgb[1]) / d + 4.0f);
    }
    *h = hue < 0.0f ? hue + 360.0f : hue;
}

// The inverse of rgbToHsv for hues from 0 up. Hue 330 with saturation and value 1 gives hp 5.5, c
// 1 and x 0.5, so the last branch yields (1, 0, 0.5) again.
void hsvToRgb(float h, float s, float v, float rgb[3]) {
    const float c = v * s;
    // The remainder folds a hue of exactly 360 back to 0, so hp stays below 6 and the branches
    // cover it.
    const float hp = std::fmod(h, 360.0f) / 60.0f;
    // The middle channel: it rises from 0 to c over one sixth of the circle and falls back over
    // the next.
    const float x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    if (hp < 1) r = c, g = x;
    else if (hp < 2) r = x, g = c;
    else if (hp < 3) g = c, b = x;
    else if (hp < 4) g = x, b = c;
    else if (hp < 5) r = x, b = c;
    else r = c, b = x;
    // The channels so far run from 0 to c. Adding v - c lifts the largest to v and the smallest to
    // v * (1 - s).
    const float m = v - c;
    rgb[0] = r + m;
    rgb[1] = g + m;
    rgb[2] = b + m;
}

}  // namespace

// Gives the cursor's offset from the wheel's centre, with y growing downwards. Hue 0 at full
// saturation lies at (0, -96), straight above the centre, and hue 270 at (96, 0), to the right.
void StyleMenu::wheelPosition(float hue, float saturation, float* x, float* y) {
    // Hue runs anticlockwise on the wheel while theta runs clockwise from the top, hence the
    // subtraction. onWheelStick does the reverse, and the two must stay in step or the cursor
    // leaves the stick's direction.
    const float theta = (360.0f - hue) * kPi / 180.0f;
    *x = kWheelRadius * saturation * std::sin(theta);
    *y = -kWheelRadius * saturation * std::cos(theta);
}

const char* StyleMenu::colourGarb() const { return colourGarb_; }

// ---- the colour store --------------------------------------------------------------------

std::int32_t StyleMenu::currentColourSet() const {
    // The store's answer is clamped so that it can serve as a set number and a list row. Without a
    // store the answer is set 0.
    IGuiFieldInterface* store = colourStore();
    return store ? std::clamp(store->garbColourSet(colourGarb_), 0, kColourSets - 1) : 0;
}

void StyleMenu::showOnModel(std::int32_t part, const float rgba[4]) {
    // The model's colour-correction node of a part is node part + 6.
    Printer::GetInstance()->Print(3, "ColorCorrect gui node: %d color(%0.2f, %0.2f, %0.2f)", part + 6, rgba[0], rgba[1],
                                  rgba[2]);
    // Remembers what the model now shows, even when there is no viewer. colourDecide copies these
    // colours before a preview so that colourCancel can bring them back.
    if (part >= 0 && part < kShownParts) std::memcpy(shownColours_[part], rgba, sizeof shownColours_[part]);
    if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) viewer->setNodeColour(part + GuiModelViewer::kFirstColourNode, rgba);
}

// Paints the model and the part swatches from the stored colours of the garb's current set. Since
// the store is read again, this also wipes a preview that was not stored.
void StyleMenu::applyColourSet() {
    IGuiFieldInterface* store = colourStore();
    const std::int32_t set = currentColourSet();
    for (std::int32_t part = 0; part < partCount_ && part < kShownParts; ++part) {
        // White stands in when there is no store to fill the colour.
        float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (store) store->garbPartColour(colourGarb_, set, part, rgba);
        showOnModel(part, rgba);
    }
    refreshPartSwatches();
}

// Shows previewColour_ on the highlighted part, or on all parts when colourPart_ is -1. The store
// is not touched, so the colour lasts until something repaints the model.
void StyleMenu::showPreview() {
    for (std::int32_t part = 0; part < partCount_ && part < kShownParts; ++part)
        if (colourPart_ == -1 || colourPart_ == part) showOnModel(part, previewColour_);
}

// ---- pages -------------------------------------------------------------------------------

void StyleMenu::buildColourSetPage() {
    // Besides making widgets this sets partCount_, so it has to run before buildColourPartPage,
    // whose loops end at that count.
    GuiComponent* page = pages_[kPageSets];
    page->appendChild(makeLabel(kSetTitle.x, kSetTitle.y, "$f_equ_mtxt_28"));
    page->appendChild(makeLabel(kSetTitle.x + 240.0f, kSetTitle.y, "$f_sty_equip_01"));
    page->appendChild(makeLabel(kSetGarbLabel.x, kSetGarbLabel.y, "$f_equ_mtxt_31"));
    garbList_ = makeList(kSetGarb.x, kSetGarb.y);
    // A garb without a display name is listed under its item name instead.
    char shown[64] = {};
    if (db::ItemRef(FixedName::fromText(colourGarb_)).getDisplayName(shown, sizeof shown) <= 0)
        std::snprintf(shown, sizeof shown, "%s", colourGarb_);
    std::snprintf(garbText_, sizeof garbText_, "%s", shown);
    garbList_->addItem(garbText_, 0);
    page->appendChild(garbList_);
    setList_ = makeList(kSetList.x, kSetList.y);
    setList_->addItem("$f_sty_20", 0);
    // The text id is resolved here because a number has to follow it: set 2 reads as the resolved
    // text, a space and 2. Set 0 has a text of its own and no number.
    GuiString mine;
    mine.set("$f_sty_21");
    for (std::int32_t set = 1; set < kColourSets; ++set) {
        std::snprintf(setTexts_[set], sizeof setTexts_[set], "%s %d", mine.text() ? mine.text() : "", set);
        setList_->addItem(setTexts_[set], set);
    }
    page->appendChild(setList_);
    IGuiFieldInterface* store = colourStore();
    // The clamp to kShownParts lets later loops use partCount_ alone as the bound for the swatch,
    // text and colour arrays. Without a store the garb has no parts, and the part list holds just
    // its first row.
    partCount_ = store ? std::clamp(store->garbColourParts(colourGarb_), 0, kShownParts) : 0;
}

void StyleMenu::buildColourPartPage() {
    GuiComponent* page = pages_[kPageParts];
    page->appendChild(makeLabel(kPartTitle.x, kPartTitle.y, "$f_equ_mtxt_29"));
    page->appendChild(makeLabel(kPaletteRowA.x, kPaletteRowA.y - 34.0f, "$f_equ_mtxt_32"));
    partList_ = makeList(kPartList.x, kPartList.y);
    // The all-parts row has id -1 and stands at row 0, so a part's row is its number plus one.
    // colourMove and colourCursorRect rely on that shift.
    partList_->addItem("$f_sty_24", -1);
    IGuiFieldInterface* store = colourStore();
    for (std::int32_t part = 0; part < partCount_; ++part) {
        // Stays an empty text when there is no store.
        char name[16] = {};
        if (store) store->garbPartName(colourGarb_, part, name);
        // A part's name is a text id when the texts know it, else shown as it is.
        char id[24] = {};
        // The precision limits the name to 15 characters, so with the dollar sign and the closing
        // zero it fits the buffer.
        std::snprintf(id, sizeof id, "$%.15s", name);
        GuiString text;
        text.set(id);
        // A lookup that comes back empty or still starting with a dollar sign counts as unknown,
        // and the raw name is used.
        std::snprintf(partTexts_[part], sizeof partTexts_[part], "%s",
                      text.text() && *text.text() && text.text()[0] != '$' ? text.text() : name);
        partList_->addItem(partTexts_[part], part);
    }
    page->appendChild(partList_);
    for (std::int32_t part = 0; part < partCount_; ++part) {
        // One row lower than the part's number, because row 0 of the list is the all-parts row and
        // has no swatch.
        partSwatches_[part] = makeLabel(kPartSwatch.x, kPartSwatch.y + GuiMainMenuFrameList::kRowPitch * float(part + 1),
                                        kSwatchText);
        page->appendChild(partSwatches_[part]);
    }
    for (std::int32_t row = 0; row < 2; ++row)
        for (std::int32_t i = 0; i < kPaletteSwatches; ++i) {
            const Layout at = row == 0 ? kPaletteRowA : kPaletteRowB;
            GuiTextLabel* swatch = makeLabel(at.x + kSwatchPitch * float(i), at.y, kSwatchText);
            // Registers the fade under the cursor's action number, which refreshPalette plays on
            // the chosen swatch.
            swatch->addAction(GuiAction::createQuickFadeIn(kSwatchCursor));
            palette_[row][i] = swatch;
            page->appendChild(swatch);
        }
    // Comes after the labels exist, since both calls skip null swatches and would leave the new
    // ones without their colours.
    refreshPartSwatches();
    refreshPalette();
}

void StyleMenu::buildWheelPage() {
    GuiComponent* page = pages_[kPageWheel];
    page->appendChild(makeLabel(kWheelCentre.x - 8.0f, kWheelCentre.y - 8.0f, "+"));
    // Starts on the centre. openWheel moves it once the hue and saturation of the edited colour
    // are known.
    wheelCursor_ = makeLabel(kWheelCentre.x, kWheelCentre.y, "o");
    page->appendChild(wheelCursor_);
    wheelValueShown_ = makeLabel(kWheelValue.x, kWheelValue.y, kSwatchText);
    wheelSaturationShown_ = makeLabel(kWheelSaturation.x, kWheelSaturation.y, kSwatchText);
    page->appendChild(wheelValueShown_);
    page->appendChild(wheelSaturationShown_);
}

// Drops the page's widget pointers and deletes nothing. It keeps the refresh functions, which run
// in several modes, from reaching widgets of a page that has gone, because they skip null
// pointers.
void StyleMenu::forgetColourPage(std::int32_t p) {
    if (p == kPageSets) garbList_ = setList_ = nullptr;
    if (p == kPageParts) {
        partList_ = nullptr;
        for (GuiTextLabel*& s : partSwatches_) s = nullptr;
        for (auto& row : palette_)
            for (GuiTextLabel*& s : row) s = nullptr;
    }
    if (p == kPageWheel) wheelCursor_ = wheelValueShown_ = wheelSaturationShown_ = nullptr;
}

// Shows the stored colours of the current set, not the preview, so the swatches beside the parts
// change only once a colour is stored.
void StyleMenu::refreshPartSwatches() {
    IGuiFieldInterface* store = colourStore();
    const std::int32_t set = currentColourSet();
    for (std::int32_t part = 0; part < partCount_; ++part) {
        float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (store) store->garbPartColour(colourGarb_, set, part, rgba);
        tint(partSwatches_[part], rgba);
    }
}

void StyleMenu::refreshPalette() {
    IGuiFieldInterface* store = colourStore();
    // Outside the two palette modes no row matches -1, so no swatch is marked. Callers therefore
    // set mode_ before calling this.
    const std::int32_t cursorRow = mode_ == kModePaletteB ? 1 : mode_ == kModePaletteA ? 0 : -1;
    for (std::int32_t row = 0; row < 2; ++row)
        for (std::int32_t i = 0; i < kPaletteSwatches; ++i) {
            GuiTextLabel* swatch = palette_[row][i];
            if (!swatch) continue;
            float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (store) store->paletteColour(row, i, rgba);
            // Row A is shown opaque whatever alpha the store gives, while row B keeps its own.
            // pickSwatch treats the preview alike.
            if (row == 0) rgba[3] = 1.0f;
            tint(swatch, rgba);
            const bool under = row == cursorRow && i == paletteIndex_;
            // The action of the other state is stopped before the wanted one is played, so a
            // swatch does not carry both.
            swatch->stopAction(under ? kSwatchIdle : kSwatchCursor);
            swatch->playAction(under ? kSwatchCursor : kSwatchIdle);
        }
}

// ---- modes 16-20 -------------------------------------------------------------------------

void StyleMenu::enterColours() {
    // Silently does nothing during the tutorial, while an item list stands, or while page 2 is
    // still playing an action. A style without a garb is refused with a sound instead.
    if ((flags_ & kTutorial) || equipList() || (pages_[2] && pages_[2]->isAnyActionPlaying(0))) return;
    FixedName garb{};
    db::getStyleEquipmentName(styleIndex_, 0, &garb);
    if (garb.isEmpty()) {
        playSE(kSoundRefused);
        return;
    }
    // colourGarb_ is the key for each store access on these pages and for the page builders, so it
    // is filled before page 3 is shown. Clearing first leaves zeros wherever the buffer is longer
    // than the name.
    std::memset(colourGarb_, 0, sizeof colourGarb_);
    std::memcpy(colourGarb_, garb.chars, sizeof garb.chars);
    mode_ = kModeColourSet;
    showPage(2, false);
    showPage(1, false);
    showPage(kPageSets, true);
    colourPart_ = -1;
    // The cursor starts on the set the garb wears now, not on set 0.
    colourSetCursor_ = currentColourSet();
    if (setList_) setList_->setCursor(colourSetCursor_);
    applyColourSet();
    setWeaponsShown(false);
    playSE(kSoundDecide);
}

void StyleMenu::setWeaponsShown(bool shown) {
    // The flag follows the request even when there is no viewer to tell.
    flags_ = shown ? flags_ | kWeaponsShown : flags_ & ~kWeaponsShown;
    if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) viewer->setWeaponsShown(shown);
}

void StyleMenu::colourMove(std::int32_t step) {
    switch (mode_) {
    case kModeColourSet: {
        // Adding the count before the remainder keeps the result from going negative: from set 0 a
        // step of -1 lands on the last set.
        colourSetCursor_ = (colourSetCursor_ + step + kColourSets) % kColourSets;
        // Moving the cursor already changes the garb's set in the store. It has to come before
        // applyColourSet, which asks the store for the set to paint.
        if (IGuiFieldInterface* store = colourStore()) store->setGarbColourSet(colourGarb_, colourSetCursor_);
        if (setList_) setList_->setCursor(colourSetCursor_);
        applyColourSet();
        playSE(kSoundCursor);
        break;
    }
    case kModeColourPart: {
        const std::int32_t rows = partCount_ + 1;
        // Works in list rows, where -1 becomes row 0. With 3 parts there are 4 rows; from the
        // all-parts row a step of -1 gives (-1 + 1 - 1 + 4) % 4 = 3, which is part 2.
        const std::int32_t row = (colourPart_ + 1 + step + rows) % rows;
        colourPart_ = row - 1;
        if (partList_) partList_->setCursor(row);
        turnCameraToPart();
        playSE(kSoundCursor);
        break;
    }
    case kModePaletteA:
    case kModePaletteB:
        paletteIndex_ = (paletteIndex_ + step + kPaletteSwatches) % kPaletteSwatches;
        pickSwatch();
        playSE(kSoundCursor);
        break;
    default: break;
    }
}

// Takes the swatch under the cursor as the preview colour and shows it on the model and in the
// palette. Decide then stores this same previewColour_.
void StyleMenu::pickSwatch() {
    IGuiFieldInterface* store = colourStore();
    const std::int32_t row = mode_ == kModePaletteB ? 1 : 0;
    // Set to white first, so that a missing store does not leave the last swatch's colour behind.
    for (float& c : previewColour_) c = 1.0f;
    if (store) store->paletteColour(row, paletteIndex_, previewColour_);
    if (row == 0) previewColour_[3] = 1.0f;
    showPreview();
    refreshPalette();
}

void StyleMenu::colourSide(bool right) {
    // Right works from row A and left from row B; the other two cases do nothing and make no
    // sound. The index stays, so the cursor lands on the swatch with the same number in the other
    // row.
    if (mode_ == kModePaletteA && right) {
        mode_ = kModePaletteB;
    } else if (mode_ == kModePaletteB && !right) {
        mode_ = kModePaletteA;
    } else {
        return;
    }
    pickSwatch();
    playSE(kSoundSwitch);
}

// Writes the preview to the highlighted part, or to all parts, of the current set and goes back to
// the part list.
void StyleMenu::storePreview() {
    IGuiFieldInterface* store = colourStore();
    const std::int32_t set = currentColourSet();
    for (std::int32_t part = 0; part < partCount_; ++part)
        if ((colourPart_ == -1 || colourPart_ == part) && store) store->setGarbPartColour(colourGarb_, set, part, previewColour_);
    // Reads the colours back from the store, so it must follow the writes above. Without a store
    // it returns the model to white.
    applyColourSet();
    mode_ = kModeColourPart;
    refreshPalette();
    playSE(kSoundStore);
    db::tellTrophyProgress(kColourTrophy);
    Printer::GetInstance()->Print(3, "[GUI] StyleMenu: garb colour stored <%.15s>", colourGarb_);
}

// The model's camera on the highlighted part (the colour store's camera of the part), or back
// to its start for the all-parts row.
void StyleMenu::turnCameraToPart() {
    GuiModelViewer* viewer = util::getMainMenuModelViewer();
    GuiModelCameraControl* camera = viewer ? viewer->getCameraControl() : nullptr;
    if (!camera) return;
    float eye[4] = {}, at[4] = {};
    IGuiFieldInterface* store = colourStore();
    // Without a camera for this part the view goes back to its start, as for the all-parts row.
    if (colourPart_ >= 0 && store && store->garbPartCamera(colourGarb_, colourPart_, eye, at))
        camera->lookFrom(Vector{eye[0], eye[1], eye[2], 1.0f}, Vector{at[0], at[1], at[2], 1.0f});
    else
        camera->resetParams();
}

void StyleMenu::colourDecide() {
    switch (mode_) {
    case kModeColourSet:
        // Set 0 cannot be edited: it gives a notice and the mode stays. colourSquare uses its
        // colours as the source when it resets a part.
        if (colourSetCursor_ == 0) {
            showNotice("$f_sty_20h");
            return;
        }
        mode_ = kModeColourPart;
        showPage(kPageParts, true);
        flags_ |= kColourEffectPending;
        colourPart_ = -1;
        // Row 0 matches colourPart_ -1, so editing starts with all parts chosen.
        if (partList_) partList_->setCursor(0);
        refreshPartSwatches();
        playSE(kSoundDecide);
        break;
    case kModeColourPart:
        // The palette starts at swatch 0 of row A; what the parts show now comes back on cancel.
        for (std::int32_t part = 0; part < kShownParts; ++part)
            std::memcpy(cachedColours_[part], shownColours_[part], sizeof cachedColours_[part]);
        // The copy above has to be finished by now, because pickSwatch paints the first swatch on
        // the model and overwrites shownColours_.
        paletteIndex_ = 0;
        mode_ = kModePaletteA;
        pickSwatch();
        playSE(kSoundDecide);
        break;
    case kModePaletteA:
    case kModePaletteB: storePreview(); break;
    case kModeWheel: {
        // The wheel opens from row B, so the mixed colour goes into that row's swatch as well as
        // onto the parts. It is written before refreshPalette, which reads the swatch back from
        // the store.
        if (IGuiFieldInterface* store = colourStore()) store->setPaletteSwatch(paletteIndex_, previewColour_);
        closeWheel();
        mode_ = kModePaletteB;
        refreshPalette();
        storePreview();
        break;
    }
    default: break;
    }
}

void StyleMenu::colourCancel() {
    switch (mode_) {
    case kModeColourSet:
        // Leaving keeps the set chosen by colourMove, since that is already in the store; the
        // model is painted to match it.
        applyColourSet();
        mode_ = kModeFrame;
        showPage(kPageSets, false);
        showPage(2, true);
        showPage(1, true);
        playSE(kSoundCancel);
        break;
    case kModeColourPart:
        mode_ = kModeColourSet;
        // Reset before turnCameraToPart, which takes -1 as the wish to return the camera to its
        // start.
        colourPart_ = -1;
        turnCameraToPart();
        showPage(kPageParts, false);
        playSE(kSoundCancel);
        break;
    case kModePaletteA:
    case kModePaletteB:
        // Puts back what the parts showed when the palette was opened; nothing was written to the
        // store by browsing the swatches.
        for (std::int32_t part = 0; part < partCount_ && part < kShownParts; ++part) showOnModel(part, cachedColours_[part]);
        mode_ = kModeColourPart;
        refreshPalette();
        playSE(kSoundCancel);
        break;
    case kModeWheel:
        closeWheel();
        mode_ = kModePaletteB;
        // Reads the swatch from the store again, which drops the colour mixed on the wheel and
        // shows the old one on the model.
        pickSwatch();
        playSE(kSoundCancel);
        break;
    default: break;
    }
}

// Has two meanings: in the part list it resets the chosen parts, and on palette row B it opens the
// wheel. Row A does not react, so its swatches cannot be changed.
void StyleMenu::colourSquare() {
    if (mode_ == kModeColourPart) {
        IGuiFieldInterface* store = colourStore();
        const std::int32_t set = currentColourSet();
        for (std::int32_t part = 0; part < partCount_; ++part) {
            if (colourPart_ != -1 && colourPart_ != part) continue;
            float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (store) {
                // Copies the part's colour from set 0 into the current set, so the reset is stored
                // at once and cancel does not undo it.
                store->garbPartColour(colourGarb_, 0, part, rgba);
                store->setGarbPartColour(colourGarb_, set, part, rgba);
            }
        }
        applyColourSet();
        playSE(kSoundDecide);
    } else if (mode_ == kModePaletteB) {
        openWheel();
    }
}

// ---- the wheel ---------------------------------------------------------------------------

void StyleMenu::openWheel() {
    // Starts from previewColour_, which pickSwatch has filled with the swatch under the cursor.
    // The page is shown before the cursor is placed, because placeWheelCursor and updateWheel skip
    // widgets that are null.
    mode_ = kModeWheel;
    showPage(kPageWheel, true);
    rgbToHsv(previewColour_, &wheelHue_, &wheelSaturation_, &wheelValue_);
    placeWheelCursor();
    playSE(kSoundWheel);
    updateWheel();
}

void StyleMenu::closeWheel() {
    showPage(kPageWheel, false);
    stopWheelSound();
}

void StyleMenu::stopWheelSound() {
    // The flag tells whether the stick was moving at the last update, so repeated calls at rest
    // send no further stops.
    if (!wheelSounding_) return;
    wheelSounding_ = false;
    if (GuiManager* manager = getGuiManager()) {
        manager->stopSE(kSoundWheelMove);
        manager->stopSE(kSoundWheelStop);
    }
}

void StyleMenu::placeWheelCursor() {
    // The offset is kept in wheelX_ and wheelY_ even without a cursor label, because
    // colourCursorRect builds its rectangle from it.
    wheelPosition(wheelHue_, wheelSaturation_, &wheelX_, &wheelY_);
    if (wheelCursor_) {
        wheelCursor_->position = Vector{kWheelCentre.x + wheelX_, kWheelCentre.y + wheelY_, 0.0f, 1.0f};
        wheelCursor_->flags |= kObjectDirty;
    }
}

void StyleMenu::onWheelStick(float x, float y) {
    if (mode_ != kModeWheel) return;
    // Length of the stick's lean, which serves for the dead zone and for the saturation.
    const float length = std::sqrt(x * x + y * y);
    const bool moving = length > kStickDeadZone;
    if (moving) {
        // Stick angle to hue (up is hue 0, clockwise decreasing), its lean to saturation.
        float theta = std::atan2(x, -y) * 180.0f / kPi;
        // atan2 gives -180 to 180 and the wheel counts from 0 to 360. A stick held right, (1, 0),
        // gives theta 90 and so hue 270; held left it gives -90, which becomes 270 and so hue 90.
        if (theta < 0.0f) theta += 360.0f;
        // Straight up gives 360 - 0, which the remainder folds to 0.
        wheelHue_ = std::fmod(360.0f - theta, 360.0f);
        // A stick pushed into a corner can be longer than 1, so the saturation is capped and the
        // cursor stays on the wheel.
        wheelSaturation_ = std::min(length, 1.0f);
        placeWheelCursor();
    }
    // Compares with the last update's state, so the sound starts once per movement. The flag must
    // be set after this test, or the sound would never start.
    if (moving && !wheelSounding_) playSE(kSoundWheelMove);
    if (!moving) stopWheelSound();
    wheelSounding_ = moving;
    updateWheel();
}

void StyleMenu::updateWheel() {
    // Turns the wheel's three numbers into the preview colour, made opaque, and shows it on the
    // chosen parts. The store is left alone until decide.
    hsvToRgb(wheelHue_, wheelSaturation_, wheelValue_, previewColour_);
    previewColour_[3] = 1.0f;
    showPreview();
    // The value swatch turns white at half value already: 0.25 shows as grey 0.5, and from 0.5 up
    // it stays 1.
    const float grey = std::min(2.0f * wheelValue_, 1.0f);
    const float valueShown[4] = {grey, grey, grey, 1.0f};
    tint(wheelValueShown_, valueShown);
    // The saturation swatch is invisible up to a saturation of 0.5 and then fades in: 0.75 gives
    // alpha 0.5, and 1 gives alpha 1.
    const float alpha = 2.0f * std::clamp(wheelSaturation_ - 0.5f, 0.0f, 0.5f);
    const float saturationShown[4] = {previewColour_[0], previewColour_[1], previewColour_[2], alpha};
    tint(wheelSaturationShown_, saturationShown);
}

void StyleMenu::updateColourInput() {
    if (mode_ != kModeWheel || !isActive() || getHidId() == kNoHidId) return;
    io::Hid* hid = io::getHid();
    // The pads are indexed from zero, so the id of the first pad is taken off.
    io::PadState* pad = hid ? hid->pads[getHidId() - kFirstPadHidId] : nullptr;
    // The pad's stick leans up with a negative y, as the screen does.
    if (pad) onWheelStick(pad->leftStick.x, pad->leftStick.y);
}

// ---- help and guide ----------------------------------------------------------------------

const char* StyleMenu::colourHelp(char* out, std::size_t size) const {
    // Writes the help text id of the mode into the caller's buffer and returns that buffer. The
    // wheel has none and yields an empty text, so out needs room for at least one character.
    switch (mode_) {
    // The set number is part of the text id: set 0 gives $f_sty_20h and set 3 gives $f_sty_23h.
    case kModeColourSet: std::snprintf(out, size, "$f_sty_%02dh", colourSetCursor_ + 20); break;
    case kModeColourPart: std::snprintf(out, size, "%s", colourPart_ == -1 ? "$f_sty_24h" : "$f_sty_25h"); break;
    case kModePaletteA:
    case kModePaletteB: std::snprintf(out, size, "%s", "$f_sty_26h"); break;
    default: out[0] = '\0'; break;
    }
    return out;
}

// Hands the button texts to the callback one by one, in the order in which they are to be added.
void StyleMenu::colourGuide(void (*add)(StyleMenu*, const char*)) {
    switch (mode_) {
    case kModeColourSet: add(this, "$f_sty_but_21"); break;
    case kModeColourPart: add(this, "$f_sty_but_22"); break;
    case kModePaletteA: add(this, "$f_sty_but_20"); break;
    case kModePaletteB:
        add(this, "$f_sty_but_20");
        add(this, "$f_sty_but_06");
        break;
    case kModeWheel:
        add(this, "$f_sty_but_11");
        add(this, "$f_sty_but_12");
        add(this, "$f_sty_but_13");
        break;
    // Returns instead of breaking, so that modes other than the colour ones do not get the entry
    // that the five share.
    default: return;
    }
    add(this, "$f_sty_but_05");
}

// Fills x, y, width and height of the finger cursor's target. False means that the mode is not a
// colour mode and out is unchanged.
bool StyleMenu::colourCursorRect(Vector* out) const {
    GuiMainMenuFrameList* list = nullptr;
    std::int32_t row = 0;
    if (mode_ == kModeColourSet) {
        list = setList_;
        row = colourSetCursor_;
    } else if (mode_ == kModeColourPart) {
        list = partList_;
        row = colourPart_ + 1;
    } else if (mode_ == kModePaletteA || mode_ == kModePaletteB) {
        // Swatch 2 of row B gives x 496 + 112 - 32 = 576 and y 400, with a size of 32 by 32.
        const Layout at = mode_ == kModePaletteB ? kPaletteRowB : kPaletteRowA;
        *out = Vector{at.x + kSwatchPitch * float(paletteIndex_) - 32.0f, at.y, 32.0f, 32.0f};
        return true;
    } else if (mode_ == kModeWheel) {
        *out = Vector{kWheelCentre.x + wheelX_, kWheelCentre.y + wheelY_, 16.0f, 16.0f};
        return true;
    } else {
        return false;
    }
    // The mode is still a colour mode when its list is gone, so the answer is true with an empty
    // rectangle.
    if (!list) {
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
        return true;
    }
    *out = Vector{list->position.x + kRowPartX + GuiMainMenuFrameList::kCursorInset, list->position.y + GuiMainMenuFrameList::kRowPitch * float(row) + 10.0f,
                  list->width(), GuiMainMenuFrameList::kRowPitch};
    return true;
}

}  // namespace vireo::gui::tarka::field
