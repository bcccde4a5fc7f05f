/*
 * Assembles three overlays from parts trees that resource providers create by number. Each build
 * hangs what it got under a root, sets the created-closed state and runs endBuild, so the screen
 * starts out closed until something opens it. The refusal notice and the item window turn on
 * auto-destroy after that; the fake icon does not. Only the refusal notice times itself, by adding
 * up milliseconds in updateActive. The item window's setters find their labels by position from
 * the end of the root's children, so build has to come before them.
 */
#include <app/common/gui/product/hud/GuiFieldNotices.h>

#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/main/RegionSettings.h>

#include <cstdio>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionOpen = 1, kActionLoop = 2, kActionClose = 3;

// Counts along the sibling chain from 0. A null parent or an index past the last child gives null,
// while a negative index gives the first child.
GuiActionObject* childAt(GuiActionObject* parent, std::int32_t index) {
    GuiActionObject* c = parent ? parent->getFirstChild() : nullptr;
    while (c && index-- > 0) c = c->getNextSibling();
    return c;
}

GuiActionObject* lastChild(GuiActionObject* parent) {
    GuiActionObject* c = parent ? parent->getFirstChild() : nullptr;
    while (c && c->getNextSibling()) c = c->getNextSibling();
    return c;
}

// Searches depth first and tests the object itself before its children, so the first match in tree
// order wins. Null in, or no match, gives null.
template <class T>
T* firstOf(GuiActionObject* object) {
    if (!object) return nullptr;
    if (auto* t = dynamic_cast<T*>(object)) return t;
    for (GuiActionObject* c = object->getFirstChild(); c; c = c->getNextSibling())
        if (T* t = firstOf<T>(c)) return t;
    return nullptr;
}

// createParts can yield null for an id; such a part is left out and the rest of the tree is still
// built. The parent must not be null.
void append(GuiActionObject* parent, GuiActionObject* child) {
    if (child) parent->appendChild(child);
}

// Built closed and queued: state 1, closed at once, one update of time step 0.
void endBuild(GuiProduct* screen) {
    screen->close(true);
    screen->update(0.0f);
}

}  // namespace

// ---- the refusal notice ----

GuiFieldActionNG::GuiFieldActionNG() : GuiProduct("#FieldActionNG") { setFlags(kFlagFocusable, false); }

// Type 1 and unknown types fall to the general action text. Only the text form asks for this.
const char* GuiFieldActionNG::typeText(std::int32_t type) {
    switch (type) {
    case 0: return "$amng_weapon";
    case 2: return "$amng_treasure";
    case 3: return "$amng_brastli";
    default: return "$amng_action";
    }
}

// The lock resource decides the form: with it the notice is a set of pictures, without it a text
// on a plate fitted to the text's width. given_ keeps the caller's time unchanged in both forms,
// while display_ is the time that updateActive compares with.
void GuiFieldActionNG::build(std::int32_t type, std::int32_t milliseconds) {
    type_ = type;
    given_ = milliseconds;
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* lock = manager ? manager->getProvider(kLockResource) : nullptr;
    if (lock) {
        auto* root = new GuiFrame();
        root->position = Vector(640.0f, 360.0f, 0.0f, 1.0f);
        setRoot(root);
        // Types 2 and 3 share one picture here, though the text form has a separate text for each.
        append(root, lock->createParts(type == 0 ? 16 : type == 2 || type == 3 ? 28 : 23));
        for (std::int32_t id : {0, 18, 7}) append(root, lock->createParts(id));
        display_ = milliseconds;
    } else {
        textForm_ = true;
        text_.set(typeText(type), true);
        // The text form stays one second less than asked: 3000 gives 2000. At 1000 or less,
        // display_ is not above 0 and the first active update closes the notice.
        display_ = milliseconds - 1000;
        GuiResourceProvider* provider = getProvider();
        GuiActionObject* tree = provider ? provider->createParts(1365) : nullptr;
        GuiComponent* root = tree ? tree->asComponent() : nullptr;
        if (!root) {
            // A tree that is not a component cannot be the root, so it is freed here; deleting
            // null does nothing. The empty frame lets the notice run its time and go as usual.
            delete tree;
            root = new GuiFrame();
        } else {
            // The label is looked for under the last child, whose x also serves as the side margin
            // below.
            GuiActionObject* last = lastChild(root);
            if (auto* label = firstOf<GuiLabel>(last)) {
                label->textId = text_.text();
                label->flags |= kObjectDirty;
                std::int32_t font = 2;
                if (auto* text = dynamic_cast<GuiTextLabel*>(label)) font = text->fontSlot + 1;
                const std::int32_t width =
                    manager ? GuiFont::textWidth(manager->getFont(font), 0, label->textId, false, 1280) : 0;
                // The label's x counts once for each side, so the text sits in the middle. Text
                // 200 wide at x 30 gives m 260, grids of 252 and 260, and on a screen 1280 wide a
                // root x of 510.
                const std::int32_t m = width + 2 * std::int32_t(last->position.x);
                if (auto* grid = firstOf<GuiPrimitiveNineGrid>(childAt(root, 0))) grid->width = m - 8;
                if (auto* grid = firstOf<GuiPrimitiveNineGrid>(childAt(root, 1))) grid->width = m;
                // Types 0 and 3 keep the middle height and the others sit 20 higher: on a screen
                // 720 high, y 350 against 330.
                const std::int32_t d = type == 0 || type == 3 ? 0 : -20;
                root->position = Vector(float((util::getScreenWidth() - m) >> 1),
                                        float(((util::getScreenHeight() - 20) >> 1) + d), 0.0f, 1.0f);
                root->flags |= kObjectDirty;
            }
        }
        setRoot(root);
    }
    setState(kCreatedClosed);
    endBuild(this);
    // Set after endBuild, so the immediate close and the update in there run with auto-destroy
    // still off.
    setFlags(kFlagAutoDestroy, true);
}

