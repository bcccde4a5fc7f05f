/*
 * Hosts the credit and rule screens of the config menu. The two smaller products are step machines
 * driven by update: they wait for a text resource, show a rule window, and set done_ when it has
 * gone, the second after an extra question whose answer lands in agreed_. The option screens own a
 * child product, watch its state each frame, destroy it once it is closed and then close
 * themselves. Windows opened by the step machines are held by id and looked up again every frame,
 * so one that has vanished counts as finished.
 */
#include <app/common/gui/product/mainmenu/GuiMainConfigCredits.h>

#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tips/GuiTipsWindow.h>
#include <app/common/gui/product/title/GuiCreditRoll.h>
#include <app/common/gui/util/GuiConfigText.h>
#include <app/common/io/Hid.h>

#include <new>

namespace vireo::gui {

namespace {

constexpr std::int32_t kSoundCancel = 3;
constexpr std::uint32_t kDirections = 0xF;

// Shared end of the constructors: the root must be set before its tree is adopted, and the product
// is put in its closed state before the manager sees it. Pass false for registered when the
// constructor still has work to do, and call addProduct afterwards.
void finish(GuiProduct* screen, GuiComponent* root, bool registered) {
    screen->setRoot(root);
    screen->adoptRootTree();
    screen->close(true);
    screen->update(0.0f);
    root->setOwnerProduct(screen);
    if (registered) getGuiManager()->addProduct(screen);
}

// A resource request still loading (neither available nor ended).
bool stillLoading(const GuiLoadRequest* request) { return request && request->state != 2 && request->state != 3; }

// Returns the window's id, or -1 when it could not get one; in that case the window is deleted
// here and never reaches the manager.
std::int32_t openRuleWindow(std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    auto* window = new GuiSnsRuleWindow(kind);
    if (window->getId() < 0) {
        delete window;
        return -1;
    }
    manager->addProduct(window);
    window->setFlags(GuiProduct::kFlagKeepsRunning, true);
    window->open(false, true);
    return window->getId();
}

// Takes the id by reference and resets it to -1, so calling it again, as the destructors do after
// update, has no effect.
void destroyScreen(std::int32_t& id) {
    if (id >= 0) getGuiManager()->destroyProduct(id, true);
    id = -1;
}

class CreditRollListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* screen = dynamic_cast<GuiMainConfigOptionCreditRoll*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!screen || !pad) return;
        GuiManager* manager = getGuiManager();
        screen->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
CreditRollListener gRollListener;

}  // namespace

GuiMainConfigOssCredit::GuiMainConfigOssCredit() {
    setDrawLayer(6);
    setFlags(0x180, true);
    request_ = getGuiManager()->requestGuiText("fragment");
    finish(this, new GuiFrame(), true);
}

GuiMainConfigOssCredit::~GuiMainConfigOssCredit() {
    destroyScreen(ruleId_);
    if (request_) getGuiManager()->releaseGuiText(request_);
}

void GuiMainConfigOssCredit::update(float ms) {
    GuiManager* manager = getGuiManager();
    // The rule window opens only when the request has ended, whether the text is available or not.
    // Step 1 waits, step 2 watches the window, and step 0 is idle.
    if (step_ == 1 && !stillLoading(request_)) {
        ruleId_ = openRuleWindow(0);
        step_ = 2;
    } else if (step_ == 2) {
        GuiProduct* rule = manager->findProduct(ruleId_, false);
        if (!rule || rule->stateByte() == kClosed) {
            // The window goes first and the text it may be showing is released after it. Clearing
            // request_ keeps the destructor from releasing it twice.
            destroyScreen(ruleId_);
            if (request_) manager->releaseGuiText(request_);
            request_ = nullptr;
            done_ = 1;
            step_ = 0;
        }
    }
    GuiProduct::update(ms);
}

GuiMainConfigOptionOssCredit::GuiMainConfigOptionOssCredit() : GuiMainConfigOptionList(20) {
    setDrawLayer(6);
    setFlags(0x180, true);
    finish(this, new GuiFrame(), true);
}

GuiMainConfigOptionOssCredit::~GuiMainConfigOptionOssCredit() {
    if (credit_) getGuiManager()->destroyProduct(credit_->getId(), true);
}

