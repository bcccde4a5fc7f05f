// The field's small managers over demo sheets written by vireo-pack's sheet writer: a
// data-sheet manager holding the named sheets, field host hooks that answer resident sheets by
// number and the field global parameters from a table of the test's own, and the on-screen
// report list cleared around each test.
#pragma once
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ScreenMessages.h>

#include <cstring>
#include <map>
#include <string>

#include "../scene/DemoSheets.h"

namespace vireo::field::test {

inline std::map<std::int32_t, const ds::Datasheet*>& residentSheets() {
    static std::map<std::int32_t, const ds::Datasheet*> sheets;
    return sheets;
}
inline std::map<std::int32_t, std::int32_t>& fieldGlobals() {
    static std::map<std::int32_t, std::int32_t> values;
    return values;
}
inline std::int32_t& zoneId() {
    static std::int32_t zone = 100;
    return zone;
}

class PeripheryTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ::vireo::testing::clearScreenMessages();
        ds::DatasheetManager::createInstance();
        api::FieldHostHooks hooks;
        hooks.residentSheet = [](std::int32_t n) -> const ds::Datasheet* {
            auto it = residentSheets().find(n);
            return it != residentSheets().end() ? it->second : nullptr;
        };
        hooks.fieldGlobalInt = [](std::int32_t entry) {
            auto it = fieldGlobals().find(entry);
            return it != fieldGlobals().end() ? it->second : 0;
        };
        hooks.currentZone = [] { return zoneId(); };
        api::setFieldHostHooks(hooks);
    }
    void TearDown() override {
        api::setFieldHostHooks(api::FieldHostHooks{});
        residentSheets().clear();
        fieldGlobals().clear();
        zoneId() = 100;
        ds::DatasheetManager::destroyInstance();
        ::vireo::testing::clearScreenMessages();
    }
    // Adds the demo sheet (with the test's extra rows) and answers it as resident sheet number
    // (-1: not resident).
    const ds::Datasheet* addSheet(const std::string& name, std::int32_t number = -1,
                                  const std::string& extraRows = "") {
        scene::test::addDemoSheet(name, extraRows);
        const ds::Datasheet* sheet = ds::DatasheetManager::instance()->findNoLock(FixedName::fromText(name.c_str()));
        if (number >= 0) residentSheets()[number] = sheet;
        return sheet;
    }
    static std::string screenText() {
        std::string text;
        ScreenMessage m{};
        for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
            if (getScreenMessage(row, &m)) text += std::string(m.text) + "\n";
        return text;
    }
    static std::size_t count(const std::string& what) {
        const std::string text = screenText();
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    }
    static void clearReports() { ::vireo::testing::clearScreenMessages(); }
    static FixedName name(const char* text) { return FixedName::fromText(text); }
    static std::string str(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, FixedName::kSize)); }
};

}  // namespace vireo::field::test
