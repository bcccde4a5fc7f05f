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
#include <app/common/gui/component/GuiFontLabel.h>

namespace {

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
