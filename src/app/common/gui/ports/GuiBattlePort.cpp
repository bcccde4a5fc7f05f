/*
 * Keeps the current battle port in a pointer that starts at a built-in default object and goes
 * back to it on null, so guiBattlePort() can return a reference without a check. In the default,
 * canUseItem() and canUseAbility() refuse silently, while useItem(), useAbility() and the other
 * requests defined here log their absence.
 */
#include <app/common/gui/ports/GuiBattlePort.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

namespace {

GuiBattlePort gDefaultPort;
GuiBattlePort* gPort = &gDefaultPort;

void sayAbsent(Varn::Kiva::Engine::SaidOnce& said, const char* what) {
    if (said.First()) debugPrintf("[GuiBattlePort] %s: no battle is wired to the GUI\n", what);
}

}  // namespace

bool GuiBattlePort::canUseItem(const FixedName&) { return false; }

bool GuiBattlePort::useItem(const FixedName&, std::int32_t) {
    // Each request has its own static, so one that was logged does not silence the others.
    static Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "useItem");
    return false;
}

bool GuiBattlePort::canUseAbility(const FixedName&) { return false; }

bool GuiBattlePort::useAbility(const FixedName&) {
    static Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "useAbility");
    return false;
}

void GuiBattlePort::startClockStop() {
    static Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "startClockStop");
}

void GuiBattlePort::endPause() {
    static Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "endPause");
}

void GuiBattlePort::requestRestart() {
    static Varn::Kiva::Engine::SaidOnce said;
    sayAbsent(said, "requestRestart");
}

void setGuiBattlePort(GuiBattlePort* port) { gPort = port ? port : &gDefaultPort; }

GuiBattlePort& guiBattlePort() { return *gPort; }

}  // namespace vireo::gui
