/*
 * Turns a batch of talk requests into a queue of camera and fade tasks, then chooses a shot kind
 * for each camera from who speaks before and after it. Tasks wait in a linked list until their
 * name is triggered or their deadline passes; update then runs them and removes the finished ones.
 * A camera task asks the generator for a shot and sends it to its camera slot through the ports,
 * which wrap the engine calls. The rotation of shot kinds, the last subject and the next camera
 * slot are kept between batches, so a new batch carries on from the previous one. One fill light
 * is shared by the whole program and aimed at the current speaker.
 */
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <app/common/cinema/CinemaApi.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaFadeRequest.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <util/lib_sys/LockedHeap.h>

#include <atomic>
#include <cmath>
#include <new>
#include <type_traits>

namespace vireo::cinema {

namespace {

using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;
namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;

constexpr std::int32_t kTaskListLimit = 96;  // more than the heap can hold
constexpr float kDegreesPerRadian = 57.29578f;

CinemaAutomaticScheduler* gScheduler = nullptr;

// One line per missing service, the first time it is asked for.
void sayAbsent(std::atomic<bool>& said, const char* what) {
    // exchange returns the old value, so just the first caller prints, even when several threads
    // arrive together.
    if (!said.exchange(true)) debugPrintf("[cinema] automatic scheduler: %s is not there\n", what);
}
std::atomic<bool> gLightSaid{false};

Vector normalised(const Vector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector has no direction; returning zero avoids the division below.
    if (length <= 0.0f) return Vector{0, 0, 0, 0};
    return Vector{v.x / length, v.y / length, v.z / length, 0};
}

// v turned by angle radians about the unit axis (right-handed).
Vector turned(const Vector& v, const Vector& axis, float angle) {
    // The axis must have length 1, or the result is scaled. For example (0, 0, 1) turned by 90
    // degrees about (1, 0, 0) gives (0, -1, 0).
    const float c = std::cos(angle), s = std::sin(angle);
    const float d = axis.x * v.x + axis.y * v.y + axis.z * v.z;
    const Vector cross{axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x, 0};
    return Vector{v.x * c + cross.x * s + axis.x * d * (1 - c), v.y * c + cross.y * s + axis.y * d * (1 - c),
                  v.z * c + cross.z * s + axis.z * d * (1 - c), 0};
}

// The same three kinds that nextKind hands out; the two have to be changed together.
bool isConversationKind(std::int32_t kind) { return kind >= 2 && kind <= 4; }

}  // namespace

// ---- Default ports ----

std::uint32_t AutomaticSchedulerPorts::elapsedMs() {
    CinemaController* controller = getCinemaController();
    // Without a controller the time stays 0, so no task becomes due by its deadline. Triggers by
    // name still work.
    return controller ? controller->services().elapsedMs() : 0;
}

void AutomaticSchedulerPorts::generate(CameraResult* result, const AutomaticCameraRequest& request) {
    if (CinemaAutomaticCameraGenerator* generator = getAutomaticCameraGenerator()) generator->generate(result, request);
}

bool AutomaticSchedulerPorts::sideChosen() {
    CinemaAutomaticCameraGenerator* generator = getAutomaticCameraGenerator();
    // Without a generator the answer is false, which planCameras treats as a fresh start.
    return generator && generator->sideChosen != 0;
}

void AutomaticSchedulerPorts::clearLastWasMoving() {
    if (CinemaAutomaticCameraGenerator* generator = getAutomaticCameraGenerator()) generator->lastWasMoving = 0;
}

bool AutomaticSchedulerPorts::isTallSubject(const FixedName& name) {
    CinemaAutomaticCameraGenerator* generator = getAutomaticCameraGenerator();
    return generator && !name.isEmpty() && generator->isTallSubject(name);
}

bool AutomaticSchedulerPorts::isShortSubject(const FixedName& name) {
    CinemaAutomaticCameraGenerator* generator = getAutomaticCameraGenerator();
    return generator && !name.isEmpty() && generator->isShortSubject(name);
}

bool AutomaticSchedulerPorts::isSameSpot(const FixedName& a, const FixedName& b) {
    CinemaAutomaticCameraGenerator* generator = getAutomaticCameraGenerator();
    return generator && generator->isSameSpot(a, b);
}

void AutomaticSchedulerPorts::cancelOtherCameraCommands(std::int32_t slot) { api::CancelOtherCameraCommands(slot); }
void AutomaticSchedulerPorts::setCameraEffect(std::int32_t slot, std::int32_t value) {
    api::SetCameraEffect(slot, value != 0);
}
void AutomaticSchedulerPorts::setCameraMode(std::int32_t slot, std::int32_t mode) { api::SetCameraMode(slot, mode); }
// Flattens the keys into arrays of three floats, so the y of key 2 lands at index 7. Every slot is
// copied, and the counts, held between 0 and kMax, say how many of them are meant.
void AutomaticSchedulerPorts::moveCamera(std::int32_t slot, const CameraResult& result, bool delayedFollow) {
    constexpr std::int32_t kMax = CameraResult::MAXCOUNT;
    auto count = [](std::int16_t n) { return n < 0 ? 0 : n > kMax ? kMax : std::int32_t(n); };
    float eye[kMax * 3], target[kMax * 3], up[kMax * 3];
    for (std::int32_t i = 0; i < kMax; ++i) {
        const AutoVector* keys[3] = {&result.position[i], &result.target[i], &result.up[i]};
        float* out[3] = {eye, target, up};
        for (int k = 0; k < 3; ++k) {
            out[k][3 * i] = keys[k]->x;
            out[k][3 * i + 1] = keys[k]->y;
            out[k][3 * i + 2] = keys[k]->z;
        }
    }
    // The camera shifts by how far each followed object moved from where the shot saw it.
    CinemaCameraFollowRecord follow[2];
    const CameraFollow* records[2] = {&result.eyeFollow, &result.targetFollow};
    for (int k = 0; k < 2; ++k) {
        follow[k].object = records[k]->name;
        const AutoVector& at = records[k]->matrix[3];
        follow[k].reference[0] = at.x;
        follow[k].reference[1] = at.y;
        follow[k].reference[2] = at.z;
        follow[k].reference[3] = 1.0f;
    }
    api::MoveCamera(slot, eye, count(result.positionCount), target, count(result.targetCount), up,
                    count(result.upCount), result.fieldOfView, count(result.fovCount), result.progress,
                    count(result.progressCount), std::int32_t(result.duration), follow, delayedFollow);
}
void AutomaticSchedulerPorts::activateCamera(std::int32_t slot, std::uint32_t delay) {
    api::ActivateCamera(slot, 0, 0, true, false, std::int32_t(delay), 0);
}

void AutomaticSchedulerPorts::screenFade(std::int32_t kind, float time) {
    FadeRequest request;
    request.kind = kind;
    request.layer = -1;
    request.mode = 0;
    request.time = time;
    performFadeRequest(request);
}

namespace {
// The program's one fill light; in the renderer's light manager between add and remove.
struct FillLightNode {
    Renderer::LightNode node;
    Renderer::LightManager* manager = nullptr;
};
FillLightNode& fillLightNode() {
    // Created at first use and shared by every ports object, so the light has one state however
    // many schedulers there are.
    static FillLightNode light;
    return light;
}
}  // namespace

void AutomaticSchedulerPorts::setFillLight(const AutomaticFillLight& light) {
    Renderer::LightNode& node = fillLightNode().node;
    node.kind = Renderer::LightNode::kDirectional;
    node.SetDirection(light.direction);
    node.SetPosition(light.position);
    for (int i = 0; i < 4; ++i) node.colour[i] = light.colour[i];
    node.intensity = light.settings[0];
    node.range = light.settings[1];
    // Both switches must be on. The node is written whether or not it is in the manager, so
    // settings made beforehand hold once it is added.
    node.enabled = light.on && light.enabled ? 1 : 0;
}
void AutomaticSchedulerPorts::addFillLight() {
    FillLightNode& light = fillLightNode();
    // The stored manager doubles as the mark that the light is in. When no manager exists the
    // pointer stays null, so a later call tries again.
    if (light.manager != nullptr) return;  // already in
    light.manager = Renderer::GetLightManager();
    if (light.manager == nullptr) {
        sayAbsent(gLightSaid, "the renderer's light manager");
        return;
    }
    light.manager->AddLight(&light.node);
}
void AutomaticSchedulerPorts::removeFillLight() {
    FillLightNode& light = fillLightNode();
    if (light.manager == nullptr) return;
    // Removes the light from the manager it was added to, which was remembered for this purpose,
    // rather than asking for the current one.
    light.manager->RemoveLight(&light.node);
    light.manager = nullptr;
}
bool AutomaticSchedulerPorts::fillLight(const Renderer::LightNode** node) {
    *node = &fillLightNode().node;
    return fillLightNode().manager != nullptr;
}

bool AutomaticSchedulerPorts::bodyCenterMatrix(const FixedName& name, Matrix44* out) {
    const std::int32_t object = scene::api::FindObjectByName(name);
    if (object < 0) return false;
    const std::int32_t node = scene::api::GetActorNodeIndex(object, "body_center");
    // Callers may use the matrix only when this returns true: the object, its node and the node's
    // matrix must all be found.
    return node >= 0 && scene::api::GetActorNodeMatrix(object, node, out) == 1;
}

std::int32_t AutomaticSchedulerPorts::findObject(const FixedName& name) { return scene::api::FindObjectByName(name); }
bool AutomaticSchedulerPorts::isRiding(std::int32_t object) { return scene::api::IsActorRiding(object); }
void AutomaticSchedulerPorts::postCommand233(std::int32_t object) {
    scene::api::PostCommand(object, 233, "CinemaAutomaticScheduler::refreshSubjects");
}

// ---- Tasks ----

void CinemaAutomaticTaskCamera::setup(const AutomaticTalkCameraRequest& source, std::int32_t taskValue) {
    request = AutomaticCameraRequest{};
    request.participants[0] = source.firstName;
    nameCount = 1;
    // Names are packed without gaps. With an empty second name the third moves to index 1 and the
    // count is 2, so the generator sees it as the partner. The first name is counted even if
    // empty.
    if (!source.secondName.isEmpty()) request.participants[nameCount++] = source.secondName;
    if (!source.thirdName.isEmpty()) request.participants[nameCount++] = source.thirdName;
    request.participantCount = nameCount;
    flags = (flags & ~kShortLine) | ((source.flags & AutomaticTalkCameraRequest::kShortLine) ? kShortLine : 0);
    // Explicit points win over a named camera when both flags are set. Kind 5 is the default shot,
    // and the only one that the later passes of planCameras replace.
    if (source.flags & AutomaticTalkCameraRequest::kExplicitPoints) {
        request.cameraPosition = source.cameraPoint;
        request.lookPosition = source.lookPoint;
        request.fieldOfView = source.fieldOfView;
        kind = 1;
        flags = (flags & ~kDepthOfField) |
                ((source.flags & AutomaticTalkCameraRequest::kDepthOfField) ? kDepthOfField : 0);
    } else if (source.flags & AutomaticTalkCameraRequest::kNamedCamera) {
        kind = 8;
    } else {
        kind = 5;
    }
    value = taskValue;
    // Keeps the low 24 bits of the duration: 0x01000BB8 becomes 3000.
    request.duration = std::int32_t(source.duration & 0xFFFFFFu);
    flags = (flags & ~kSubjectChanges) | kActive;
}

// An inactive task does nothing, which leaves the previous camera running. The same holds when the
// generator gives no usable result: the check on flag 1 comes before other commands are cancelled,
// so a failed shot can't stop the one on screen.
void CinemaAutomaticTaskCamera::run(IAutomaticSchedulerListener* listener) {
    if (!active()) return;
    AutomaticSchedulerPorts& ports = owner_->ports();
    CameraResult result;
    result.eyeFollow.name = FixedName{};
    result.targetFollow.name = FixedName{};
    result.reset();
    request.cameraKind = kind;
    ports.generate(&result, request);
    if ((result.flags & 1) == 0) return;
    ports.cancelOtherCameraCommands(cameraSlot);
    ports.setCameraEffect(cameraSlot, 1);
    ports.setCameraMode(cameraSlot, (flags & kLast) ? 0 : ((flags & kDepthOfField) ? 1 : 0));
    const bool fallback = (result.flags & 8) != 0;
    // The first camera of a batch and the fallback shot start at once; the others wait for the
    // delay the generator gave.
    const std::uint32_t activation = ((flags & kFirst) || fallback) ? 0 : result.activationValue;
    owner_->primarySubject = result.targetFollow.name;
    ports.moveCamera(cameraSlot, result, (flags & kFirst) == 0);
    ports.activateCamera(cameraSlot, activation);
    // The last camera turns the fill light off, and its name is then ignored. Other cameras move
    // the light only when the speaker changes.
    if (flags & (kLast | kSubjectChanges)) owner_->lightSubject(firstName(), (flags & kLast) != 0);
    if (listener) listener->onFirstCamera();
}

void CinemaAutomaticTaskFade::setup(const AutomaticTalkCameraRequest& request, std::int32_t) {
    fadeOut = (request.flags & AutomaticTalkCameraRequest::kFade) ? 1 : 0;
}

void CinemaAutomaticTaskFade::run(IAutomaticSchedulerListener*) {
    // Counts the runs so that the fade is requested once, however often the task is run.
    if (done++ != 0) return;
    owner_->ports().screenFade(fadeOut, 1000.0f);
}

// ---- Scheduler ----

CinemaAutomaticScheduler::CinemaAutomaticScheduler(AutomaticSchedulerPorts* ports)
    : ports_(ports ? ports : &defaultPorts_) {
    // Tasks are allocated from a buffer inside the scheduler, so their number is bounded and none
    // may outlive it.
    heap_ = LockedHeap::create(heapBuffer_, sizeof heapBuffer_, -1, true);
    referenceMatrix.setIdentity();
}

CinemaAutomaticScheduler::~CinemaAutomaticScheduler() {
    clearTasks();
    // The retired task is already out of the list, so clearTasks doesn't reach it.
    if (retiredTask_) destroyTask(retiredTask_);
    retiredTask_ = nullptr;
}

// Builds a task in the heap and puts it at the end of the list, so tasks keep the order of the
// requests. A full heap gives null, which callers must check. A camera slot is used up only once
// memory has been found.
template <class Task>
Task* CinemaAutomaticScheduler::appendTask() {
    void* memory = heap_->allocate(std::int32_t(sizeof(Task)));
    if (!memory) {
        debugPrintf("[cinema] automatic scheduler: no room for a task (%u bytes free)\n", heap_->freeBytes());
        return nullptr;
    }
    Task* task;
    if constexpr (std::is_same_v<Task, CinemaAutomaticTaskCamera>) {
        task = new (memory) Task(this, nextCameraSlot());
    } else {
        task = new (memory) Task(this);
    }
    task->prev = tail_;
    if (tail_) {
        tail_->next = task;
    } else {
        head_ = task;
    }
    tail_ = task;
    ++count_;
    return task;
}

void CinemaAutomaticScheduler::unlink(CinemaAutomaticTaskBase* task) {
    if (task->prev) {
        task->prev->next = task->next;
    } else {
        head_ = task->next;
    }
    if (task->next) {
        task->next->prev = task->prev;
    } else {
        tail_ = task->prev;
    }
    // The links are cleared but the task stays alive, so a loop that unlinks must read next
    // beforehand, as update does.
    task->next = task->prev = nullptr;
    --count_;
}

void CinemaAutomaticScheduler::destroyTask(CinemaAutomaticTaskBase* task) {
    // The task was built by placement new, so its destructor has to be called by hand before the
    // memory goes back to the heap. It must be out of the list by now.
    task->~CinemaAutomaticTaskBase();
    heap_->free(task);
}

void CinemaAutomaticScheduler::clearTasks() {
    while (head_) {
        CinemaAutomaticTaskBase* task = head_;
        unlink(task);
        destroyTask(task);
    }
}

void CinemaAutomaticScheduler::addSubject(const FixedName& name, std::uint32_t flag) {
    if (name.isEmpty()) return;
    for (std::int32_t i = 0; i < subjectCount_; ++i) {
        if (subjects_[i].name == name) {
            // A name is stored once and its flags add up: someone first seen as a listener (0) and
            // later as a speaker (1) ends with 1.
            subjects_[i].flags |= flag;
            return;
        }
    }
    // Names beyond the capacity are dropped without a message.
    if (subjectCount_ >= kSubjectCapacity) return;
    subjects_[subjectCount_++] = Subject{name, flag, 0};
}

void CinemaAutomaticScheduler::schedule(const AutomaticTalkCameraRequest* requests, std::int32_t count) {
    primarySubject = FixedName{};
    if (count <= 0 || !requests) return;
    // If the batch opens with the expected event, release will not send its closing fade. The
    // expected name is used up by this one comparison.
    if (requests[0].talkId == expectedEventName) keepScreen = 1;
    expectedEventName = FixedName{};
    bool fadeOpen = false;
    for (std::int32_t i = 0; i < count; ++i) {
        const AutomaticTalkCameraRequest& request = requests[i];
        addSubject(request.firstName, 1);
        addSubject(request.secondName, 0);
        addSubject(request.thirdName, 0);
        currentSubject = request.firstName;
        scheduled = 1;
        if (request.flags & AutomaticTalkCameraRequest::kCamera) {
            // The camera task is appended before the fade of the same request. Both carry the same
            // talkId, so one trigger starts them in that order.
            if (auto* task = appendTask<CinemaAutomaticTaskCamera>()) {
                task->triggerName = request.talkId;
                task->setup(request, 0);
            }
        } else {
            // A line without a camera breaks the run of moving shots, so an orbit doesn't take
            // over the previous camera direction because of an older shot.
            ports_->clearLastWasMoving();
        }
        const bool fade = (request.flags & AutomaticTalkCameraRequest::kFade) != 0;
        // Only a change of the fade flag makes a task. Flags of 0, 1, 1, 0 give one fade at the
        // second request and one at the fourth.
        if (fade != fadeOpen) {
            if (auto* task = appendTask<CinemaAutomaticTaskFade>()) {
                task->triggerName = request.talkId;
                task->setup(request, 0);
            }
            fadeOpen = fade;
        }
    }
    planCameras();
    // The light is switched off before it is added, so it stays dark until a camera task aims it
    // at a speaker.
    lightSubject(FixedName{}, true);
    ports_->addFillLight();
}

// Assigns the final shot kinds in passes over the whole list, including tasks left from earlier
// batches. The order of the passes matters: the early ones replace default shots of kind 5, and
// the later ones compare the kinds that result and switch off cameras that would only repeat a
// shot.
void CinemaAutomaticScheduler::planCameras() {
    CinemaAutomaticTaskBase* all[kTaskListLimit];
    CinemaAutomaticTaskCamera* cams[kTaskListLimit];
    std::int32_t allCount = 0, camCount = 0;
    for (CinemaAutomaticTaskBase* t = head_; t && allCount < kTaskListLimit; t = t->next) {
        all[allCount++] = t;
        if (CinemaAutomaticTaskCamera* c = t->asCamera()) cams[camCount++] = c;
    }
    if (camCount == 0) return;

    // 1. A fresh side: the rotation starts over.
    bool rotationReset = false;
    const bool sideChosen = ports_->sideChosen();
    if (!sideChosen) {
        kindRotation = 0;
        // With an empty last subject, any named speaker counts as a new one in the next step.
        lastSubject = FixedName{};
        rotationReset = true;
    }

    // 2. The first camera.
    CinemaAutomaticTaskCamera* first = cams[0];
    first->flags |= CinemaAutomaticTaskCamera::kFirst;
    // Shots with explicit points or a named camera keep their kind.
    if (first->kind != 1 && first->kind != 8) {
        const FixedName& a = first->request.participants[0];
        const FixedName& b = first->request.participants[1];
        bool conversation = false;
        if (ports_->isTallSubject(a) || ports_->isTallSubject(b)) {
            if (!sideChosen) {
                first->kind = 0;
            } else {
                conversation = true;
            }
        } else if (!ports_->isShortSubject(a) && !ports_->isSameSpot(a, b)) {
            // A speaker other than the last batch's gets kind 7; the same speaker gets the next
            // conversation kind instead.
            first->kind = lastSubject != a ? 7 : nextKind();
        } else {
            conversation = true;
        }
        if (conversation) {
            // Starting at index 2 makes the first conversation shot kind 4, and the rotation then
            // goes on with 2.
            if (rotationReset) kindRotation = 2;
            first->kind = nextKind();
        }
    }

    // 3. After two default shots of different speakers, the next speaker change gets a
    // conversation shot.
    for (std::int32_t i = 0; i + 1 < camCount;) {
        if (cams[i]->kind == 5 && cams[i + 1]->kind == 5 && cams[i]->firstName() != cams[i + 1]->firstName()) {
            // For default shots of A, B, B, C this skips the second B and changes C. The scan then
            // goes on from C, which no longer counts as a default shot.
            std::int32_t j = i + 2;
            while (j < camCount && cams[j]->firstName() == cams[i + 1]->firstName()) ++j;
            if (j >= camCount) break;
            if (cams[j]->kind == 5) cams[j]->kind = nextKind();
            i = j;
        } else {
            ++i;
        }
    }

    // 4. A long run of one speaker's default shots is broken in its third line.
    for (std::int32_t i = 0; i < allCount;) {
        CinemaAutomaticTaskCamera* start = all[i]->asCamera();
        if (!start || start->kind != 5) {
            ++i;
            continue;
        }
        std::int32_t run = 1;
        // Walks all tasks, not just cameras, so a fade between two lines ends the run. A run of
        // five starting at task 2 gets its new kind at task 4.
        while (run < 6 && i + run < allCount) {
            CinemaAutomaticTaskCamera* c = all[i + run]->asCamera();
            if (!c || c->kind != 5 || c->firstName() != start->firstName()) break;
            ++run;
        }
        if (run >= 5) all[i + 2]->asCamera()->kind = nextKind();
        // After a full run go on after its sixth task; otherwise skip the task that ended it.
        i += run == 6 ? 6 : run + 1;
    }

    // 5. A default shot right after a conversation shot continues it without a move.
    for (std::int32_t i = 1; i < camCount;) {
        if (cams[i]->kind == 5 && isConversationKind(cams[i - 1]->kind)) {
            cams[i]->kind = cams[i - 1]->kind;
            cams[i]->flags &= ~CinemaAutomaticTaskCamera::kActive;
            // Skips the next camera as well, so only one shot is joined on: kinds 3, 5, 5 become
            // 3, 3, 5 with the middle one inactive.
            i += 2;
        } else {
            ++i;
        }
    }

    // 6. The same shot of the same speaker twice is one move.
    for (std::int32_t i = 1; i < camCount; ++i) {
        // Explicit shots are left out, since two of them can have different points although kind
        // and speaker are equal.
        if (cams[i]->kind != 1 && cams[i]->kind == cams[i - 1]->kind &&
            cams[i]->firstName() == cams[i - 1]->firstName()) {
            cams[i]->flags &= ~CinemaAutomaticTaskCamera::kActive;
        }
    }

    // 7. The last active camera.
    for (std::int32_t i = camCount - 1; i >= 0; --i) {
        if (cams[i]->active()) {
            cams[i]->flags |= CinemaAutomaticTaskCamera::kLast;
            lastSubject = cams[i]->firstName();
            break;
        }
    }

    // 8. Where the speaker changes.
    const CinemaAutomaticTaskCamera* previous = nullptr;
    for (std::int32_t i = 0; i < camCount; ++i) {
        // Inactive cameras never run, so they must not hide a change of speaker. The first active
        // camera always gets the flag.
        if (!cams[i]->active()) continue;
        if (!previous || previous->firstName() != cams[i]->firstName()) {
            cams[i]->flags |= CinemaAutomaticTaskCamera::kSubjectChanges;
        }
        previous = cams[i];
    }
}

void CinemaAutomaticScheduler::update() {
    const std::uint32_t now = ports_->elapsedMs();
    for (CinemaAutomaticTaskBase* t = head_; t; t = t->next) {
        // A deadline of 0 means none. Such a task waits for its name to be triggered.
        const bool due = t->deadline != 0 && now >= std::uint32_t(t->deadline);
        if (due || (t->state & CinemaAutomaticTaskBase::kTriggered)) {
            t->run(listener);
            t->state |= CinemaAutomaticTaskBase::kDone;
        }
    }
    // Removal is a second pass, so no task is destroyed while the first loop is still running the
    // list.
    for (CinemaAutomaticTaskBase* t = head_; t;) {
        CinemaAutomaticTaskBase* following = t->next;
        if (t->state & CinemaAutomaticTaskBase::kDone) {
            unlink(t);
            // The last finished task stays until the next one finishes.
            if (retiredTask_) destroyTask(retiredTask_);
            // If A and B finish in one update while C still waits, A is retired first, then
            // destroyed when B takes its place.
            retiredTask_ = t;
        }
        t = following;
    }
    // With the list empty no later task will push the retired one out, so it is destroyed here.
    if (!head_ && retiredTask_) {
        destroyTask(retiredTask_);
        retiredTask_ = nullptr;
    }
}

void CinemaAutomaticScheduler::release() {
    // keepScreen holds back this fade once and is cleared right after.
    if (!keepScreen) ports_->screenFade(0, 0.0f);
    keepScreen = 0;
    ports_->removeFillLight();
}

void CinemaAutomaticScheduler::triggerByName(const FixedName& name) {
    for (CinemaAutomaticTaskBase* t = head_; t; t = t->next) {
        // Only marks the tasks; they run in the next update. All tasks with this name are marked,
        // so a camera and its fade go together.
        if (t->triggerName == name) t->state |= CinemaAutomaticTaskBase::kTriggered;
    }
}

void CinemaAutomaticScheduler::refreshSubjects() {
    for (std::int32_t i = 0; i < subjectCount_; ++i) {
        const std::int32_t object = ports_->findObject(subjects_[i].name);
        if (object == -1) continue;
        // Riders are skipped unless they are the primary subject, which gets the command in either
        // case.
        if (subjects_[i].name == primarySubject || !ports_->isRiding(object)) ports_->postCommand233(object);
    }
}

std::int32_t CinemaAutomaticScheduler::nextCameraSlot() {
    const std::int32_t slot = cameraSlot;
    // Wraps from the last slot back to the first, so a slot is used again only after the others
    // have had their turn.
    cameraSlot = slot + 1 > kLastCameraSlot ? kFirstCameraSlot : slot + 1;
    return slot;
}

std::int32_t CinemaAutomaticScheduler::nextKind() {
    static constexpr std::int32_t kKinds[3] = {2, 3, 4};
    const std::int32_t kind = kKinds[kindRotation % 3];
    kindRotation = (kindRotation + 1) % 3;
    return kind;
}

// Clears the subjects and the marks of the batch. Queued tasks, the shot rotation and lastSubject
// stay.
void CinemaAutomaticScheduler::reset() {
    currentSubject = FixedName{};
    scheduled = 0;
    subjectCount_ = 0;
    eventOpened = 0;
}

void CinemaAutomaticScheduler::setReference(const Matrix44& matrix, float value) {
    referenceMatrix = matrix;
    referenceValue = value;
}

void CinemaAutomaticScheduler::lightSubject(const FixedName& name, bool off) {
    Matrix44 body;
    if (!off && !name.isEmpty() && ports_->bodyCenterMatrix(name, &body)) {
        const Vector axis = normalised(body[0]);
        const Vector back = normalised(Vector{-body[2].x, -body[2].y, -body[2].z, 0});
        // Turns the reversed third row of the body by -30 degrees about its first row. For an
        // unrotated body that gives about (0, -0.5, -0.87), a light falling at a downward slant.
        fillLight_.direction = turned(back, axis, -30.0f / kDegreesPerRadian);
        fillLight_.position = Vector{0, 0, 0, 1};
        fillLight_.on = true;
        fillLight_.enabled = lightEnabled != 0;
    } else {
        // Also reached when the body matrix can't be found, so the light doesn't stay aimed at the
        // previous speaker.
        fillLight_.on = false;
        fillLight_.enabled = false;
    }
    ports_->setFillLight(fillLight_);
}

CinemaAutomaticScheduler* getAutomaticScheduler() { return gScheduler; }

void createAutomaticScheduler() {
    // A second call keeps the existing scheduler and its tasks.
    if (!gScheduler) gScheduler = new CinemaAutomaticScheduler();
}

void destroyAutomaticScheduler() {
    delete gScheduler;
    gScheduler = nullptr;
}

float fieldOfViewOfFocalLength(float f) {
    // No lens has a focal length of 0 or less: such a request is answered for 1 mm rather
    // than divided by (the keys are fixed, so it would be a fault of a new caller).
    if (!(f > 0.0f)) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[cinema] focal length %g is not above 0: 0.001 m used\n", double(f));
        f = 0.001f;
    }
    // The focal length is in metres and the result in degrees: 0.035 gives about 22.6. A shorter
    // length gives a wider view.
    return 2.0f * std::atan(0.00700151f / f) * kDegreesPerRadian;
}

}  // namespace vireo::cinema
