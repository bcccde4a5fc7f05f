/*
 * Builds two screens whose open never shows anything: it records the "not available" result and
 * closes at once.
 */
#include <app/common/gui/product/SnsScreens.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiMainConfigCredits.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::gui::tarka::common {

namespace {
// Shared by both constructors; the screen ends up closed, with an empty frame that knows its
// owner.
void build(GuiProduct* screen) {
    auto* root = new GuiFrame();
    screen->setRoot(root);
    screen->adoptRootTree();
    screen->close(true);
    root->setOwnerProduct(screen);
}
}  // namespace

SnsLogin::SnsLogin() : GuiProduct("#SnsLogin") { build(this); }

void SnsLogin::open(bool, bool) {
    debugPrintf("[GUI] social-network login: no network service in the program, not available\n");
    result_ = kNotAvailable;
    close(true);
}

SnsTwitter::SnsTwitter(SnsTwitterListener* listener) : GuiProduct("#SnsTwitter"), listener_(listener) { build(this); }

void SnsTwitter::open(bool, bool) {
    debugPrintf("[GUI] social-network post: no network service in the program, not available\n");
    result_ = SnsLogin::kNotAvailable;
    close(true);
    // The listener is detached before the call, so it hears of one failure only; opening again
    // reports nothing unless setListener supplies a new one.
    if (SnsTwitterListener* listener = listener_) {
        listener_ = nullptr;
        listener->onResult(false);
    }
}

}  // namespace vireo::gui::tarka::common
