/*
 * Decodes a proxy's record by its flags byte and keeps the link to the actor bound to it. An
 * engine actor is bound through the member engine_, which then serves as the bound schedule actor,
 * while another schedule actor is stored directly. The proxy listens on the engine actor behind
 * either one.
 */
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace {

// Where the name lies, or 0 without one.
std::size_t NameOffset(std::uint8_t flags) {
    // Flags 4 or 6 give 36, 5 gives 44 and 7 gives 100. With 6 the name is the same field as the
    // text key.
    if (!(flags & 4)) return 0;
    if (!(flags & 1)) return 36;
    return (flags & 2) ? 100 : 44;
}

}  // namespace

bool ProxyActorRecord::Fits(const std::uint8_t* record, std::size_t length) {
    const std::uint8_t flags = record[32];
    // The text form needs 68 + 32 = 100 bytes. A name can raise the need: flags 7 take 100 + 32 =
    // 132, flags 5 take 44 + 32 = 76.
    std::size_t need = (flags & 2) ? 68 + kTextField : 44;
    if (const std::size_t name = NameOffset(flags)) need = std::max(need, name + kTextField);
    return length >= need;
}

ProxyActor::~ProxyActor() {
    if (bound_) Unbind(bound_);
}

const char* ProxyActor::Text(std::size_t offset) const {
    const char* text = reinterpret_cast<const char*>(record_ + offset);
    return std::memchr(text, 0, ProxyActorRecord::kTextField) ? text : "";
}

ActorBase::IActor* ProxyActor::GetIActor() const { return bound_ ? bound_->GetIActor() : nullptr; }

bool ProxyActor::BindEngineActor(IActor* actor) {
    engine_.SetIActor(actor);
    return Bind(&engine_);
}

bool ProxyActor::Bind(IScheduleActor* actor) {
    if (bound_) {
        EngineLog("[WARNING] ProxyActor : 2 times call bind", 2);
        Unbind(bound_);
    }
    // Stored before the check, so a false result does not mean that bound_ is null.
    bound_ = actor;
    if (actor && actor->GetIActor()) return actor->GetIActor()->AddListener(this);
    EngineLog("[WARNING] ProxyActor : pActor=NULL|IActor=NULL でBind処理が呼ばれました。", 2);
    return false;
}

void ProxyActor::UnbindEngineActor(IActor* actor) {
    // Unbind finds the listener's actor through engine_, so engine_ must hold it during the call
    // and is emptied afterwards.
    engine_.SetIActor(actor);
    Unbind(&engine_);
    engine_.SetIActor(nullptr);
}

void ProxyActor::Unbind(IScheduleActor* actor) {
    if (actor && actor->GetIActor()) actor->GetIActor()->RemoveListener(this);
    bound_ = nullptr;
}

// Null empties engine_ first, so Unbind just clears bound_ and makes no call on the actor being
// released.
void ProxyActor::OnActorReleased(IActor*) { UnbindEngineActor(nullptr); }

const char* ProxyActor::GetSecondText() const { return IsKeyedByText() ? Text(68) : nullptr; }

std::int32_t ProxyActor::GetSecondNumber() const {
    return IsKeyedByText() ? -1 : static_cast<std::int32_t>(ReadU32(record_ + 40));
}

const char* ProxyActor::GetTextKey() const { return IsKeyedByText() ? Text(36) : nullptr; }

std::int32_t ProxyActor::GetIdKey() const {
    return IsKeyedByText() ? -1 : static_cast<std::int32_t>(ReadU32(record_ + 36));
}

const char* ProxyActor::GetName() const {
    const std::size_t offset = NameOffset(Flags());
    return offset ? Text(offset) : nullptr;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
