/*
 * Builds a board from five texts, stretches its frames around them and closes it on confirm or
 * cancel. The constructor copies the texts and runs build(), which measures each one, passes the
 * sizes to layOutDirectionBoard() and applies the resulting positions to the parts. Input takes an
 * indirect path: the listener only changes the board's state, and the next update() does the
 * closing. Label parts, texts, sizes and positions are all indexed in the same order, title, text,
 * bottom, left, right, and must stay in step.
 */
#include <app/common/gui/product/tarka/field/DirectionBoardMenu.h>

#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

// Indexed by TextIndex, so the order here has to match that enum.
constexpr std::int32_t kLabelParts[5] = {2760, 2768, 2769, 2767, 2766};  // title, text, bottom, left, right
constexpr std::int32_t kPictureParts = 2758;
constexpr std::int32_t kBottomOnlyParts = 2974, kLeftOnlyParts = 2975, kRightOnlyParts = 2976;
constexpr std::int32_t kOuterFrameParts = 2754, kInnerFrameParts = 2755;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

// Accepts null, so a part that was not found in the board is simply skipped.
void hide(GuiActionObject* object) {
    if (object) object->setHidden(true);
}

// The size a primitive is stretched to; false for objects that are not sized primitives.
bool setPrimitiveSize(GuiActionObject* object, std::int32_t w, std::int32_t h) {
    // Width and height are written straight into the primitive, so the dirty flag is set by hand
    // afterwards. Any other kind of object is left untouched and reported as false, which lets
    // build() skip its pivot.
    if (auto* r = util::asRectangle(object)) {
        r->width = w, r->height = h;
    } else if (auto* g = util::asNineGrid(object)) {
        g->width = w, g->height = h;
    } else if (auto* s = util::asScroll(object)) {
        s->width = w, s->height = h;
    } else {
        return false;
    }
    object->flags |= kObjectDirty;
    return true;
}

// Scaling and rotation share one pivot. The callers pass half the new size, which keeps both
// centred after a resize.
void setPivot(GuiActionObject* object, std::int32_t x, std::int32_t y) {
    object->scalePivotX = object->rotationPivotX = float(x);
    object->scalePivotY = object->rotationPivotY = float(y);
    object->flags |= kObjectDirty;
}

// Checks the product's type and kind before reading the pad, so input for another screen is
// ignored. Confirm is tested first and wins when both buttons arrive together.
class MyHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* board = dynamic_cast<DirectionBoardMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        if (board == nullptr || board->kind != DirectionBoardMenu::kScreenKind || !readMenuPad(hidId, &pressed, &moves))
            return;
        if (pressed & io::confirmButtonMask)
            board->onDecide();
        else if (pressed & io::cancelButtonMask)
            board->onCancel();
    }
};

// One listener serves every board. It holds no data of its own, and as a static it outlives the
// boards that pass its address to onStateChanged().
MyHidListener& hidListener() {
    static MyHidListener listener;
    return listener;
}

void measure(const char* text, std::int32_t* width, std::int32_t* height) {
    *width = *height = 0;
    GuiManager* manager = getGuiManager();
    // The sizes are already zeroed, so a null or empty text, or a missing manager, counts as 0 by
    // 0 in the layout.
    if (manager == nullptr || text == nullptr || *text == '\0') return;
    *width = manager->measureTextWidth(text);
    // As the manager's width: the language only once the region settings are there.
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
    *height = GuiFont::textHeight(manager->getFont(1), 0, text, 0, language);
}

}  // namespace

