// The debug-menu pages: the objects behind the prototype kit's windows, one global instance
// of each page class for the whole run (DebugMenuPages.cpp, in a fixed order). A page answers
// the kit's operations in slot order: an item operation (0: nothing changed; 1-3 the kit's
// feedback), shown, hidden, two further window notifications, refresh and one more; every
// page here keeps the empty defaults unless it says otherwise. Nothing in the product gives a
// page to a window. Built and destroyed on the main thread while no other thread runs.
#pragma once
#include <app/common/prototype/PrototypeMenu.h>

#include <Kiva/Engine/Common/TaskNode.h>

#include <cstdint>

namespace vireo::DebugMenu {

class DebugMenuPage : public PrototypeMenu::CallBack {
public:
    DebugMenuPage() = default;
    DebugMenuPage(const DebugMenuPage&) = delete;
    DebugMenuPage& operator=(const DebugMenuPage&) = delete;

    // The kit's operations keep the callback's empty defaults; an item operation changes nothing.
    std::int32_t onKey(std::int32_t key, std::intptr_t value1, std::intptr_t value2) override { return 0; }
};

// Takes a task node a page owns out of the framework's task table, under the table's spin
// lock. Only while the table exists: at program exit it may be gone, and its teardown has
// already left every node pointing to itself.
void unlinkTaskNode(::Varn::Kiva::Engine::Common::TaskNode& node);

// The pages that keep nothing beyond the pattern.
#define VIREO_DEBUG_MENU_PAGE(Name) \
    class Name : public DebugMenuPage {};
VIREO_DEBUG_MENU_PAGE(DebugMenuPageEditSphere)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageCharaPop)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageCommon)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageColorCorrectionConfig)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageEffectVolumetricLightFilter)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageEffectGlareFilter)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageEffectDepthOfField)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageEffectFadeFilter)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageEffectNowLoadingFilter)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageEffectMagicEdit)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageShadowConfig)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageEffectProjectionShadow)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageFieldEffect)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageFieldEffectSpecific)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageSound)
// Classes of the pattern that have no instance.
VIREO_DEBUG_MENU_PAGE(DebugMenuPageBattle)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageKiva)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageCharacterControl)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageFieldSelectPosition)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageFixCameraEdit)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageFramework)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageGraphicsManager)
VIREO_DEBUG_MENU_PAGE(DebugMenuPageLoadViewer)
#undef VIREO_DEBUG_MENU_PAGE

// Owns at most one frame-task node.
class DebugMenuPageEffect : public DebugMenuPage {
public:
    ~DebugMenuPageEffect() override;
    ::Varn::Kiva::Engine::Common::TaskNode* task = nullptr;  // global new
};

// Hiding its window switches the weather override off.
class DebugMenuPageWeatherConfig : public DebugMenuPage {
public:
    void onClose() override;
};

// Owns up to 512 allocations of any memory space; each is freed through its own space.
class DebugMenuPageGreyConfig : public DebugMenuPage {
public:
    static constexpr std::int32_t kSlots = 512;
    ~DebugMenuPageGreyConfig() override;
    void* allocations[kSlots] = {};
};

// Owns a record of two frame-task nodes and at most one GUI screen.
class DebugMenuPageGui : public DebugMenuPage {
public:
    struct TaskRecord {
        ::Varn::Kiva::Engine::Common::TaskNode nodes[2];
    };
    ~DebugMenuPageGui() override;
    TaskRecord* tasks = nullptr;  // global new
    std::int32_t screen = -1;     // the GUI screen's id, -1 none
};

}  // namespace vireo::DebugMenu
