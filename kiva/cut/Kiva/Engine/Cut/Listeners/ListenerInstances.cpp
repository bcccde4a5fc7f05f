/*
 * Makes and deletes the default cutscene listeners that ListenerInstances owns through raw
 * pointers. CreateDefaultListeners empties the slots before it fills them, and the destructor
 * empties them through the same DeleteAll, so making the defaults twice leaks nothing.
 */
#include <Kiva/Engine/Cut/Listeners/CutBGListener.h>
#include <Kiva/Engine/Cut/Listeners/CutCameraListener.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/CutEffectListener.h>
#include <Kiva/Engine/Cut/Listeners/CutLightListener.h>
#include <Kiva/Engine/Cut/Listeners/CutMotionListener.h>
#include <Kiva/Engine/Cut/Listeners/CutPostEffectListener.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>
#include <Kiva/Engine/Cut/Listeners/CutScheduleListener.h>
#include <Kiva/Engine/Cut/Listeners/CutSoundListener.h>
#include <Kiva/Engine/Cut/Listeners/ListenerInstances.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

namespace {

constexpr const char* kLabel = "Kiva.Cut.Listeners";

// Takes the slot by reference so that the caller's own pointer becomes null; a second pass then
// deletes null, which does nothing. The delete goes through the interface type and so relies on
// its virtual destructor.
template <class T>
void Drop(T*& listener) {
    delete listener;
    listener = nullptr;
}

}  // namespace

ListenerInstances::~ListenerInstances() {
    DeleteAll();
}

void ListenerInstances::DeleteAll() {
    Drop(bg);
    Drop(camera);
    Drop(drawEnv);
    Drop(effect);
    Drop(light);
    Drop(postEffect);
    Drop(character);
    Drop(schedule);
    Drop(sound);
    Drop(motion);
    Drop(pack);
    Drop(resource);
}

void ListenerInstances::CreateDefaultListeners() {
    // This also deletes listeners that other code put in the slots, so pointers read from them
    // earlier dangle afterwards.
    DeleteAll();
    bg = new (kLabel) CutBGListener();
    camera = new (kLabel) CutCameraListener();
    drawEnv = new (kLabel) CutDrawEnvListener();
    effect = new (kLabel) CutEffectListener();
    light = new (kLabel) CutLightListener();
    postEffect = new (kLabel) CutPostEffectListener();
    character = new (kLabel) CutCharacterListener();
    schedule = new (kLabel) CutScheduleListener();
    sound = new (kLabel) CutSoundListener();
    motion = new (kLabel) CutMotionListener();
    pack = new (kLabel) CutPackListener();
    resource = new (kLabel) CutResourceListener();
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
