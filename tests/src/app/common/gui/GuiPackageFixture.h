// The GUI over fixture packages: packages by name served through the GUI's package source,
// the region settings ready in language 1, and the single-byte font metrics the tests draw
// with (cell 18, advance 10).
#pragma once
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/main/RegionSettings.h>
#include <writers/GuiFontWriter.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GuiFixture.h"
#include "KvqWriter.h"

namespace vireo::gui::test {

inline std::map<std::string, std::vector<std::uint8_t>>& packages() {
    static std::map<std::string, std::vector<std::uint8_t>> byName;
    return byName;
}

inline std::uint8_t* findPackage(const FixedName& name, std::int32_t, std::uint32_t* size) {
    auto it = packages().find(name.c_str());
    if (it == packages().end()) return nullptr;
    *size = std::uint32_t(it->second.size());
    return it->second.data();
}

inline std::vector<std::uint8_t> package(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
    std::vector<pack::XkqEntrySpec> specs;
    for (const auto& e : entries) specs.push_back({e.first, "", e.second, ""});
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(pack::buildTypedXkq(specs, &out, &error)) << error;
    return out;
}

inline std::vector<std::uint8_t> testFontMetrics() {
    writers::GuiFontItem metrics(1, 18, 16, 2);
    for (int c = 0x20; c < 0x100; ++c) metrics.metric(false, std::uint8_t(c), 0, 9, 1);
    return metrics.bytes;
}

// The GUI heap with the region settings ready in language 1.
class GuiRegionTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
    }
    void TearDown() override {
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
};

class GuiPackageTest : public GuiRegionTest {
protected:
    void SetUp() override {
        GuiRegionTest::SetUp();
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
    }
    void TearDown() override {
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
        GuiRegionTest::TearDown();
    }
};

}  // namespace vireo::gui::test
