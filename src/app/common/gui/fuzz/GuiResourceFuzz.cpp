// libFuzzer entry over the GUI resource provider: the input is one resource block. Every root
// is built by position and by id, updated with its opening action, drawn (into the render
// context's memory: no device; on a stencil target, so that the stencil modes run with the
// mask modes) and freed; every part is made as a primitive. Glyph-font labels take the block
// itself as their glyph sheet and lay out texts of every kind of glyph; labels and text
// primitives take a text with a separator rule and fade it in and out (once the region
// settings are ready, which the fuzzer's start makes so).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/main/RegionSettings.h>

namespace {

// Buttons press with their highlights, parts sets grow, lose a middle image and draw, and a
// gauge fills over every component with a primitive below it.
void exerciseWidgets(vireo::gui::GuiActionObject* object) {
    using namespace vireo::gui;
    for (; object != nullptr; object = object->getNextSibling()) {
        GuiComponent* component = object->asComponent();
        if (auto* button = component ? vireo::gui::util::asButton(component) : nullptr) {
            button->buttonFlags |= GuiButton::kPressEnabled;
            button->playAction(6);
            button->alignLabel(1);
            button->stopButtonAction(6);
        }
        if (auto* set = component ? vireo::gui::util::asPartsSet(component) : nullptr) {
            set->growWidth(7);
            set->growHeight(-3);
            set->draw(0);
            if (set->pieceCount > 2) set->setPieceImage(1, nullptr);
            set->draw(0);
        }
        if (component != nullptr && object->getFirstChild() != nullptr) {
            GuiGauge gauge(1, object->getFirstChild(), 2);
            gauge.gaugeFlags |= GuiGauge::kStepped;
            gauge.setMaximum(1000);
            gauge.setValue(600.0f, false);
            gauge.update(16.0f);
            gauge.setMaximum(0);
        }
        exerciseWidgets(object->getFirstChild());
    }
}

void layOutFontLabels(vireo::gui::GuiActionObject* object, vireo::gui::GuiResourceProvider* sheet) {
    for (; object != nullptr; object = object->getNextSibling()) {
        if (auto* label = vireo::gui::util::asFontLabel(object)) {
            label->setSheet(sheet);
            label->setText("12,345 AV\x85\xA3\x85\xBE\x85\x61\x85\x80-x:;'%!?");
            label->fixedAdvance = label->fixedAdvance == 0 ? 20 : 0;
            label->setText("0123456789012345678901234567890123\x85");
        }
        layOutFontLabels(object->getFirstChild(), sheet);
    }
}

constexpr const char* kFadedText = "first line\x03\nsecond line, longer than the first|\x01ruby\x01\x01";

void fadeTexts(vireo::gui::GuiActionObject* object) {
    if (!vireo::main::isRegionSettingsReady()) return;
    for (; object != nullptr; object = object->getNextSibling()) {
        vireo::gui::GuiPrimitive* primitive = object->asPrimitive();
        if (vireo::gui::GuiPrimitiveText* text = primitive ? primitive->asText() : nullptr) {
            text->setFont(&vireo::gui::getGuiManager()->getFont(1));
            text->setColumns(8, 0);
            text->setText(kFadedText, false);
            text->textFlags |= 0x4;
            text->centerLines(300);
            text->startFadeOut(0.0f, 0.0f);
            text->startFadeIn(0.0f, 100.0f);
        } else if (vireo::gui::GuiLabel* label = vireo::gui::util::asLabel(object); label && !label->asFontLabel()) {
            label->setTextData(kFadedText, false);
            label->ensureLayout();
            label->textPrimitive().startFadeIn(10.0f, 100.0f);
        }
        fadeTexts(object->getFirstChild());
    }
}

}  // namespace

#ifndef LLVMFuzzerTestOneInput
// The fuzzer alone: the texts lay out in English.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::main::setLanguage(1);
    vireo::main::markRegionSettingsReady();
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The provider maps the block in place: give it a copy.
    std::vector<std::uint8_t> block(data, data + size);
    vireo::gui::GuiResourceProvider provider(block.data(), block.size(), 0);
    vireo::gui::GuiRenderContext& context = vireo::gui::getGuiManager()->getRenderContext();
    context.setStencilCapable(true);
    for (std::uint32_t root = 0; root <= provider.rootCount() && root < 64; ++root) {
        vireo::gui::GuiActionObject* tree = provider.createPartsFrom(std::int32_t(root), 0);
        if (tree == nullptr) continue;
        layOutFontLabels(tree, &provider);
        fadeTexts(tree);
        exerciseWidgets(tree);
        tree->playAction(1);
        tree->playAction(2);
        tree->update(16.0f);
        tree->update(1000.0f);
        tree->draw(0);
        context.flush();
        // A mask or scissor left on would carry into the next tree.
        context.setMaskActive(false);
        context.setScissorTest(false);
        delete tree;
    }
    delete provider.createParts(1);
    for (std::int32_t id = -1; id < 16; ++id) {
        delete provider.createComponent(id);
        provider.findImagePart(id);
        provider.findNineGridPart(id);
    }
    return 0;
}