// Uses nothing but its arguments. All positions except boardX and boardY are relative to the inner
// frame, and the gaps between items are 20 pixels.
DirectionBoardLayout layOutDirectionBoard(const DirectionBoardSizes& s, std::int32_t screenW, std::int32_t screenH) {
    DirectionBoardLayout l;
    // Both sides reserve the wider label's width, which keeps the picture centred when the labels
    // differ.
    const std::int32_t side = std::max(s.leftW, s.rightW);
    // The 120 is a 20 gap on each side of the picture plus 40 at each edge; the 80 is the two
    // edges alone. With a 200 picture, side labels of 50 and 80 and a widest text of 340, the row
    // needs 200 + 160 + 120 = 480 against 420, so the width is 480.
    l.width = std::max(s.pictureW + 2 * side + 120, std::max({s.titleW, s.textW, s.bottomW}) + 80);
    const std::int32_t middle = std::max({s.pictureH, s.leftH, s.rightH});
    // The 100 is five gaps of 20: above the title, between the four rows and under the bottom
    // label. Heights of 30, 48, 100 and 24 give 302.
    l.height = middle + s.bottomH + s.textH + s.titleH + 100;
    // The 60 is the three gaps above the picture's row. With the same heights the centre is 30 +
    // 48 + 50 + 60 = 188, so the picture spans 138 to 238 and the bottom label starts at 258.
    l.middleRow = s.titleH + s.textH + (middle >> 1) + 60;
    l.outerWidth = l.width + 2 * s.marginX;
    l.outerHeight = l.height + 2 * s.marginY;
    const std::int32_t half = l.width >> 1;
    l.titleX = half - (s.titleW >> 1);
    l.titleY = 20;
    l.textX = half - (s.textW >> 1);
    l.textY = s.titleH + 40;
    l.leftX = half - (s.pictureW >> 1) - s.leftW - 20;
    l.leftY = l.middleRow - (s.leftH >> 1);
    l.rightX = half + (s.pictureW >> 1) + 20;
    l.rightY = l.middleRow - (s.rightH >> 1);
    l.bottomX = half - (s.bottomW >> 1);
    l.bottomY = l.height - s.bottomH - 20;
    l.pictureX = half - (s.pictureW >> 1);
    l.pictureY = l.middleRow - (s.pictureH >> 1);
    l.boardX = (screenW >> 1) - (l.outerWidth >> 1);
    l.boardY = (screenH >> 1) - (l.outerHeight >> 1);
    return l;
}

DirectionBoardMenu::DirectionBoardMenu(const char* const texts[5]) : GuiProduct("#DirectionBoard") {
    Printer::GetInstance()->Print(3, "DirectionBoardMenu() 0x%08llx", addressOf(this));
    // A null array or a null entry becomes an empty string, so build() can test empty() without
    // checking pointers.
    for (int i = 0; i < 5; ++i) texts_[i] = texts && texts[i] ? texts[i] : "";
    build();
}

DirectionBoardMenu::~DirectionBoardMenu() {
    Printer::GetInstance()->Print(3, "~DirectionBoardMenu() 0x%08llx", addressOf(this));
}

