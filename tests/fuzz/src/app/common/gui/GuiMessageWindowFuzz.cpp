// libFuzzer entry over damaged texts of the system windows: the bytes after the first two are a
// message text split and measured by the message window (plain-text flag and language from the
// first byte, mode from the second), then the entry text of a choice menu built, moved through
// and relabelled. Without a GUI of its own caller it starts one over writer-made packages
// ("gr103", "gr_panel" and a font of cells of 18) and keeps it for the process.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiChoiceMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/main/RegionSettings.h>

#include <KvqWriter.h>
#include <writers/GuiFontWriter.h>
#include <writers/GuiResourceWriter.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

namespace gr = guiresource;
using namespace vireo::gui;

std::map<std::string, std::vector<std::uint8_t>>& fuzzPackages() {
    static std::map<std::string, std::vector<std::uint8_t>> packages;
    return packages;
}

std::uint8_t* findFuzzPackage(const FixedName& name, std::int32_t, std::uint32_t* size) {
    auto it = fuzzPackages().find(name.c_str());
    if (it == fuzzPackages().end()) return nullptr;
    *size = std::uint32_t(it->second.size());
    return it->second.data();
}

std::vector<std::uint8_t> packageOf(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
    std::vector<vireo::pack::XkqEntrySpec> specs;
    for (const auto& e : entries) specs.push_back({e.first, "", e.second, ""});
    std::vector<std::uint8_t> out;
    std::string error;
    if (!vireo::pack::buildTypedXkq(specs, &out, &error)) __builtin_trap();
    return out;
}

std::vector<std::uint8_t> windowResource() {
    gr::Resource r;
    gr::Component body;
    body.type = 1;
    body.id = 65;
    body.position[0] = body.position[1] = 12.0f;
    r.components.push_back(body);
    gr::Component border;
    border.type = 1;
    border.id = 63;
    r.components.push_back(border);
    gr::Component grid;
    grid.type = 0;
    grid.id = 64;
    grid.parentId = 63;
    grid.tail = gr::primitiveTail(9);
    r.components.push_back(grid);
    gr::Image image;
    image.width = 480;
    image.height = 120;
    const std::int32_t borders[4] = {8, 8, 8, 8};
    r.parts.push_back({5, 9, gr::nineGridPart(image, borders)});
    return gr::writeResource(r).bytes;
}

std::vector<std::uint8_t> panelResource() {
    gr::Resource r;
    gr::Component root;
    root.type = 1;
    root.id = 1;
    r.components.push_back(root);
    gr::Component row;
    row.type = 2;
    row.id = 2;
    r.components.push_back(row);
    gr::Component label;
    label.type = 5;
    label.id = 3;
    label.parentId = 2;
    label.tail = gr::textStyle(gr::TextStyle{});
    r.components.push_back(label);
    return gr::writeResource(r).bytes;
}

// The caller's GUI, or one made once for the process.
GuiManager* fuzzManager() {
    if (GuiManager* manager = api::getGuiManager()) return manager;
    static GuiManager* own = [] {
        if (!GuiMemoryAllocator::createHeap() || !createProductIds()) __builtin_trap();
        vireo::writers::GuiFontItem metrics(1, 18, 16, 2);
        for (int c = 0x20; c < 0x100; ++c) metrics.metric(false, std::uint8_t(c), 0, 9, 1);
        fuzzPackages()["font"] = packageOf({{"wfnt18t", metrics.bytes}});
        fuzzPackages()["system"] = packageOf({{"gr103", windowResource()}, {"gr_panel", panelResource()}});
        GuiPackageSource source;
        source.find = &findFuzzPackage;
        setGuiPackageSource(source);
        vireo::main::setLanguage(1);
        vireo::main::markRegionSettingsReady();
        auto* manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        manager->update(0.016f);
        return manager;
    }();
    return own;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    GuiManager* manager = fuzzManager();
    const std::int32_t plainText = data[0] & 1;
    const std::int32_t languages[] = {0, 1, 3, 4, 5, 6, 8, 9, 10};
    const std::int32_t language = languages[(data[0] >> 1) % 9];
    const std::int32_t mode = data[1] % 8;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::int32_t before = vireo::main::getLanguage();
    vireo::main::setLanguage(language);

    const std::int32_t window = manager->createNamedSystemMessage("#fuzz", 0, 0, 0, -std::int32_t(data[1] % 4),
                                                                  text.c_str(), false, 0.0f, 0, plainText, mode,
                                                                  data[1] % 3, false, data[0] % 5);
    if (auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(window, true))) {
        // Every label stands inside the window's texts.
        if (w->choiceCount() < 0 || w->choicesPerPage() < 0) __builtin_trap();
        for (std::int32_t step = 0; step < 3; ++step) {
            w->pageNext();
            w->cursorDown();
            w->jumpToCancelChoice();
        }
        w->setPlacement(1, 3);
        GuiProduct::Vector point;
        w->getCursorRect(&point);
    }
    const std::int32_t menu = manager->createChoiceMenu(10, 10, "t", text.c_str(), 0, plainText);
    if (auto* m = dynamic_cast<GuiChoiceMenu*>(manager->findProduct(menu, true))) {
        if (m->getSelectedIndex() < 0 || m->getSelectedIndex() >= std::max(m->getEntryCount(), 1)) __builtin_trap();
        for (std::int32_t step = 0; step < 8; ++step) m->moveSelection(step % 3 == 2 ? -2 : 1);
        m->relabel();
    }
    manager->destroyProduct(window, true);
    manager->destroyProduct(menu, true);
    // Destroyed screens go at the manager's updates: run them until both are gone, so that one
    // input's screens never outlive it (a bounded number of frames; more is a fault).
    for (std::int32_t frame = 0; frame < 120; ++frame) {
        manager->update(0.016f);
        if (!manager->findProduct(window, true) && !manager->findProduct(menu, true)) break;
        if (frame == 119) __builtin_trap();
    }
    vireo::main::setLanguage(before);
    return 0;
}
