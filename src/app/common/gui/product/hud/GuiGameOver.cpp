/*
 * Builds the title's parts tree, picks one of two letter groups by language and writes the text
 * into it. setup() takes the parts from the provider, so that has to be set first; it leaves the
 * product closed and hands it to the manager. From there updateOpening() waits for the opening
 * actions to end, while dispatchInput() passes the first pad to one shared listener that holds no
 * state. Both paths meet in finished_, which either one sets to 1.
 */
#include <app/common/gui/product/hud/GuiGameOver.h>

#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2;
constexpr std::int32_t kLanguageSpanish = 6;
constexpr float kRootX = 634.0f, kRootY = 329.0f;

GuiGameOver::HidListener gListener;

GuiLabel* labelOf(GuiActionObject* object) { return util::asLabel(object); }

GuiActionObject* lastChild(GuiActionObject* object) {
    GuiActionObject* last = nullptr;
    for (GuiActionObject* c = object ? object->getFirstChild() : nullptr; c; c = c->getNextSibling()) last = c;
    return last;
}

// Gives null when child is the first one, and the last child when child is not under parent.
GuiActionObject* previousSibling(GuiActionObject* parent, GuiActionObject* child) {
    GuiActionObject* before = nullptr;
    for (GuiActionObject* c = parent ? parent->getFirstChild() : nullptr; c && c != child; c = c->getNextSibling())
        before = c;
    return before;
}

}  // namespace

GuiGameOver::HidListener& GuiGameOver::hidListener() { return gListener; }

GuiGameOver::GuiGameOver() : GuiProduct("#GameOver") {
    setFlags(kFlagFront, true);
    setDrawLayer(8);
    setRoot(new GuiFrame());
}

// Spaces take no cell: with "A B" the first cell gets A, the second skips the blank and gets B,
// and later cells get the empty text. Characters beyond the last cell are dropped.
void GuiGameOver::fillLetters(GuiActionObject* group, const char* text) {
    std::size_t at = 0;
    for (GuiActionObject* cell = group ? group->getFirstChild() : nullptr; cell; cell = cell->getNextSibling()) {
        while (text[at] == ' ') ++at;
        // Growing a deque at its end leaves the strings already in it where they are, so text
        // pointers taken for earlier cells are not disturbed by later ones.
        GuiString& letter = letters_.emplace_back();
        if (text[at] != '\0') {
            const char one[2] = {text[at++], '\0'};
            letter.copyFrom(one);
        } else {
            letter.copyFrom("");
        }
        for (GuiActionObject* target : {cell->getFirstChild(), lastChild(cell)})
            if (GuiLabel* label = labelOf(target)) label->textId = letter.text();
    }
}

void GuiGameOver::setup() {
    if (GuiResourceProvider* provider = getProvider()) {
        auto* root = new GuiFrame();
        GuiActionObject* tree = provider->createPartsFrom(0, -1);
        if (tree) root->appendChild(tree);
        root->position = Vector(kRootX, kRootY, 0.0f, 1.0f);
        root->flags |= kObjectDirty;
        setRoot(root);
        GuiActionObject* groups = tree ? tree->getFirstChild() : nullptr;
        // The groups are found by position from the end: with five children 0 to 4, a is child 3
        // and b is child 2. Fewer children leave a or b null, which the steps below accept.
        GuiActionObject* a = groups ? previousSibling(groups, lastChild(groups)) : nullptr;
        GuiActionObject* b = a ? previousSibling(groups, a) : nullptr;
        spanish_ = a;
        other_ = b;
        GuiString title;
        title.set("$gameover");
        const char* text = title.text() ? title.text() : "";
        const bool spanish = main::isRegionSettingsReady() && main::getLanguage() == kLanguageSpanish;
        GuiActionObject* used = spanish ? a : b;
        GuiActionObject* hidden = spanish ? b : a;
        if (hidden) hidden->setHidden(true);
        fillLetters(used, text);
        adoptRootTree();
    }
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getGuiManager()->addProduct(this);
}

void GuiGameOver::updateOpening(float) {
    GuiComponent* root = getRoot();
    if (root && root->isAnyActionPlaying(0)) return;
    finished_ = 1;
    if (root) {
        root->stopAction(kActionIn);
        root->playAction(kActionLoop);
    }
    setState(kActive);
}

void GuiGameOver::dispatchInput() {
    const std::uint8_t state = stateByte();
    if (!(flags() & kFlagActive) || getGuiManager()->isInputBlocked()) return;
    if (state == kOpening || state == kActive) gListener.onInput(kFirstPadHidId, this);
}

void GuiGameOver::HidListener::onInput(std::uint32_t hidId, GuiProduct* product) {
    auto* screen = product ? static_cast<GuiGameOver*>(product->getAccessor(kAccessGameOver)) : nullptr;
    if (!screen) return;
    io::Hid* hid = io::getHid();
    // Pad ids start at kFirstPadHidId, so the difference is the index; a smaller id would wrap
    // around as unsigned, hence the test first.
    io::PadState* pad = hid && hidId >= kFirstPadHidId ? hid->pads[hidId - kFirstPadHidId] : nullptr;
    if (!pad) return;
    if (getGuiManager()->maskInput(pad->pressed) & io::confirmButtonMask) screen->setFinishedWord(1);
}

}  // namespace vireo::gui
