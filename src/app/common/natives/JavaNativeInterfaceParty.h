// The script class Party: the current party as scripts form it (who joins, who fights, who
// leads), over the database's party operations, which answer -1 or false while the party
// manager or the current party does not exist. The application joins these rows into the one
// native table it installs.
#pragma once
#include <cstddef>

#include <app/common/lang/java/vm/JavaVm.h>

namespace vireo::lang::java::natives {

const NativeRow* partyRows();
std::size_t partyRowCount();

}  // namespace vireo::lang::java::natives
