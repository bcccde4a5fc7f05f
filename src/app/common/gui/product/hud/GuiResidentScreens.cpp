/*
 * Holds the common set-up of the resident screens, the debug overlay with its two text lines, and
 * the finger cursor. The overlay's text setters write into its own buffers and mark the labels
 * dirty. The cursor keeps a target and a current point: moveTo() and jumpTo() set them, call
 * update() to place the root and open() to show it. Each later update() covers half the remaining
 * distance.
 */
#include <app/common/gui/product/hud/GuiResidentScreens.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>

#include <cstdio>

namespace vireo::gui {
namespace {
constexpr std::uint32_t kActionOpen = 1, kActionLoop = 2;
GuiDebugProduct* gDebugProduct = nullptr;
}  // namespace

GuiResidentScreen::GuiResidentScreen(std::int32_t accessor, GuiResourceProvider* provider) : accessor_(accessor) {
    setProvider(provider);
    setFlags(kFlagFocusable | kFlagInput, false);
    setFlags(kFlagPersistent, true);
}

GuiDebugProduct::GuiDebugProduct() : GuiResidentScreen(-1, nullptr) {
    setName("#DebugProduct");
    setFlags(kFlagKeepsRunning, true);
    setDrawLayer(1);
    auto* root = new GuiFrame();
    const float y[2] = {kLine1Y, kLine2Y};
    for (int i = 0; i < 2; ++i) {
        auto* label = new GuiTextLabel();
        label->position = GuiActionObject::Vector{kLineX, y[i], 0.0f, 1.0f};
        label->boxWidth = kBoxWidth;
        label->boxHeight = kBoxHeight;
        label->alignmentKind = 4;  // right-aligned, centred in the line
        for (int c = 0; c < 4; ++c) label->colors[0][c] = label->colors[1][c] = 0xFF;
        // The label is given the member buffer, so a setter later rewrites that buffer and marks
        // the label dirty without assigning textId again.
        label->textId = texts_[i];
        label->setHidden(true);
        root->appendChild(label);
        labels_[i] = label;
    }
    setRoot(root);
    // The first living instance is the one instance() returns; a further one leaves it in place,
    // and its destructor then leaves the pointer alone.
    if (!gDebugProduct) gDebugProduct = this;
}

GuiDebugProduct::~GuiDebugProduct() {
    if (gDebugProduct == this) gDebugProduct = nullptr;
}

GuiDebugProduct* GuiDebugProduct::instance() {
    return gDebugProduct;
}

std::int32_t GuiDebugProduct::setLine1Text(const char* text) {
    std::snprintf(texts_[0], kTextSize, "%s", text ? text : "");
    labels_[0]->flags |= kObjectDirty;
    return 0;
}

void GuiDebugProduct::setLine2Text(const char* text) {
    std::snprintf(texts_[1], kTextSize, "%s", text ? text : "");
    labels_[1]->flags |= kObjectDirty;
}

void GuiDebugProduct::setLine2Visible(std::int32_t flag) { labels_[1]->setHidden(flag == 0); }

const char* GuiDebugProduct::lineText(std::int32_t line) const {
    return line == 1 || line == 2 ? texts_[line - 1] : "";
}

GuiTextLabel* GuiDebugProduct::lineLabel(std::int32_t line) const {
    return line == 1 || line == 2 ? labels_[line - 1] : nullptr;
}

GuiFingerCursor::GuiFingerCursor(GuiResourceProvider* provider) : GuiResidentScreen(kAccessFingerCursor, provider) {
    setName("#FingerCursor");
    GuiActionObject* tree = provider ? provider->createPartsFrom(0, 0) : nullptr;
    GuiComponent* root = tree ? tree->asComponent() : nullptr;
    if (tree && !root) {
        // A bare primitive still needs a component above it to be a screen's root.
        root = new GuiFrame();
        root->appendChild(tree);
    }
    setRoot(root ? root : new GuiFrame());
    setFlags(kFlagFront | kFlagKeepsRunning, true);
    setDrawLayer(8);
    adoptRootTree();
    // Closed until a screen points somewhere: drawn before that, it would stand at the
    // screen's top left corner.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
}

void GuiFingerCursor::moveTo(const Vector& target) {
    if (target.w == 0.0f) {
        if (stateByte() == kOpening || stateByte() == kActive) close(false);
        // The hidden target is stored as well, because its w of 0 tells the next call to jump
        // instead of gliding from the old place.
        target_ = target;
        return;
    }
    // Decided before target_ is overwritten, since it tests the previous target's w. After a jump
    // current_ equals the target, so the update below moves nothing; in a glide that update
    // already covers half the way, even with 0 ms.
    jumped_ = stateByte() == kClosing || stateByte() == kClosed || stateByte() == kConstructed || target_.w == 0.0f;
    target_ = target;
    if (jumped_) current_ = target;
    update(0.0f);
    open(false, true);
}

void GuiFingerCursor::jumpTo(const Vector& target) {
    target_ = current_ = target;
    jumped_ = true;
    update(0.0f);
    open(false, true);
}

// From x 0 towards 100 successive calls give 50, 75 and 87.5, so an extra call moves the cursor
// further. The 5 added to y goes to the root alone, not into current_.
void GuiFingerCursor::update(float ms) {
    // Half the way a frame, whatever the frame's length.
    current_.x += (target_.x - current_.x) * 0.5f;
    current_.y += (target_.y - current_.y) * 0.5f;
    current_.z += (target_.z - current_.z) * 0.5f;
    current_.w = 1.0f;
    if (GuiComponent* root = getRoot()) {
        root->position = Vector{current_.x, current_.y + 5.0f, current_.z, 1.0f};
        root->flags |= kObjectDirty;
    }
    GuiProduct::update(ms);
}

void GuiFingerCursor::draw(std::int32_t pass) {
    GuiProduct::draw(pass);
    lastDrawn_ = current_;
}

void GuiFingerCursor::updateOpening(float) {
    // It points at once: the loop starts without waiting for the opening to play out.
    if (GuiComponent* root = getRoot()) {
        root->stopAction(kActionOpen);
        root->playAction(kActionLoop);
    }
    setState(kActive);
}

void GuiFingerCursor::setDangerLook(bool on) {
    // Repeated calls with the same value end here, so the danger action is not started again while
    // it plays. The look is remembered even without a root.
    if (on == dangerLook_) return;
    dangerLook_ = on;
    if (GuiComponent* root = getRoot()) {
        if (on) {
            root->playAction(kDangerAction);
        } else {
            root->stopAction(kDangerAction);
        }
    }
}

}  // namespace vireo::gui
