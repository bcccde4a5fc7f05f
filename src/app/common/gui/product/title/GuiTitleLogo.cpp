/*
 * Puts one title logo on the screen and drives the title-logo sound, both chosen by the type given
 * at construction. build() asks typeLayout() for a part and a position, hangs the part under the
 * root frame made by the constructor, then updates once and queues the product. The provider has
 * to be set before build() is called.
 */
#include <app/common/gui/product/title/GuiTitleLogo.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

unsigned long long addressOf(const void* p) {
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

GuiTitleLogo::GuiTitleLogo(std::int32_t type) : GuiProduct("#GuiTitleLogo"), type_(type) {
    Printer::GetInstance()->Print(3, "GuiTitleLogo() 0x%08llx", addressOf(this));
    setFlags(kFlagFocusable, false);
    setFlags(kFlagAutoDestroy, true);
    setRoot(new GuiFrame());
}

GuiTitleLogo::~GuiTitleLogo() { Printer::GetInstance()->Print(3, "~GuiTitleLogo() 0x%08llx", addressOf(this)); }

void GuiTitleLogo::typeLayout(std::int32_t type, std::int32_t* part, float* x, float* y) {
    // The halving is done on integers before the conversion: a height of 721 gives 360.0, not
    // 360.5.
    const float centreX = float(util::getScreenWidth() / 2), centreY = float(util::getScreenHeight() / 2);
    switch (type) {
    case 1: *part = 5, *x = 464.0f, *y = 342.0f; break;
    case 2: *part = 65, *x = centreX, *y = centreY; break;
    case 3: *part = -1, *x = 0.0f, *y = 0.0f; break;
    case 4:
    case 5: *part = 96, *x = centreX, *y = centreY; break;
    default: *part = 95, *x = 464.0f, *y = 342.0f; break;
    }
}

void GuiTitleLogo::build() {
    if (GuiResourceProvider* provider = getProvider()) {
        std::int32_t part = -1;
        float x = 0.0f, y = 0.0f;
        typeLayout(type_, &part, &x, &y);
        // Type 3 gives part -1, so createParts() is not called and the root stays empty. A part
        // that cannot be created ends the same way.
        if (GuiActionObject* tree = part >= 0 ? provider->createParts(part) : nullptr) {
            tree->position = Vector(x, y, 0.0f, 1.0f);
            tree->flags |= kObjectDirty;
            getRoot()->appendChild(tree);
            getRoot()->setOwnerProduct(this);
        }
        if (type_ == 2) getGuiManager()->playSE(kTitleLogoSound);
        if (type_ == 5) getGuiManager()->stopSE(kTitleLogoSound);
    }
    // Reached without a provider as well, so the manager still gets a product.
    update(0.0f);
    getGuiManager()->addProduct(this);
}

}  // namespace vireo::gui
