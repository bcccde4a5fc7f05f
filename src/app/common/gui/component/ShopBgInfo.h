// The shop-specific 2-D background of a menu page: a picture set loaded on request through the
// GUI load manager ("gr_shop" of the package "shopmenu"), built into its backdrop widget, which
// opens, loops and, after its closing action, gives the set back. Pages look up the set's parts
// in the built backdrop (boards, slots, titles) or copy parts from its resource. Main thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainShopBg;
class GuiResourceProvider;
struct GuiLoadRequest;

class ShopBgInfo : public GuiComponent {
public:
    static constexpr const char* kPackage = "shopmenu";
    static constexpr const char* kEntry = "gr_shop";

    ShopBgInfo();
    ~ShopBgInfo() override;
    ShopBgInfo(const ShopBgInfo&) = delete;
    ShopBgInfo& operator=(const ShopBgInfo&) = delete;

    // Asks for the picture set once: nothing while a request exists.
    void requestBackground(std::int32_t id);
    // Deletes the resource and gives the request back.
    void release();
    void update(float ms) override;
    // No load waits for its build (none asked, given up, or built).
    bool isReady() const;

    GuiMainShopBg* getBackdrop() const { return backdrop_; }
    GuiLoadRequest* getRequest() const { return request_; }
    // The loaded set's resource, or null.
    GuiResourceProvider* getResource() const { return resource_; }
    // The built part of the set with the parts id, or null.
    GuiActionObject* findPart(std::int32_t partsId) const;
    // A new copy of a part of the set (the caller owns it), or null.
    GuiActionObject* copyPart(std::int32_t partsId) const;

private:
    void build();

    GuiMainShopBg* backdrop_ = nullptr;
    GuiLoadRequest* request_ = nullptr;
    GuiResourceProvider* resource_ = nullptr;
};

}  // namespace vireo::gui
