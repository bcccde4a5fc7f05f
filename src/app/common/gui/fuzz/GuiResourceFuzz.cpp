// libFuzzer entry over the GUI resource provider: the input is one resource block. Every root
// is built by position and by id, updated with its opening action, drawn (into the render
// context's memory: no device) and freed; every part is made as a primitive. Glyph-font labels
// take the block itself as their glyph sheet and lay out texts of every kind of glyph.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <app/common/gui/GuiActionObject.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>

namespace {

// Buttons press with their highlights, parts sets grow, lose a middle image and draw, and a
// gauge fills over every component with a primitive below it.
void exerciseWidgets(vireo::gui::GuiActionObject* object) {
    using namespace vireo::gui;
    for (; object != nullptr; object = object->getNextSibling()) {
        GuiComponent* component = object->asComponent();
        if (auto* button = component ? dynamic_cast<GuiButton*>(component) : nullptr) {
            button->buttonFlags |= GuiButton::kPressEnabled;
            button->playAction(6);
            button->alignLabel(1);
            button->stopButtonAction(6);
        }
        if (auto* set = component ? dynamic_cast<GuiPartsSet*>(component) : nullptr) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The provider maps the block in place: give it a copy.
    std::vector<std::uint8_t> block(data, data + size);
    vireo::gui::GuiResourceProvider provider(block.data(), block.size(), 0);
    for (std::uint32_t root = 0; root <= provider.rootCount() && root < 64; ++root) {
        vireo::gui::GuiActionObject* tree = provider.createPartsFrom(std::int32_t(root), 0);
        if (tree == nullptr) continue;
        layOutFontLabels(tree, &provider);
        exerciseWidgets(tree);
        tree->playAction(1);
        tree->playAction(2);
        tree->update(16.0f);
        tree->update(1000.0f);
        tree->draw(0);
        vireo::gui::getGuiManager()->getRenderContext().flush();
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
