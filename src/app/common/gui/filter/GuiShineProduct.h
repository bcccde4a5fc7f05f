// The shine filter's screen "#GuiShine" in GUI draw layer 7: it keeps running through pauses
// and lives until shutdown; its draw turns stencil testing off and runs the filter.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui::filter {

class GuiShineFilter;

class GuiShineProduct : public GuiProduct {
public:
    explicit GuiShineProduct(GuiShineFilter* filter);
    ~GuiShineProduct() override;
    void draw(std::int32_t item) override;

private:
    GuiShineFilter* filter_;
};

}  // namespace vireo::gui::filter
