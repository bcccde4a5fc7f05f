// Every global debug-menu page, in one source so that they are built in this order with the
// program's other globals and destroyed in the reverse order after the application ends.
#include <app/common/debug/menu/DebugMenuPage.h>
#include <app/common/debug/menu/DebugMenuPageLevel.h>
#include <app/common/debug/menu/FieldDebugPages.h>
#include <app/common/debug/menu/LayoutDebugPages.h>
#include <app/common/debug/menu/FixCameraEdit.h>

#include <app/common/battle/camera/FixCameraEditTable.h>

namespace vireo::DebugMenu {

// Outside an unnamed namespace: most are never named again, and they must stay all the same.
DebugMenuPageEditSphere gEditSphere;
DebugMenuPageLevel gLevel;
DebugMenuPageCharaPop gCharaPop;
DebugMenuPageCommon gCommon;
DebugMenuPageEffect gEffect;
DebugMenuPageEffectVolumetricLightFilter gVolumetricLightFilter;
DebugMenuPageEffectGlareFilter gGlareFilter;
DebugMenuPageEffectDepthOfField gDepthOfField;
DebugMenuPageEffectFadeFilter gFadeFilter;
DebugMenuPageEffectNowLoadingFilter gNowLoadingFilter;
DebugMenuPageEffectMagicEdit gMagicEdit;
DebugMenuPageColorCorrectionConfig gColorCorrection;
DebugMenuPageShadowConfig gShadowConfig;
DebugMenuPageEffectProjectionShadow gProjectionShadow;
DebugMenuPageWeatherConfig gWeatherConfig;
DebugMenuPageField gField;
DebugMenuPageFieldAi gFieldAi;
DebugMenuPageFieldAiDebugStatus gFieldAiDebugStatus;
DebugMenuPageFieldAiDebugStatusAiDisp gFieldAiDebugStatusAiDisp;
DebugMenuPageFieldAiDebugStatusTest gFieldAiDebugStatusTest;
DebugMenuPageFieldEffect gFieldEffect;
DebugMenuPageFieldEffectSpecific gFieldEffectSpecific;
DebugMenuPageGreyConfig gGreyConfig;
DebugMenuPageGui gGui;
DebugMenuPageLayAttribute gLayAttribute;
DebugMenuPageLayMain gLayMain;
DebugMenuPageLayMainSelectInstance gLayMainSelectInstance;
DebugMenuPageLayMainSelectDrawEnv gLayMainSelectDrawEnv;
DebugMenuPagePhysicsMain gPhysicsMain;
DebugMenuPageSound gSound;

DebugMenuPageLevel* DebugMenuPageLevel::getInstance() { return &gLevel; }
DebugMenuPageField& fieldPage() { return gField; }
DebugMenuPageFieldAi& fieldAiPage() { return gFieldAi; }
DebugMenuPageFieldAiDebugStatus& fieldAiStatusPage() { return gFieldAiDebugStatus; }
DebugMenuPageFieldAiDebugStatusAiDisp& fieldAiDisplayPage() { return gFieldAiDebugStatusAiDisp; }
DebugMenuPageFieldAiDebugStatusTest& fieldAiTestPage() { return gFieldAiDebugStatusTest; }
DebugMenuPageLayMain& layMainPage() { return gLayMain; }
DebugMenuPageLayAttribute& layAttributePage() { return gLayAttribute; }
DebugMenuPageLayMainSelectInstance& layInstanceListPage() { return gLayMainSelectInstance; }
DebugMenuPageLayMainSelectDrawEnv& layDrawEnvListPage() { return gLayMainSelectDrawEnv; }
DebugMenuPagePhysicsMain& physicsMainPage() { return gPhysicsMain; }

battle::FixCameraEditTable* getFixCameraEditData() { return battle::fixCameraEditTable(); }

}  // namespace vireo::DebugMenu

// Named by the library's link options, so that every program linking the pages has them,
// whether or not it names one of them.
extern "C" void vireo_debug_menu_pages_linked() {}