void GuiFieldActionNG::updateOpening(float) {
    updateLoopOpening();
}

void GuiFieldActionNG::updateActive(float ms) {
    elapsed_ += ms;
    // Only active time is added up, so the opening does not shorten the display. With display_
    // 2000 and steps of 16 ms the 125th update closes.
    if (elapsed_ < float(display_)) return;
    elapsed_ = 0.0f;
    close(false);
}

// ---- the fake icon ----

GuiFakeIcon::GuiFakeIcon() : GuiProduct("#FakeIcon") {
    setFlags(kFlagFocusable, false);
    setFlags(kFlagKeepsRunning, true);
    setDrawLayer(2);
}

// Without the manager or the resource the root stays an empty frame, but it still receives its
// opening and closing actions.
void GuiFakeIcon::build() {
    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    if (GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr) {
        append(root, provider->createParts(12));
        append(root, provider->createParts(2));
        // Language 0 has its own third part; the other languages share one.
        append(root, provider->createParts(main::getLanguage() == 0 ? 24 : 21));
        root->playAction(kActionLoop);
    }
    // Its own opening and closing: from shown to gone over 30 frames, and back.
    root->addAction(GuiAction::createSlowFadeOut(kActionOpen));
    root->addAction(GuiAction::createSlowFadeIn(kActionClose));
    setState(kCreatedClosed);
    endBuild(this);
}

void GuiFakeIcon::close(bool immediate) {
    // Still opening, it closes with its animation unless at once is asked.
    if (stateByte() == kOpening) setState(kActive);
    // Runs after the state change, so a screen caught while opening reaches the base close as an
    // active one.
    GuiProduct::close(immediate);
}

// ---- the field item window ----

GuiFieldItemMenu::GuiFieldItemMenu() : GuiProduct("#FieldItemMenu") { setFlags(kFlagFocusable, false); }

void GuiFieldItemMenu::build() {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr;
    GuiActionObject* tree = provider ? provider->createParts(1559) : nullptr;
    if (GuiComponent* root = tree ? tree->asComponent() : nullptr) {
        root->position = Vector(1078.0f, 592.0f, 0.0f, 1.0f);
        root->flags |= kObjectDirty;
        setRoot(root);
    } else {
        // Reached with a null tree or one that is not a component. No root is set then, which is
        // what the two setters test for.
        delete tree;
    }
    setState(kCreatedClosed);
    endBuild(this);
    setFlags(kFlagAutoDestroy, true);
}

// Without a root it returns before item_ is written, so getItem keeps its earlier value.
void GuiFieldItemMenu::setItemName(const FixedName& textId) {
    GuiComponent* root = getRoot();
    if (!root) return;
    item_ = textId;
    // The name may fill all 16 bytes without a NUL; the 17th byte stays 0 and ends the string.
    char id[17] = {};
    for (std::size_t i = 0; i < 16; ++i) id[i] = textId.chars[i];
    text_.set(id);
    if (auto* label = util::asLabel(lastChild(root))) {
        label->textId = text_.text();
        label->flags |= kObjectDirty;
    }
}

void GuiFieldItemMenu::setItemCount(std::int32_t count) {
    GuiComponent* root = getRoot();
    if (!root) return;
    // Pads to two places: 5 becomes " 5", 12 stays "12", and 120 takes three. The longest 32-bit
    // value, 11 characters with its sign, fits the buffer.
    std::snprintf(count_, sizeof count_, "%2d", count);
    GuiActionObject* c = root ? root->getFirstChild() : nullptr;
    // Trails one node behind the walk, so it ends on the second child from the end, the count's
    // label. With one child or none it stays null.
    GuiActionObject* beforeLast = nullptr;
    for (; c && c->getNextSibling(); c = c->getNextSibling()) beforeLast = c;
    if (auto* label = util::asFontLabel(beforeLast)) label->setText(count_);
}

}  // namespace vireo::gui
