// Writes the IK data fuzz seeds into the folder named by the first argument: blocks of
// versions 2 and 3 with every table, an empty block, a skipped constraint, and two layers of
// joint-chain solvers that build a working controller, and one payload of every kind 4-7.
#include <cstdio>
#include <string>

#include <writers/IKDataWriter.h>

namespace {

// Pairs of file name and text description. A line belongs to the layer, solver or constraint
// opened last before it, and "-" stands for no name. Constraint flags are hexadecimal. "preset
// stand 0 1" means first item 0 and one item, so the item lines must supply enough entries for the
// ranges that the presets name.
const char* const kSeeds[][2] = {
    {"arm-v3.fbib", "version 3\njoints root spine upper_arm hand -\nelements hand_tip\nlayer\n"
                    "solver 1 spine spine upper_arm hand\nconstraint 0 1 hand\nconstraint 1 2 upper_arm\n"
                    "constraint 2 8000000 -\nlayer\nsolver 4 hand\nitem upper_arm 1 0.5 0\nitem hand 0 0 1\n"
                    "preset wave_the_right_hand 0 2\nangles bend 90 -45 0 180\nfat spine 3 1 1\n"
                    "point tip hand 0.25 -1 2\n"},
    {"leg-v2.fbib", "version 2\njoints hips knee foot\nlayer\nsolver 0 hips\nsolver 1 hips hips knee foot\n"
                    "constraint 0 3 foot\nitem knee 1 1 1\npreset stand 0 1\n"},
    {"empty-v3.fbib", "version 3\n"},
    {"solvers-v3.fbib", "version 3\njoints hand head\nlayer\nsolver 0 root\nsolver 4 head\n"
                        "constraint 3 C0000029 head spine\nconstraint 3 60000001 head -\nsolver 1 spine spine hand\n"
                        "solver 2 upper_arm\nconstraint 0 1 hand\nsolver 3 upper_arm upper_arm forearm hand\ntwist 50\n"
                        "constraint 1 1 hand\n"},
    {"chains-v3.fbib", "version 3\njoints hand head foot\nelements hand_tip\nlayer\n"
                       "solver 1 spine spine upper_arm forearm hand\nconstraint 0 1 hand\nconstraint 2 1 forearm\n"
                       "solver 1 head head\nconstraint 1 3 head\nconstraint 0 1 root\nlayer\n"
                       "solver 1 hips hips knee foot\nconstraint 0 1 foot\nconstraint 1 0 knee\n"
                       "item forearm 0.5 0.5 0.5\npreset rest 0 1\nfat spine 3 1 1\npoint tip hand 0.25 0 0\n"},
    {"kinds-v3.fbib", "version 3\njoints root spine hand head upper_arm\nlayer\nsolver 0 root\nconstraint 4 1 root\n"
                      "rootadjust 3 2.5\nentry hand - 0.1 0.2 0.3 0.05 0.5\nentry upper_arm head 1 2 3 0.1 1\n"
                      "solver 4 head\nconstraint 5 1 head spine\nlookat -30 20 70 -70 -5 5 10 -10 30 6 6\n"
                      "follower 10 hand spine 0.01 0.02 0.03 0.5\nfollower 0 upper_arm - 0 0 0 0\nsolver 2 hand\n"
                      "constraint 6 1 hand\nfootprobe hand 0 0.08 0 0.5 1\nfootprobe upper_arm 0.1 0 0.2 0.4 0.9\n"
                      "constraint 7 1 upper_arm\nprobe upper_arm 0.5 1 0.02 0.1 0 0\nprobe hand 0.5 1 0.02 0 0 0\n"
                      "solver 2 spine\nconstraint 4 1 spine\nrootadjust 1 0.75\nentry hand head\n"
                      "constraint 4 1 spine\nrootadjust 2 9\n"},
};

}  // namespace

// Returns 0 when the loop has gone through the seeds, 1 at the first file that fails and 2 on
// wrong usage. Files written before a failure stay in the folder, and the folder must exist, since
// fopen does not create it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const auto& seed : kSeeds) {
        // The text is turned into a binary block in memory first, so a seed changes with its
        // description and the writer.
        const iktest::IKBlock block = iktest::WriteIKData(seed[1]);
        const std::string path = std::string(argv[1]) + "/" + seed[0];
        // Binary mode matters on platforms where text mode would turn a byte 0x0A into two and
        // shift the offsets behind it.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // With an element size of 1, fwrite returns the number of bytes written, so a short write
        // is seen as a difference from the block's size. A null file ends the test before fwrite
        // is reached.
        if (!file || std::fwrite(block.bytes.data(), 1, block.bytes.size(), file) != block.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            // Passing null to fclose is undefined, and this branch is also taken when fopen
            // failed.
            if (file) std::fclose(file);
            return 1;
        }
        std::fclose(file);
    }
    return 0;
}
