/*
 * Builds and drives four battle overlays: a chain window, a floating number, a name window that
 * follows a combatant, and a centred banner. In all but the name window, labels point at text the
 * screen itself owns, so that text has to live as long as the label. The chain window is complete
 * after its constructor, while the number and the banner also need build(). These three finish
 * their set-up closed, through close(true), kCreatedClosed and a zero-time update, in that order.
 * Battle state is pulled through api::getBattleValueSource(), where the source and its callbacks
 * are tested before use because either may be null.
 */
#include <app/common/gui/product/hud/GuiBattleHud.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/scene/core/Scene.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionOut = 3;

}  // namespace

GuiBattleChainInfo::GuiBattleChainInfo(GuiResourceProvider* resource, GuiResourceProvider* font)
    : GuiHudScreen("#BtlChain"), font_(font) {
    setProvider(resource);
    GuiComponent* root = getRoot();
    root->position = Vector{880.0f, 104.0f, 0.0f, 1.0f};
    auto* label = new GuiTextLabel();
    label->position = Vector{0.0f, -22.0f, 0.0f, 1.0f};
    // The system font in one line of 32 columns; without colours its text would be invisible.
    label->fontSlot = 0;
    // 32 columns of 16 pixels make a box 512 wide; the height of 18 is one 16-pixel line plus 2.
    label->boxWidth = kNameColumns * kColumnWidth;
    label->boxHeight = kColumnWidth + 2;
    argbToRgba(kNameColour, label->colors[0]);
    argbToRgba(kNameColour, label->colors[1]);
    // The label keeps pointing at the member buffer, so setValues changes the text by rewriting
    // name_ in place.
    label->textId = name_;
    root->appendChild(label);
    label_ = label;
    root->addAction(GuiAction::createQuickFadeIn(kActionIn));
    root->addAction(GuiAction::createQuickFadeOut(kActionOut));
    root->setHidden(true);
    root->setOwnerProduct(this);
    // The end pose of its out action, registered closed (not closing).
    close(true);
    setState(kCreatedClosed);
    update(0.0f);
}

void GuiBattleChainInfo::resetLayout() {
    label_->position = Vector{0.0f, -22.0f, 0.0f, 1.0f};
    label_->flags |= kObjectDirty;
}

// The values are stored and the root, hidden since construction, is shown before the name is
// looked up. A missing source or a handle without a name id therefore still updates the numbers
// and leaves the previous name standing.
void GuiBattleChainInfo::setValues(const std::int32_t values[9]) {
    for (int i = 0; i < 9; ++i) values_[i] = values[i];
    getRoot()->setHidden(false);
    const api::BattleValueSource* source = api::getBattleValueSource();
    FixedName id{};
    if (!source || !source->combatantNameId || !source->combatantNameId(values[8], &id)) return;
    GuiString text;
    text.set(id.c_str());
    // Clearing the whole buffer first removes the tail of a longer earlier name and leaves zeros
    // after the new one.
    std::memset(name_, 0, sizeof name_);
    util::copyBounded(name_, sizeof name_ - 2, text.text());
    // Without the callback the letter is -1, which like any negative answer means that none is
    // appended.
    const std::int32_t letter = source->combatantLetter ? source->combatantLetter(values[8]) : -1;
    // The last byte stays the text's second NUL.
    if (letter >= 0 && name_[0] != '\0') util::appendNameLetter(name_, sizeof name_ - 1, letter);
}

GuiBattleCharaInfo::GuiBattleCharaInfo(GuiResourceProvider* resource, GuiResourceProvider* font)
    : GuiHudScreen("#BtlCharaInfo"), font_(font) {
    setProvider(resource);
}

// To be called once, after construction: it appends a new label each time, and number_ only
// follows the last one. The label belongs to the root's tree.
void GuiBattleCharaInfo::build() {
    auto* label = new GuiFontLabel();
    if (font_) label->setSheet(font_);
    label->fontIndex = kFontSlot;
    label->fixedAdvance = kGlyphPitch;
    label->scaleX = 2.0f;
    label->scaleY = 2.0f;
    label->alignmentCode = 5;
    label->boxWidth = 256;
    // Top and bottom colours as the label keeps them: red, green, blue, alpha.
    argbToRgba(kTopColour, label->colors[0]);
    argbToRgba(kBottomColour, label->colors[1]);
    label->align = GuiFontLabel::kAlignCentre;
    label->alignWidth = 256;
    // The glyphs take half colours (0x80 full).
    auto half = [](std::uint32_t argb) { return (argb & 0xFF000000u) | ((argb >> 1) & 0x007F7F7Fu); };
    label->setColors(half(kTopColour), half(kBottomColour));
    label->textId = label_;
    label->addAction(GuiAction::createQuickFadeIn(kActionIn));
    label->addAction(GuiAction::createQuickFadeOut(kActionOut));
    getRoot()->appendChild(label);
    number_ = label;
    // The end pose of its out action, registered closed (not closing).
    close(true);
    setState(kCreatedClosed);
    update(0.0f);
}

