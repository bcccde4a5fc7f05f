/*
 * Drives one background set through load, build, display and return by polling in update. A
 * request is stored first; once its state is loaded, build makes a resource from the package data
 * and starts the backdrop's opening. From then on update watches the backdrop alone, and when that
 * comes to rest it clears it and gives up resource and request, so a new request can be made.
 */
#include <app/common/gui/component/ShopBgInfo.h>

#include <app/common/gui/component/GuiMainShopBg.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

namespace {
constexpr std::uint32_t kActionIn = 1;
}

ShopBgInfo::ShopBgInfo() {
    backdrop_ = new GuiMainShopBg();
    appendChild(backdrop_);
}

ShopBgInfo::~ShopBgInfo() { release(); }

// Without a manager request_ stays null and a later call may try again. The update at the end lets
// a set that is already loaded be built within this call.
void ShopBgInfo::requestBackground(std::int32_t id) {
    if (request_) return;
    GuiManager* manager = getGuiManager();
    request_ = manager ? manager->requestScreenLoad(id) : nullptr;
    update(0.0f);
}

// The resource goes first because it was made from data found through the load. A second call
// finds both pointers null and does nothing.
void ShopBgInfo::release() {
    delete resource_;
    resource_ = nullptr;
    if (request_)
        if (GuiManager* manager = getGuiManager()) manager->releaseScreenLoad(request_);
    request_ = nullptr;
}

// A failed load or a missing entry also reads as ready, since both reset request_; getResource
// tells whether there is a set.
bool ShopBgInfo::isReady() const { return request_ == nullptr || resource_ != nullptr; }

void ShopBgInfo::update(float ms) {
    GuiActionObject::update(ms);
    if (!request_ || !backdrop_) return;
    if (backdrop_->state != GuiMainShopBg::kEmpty) {
        // Its closing has ended: the set goes back.
        if (backdrop_->state == GuiMainShopBg::kResting) {
            // The backdrop was built from the resource, so it is emptied before release deletes
            // that resource.
            backdrop_->clear();
            release();
        }
        return;
    }
    if (resource_) return;  // built into nothing: keep the set until released
    switch (request_->state) {
    case kLoadHeld:
        // The load manager gave the load up.
        if (GuiManager* manager = getGuiManager()) manager->releaseScreenLoad(request_);
        request_ = nullptr;
        break;
    case kLoadLoaded: build(); break;
    default: break;
    }
}

void ShopBgInfo::build() {
    GuiManager* manager = getGuiManager();
    std::uint32_t size = 0;
    std::uint8_t* data = manager ? manager->findResourceData(kPackage, kEntry, &size) : nullptr;
    if (!data) {
        debugPrintf("[GUI] shop background %d: no \"%s\" in \"%s\"\n", request_->argument, kEntry, kPackage);
        if (manager) manager->releaseScreenLoad(request_);
        request_ = nullptr;
        return;
    }
    resource_ = new GuiResourceProvider(data, size, 0, kEntry);
    backdrop_->build(resource_);
    backdrop_->keepLoop = 0;
    backdrop_->playAction(kActionIn);
    // The base update of this pass ran before the build, so a step of 0 ms applies the opening's
    // first pose now.
    backdrop_->update(0.0f);
}

// findById has no special case for -1 and would return the first object carrying that id, hence
// the test here.
GuiActionObject* ShopBgInfo::findPart(std::int32_t partsId) const {
    return backdrop_ && partsId != -1 ? GuiActionObject::findById(backdrop_, partsId) : nullptr;
}

GuiActionObject* ShopBgInfo::copyPart(std::int32_t partsId) const {
    return resource_ && resource_->isValid() ? resource_->createParts(partsId) : nullptr;
}

}  // namespace vireo::gui
