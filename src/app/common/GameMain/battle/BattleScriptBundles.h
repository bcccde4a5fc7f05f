// The battle data loader's script bundle goes to the script machine: its class files load
// in entry order into the loader's handle table, and the handles unload in reverse order.
#pragma once

namespace vireo {

// Installs the hooks (or, with false, removes them). Main thread, at start-up and teardown.
void installBattleScriptBundles(bool on);

}  // namespace vireo
