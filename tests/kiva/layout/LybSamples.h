// Sample layouts for the layout build fuzz target's seeds and its smoke test.
#pragma once
#include <string>
#include <vector>

#include <writers/LybWriter.h>

namespace laytest {

// A layout of a 3 x 2 grid with a background settings record, instances in two blocks (one
// block of two folders), an always-present instance, a shared folder, a unit tree of two
// levels placed by an instance, and two sound-effect blend boxes (named and preset).
inline std::vector<std::uint8_t> BuildSampleLayout(int variant) {
    // Records are written first and then referred to by the values Record, Instance and UnitTree
    // return, so a base has to exist before an instance names it, and an instance before a folder
    // lists it.
    laytest::LybWriter w;
    const char* chip[] = {"BaseObjects/BG/BGChipBaseObject", "BaseObjects/BaseObject"};
    const char* box[] = {"BaseObjects/TriggerBox/TriggerBoxBaseObject", "BaseObjects/BaseObject"};
    const std::uint32_t chipBase = w.Record({chip[0], chip[1]}, "Chip", 40);
    const std::uint32_t boxBase = w.Record({box[0], box[1]}, "Box", 40);
    for (const char* name : {"Settings", "Settings_BG"}) {
        const std::uint32_t s = w.Record({"MiscObjects/LaySettings/LaySettingsObject"}, name, 136);
        const float size[3] = {50, 10, 50};
        const std::uint32_t counts[3] = {3, 1, 2};
        // The three sizes go to offsets 96, 100 and 104 and the three counts to 112, 116 and 120,
        // which gives 3 cells along x, 1 along y and 2 along z.
        for (std::uint32_t i = 0; i < 3; ++i) {
            w.F32(s + 96 + 4 * i, size[i]);
            w.U32(s + 112 + 4 * i, counts[i]);
        }
        // "Settings" is eight characters long, so name[8] is its closing zero, while "Settings_BG"
        // has the underscore there. The second record alone gets the eight-byte table.
        if (name[8] == '_') {
            const std::uint32_t t = w.Alloc(8);
            w.U32(t, 7), w.U32(t + 4, 70);
            w.Pointer(s, 136, 128, t);
            w.U32(s + 132, 1);
        }
    }
    // One placement is reused for all instances below. Only x is set anew after the loop, so z
    // stays 20 for the later ones too.
    laytest::LybWriter::Placement p;
    std::vector<std::uint32_t> inBlock;
    for (int i = 0; i < 4; ++i) {
        // x runs through 10, 40, 70 and 100. Even instances use the chip base and odd ones the box
        // base.
        p.position[0] = 10.0f + 30.0f * float(i);
        p.position[2] = 20.0f;
        inBlock.push_back(w.Instance(("I" + std::to_string(i)).c_str(), i % 2 ? boxBase : chipBase, p, 0x1));
    }
    p.position[0] = 5.0f;
    w.Instance("Always", boxBase, p, 0x3);
    laytest::LybWriter::Unit root;
    root.id = 1;
    laytest::LybWriter::UnitMember m;
    m.baseRecord = boxBase;
    m.key = 1;
    m.id = "M1";
    // The braces copy m, so changing it for the child below leaves the root's member as it was.
    // For the same reason the child is filled in before it goes into root.children.
    root.members = {m};
    laytest::LybWriter::Unit child;
    child.id = 2;
    m.key = 2;
    m.id = "M2";
    m.baseRecord = chipBase;
    child.members = {m};
    root.children = {child};
    const std::uint32_t tree = w.UnitTree("Tree", root);
    p.position[0] = 70.0f;
    const std::uint32_t treeInst = w.Instance("TreeInst", tree, p, 0x1, 0, 0, 96);
    // The first numbers of the pairs, 1 and 2, match the unit ids and member keys set above.
    w.UnitTypeData(treeInst, {{1, 1}, {2, 1}});
    const char* divide[] = {"RefObjects/SharedFolder/DivideMap/DivideMapFolderObject",
                            "RefObjects/SharedFolder/SharedFolderObject"};
    // The first and third rows name the same block, so block 0,0 is spread over two folders: one
    // with I0, I1 and the tree instance, one with I3.
    const std::int16_t blocks[3][2] = {{0, 0}, {2, 1}, {0, 0}};
    for (int b = 0; b < 3; ++b) {
        const std::uint32_t d = w.Record({divide[0], divide[1]}, "Block", 60);
        // Going through uint16 keeps the upper half of the word zero: -1 would be stored as
        // 0x0000FFFF, not 0xFFFFFFFF.
        w.U32(d + 48, std::uint32_t(std::uint16_t(blocks[b][0])));
        w.U32(d + 56, std::uint32_t(std::uint16_t(blocks[b][1])));
        if (b == 0) w.Children(d, 60, {inBlock[0], inBlock[1], treeInst});
        if (b == 1) w.Children(d, 60, {inBlock[2]});
        if (b == 2) w.Children(d, 60, {inBlock[3]});
    }
    const std::uint32_t shared = w.Record({"RefObjects/SharedFolder/SharedFolderObject"}, "Props", 40);
    // I1 and I3 are already children of block folders, so these two instances are reached from two
    // folders each.
    w.Children(shared, 40, {inBlock[1], inBlock[3]});
    w.Record({"DrawEnvObjects/DrawEnv/DrawEnvObject"}, "Env", 32);
    const char* sound[] = {"BaseObjects/SE/SEBaseObject", "BaseObjects/BaseObject"};
    for (std::uint8_t kind = 0; kind < 2; ++kind) {
        const std::uint32_t base = w.Record({sound[0], sound[1]}, kind ? "Presets" : "Named", 48);
        w.U8(base + 40, 10);
        const char names[] = "Always\0I0";
        // sizeof names is 10: "Always" and "I0", each with its closing zero. The block is thus 12
        // bytes, with the kind at 0 and the names from 2.
        const std::uint32_t block = w.Alloc(2 + sizeof names);
        w.U8(block, kind);
        for (std::uint32_t i = 0; i < sizeof names; ++i) w.U8(block + 2 + i, std::uint8_t(names[i]));
        w.Pointer(base, 48, 36, block);
        p.position[0] = 5.0f + float(kind);
        w.Instance(kind ? "PresetBox" : "NamedBox", base, p, 0x3);
    }
    // Variants 0, 1 and 2 pass their own number as the form. Variant 3 passes form 0 again and
    // differs from variant 0 only in the second argument.
    return w.Build(std::uint8_t(variant % 3), variant == 3).image;
}


}  // namespace laytest
