/*
 * Plays and controls the placed characters' 3-D sounds for the field. play3d stores the engine's
 * sound handle in a map and gives the field a small number for it, which the later calls use to
 * find the sound again. Numbers that are no longer in the map are ignored or answered with false.
 * An entry leaves the map when the sound is stopped, or when isValid finds that it has ended.
 */
#include <app/common/GameMain/field/GameFieldNpcSeSound.h>

#include <app/common/GameMain/scene/GameScene.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/field/FieldNpcSeManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/sound/Listener.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/SoundModule.h>

#include <map>

namespace vireo {
namespace {

// The placed characters' looping sounds: 3-D plays through the sound interface, kept by small
// handles; banks through the default loader in a group of their own.
class GameFieldNpcSeSound final : public field::FieldNpcSeSound {
public:
    Handle play3d(const FixedName& name, const float p[3], float startTime, float distance) override {
        sound::SoundInterface* sounds = sound::SoundInterface::getInstance();
        if (sounds == nullptr) return 0;
        sound::SoundHandle handle;
        // The sound interface takes four floats, so the point is widened with a w of 1.
        const float position[4] = {p[0], p[1], p[2], 1.0f};
        sounds->play3d(&handle, group(), name, position, 0.0f, 0, startTime, distance);
        // A play that did not start is not stored, and the caller gets 0.
        if (!handle.isValid()) return 0;
        // 0 means no sound, so the counter steps over it to 1 when it wraps round.
        if (++next_ == 0) next_ = 1;
        handles_[next_] = handle;
        return next_;
    }
    bool isValid(Handle h) override {
        auto it = handles_.find(h);
        if (it == handles_.end()) return false;
        if (it->second.isValid()) return true;
        // A sound that ended by itself is dropped here, so asking again with the same number finds
        // nothing.
        handles_.erase(it);
        return false;
    }
    void stop(Handle h, float fade) override {
        auto it = handles_.find(h);
        if (it == handles_.end()) return;
        it->second.stop(fade);
        // The number is given up at once, even while the fade still runs; later calls with it have
        // no effect.
        handles_.erase(it);
    }
    void setVolume(Handle h, float volume, float fade) override {
        if (auto it = handles_.find(h); it != handles_.end()) it->second.setVolume(volume, fade);
    }
    void moveTo(Handle h, const float p[3]) override {
        const float position[4] = {p[0], p[1], p[2], 1.0f};
        if (auto it = handles_.find(h); it != handles_.end()) it->second.updatePosition(position);
    }
    void pause(Handle h) override {
        if (auto it = handles_.find(h); it != handles_.end()) it->second.pause(0.0f);
    }
    void resume(Handle h) override {
        if (auto it = handles_.find(h); it != handles_.end()) it->second.proxy()->resume(0.0f);
    }
    bool listenerPosition(float out[3]) override {
        // Without a sound module there is no listener to ask, and out is left as it was.
        if (sound::SoundModule::peekInstance() == nullptr) return false;
        Varn::Kiva::Engine::Math::Vector at;
        sound::SoundModule::getListener()->getPosition(at);
        out[0] = at.x;
        out[1] = at.y;
        out[2] = at.z;
        return true;
    }
    std::uint32_t requestBank(const FixedName& name, std::int32_t load) override {
        loader::AsyncLoader* l = defaultLoader();
        return l != nullptr ? l->requestSoundBank(group(), name, std::uint32_t(load), 0, 0) : 0;
    }
    // A bank request counts as pending for as long as the task id server holds its id to be valid.
    bool isRequestPending(std::uint32_t id) override { return main::ScriptTaskIdServer::isValidId(id); }
    bool guiPaused() override {
        gui::GuiManager* manager = gui::api::getGuiManager();
        return manager != nullptr && manager->isPaused();
    }

private:
    static const FixedName& group() {
        // Built at the first call and then shared, so plays and bank requests name the same group.
        static const FixedName kGroup = FixedName::fromText("fld_npc_se");
        return kGroup;
    }
    std::map<Handle, sound::SoundHandle> handles_;
    Handle next_ = 0;
};
GameFieldNpcSeSound gFieldNpcSeSound;

}  // namespace

field::FieldNpcSeSound* gameFieldNpcSeSound() { return &gFieldNpcSeSound; }

}  // namespace vireo