void GuiMainConfigOptionOssCredit::open(bool immediate, bool withInput) {
    GuiMainConfigOptionList::open(immediate, withInput);
    // A child left from an earlier open is destroyed first, so there is at most one.
    if (credit_) getGuiManager()->destroyProduct(credit_->getId(), true);
    credit_ = new GuiMainConfigOssCredit();
    credit_->open(immediate, withInput);
}

void GuiMainConfigOptionOssCredit::update(float ms) {
    if (credit_) {
        // The child only raises done_; closing it is up to this host. The host in turn closes
        // itself after the child has reached kClosed and been destroyed.
        if (credit_->stateByte() == kActive && credit_->done()) credit_->close(false);
        if (credit_->stateByte() == kClosed) {
            getGuiManager()->destroyProduct(credit_->getId(), true);
            credit_ = nullptr;
            close(false);
        }
    }
    GuiProduct::update(ms);
    followState(nullptr);
}

GuiMainConfigOptionCreditRoll::GuiMainConfigOptionCreditRoll(std::int32_t optionId)
    : GuiMainConfigOptionList(optionId) {
    setDrawLayer(4);
    setFlags(0x180, true);
    finish(this, new GuiFrame(), false);
    // Option 26 and option 27 have their own text and a back hint; any other id gets the default
    // text without the hint.
    const char* id = "$f_con_cre_ps";
    if (optionId == 26) id = "$f_con_credit";
    if (optionId == 27) id = "$f_con_mid_ware";
    backHint_ = optionId == 26 || optionId == 27;
    // The resolved text may be a text table's own: the line breaks go into a copy.
    GuiString resolved;
    resolved.set(id);
    const char* source = resolved.text() ? resolved.text() : "";
    // If the allocation fails the screen still works, with text_ left as constructed. The buffer
    // is freed right after copyFrom, so text_ must hold its own copy.
    if (char* copy = new (std::nothrow) char[kTextSize]) {
        util::copyWithLineBreaks(copy, kTextSize, source);
        text_.copyFrom(copy);
        delete[] copy;
    }
    getGuiManager()->addProduct(this);
}

GuiMainConfigOptionCreditRoll::~GuiMainConfigOptionCreditRoll() {
    if (roll_) getGuiManager()->destroyProduct(roll_->getId(), true);
}

void GuiMainConfigOptionCreditRoll::open(bool immediate, bool withInput) {
    GuiMainConfigOptionList::open(immediate, withInput);
    GuiManager* manager = getGuiManager();
    GuiComponent* root = getRoot();
    auto* backdrop = new GuiFrame();
    // Cancels the root's offset: with the root at (100, 50) the backdrop sits at (-100, -50),
    // which puts it at the origin of the root's parent.
    backdrop->position = Vector{-root->position.x, -root->position.y, 0.0f, 1.0f};
    backdrop->addAction(GuiAction::createDefaultIn(1));
    backdrop->addAction(GuiAction::createDefaultOut(3));
    root->appendChild(backdrop);
    if (roll_) manager->destroyProduct(roll_->getId(), true);
    roll_ = new GuiCreditRoll(text_.text());
    if (roll_->getId() < 0) {
        delete roll_;
        roll_ = nullptr;
        return;
    }
    roll_->setShowEndLogos(false);
    roll_->setDrawLayer(4);
    // Auto-destroy stays off because update reads roll_ until it is closed and destroys it itself;
    // otherwise the pointer could outlive the roll.
    roll_->setFlags(kFlagAutoDestroy, false);
    roll_->setFlags(kFlagKeepsRunning, true);
    // The roll reads no input: its host keeps the pad and stops it.
    roll_->setFlags(kFlagFocusable, false);
    roll_->open(immediate, false);
    if (backHint_) {
        hintText_.set("$f_con_back");
        hintLabel_ = new GuiTextLabel();
        hintLabel_->position = Vector{500.0f, 636.0f, 0.0f, 1.0f};
        hintLabel_->alignmentKind = 4;
        hintLabel_->boxWidth = 684;
        hintLabel_->boxHeight = 18;
        for (int i = 0; i < 2; ++i) argbToRgba(0xFFFFFFFF, hintLabel_->colors[i]);
        // The label is given the pointer from hintText_, a member, so the text lasts beyond this
        // call.
        hintLabel_->textId = hintText_.text();
        roll_->getRoot()->appendChild(hintLabel_);
    }
}

