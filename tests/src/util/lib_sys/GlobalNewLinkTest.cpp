// Names nothing of lib_sys: the library's replacement operators must still be linked in.
#include <gtest/gtest.h>

#include "SpacesFixture.h"

namespace Mem = Varn::Kiva::Engine::Memory;

class GlobalNewLink : public vireo::test::SpacesTest {};

TEST_F(GlobalNewLink, PlainNewLandsInDefaultSpaceWithoutNamingTheLibrary) {
    initializeSpaces();
    auto* p = new long(5);
    EXPECT_EQ(Mem::GetDefaultSpace(), Mem::OwnerOf(p));
    EXPECT_STREQ("Vireo.Global", Mem::GetDefaultSpace()->GetBlockLabel(p));
    delete p;
    finalizeSpaces();
}
