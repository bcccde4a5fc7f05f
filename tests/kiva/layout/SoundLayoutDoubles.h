// A recording sound layout manager with pages that keep what they are told.
#pragma once
#include <Kiva/Engine/Sd/Layout/SoundLayoutManager.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace sdtest {

namespace SL = Varn::Kiva::Engine::Sd::Layout;

// Keeps the arguments of its calls in vectors, one per kind of call, so a test can check them and
// their order afterwards. Ids handed out start at 10, so object 7, the one that reports itself as
// playing, is not one AddObject returns unless a test lowers next.
struct Page : SL::LayoutPage {
    void Switch(std::int32_t on, std::int32_t fade) override { switches.push_back({on, fade}); }
    std::int32_t AddObject(const void* record, std::int32_t serial, std::int32_t flag) override {
        const auto* b = static_cast<const std::uint8_t*>(record);
        // The record's first two bytes give its size, low byte first: 0x34 0x01 is 308 bytes. A
        // size of 0 copies 32 bytes instead, so the caller's record must be readable that far.
        const std::uint16_t size = std::uint16_t(b[0] | b[1] << 8);
        records.emplace_back(b, b + (size ? size : 32));
        serials.push_back(serial);
        flags.push_back(flag);
        // A refused add has already been recorded above, and it uses up no id.
        return refuse ? -1 : next++;
    }
    void RemoveObject(std::int32_t object, std::int32_t flag) override { removed.push_back({object, flag}); }
    void SetObjectValues(std::int32_t object, float a, float b) override { values.push_back({float(object), a, b}); }
    void SetObjectSwitch(std::int32_t object, std::int32_t on) override { objectSwitches.push_back({object, on}); }
    void SetObjectPosition(std::int32_t object, const float p[4]) override {
        positions.push_back({float(object), p[0], p[1], p[2], p[3]});
    }
    bool IsObjectPlaying(std::int32_t object) override { return object == 7; }

    std::vector<std::pair<std::int32_t, std::int32_t>> switches, removed, objectSwitches;
    std::vector<std::vector<std::uint8_t>> records;
    std::vector<std::int32_t> serials, flags;
    std::vector<std::vector<float>> values;
    std::vector<std::vector<float>> positions;
    std::int32_t next = 10;
    bool refuse = false;
};

struct Recording : SL::LayoutBridge {
    // The number is noted even when creation is refused. Creating a number that already exists
    // destroys the earlier page, and pointers to it dangle.
    std::int32_t CreatePage(std::int32_t number) override {
        created.push_back(number);
        if (refuse) return -1;
        pages[number] = std::make_unique<Page>();
        return number;
    }
    SL::LayoutPage* FindPage(std::int32_t number) override {
        auto it = pages.find(number);
        return it == pages.end() ? nullptr : it->second.get();
    }
    void DeletePage(std::int32_t number) override {
        deleted.push_back(number);
        // The removals must be copied before erase frees the page. For an unknown number the list
        // keeps what the last deletion left there.
        if (Page* page = At(number)) removedAtDelete = page->removed;
        pages.erase(number);
    }
    void StopOneShotOnPages(std::uint32_t handle) override { stopped.push_back(handle); }
    void SetOneShotValueOnPages(std::uint32_t handle, float value) override { oneShotValues.push_back({float(handle), value}); }
    void SetParameters(std::int32_t a, std::int32_t b, float c, float d) override { parameters = {float(a), float(b), c, d}; }
    bool QueryState() override { return true; }
    // The downcast holds because the map stores nothing but Page.
    Page* At(std::int32_t n) { return static_cast<Page*>(FindPage(n)); }

    std::map<std::int32_t, std::unique_ptr<Page>> pages;
    std::vector<std::int32_t> created, deleted;
    std::vector<std::pair<std::int32_t, std::int32_t>> removedAtDelete;  // the page's removals when deleted
    std::vector<std::uint32_t> stopped;
    std::vector<std::vector<float>> oneShotValues;
    std::vector<float> parameters;
    bool refuse = false;
};

}  // namespace sdtest