void GuiBattleCharaInfo::setValue(const Vector& position, std::int32_t value) {
    std::snprintf(label_, sizeof label_, "%d", int(value));
    GuiComponent* root = getRoot();
    // The label's 256-wide box is drawn at double scale, 512 pixels, so moving left by 256 centres
    // it. A position of (640, 360) puts the root at (384, 328).
    root->position = Vector{position.x - 256.0f, position.y - 32.0f, position.z, position.w};
    root->flags |= kObjectDirty;
}

// The second position is ignored; the number is placed from the first alone.
void GuiBattleCharaInfo::showNumber(const Vector& position, const Vector&, std::int32_t value) {
    setValue(position, value);
}

namespace {
// Flips with every arts name made, so that names made one after another alternate.
std::atomic<std::uint8_t> gArtsNameAlternation{0};
}  // namespace

GuiBattleArtsName::GuiBattleArtsName(std::int32_t value, std::int32_t a, std::int32_t b,
                                     IGuiProductDeleteListener* owner)
    : GuiMessageWindow(0), values_{value, a, b}, owner_(owner), alternation_(gArtsNameAlternation.fetch_xor(1)) {
    setName(kName);
    setMargins(kMargin, kMargin);
    setFlags(kFlagFocusable, false);
}

GuiBattleArtsName::~GuiBattleArtsName() {
    // The listener is called through a plain pointer, so an owner that is destroyed first must
    // have called clearOwner().
    if (owner_) owner_->onProductDeleted(getId());
}

void GuiBattleArtsName::update(float ms) {
    GuiComponent* root = getRoot();
    const api::BattleValueSource* source = api::getBattleValueSource();
    const std::int32_t handle = values_[0];
    Vector world{0.0f, 0.0f, 0.0f, 1.0f};
    const bool present = source && source->combatantWorldPoint && source->combatantWorldPoint(handle, values_[2], &world);
    if (!present) {
        // Only an active window is closed here. One still opening is caught by a later update once
        // it is active, and one already closing is not closed again.
        if (stateByte() == kActive) close(false);
    } else if (root) {
        // The default point, centred and 100 pixels down, is used for combatants reported as fixed
        // on the screen; the others replace it with their projected world point.
        Vector screen{float(util::getScreenWidth() >> 1), 100.0f, 0.0f, 1.0f};
        bool placed = true;
        if (!(source->combatantScreenFixed && source->combatantScreenFixed(handle))) {
            scene::Scene* scene = scene::Scene::getInstance();
            float pixels[2] = {};
            placed = scene != nullptr && scene->projectToScreen(pixels, world, 0.0f, 0.0f);
            screen = Vector{pixels[0], pixels[1], 0.0f, 1.0f};
        }
        if (!placed || (source->artsNamesHidden && source->artsNamesHidden(handle))) {
            // Hiding is not closing: the window goes on updating and reappears as soon as the
            // point can be projected and names are no longer hidden.
            root->setHidden(true);
        } else {
            GuiManager* manager = getGuiManager();
            root->position = placeInSafeFrame(screen, windowWidth(), windowHeight(), manager && manager->isLargeFont());
            root->flags |= kObjectDirty;
            root->setHidden(false);
        }
    }
    // Runs on every path, after the placement, so that a hidden or closing window still advances
    // its state.
    GuiMessageWindow::update(ms);
}

