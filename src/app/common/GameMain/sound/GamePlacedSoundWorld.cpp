/*
 * Answers the layout sound proxy's questions about placed sounds, starting from an instance that
 * findInstance returns. The instance's base object gives readiness, play mode and resource name.
 * Its property gives the page id and object id under which the sound layout holds the sound, and
 * these serve for measuring, playing and stopping. The world has no fields of its own, so the data
 * sheet and the sound layout manager are looked up again whenever they are needed.
 */
#include <app/common/GameMain/sound/GamePlacedSoundWorld.h>

#include <app/common/GameMain/AbsentOnce.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/PageController.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <cstring>
#include <limits>

namespace vireo {

namespace {

namespace CL = Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace SL = Varn::Kiva::Engine::Sd::Layout;
using Varn::Kiva::Engine::Math::Matrix44;

constexpr std::int32_t kPlacedSoundCategory = 7;

AbsentOnce gAbsent("[Sound]");

// The cast gives null for a null base object as well as for one of another type, so callers need
// only one test.
CL::ISEBaseObject* seObject(sound::layout::PlacedInstance* instance) {
    return instance ? dynamic_cast<CL::ISEBaseObject*>(instance->GetBaseObject()) : nullptr;
}

// The same rule on the property side: null for no instance, no property or a property of another
// type.
CL::ISEInstanceObjectProperty* seProperty(sound::layout::PlacedInstance* instance) {
    return instance ? dynamic_cast<CL::ISEInstanceObjectProperty*>(instance->GetProperty()) : nullptr;
}

// The page of the instance's sound object on the sound layout; an empty controller (every
// answer its default) without the property or the sound layout.
SL::PageController pageOf(CL::ISEInstanceObjectProperty* property) {
    SL::LayoutManager* manager = Varn::Kiva::Engine::Sd::SoundSystem::GetLayoutManager();
    // A negative page id means no page and ends in the same empty controller as a missing sound
    // layout.
    if (!property || !manager || property->GetSoundPageId() < 0) return SL::PageController();
    return SL::PageController(property->GetSoundPageId(), manager);
}

}  // namespace

GamePlacedSoundWorld* gamePlacedSoundWorld() {
    static GamePlacedSoundWorld world;
    return &world;
}

GamePlacedSoundWorld::PlacedInstance* GamePlacedSoundWorld::findInstance(const FixedName& name) {
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (!sheet) return nullptr;
    // One byte longer than the longest name and zeroed, so the text is terminated even when the
    // name fills all its characters.
    char text[FixedName::kMaxLength + 1] = {};
    std::memcpy(text, name.chars, strnlen(name.chars, FixedName::kMaxLength));
    scene::Layout::VireoLayoutInstanceObject* placed = sheet->findInstance(kPlacedSoundCategory, text);
    // Null covers both an unknown name and a layout instance that is not a placed sound.
    return placed ? dynamic_cast<PlacedInstance*>(placed->getLayoutInstance()) : nullptr;
}

bool GamePlacedSoundWorld::isReady(PlacedInstance* instance) {
    // Ready once the layout's set-up has given the instance its sound-effect object.
    return seObject(instance) != nullptr;
}

std::uint32_t GamePlacedSoundWorld::objectFlags(PlacedInstance*) {
    gAbsent.say("the placed sounds' base-object flag bits (no mask hides a placed sound)");
    return 0;
}

std::int32_t GamePlacedSoundWorld::soundKind(PlacedInstance* instance) {
    CL::ISEBaseObject* object = seObject(instance);
    return object ? object->GetPlayMode() : 0;
}

float GamePlacedSoundWorld::distanceMeasure(PlacedInstance* instance, const Vector& listener) {
    CL::ISEInstanceObjectProperty* property = seProperty(instance);
    const SL::PageController page = pageOf(property);
    // The object id is read from the property, so the page is asked only when there is one.
    SL::SoundObject* object = property ? page.GetObject(property->GetSoundObjectId()) : nullptr;
    // Nothing to measure without the sound object: out of every range.
    if (!object) return std::numeric_limits<float>::max();
    // The page's copy of the record was placed by the instance's world matrix when the
    // layout's sound bridge made the object, so it is measured as it stands.
    Matrix44 placed;
    // Identity, because applying the instance's matrix here would move the sound a second time.
    placed.setIdentity();
    return SL::DistanceByKind(&object->Header(), placed, listener);
}

void GamePlacedSoundWorld::applySoundBlendAt(PlacedInstance*, const Vector&) {
    gAbsent.say("the layout's sound blend boxes (a blend placed sound steers nothing)");
}

FixedName GamePlacedSoundWorld::resourceName(PlacedInstance* instance) {
    CL::ISEBaseObject* object = seObject(instance);
    const ::FixedName* name = object ? object->GetSoundResourceName() : nullptr;
    // The name is rebuilt from its characters, with the length capped at kMaxLength in case no
    // terminator follows them.
    return name ? FixedName::fromText(name->chars, strnlen(name->chars, FixedName::kMaxLength)) : FixedName{};
}

bool GamePlacedSoundWorld::hasLayoutManager() {
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    // This is the data sheet's layout manager, not the sound system's that pageOf uses, so true
    // does not mean that a sound can be played.
    return sheet && sheet->getLayoutManager() != nullptr;
}

bool GamePlacedSoundWorld::soundObject(PlacedInstance* instance, bool* loops, float* lengthSeconds) {
    CL::ISEInstanceObjectProperty* property = seProperty(instance);
    const SL::PageController page = pageOf(property);
    SL::SoundObject* object = property ? page.GetObject(property->GetSoundObjectId()) : nullptr;
    // On false neither loops nor lengthSeconds is written, so the caller must test the result
    // before reading them.
    if (!object) return false;
    *loops = object->IsLoop();
    *lengthSeconds = page.GetSoundLength(property->GetSoundObjectId());
    return true;
}

bool GamePlacedSoundWorld::play(PlacedInstance* instance, std::int32_t value, float volume, std::int32_t elapsedMs,
                                std::int32_t playCount) {
    CL::ISEInstanceObjectProperty* property = seProperty(instance);
    // A missing property must end here, since the id given to Play comes from it. A missing page
    // or sound layout goes on through the empty controller instead.
    if (!property) return false;
    // (object, value, volume, start volume 0, the elapsed time skipped, the plays left).
    return pageOf(property).Play(property->GetSoundObjectId(), value, volume, 0.0f, elapsedMs, playCount) !=
           SL::SoundPage::kNoObjectResult;
}

std::int32_t GamePlacedSoundWorld::soundIndex(PlacedInstance* instance) {
    CL::ISEInstanceObjectProperty* property = seProperty(instance);
    // -1 stands for no property; otherwise this is the same id that play and stop use.
    return property ? property->GetSoundObjectId() : -1;
}

bool GamePlacedSoundWorld::stop(PlacedInstance* instance, std::int32_t fade) {
    CL::ISEInstanceObjectProperty* property = seProperty(instance);
    // The left side guards the right: without a property the id is not read and the answer is
    // false.
    return property && pageOf(property).StopObject(property->GetSoundObjectId(), fade);
}

bool GamePlacedSoundWorld::obstruction(PlacedInstance*, std::int32_t) {
    gAbsent.say("the placed sound obstructions' layout operations");
    return false;
}

void GamePlacedSoundWorld::setExternalValue(float) {
    gAbsent.say("the placed sound objects' external-value control");
}

void GamePlacedSoundWorld::setExternalControlCallback(SL::ISoundExtCtrlCallback* callback) {
    // Without a sound layout manager the callback is dropped and not kept for later, so it has to
    // be set once the manager exists.
    if (SL::LayoutManager* manager = Varn::Kiva::Engine::Sd::SoundSystem::GetLayoutManager()) manager->SetExtCallback(callback);
}

std::int32_t GamePlacedSoundWorld::blockSoundNames(std::int32_t map, std::int32_t block, FixedName* out,
                                                   std::int32_t capacity) {
    // A static call on the sheet's class, so unlike findInstance it does not ask for the current
    // data sheet here.
    return scene::SceneDataSheet::getBlockSoundNames(map, block, out, capacity);
}

}  // namespace vireo