// Works without the resource too: the root then has no board and the layout keeps its zeros, but
// the product still goes through the same state setup.
void DirectionBoardMenu::build() {
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepDrawOrder | kFlagKeepsRunning, true);
    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr;
    board_ = provider ? provider->createParts(kBoardParts) : nullptr;
    if (board_ != nullptr) {
        root->appendChild(board_);
        std::int32_t w[5] = {}, h[5] = {};
        for (int i = 0; i < 5; ++i) {
            // The label's text comes from shown_, a member, so it lives as long as the board and
            // not just for this loop. Measuring uses that same text, not the id that was passed
            // in.
            shown_[i].set(texts_[i].c_str());
            GuiLabel* label = util::findLabel(GuiActionObject::findById(board_, kLabelParts[i]));
            if (label) label->textId = shown_[i].text();
            measure(texts_[i].empty() ? nullptr : shown_[i].text(), &w[i], &h[i]);
        }
        GuiActionObject* picture = GuiActionObject::findById(board_, kPictureParts);
        // An empty text hides the picture, whose size still counts below.
        if (texts_[kText].empty()) hide(picture);
        if (texts_[kBottom].empty()) hide(GuiActionObject::findById(board_, kBottomOnlyParts));
        if (texts_[kLeft].empty()) hide(GuiActionObject::findById(board_, kLeftOnlyParts));
        if (texts_[kRight].empty()) hide(GuiActionObject::findById(board_, kRightOnlyParts));

        GuiActionObject* outer = GuiActionObject::findById(board_, kOuterFrameParts);
        GuiActionObject* inner = GuiActionObject::findById(board_, kInnerFrameParts);
        DirectionBoardSizes s;
        s.titleW = w[kTitle], s.titleH = h[kTitle];
        s.textW = w[kText], s.textH = h[kText];
        s.bottomW = w[kBottom], s.bottomH = h[kBottom];
        s.leftW = w[kLeft], s.leftH = h[kLeft];
        s.rightW = w[kRight], s.rightH = h[kRight];
        s.pictureW = picture ? picture->getWidth() : 0;
        s.pictureH = picture ? picture->getHeight() : 0;
        // The inner frame's offset in the outer one serves as the border on both sides: an offset
        // of 12 and an inner width of 480 give an outer width of 504.
        s.marginX = inner ? std::int32_t(inner->position.x) : 0;
        s.marginY = inner ? std::int32_t(inner->position.y) : 0;
        layout_ = layOutDirectionBoard(s, util::getScreenWidth(), util::getScreenHeight());

        const std::int32_t at[5][2] = {{layout_.titleX, layout_.titleY},
                                       {layout_.textX, layout_.textY},
                                       {layout_.bottomX, layout_.bottomY},
                                       {layout_.leftX, layout_.leftY},
                                       {layout_.rightX, layout_.rightY}};
        for (int i = 0; i < 5; ++i)
            if (GuiActionObject* label = GuiActionObject::findById(board_, kLabelParts[i]))
                label->setPosition2D(float(at[i][0]), float(at[i][1]));
        if (outer) {
            setPivot(outer, layout_.outerWidth >> 1, layout_.outerHeight >> 1);
            // Each child keeps its position and is sized to leave the same border on the far side:
            // at x = 4 in a 504 wide frame it becomes 496 wide.
            for (GuiActionObject* c = outer->getFirstChild(); c; c = c->getNextSibling())
                if (c->asPrimitive())
                    setPrimitiveSize(c, layout_.outerWidth - 2 * std::int32_t(c->position.x),
                                     layout_.outerHeight - 2 * std::int32_t(c->position.y));
        }
        if (inner) {
            setPivot(inner, layout_.width >> 1, layout_.height >> 1);
            for (GuiActionObject* c = inner->getFirstChild(); c; c = c->getNextSibling()) {
                // Labels already have their places from the loop above. The picture is only moved,
                // never stretched; its own size went into the layout.
                if (util::asLabel(c)) continue;
                if (c == picture) {
                    c->setPosition2D(float(layout_.pictureX), float(layout_.pictureY));
                } else if (c->asPrimitive()) {
                    const std::int32_t cw = layout_.width - 2 * std::int32_t(c->position.x);
                    const std::int32_t ch = layout_.height - 2 * std::int32_t(c->position.y);
                    if (setPrimitiveSize(c, cw, ch)) setPivot(c, cw >> 1, ch >> 1);
                }
            }
        }
        board_->setPosition2D(float(layout_.boardX), float(layout_.boardY));
    }
    setProvider(provider);
    setState(kCreatedClosed);
    // The qualified calls go to the base class, so the listener is not told of anything yet and
    // seenState_ stays kConstructed until the first real update(). The state is set again after
    // close(), so that update(0) starts from kCreatedClosed.
    GuiProduct::close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    root->setOwnerProduct(this);
    // The creator queues the screen with the manager (makeScreen).
}

void DirectionBoardMenu::update(float ms) {
    // The state as of the end of the last update, so a change made between two updates is reported
    // as well.
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
    // Moving on to kEnded keeps close() from being called again on every following frame.
    if (state_ == kEnding) {
        close(false);
        state_ = kEnded;
    }
}

}  // namespace vireo::gui::tarka::field