// On a 1280x720 screen the safe frame is 1088x612 with its corner at (96, 54). For a 200x40
// window, h is 52, x is held to 196..1084 and y to 180..400. The point (50, 300) becomes (196,
// 300) and the result is the top left corner (96, 248), whose bottom edge at 288 lies 12 above the
// point.
GuiProduct::Vector GuiBattleArtsName::placeInSafeFrame(const Vector& screen, int width, int height, bool large) {
    const int sw = util::getScreenWidth(), sh = util::getScreenHeight();
    const int safeW = int(float(sw) * 0.85f), safeH = int(float(sh) * 0.85f);
    const int left = (sw - safeW) >> 1, top = (sh - safeH) >> 1;
    const int h = height + 12;
    const int w = large ? int(float(width) * 1.3333334f) : width;
    const int hw = w >> 1, hh = h >> 1;
    const int minX = left + hw, maxX = left + safeW - hw;
    const int minY = top + hh + 100, maxY = top + safeH - hh - 240;
    float x = screen.x, y = screen.y;
    if (x < float(minX))
        x = float(minX);
    else if (x > float(maxX))
        x = float(maxX);
    if (y < float(minY))
        y = float(minY);
    else if (y > float(maxY))
        y = float(maxY);
    return Vector{x - float(hw), y - float(h), screen.z, screen.w};
}

GuiResourceProvider* GuiBattleArtsName::chooseResource(GuiResourceProvider* battleParts,
                                                       GuiResourceProvider* fallback) {
    // The comparison is strict, so a stamp equal to kPartsStamp still selects the fallback, which
    // is returned unchecked and may be null.
    return battleParts != nullptr && battleParts->stamp() > kPartsStamp ? battleParts : fallback;
}

GuiBattleVantorEffect::GuiBattleVantorEffect(GuiResourceProvider* resource)
    : GuiHudScreen("#BtlVantorEffect") {
    setProvider(resource);
    setFlags(kFlagFocusable, false);
    setFlags(kFlagAutoDestroy | kFlagKeepsRunning, true);
    setDrawLayer(10);
}

void GuiBattleVantorEffect::build() {
    auto* root = new GuiFrame();
    setRoot(root);
    root->position = Vector(float(util::getScreenWidth()) * 0.5f, float(util::getScreenHeight()) * 0.5f, 0.0f, 1.0f);
    root->flags |= kObjectDirty;
    banner_ = getProvider() ? getProvider()->createParts(kBannerParts) : nullptr;
    if (banner_) {
        // The labels below take a pointer into text_, so it must not be set again while they are
        // in use. Ids that are absent or are not labels are skipped.
        text_.set("$role_change");
        for (const std::int32_t id : {1519, 1520, 1521})
            if (GuiActionObject* found = GuiActionObject::findById(banner_, id))
                if (auto* label = found->asComponent() ? util::asLabel(found->asComponent()) : nullptr)
                    label->textId = text_.text();
        if (GuiActionObject* hidden = GuiActionObject::findById(banner_, 1518)) hidden->setHidden(true);
        root->appendChild(banner_);
    }
    root->setOwnerProduct(this);
    // The end pose of its out action, registered closed (not closing: it is destroyed when
    // a close ends).
    close(true);
    setState(kCreatedClosed);
    update(0.0f);
    // Handed to the manager last, when the tree is complete and the state is already closed.
    getGuiManager()->addProduct(this);
}

// Drops the caller's input request, so the banner opens without input whatever is asked.
void GuiBattleVantorEffect::open(bool immediate, bool) { GuiProduct::open(immediate, false); }

void GuiBattleVantorEffect::update(float ms) {
    GuiProduct::update(ms);
    // Comparing with the state seen last time starts action 2 once on each entry into kActive, not
    // on every frame.
    if (stateByte() == kActive && seenState_ != kActive && banner_) {
        banner_->stopAction(1);
        banner_->playAction(2);
    }
    // Recorded before the early return below, so the entry into kActive is tracked even when no
    // battle is running.
    seenState_ = stateByte();
    const api::BattleValueSource* battle = api::getBattleValueSource();
    if (!battle || !battle->battleRunning || !battle->battleRunning()) return;
    const bool held = battle->battleSuspended && battle->battleSuspended();
    const bool socialMenu = (getGuiManager()->getFlags() & GuiManager::kFlagBattleSocialMenuOpen) != 0;
    // Layer 4 needs the battle held and the social menu closed; every other combination gives 10.
    // Outside a running battle the layer stays as it was.
    const std::uint32_t layer = held && !socialMenu ? 4 : 10;
    if (getDrawLayer() != layer) setDrawLayer(layer);
}

}  // namespace vireo::gui
