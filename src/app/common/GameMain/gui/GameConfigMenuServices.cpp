// The configuration screens' services over the application's settings objects: the
// environment settings (voice language, downloadable content), the keyboard table and its
// glyph texture, the controls pictures, the option word and the field's social markers.
#include <app/common/GameMain/gui/GameGuiHooks.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigServices.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/osdep/win/config/ConfigPictures.h>
#include <app/osdep/win/config/PcConfig.h>

#include <Kiva/Engine/Dw/RenderInterface/PictureHandle.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>

#include <cstring>

namespace vireo {

namespace {

// Fetched anew on each call, so a service works on whichever application object exists at that
// moment; null without one, which the lambdas below test for.
KeyboardConfig* keyboard() {
    AppGame* game = getAppGame();
    return game ? game->GetKeyboardConfig() : nullptr;
}

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

}  // namespace

// Fills two tables of functions that capture nothing. Each one looks up its settings object when
// it runs, so installing them needs neither the environment settings nor the keyboard table to
// exist yet.
void installConfigMenuServices() {
    gui::util::OptionPlatform platform;
    platform.hasPcConfig = []() { return getEnvironmentConfig() != nullptr; };
    // A result of 0 means either a stored 0 or no environment settings at all; hasPcConfig tells
    // the two apart.
    platform.pcConfigFirstWord = []() -> std::uint32_t {
        EnvironmentConfig* env = getEnvironmentConfig();
        return env ? env->voiceLanguage : 0;
    };
    platform.pcConfigSecondSwitch = []() {
        EnvironmentConfig* env = getEnvironmentConfig();
        return env && env->isDownloadContentEnabled();
    };
    platform.keyGlyphTexture = []() -> const char* {
        KeyboardConfig* keys = keyboard();
        return keys ? keys->getKeyGlyphTextureName() : nullptr;
    };
    // Hands out the settings object's own table, not a copy: a write through the pointer changes
    // the live key codes, and the pointer must not outlive that object.
    platform.keyTable = []() -> std::uint32_t* {
        KeyboardConfig* keys = keyboard();
        return keys ? keys->keyCodes : nullptr;
    };
    gui::util::setOptionPlatform(platform);

    gui::ConfigMenuServices services;
    services.hasEnvironment = []() { return getEnvironmentConfig() != nullptr; };
    services.setVoiceLanguage = [](const char* name) {
        // Only the exact text "English" gives 1; other text, "english" included, gives 0. The name
        // must not be null, since strcmp reads it. This sets the value in memory, and
        // saveEnvironment is a separate call.
        if (EnvironmentConfig* env = getEnvironmentConfig()) env->voiceLanguage = std::strcmp(name, "English") == 0 ? 1 : 0;
    };
    services.setDownloadContent = [](const char* name) {
        if (EnvironmentConfig* env = getEnvironmentConfig()) env->downloadContent = std::strcmp(name, "Enabled") == 0;
    };
    services.saveEnvironment = []() {
        EnvironmentConfig* env = getEnvironmentConfig();
        return env && env->save();
    };
    services.resetKeyboard = []() {
        KeyboardConfig* keys = keyboard();
        return keys && keys->loadBuiltInLayout(0);
    };
    services.saveKeyboard = []() {
        KeyboardConfig* keys = keyboard();
        return keys && keys->save();
    };
    services.keyName = [](std::uint32_t code) { return KeyboardConfig::keyName(code); };
    services.appOptionWord = []() -> std::uint32_t {
        AppGame* game = getAppGame();
        return game ? game->GetOptionFlags() : 0u;
    };
    services.clearFieldSnsObjects = []() { field::api::ClearSnsObjects(); };
    services.addPlayLogValue = &field::api::AddPlayLogValue;
    services.createPicture = [](std::int32_t option, std::int32_t language) -> void* {
        // Option 24 gets the pad picture in the given language; every other option gets the
        // keyboard picture, for which the language is not used.
        return option == 24 ? static_cast<void*>(createPadPicture(language)) : static_cast<void*>(createKeyboardPicture());
    };
    services.drawPicture = [](void* picture) {
        // The void pointer goes back to Handle first and then down to PictureHandle, so the
        // compiler can adjust the address between base and derived class. releasePicture reads it
        // as a Handle too.
        auto* handle = static_cast<Alt::PictureHandle*>(static_cast<Alt::Handle*>(picture));
        RI::Util::Utility* utility = RI::Util::Utility::Get();
        if (handle && utility && handle->GetTexture()) utility->DrawTextureFit(handle->GetTexture(), 720.0f);
    };
    // The menu holds the picture from createPicture until this call. A null picture is harmless
    // here, as delete ignores it.
    services.releasePicture = [](void* picture) { delete static_cast<Alt::Handle*>(picture); };
    gui::setConfigMenuServices(services);
}

}  // namespace vireo