void GuiMainConfigOptionCreditRoll::update(float ms) {
    if (roll_ && roll_->stateByte() == kClosed) {
        getGuiManager()->destroyProduct(roll_->getId(), true);
        roll_ = nullptr;
        // The label hangs under the roll's root, so its pointer is dropped together with the roll.
        // This path serves both a roll that ended by itself and one closed by input.
        hintLabel_ = nullptr;
        close(false);
    }
    GuiProduct::update(ms);
    followState(&gRollListener);
}

void GuiMainConfigOptionCreditRoll::handleInput(std::uint32_t pressed, std::uint32_t) {
    // The mask keeps bits 4 to 19. A press of 0x8 alone gives 0 and is ignored, while 0x10 closes
    // the roll. Once the roll has left kActive further presses do nothing, so the sound plays
    // once.
    if ((pressed & ~kDirections & 0xFFFF0u) == 0 || !roll_ || roll_->stateByte() != kActive) return;
    roll_->close(false);
    getGuiManager()->playSE(kSoundCancel);
}

GuiMainConfigSnsConfirm::GuiMainConfigSnsConfirm() {
    setDrawLayer(6);
    setFlags(0x180, true);
    request_ = getGuiManager()->requestGuiText("game");
    finish(this, new GuiFrame(), true);
}

GuiMainConfigSnsConfirm::~GuiMainConfigSnsConfirm() {
    destroyScreen(questionId_);
    destroyScreen(ruleId_);
    if (request_) getGuiManager()->releaseGuiText(request_);
}

// Steps run 1 (wait for the text), 2 (rule window), 3 (question) and back to 0. Not confirming the
// rules skips step 3 and ends with agreed_ 0.
void GuiMainConfigSnsConfirm::update(float ms) {
    GuiManager* manager = getGuiManager();
    if (step_ == 1 && !stillLoading(request_)) {
        ruleId_ = openRuleWindow(1);
        step_ = 2;
    } else if (step_ == 2) {
        auto* rule = dynamic_cast<GuiSnsRuleWindow*>(manager->findProduct(ruleId_, false));
        if (!rule || rule->stateByte() == kClosed) {
            destroyScreen(ruleId_);
            if (request_) manager->releaseGuiText(request_);
            request_ = nullptr;
            // ruleConfirmed is a static member, so it can still be read after the window has been
            // destroyed.
            if (GuiSnsRuleWindow::ruleConfirmed != 0) {
                GuiString question;
                question.set("$sys_sns002");
                questionId_ = manager->createSystemMessage(0, 0, 0, 0, question.text(), true, 0.0f, 0, 0, 0, 0,
                                                           false, 0);
                if (GuiProduct* window = manager->findProduct(questionId_, false)) {
                    window->setFlags(kFlagKeepsRunning, true);
                    window->open(false, true);
                }
                step_ = 3;
            } else {
                done_ = 1;
                agreed_ = 0;
                step_ = 0;
            }
        }
    } else if (step_ == 3) {
        auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(questionId_, false));
        if (!window || window->isFinished(true)) {
            // The selection is read before the window can be destroyed; a missing window gives -1.
            const std::int32_t selection = window ? window->cursorIndex() : -1;
            // A window already closed is destroyed at once. One still closing is handed over with
            // the auto-destroy flag so its closing can play out, and questionId_ is cleared so the
            // destructor leaves it alone.
            if (window && window->stateByte() == kClosed)
                manager->destroyProduct(questionId_, true);
            else if (window)
                window->setFlags(kFlagAutoDestroy, true);
            questionId_ = -1;
            done_ = 1;
            step_ = 0;
            // Only the choice at index 0 counts as agreement; 1 or the -1 of a missing window
            // gives 0.
            agreed_ = selection == 0 ? 1 : 0;
        }
    }
    GuiProduct::update(ms);
}

}  // namespace vireo::gui
