/*
 * Finds the resources a cutscene's clips ask for and decides whether a clip may play in the
 * current language. Cutscene sounds are looked up in the cut sound resources under the name of the
 * clip's cinema and handed back in an envelope; other types go to the engine. An alias is
 * shortened first and then takes the same path. The one state kept here is the set of sound banks
 * already reported, guarded by a mutex.
 */
#include <app/common/cinema/CutResourceListener.h>

#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaListeners.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/cut/CutResourceManager.h>

#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Common/CutLog.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace vireo::cinema {

namespace {
constexpr const char* kSource = "CinemaCutSceneListener";
constexpr std::int32_t kLastLanguage = 10;
constexpr std::int32_t kAreaSharingBitOne = 3;
constexpr std::uint32_t kRoleEvent = 20;

// A clip asks again every frame until it ends: each cutscene's missing bank is told once.
void reportMissingCutSound(const ::FixedName& cinema, const ::FixedName& name) {
    // Both statics last until the program ends, so a bank reported in one showing of a cutscene
    // stays quiet in the next.
    static std::mutex lock;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The key joins both names, so the same bank absent from two cutscenes is told once for
        // each. The lock ends with this block, before the report is written.
        if (!told.insert(std::string(cinema.c_str()) + "/" + name.c_str()).second) return;
    }
    reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                     "[cinema] cutscene <%s>: its sound bank [%s] is not loaded (its sound plan does not load it): "
                     "the clip plays without it",
                     cinema.c_str(), name.c_str());
}
}  // namespace

bool CutResourceListener::languageAllows(std::uint32_t mask, std::int32_t language, std::int32_t area) {
    if (language > kLastLanguage) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[ERROR][%s:%d] 未対応の言語モードです。%d", kSource, 1720,
                                                     int(language));
        return false;
    }
    // Language 3 gives bit 8, so a mask of 0x08 allows it. Settings 0, 8, 9 and 10, and negative
    // ones, fall back to bit 0.
    const std::uint32_t bit = language >= 1 && language <= 7 ? 1u << language : 1u;
    // In area 3, language 9 with mask 2 is allowed and with mask 1 is not. Language 1 already has
    // bit value 2 and is not affected by the area.
    if (area == kAreaSharingBitOne && bit == 1u) return (mask & 2u) != 0;
    return (mask & bit) != 0;
}

CutResourceListener::ResourceNode* CutResourceListener::FindResource(IClip* clip, IScheduleActor* actor,
                                                                    ResourceReference* reference,
                                                                    const ::FixedName& name, std::uint32_t typeCode) {
    if (typeCode != kTypeCutSound) {
        return ::Varn::Kiva::Engine::Cut::Listeners::CutResourceListener::FindResource(clip, actor, reference, name,
                                                                                     typeCode);
    }
    sound::cut::CutResourceManager* sounds = sound::cut::getCutResourceManager();
    if (!sounds) return nullptr;
    const CinemaContext* cinema = cinemaContextOfClip(clip);
    const ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<sound::SoundResourceNode> node =
        sounds->getResourceNode(cinema ? cinema->name : ::FixedName{}, name, false);
    // Without a cinema there is no plan to search, so the answer is null with no report.
    if (!node.Get() && cinema) {
        // A bank the cut's plan lists may still be on its way; only one it lacks is missing.
        bool planned = false;
        sounds->withScheduler(cinema->name, [&](const sound::cut::ResourceScheduler& plan) {
            for (const auto& block : plan.blocks())
                for (const sound::cut::ResourceEntry& entry : block->entries) planned = planned || entry.name == name;
        });
        if (!planned) reportMissingCutSound(cinema->name, name);
    }
    // The envelope holds the node; the caller's reference decides how long.
    return node.Get() ? createSoundResourceNodeEnvelope(node.Get()) : nullptr;
}

CutResourceListener::ResourceNode* CutResourceListener::FindResourceAlias(IClip* clip, IScheduleActor* actor,
                                                                         ResourceReference* reference,
                                                                         const ::FixedName& name,
                                                                         std::uint32_t typeCode) {
    // A full 16-byte field without its terminator: its last 15 characters name the resource.
    ::FixedName tail{};
    const std::size_t length = ::strnlen(name.chars, ::FixedName::kSize);
    // A 16-character field gives from = 1, and characters 1 to 15 are copied; a 10-character name
    // gives from = 0 and is copied whole. At most 15 characters reach tail, which leaves its last
    // byte for the terminator.
    const std::size_t from = length > ::FixedName::kMaxLength ? length - ::FixedName::kMaxLength : 0;
    std::memcpy(tail.chars, name.chars + from, length - from);
    return FindResource(clip, actor, reference, tail, typeCode);
}

// The answer rests on the mask and the two settings alone: name is ignored and the word pointer is
// never written. The settings are read at each call, so a change applies at the next query.
bool CutResourceListener::IsResourceReady(IClip*, IScheduleActor*, const ::FixedName&, std::uint32_t*,
                                          std::uint32_t mask) {
    return languageAllows(mask, main::getLanguage(), main::getArea());
}

}  // namespace vireo::cinema
