#include <app/common/GameMain/gui/GameSnsGuiServices.h>

#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/text/GuiTextTables.h>

namespace vireo {

namespace {
// Where the scripts' notices stand. Mode 0 takes input and closes on the player's answer,
// which is the closed test's "finished" (mode 4 would stay open after it).
constexpr std::int32_t kNoticeX = 300, kNoticeY = 300, kNoticeWidth = 32, kNoticeHeight = 2;
constexpr std::int32_t kNoticeMode = 0;

std::int32_t openNotice(const FixedName& screenName, const char* textId) {
    return gui::api::openSystemWindow(screenName, kNoticeX, kNoticeY, kNoticeWidth, kNoticeHeight, textId, true, 1,
                                      0.0f, kNoticeMode, 0, 0);
}

// The feed reads one text at a time on the main thread; the copy lives until the next lookup.
const char* lookUpText(const char* textId) {
    static char buffer[128];
    return gui::api::copyText(textId, buffer, std::int32_t(sizeof buffer)) > 0 ? buffer : nullptr;
}
}  // namespace

void installSnsGuiServices() {
    db::SnsGuiServices services;
    services.openSystemMessage = &openNotice;
    services.screenIdByName = &gui::api::getProductIdByName;
    services.screenClosed = &gui::api::isProductClosed;
    services.destroyScreen = [](std::int32_t id) { gui::api::destroyProduct(id, false); };
    services.text = &lookUpText;
    db::setSnsGuiServices(services);
}

void clearSnsGuiServices() {
    db::setSnsGuiServices(db::SnsGuiServices{});
}

}  // namespace vireo
