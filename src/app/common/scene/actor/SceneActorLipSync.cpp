/*
 * Turns the latest voice state report into a lip-sync start on the owning actor. onStateChanged
 * only overwrites a pending handle, so of several reports between two dispatches the last one
 * counts. dispatch lets take resolve that handle to a line name, through the optional translator
 * and the voice table, and starts the line after unlocking. The two hooks are process-wide atomics
 * shared by all dispatchers; the pending report, last line and count belong to one dispatcher and
 * are guarded by its mutex.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/actor/SceneActorLipSync.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo::scene {

namespace {
constexpr const char* kReportFile = "src/app/common/scene/SceneActorLipSync";
constexpr std::uint32_t kRoleSoundPlanner = 37;
constexpr std::int32_t kVoiceTable = 23;
constexpr std::int32_t kVoiceColumns = 11;

std::atomic<PrismaTranslateHook> gTranslate{nullptr};
std::atomic<VoiceColumnSource> gVoiceSource{nullptr};

bool voiceColumn(const FixedName& voice, std::int32_t column, const char** text) {
    // An installed source replaces the sheet entirely: when it returns false, the table is not
    // tried.
    if (VoiceColumnSource source = gVoiceSource.load()) return source(voice, column, text);
    SceneDataSheet* sheet = getCurrentDataSheet();
    ds::Datasheet* table = sheet ? sheet->getTable(kVoiceTable) : nullptr;
    const std::uint8_t* row = table ? table->findRecord(voice) : nullptr;
    if (!row || column < 0 || column >= kVoiceColumns) return false;
    // Each of the row's eleven words is a name: the offset of its text in the sheet.
    *text = table->text(ds::readRecordWord(row, std::uint32_t(column)));
    return true;
}
}  // namespace

void setPrismaTranslateHook(PrismaTranslateHook hook) {
    gTranslate.store(hook);
}
void setVoiceColumnSource(VoiceColumnSource source) {
    gVoiceSource.store(source);
}

// stateSound must not be null and must outlive the dispatcher, whose destructor unregisters from
// it. A null owner is allowed: reports are then consumed without starting anything.
SceneActorLipSyncDispatcher::SceneActorLipSyncDispatcher(SceneActor* owner, sound::StateSound* stateSound)
    : owner_(owner), stateSound_(stateSound) {
    stateSound_->setListener(this);
}

SceneActorLipSyncDispatcher::~SceneActorLipSyncDispatcher() {
    stateSound_->removeListener(this);
}

void SceneActorLipSyncDispatcher::onStateChanged(const sound::SoundHandle& handle) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_ = handle;
}

void SceneActorLipSyncDispatcher::dispatch() {
    FixedName line{};
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!take(line)) return;
    }
    // Outside the lock: the line's start reads the lip-sync loader under its own lock.
    if (owner_) owner_->startLipSync(line, 0, 1);
}

bool SceneActorLipSyncDispatcher::take(FixedName& line) {
    const std::int32_t state = pending_.stateIndex();
    // The handle stays pending here, so the next dispatch looks at it again.
    if (!pending_.isStarted() || state == -1) return false;

    char name[sound::SoundHandle::kNameSize];
    std::memcpy(name, pending_.name(), sizeof name);
    if (name[0] == 'R' || name[0] == 'M') {
        if (PrismaTranslateHook translate = gTranslate.load()) {
            char out[sound::SoundHandle::kNameSize] = {};
            // A translator that writes nothing leaves out all zero, which the check below treats
            // as no resource.
            translate(pending_.name(), out);
            std::memcpy(name, out, sizeof name);
        } else {
            detail::logAbsentOnce("the Prisma resource translation of lip sync (no translator is installed)");
        }
    }
    static const char kZero[sound::SoundHandle::kNameSize] = {};
    if (std::memcmp(name, kZero, sizeof name) == 0) {
        // pending_ stays: the report repeats until a new state arrives.
        char shown[sound::SoundHandle::kNameSize + 1] = {};
        std::memcpy(shown, pending_.name(), sound::SoundHandle::kNameSize);
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleSoundPlanner,
                         "サウンド: 対象外の PrismaResource[%s] がリップシンク リクエストされた", shown);
        return false;
    }

    const FixedName voice = FixedName::fromText(name, strnlen(name, FixedName::kMaxLength));
    const char* column = nullptr;
    // The state doubles as the column index: state 3 reads column 3, 10 is the last one, and 11 is
    // never looked up.
    if (state <= kStates - 1 && voiceColumn(voice, state, &column) && column && column[0] != '\0') {
        line = lastRequested_ = FixedName::fromText(column);
        // Counted before dispatch calls the actor, so the count says nothing about whether the
        // line played.
        ++requests_;
    }
    // Also reached when the voice has no row or an empty column: that report is dropped, not
    // retried.
    pending_.reset();
    return !line.isEmpty();
}

FixedName SceneActorLipSyncDispatcher::lastRequested() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastRequested_;
}

std::int32_t SceneActorLipSyncDispatcher::requestCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

}  // namespace vireo::scene
