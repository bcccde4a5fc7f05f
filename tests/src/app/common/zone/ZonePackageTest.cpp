// Zone and zone-package names, pair names and archive kinds.
#include <gtest/gtest.h>

#include <app/common/zone/ZonePackage.h>

namespace {

namespace z = vireo::zone;

// Names pad the zone to at least four digits: -5 is clamped to 0 and gives z0000, while 12345
// keeps all five digits.
TEST(ZonePackageTest, ZoneNames) {
    struct Case {
        std::int32_t zone;
        const char* name;
    };
    const Case cases[] = {{-5, "z0000"}, {0, "z0000"}, {100, "z0100"}, {110, "z0110"}, {12345, "z12345"}};
    for (const Case& c : cases) {
        char name[z::kZoneNameSize];
        z::makeZoneName(c.zone, name);
        EXPECT_STREQ(name, c.name) << c.zone;
    }
}

TEST(ZonePackageTest, PackageNamesPairNamesAndKinds) {
    struct Case {
        std::int32_t zone, area, part;
        const char* letter;
        bool resident;
        const char* package;
        const char* pair;
        std::int32_t kind;
    };
    // The pair name is the zone and then part * 8 + area, each as seven hex digits: zone 110, part
    // 1, area 0 gives 6e and 8. The package name counts parts from one but leaves the first
    // unnumbered, so part 1 is img2. Kinds are 11 for part 0 and 7 for later parts, one less when
    // resident.
    const Case cases[] = {
        {100, 0, 0, "", false, "zone/vireo_z0100_img.win32.bin", "0000064_0000000", 11},
        {100, 0, 0, "", true, "zone/vireo_z0100_img.win32.bin", "0000064_0000000", 10},
        {110, 0, 1, "", false, "zone/vireo_z0110_img2.win32.bin", "000006e_0000008", 7},
        {110, 0, 1, "", true, "zone/vireo_z0110_img2.win32.bin", "000006e_0000008", 6},
        {160, 2, 0, "u", false, "zone/vireo_z0160u_img.win32.bin", "00000a0_0000002", 11},
        {120, 5, 2, "", true, "zone/vireo_z0120_img3.win32.bin", "0000078_0000010", 6},  // area 5 counts as 0
    };
    for (const Case& c : cases) {
        char package[z::kZonePackageNameSize];
        // A pair name takes 15 characters plus the terminator, so kZoneNameSize must be at least
        // 16.
        char pair[z::kZoneNameSize];
        z::makeZonePackageName(c.zone, c.letter, c.part, package);
        z::makeZonePackagePairName(c.zone, c.area, c.part, pair);
        EXPECT_STREQ(package, c.package);
        EXPECT_STREQ(pair, c.pair);
        EXPECT_EQ(z::zonePackageArchiveKind(c.part, c.resident), c.kind) << c.package;
    }
}

}  // namespace
