// The writer-built effect resource files the fuzz seeds and the fuzz smoke tests start from.
#pragma once
#include <writers/VfxResourceWriter.h>

#include <vector>

#include "VfxModelSample.h"

namespace vfxtest {

inline fixtures::VfxAnimationDescription SampleAnimationFile() {
    fixtures::VfxAnimationDescription d;
    d.names = {"turn"};
    d.keyLists = {{7, {{0.0f, 1.0f}, {0.5f, -1.0f}}}};
    d.tracks = {{9, {1, 2, 3, 4, 5, 6}, {0.25f, 0.5f, 0.75f}, {1, 2, 3, 4}, {10, 20}}};
    return d;
}

inline fixtures::VfxInstanceDescription SampleInstanceFile() {
    fixtures::VfxInstanceDescription d;
    d.names[0] = {"inst"};
    d.transforms = {{}};
    fixtures::VfxInstanceDescription::Arrays a;
    for (auto& integers : a.integers) integers = {1, 2};
    a.floats = {1.5f, 2.5f};
    d.arrays[1] = {a};
    d.shorts[0] = {{1, {0, 0}, {4, 5}}};
    return d;
}

// Model files of every layout the object reader takes, in both orders.
inline std::vector<fixtures::Bytes> ModelSeeds() {
    std::vector<fixtures::Bytes> seeds;
    for (bool big : {false, true}) {
        seeds.push_back(fixtures::WriteVfxModel(SampleModel(), 4, 0, big));
        seeds.push_back(fixtures::WriteVfxModel(SampleModel(), 3, 0, big));
        seeds.push_back(fixtures::WriteVfxModel(SampleModel(), 2, 1, big));
        seeds.push_back(fixtures::WriteVfxModel(SampleModel(), 2, 0, big));
    }
    return seeds;
}

// Images of version 4 of the three kinds, in both orders.
inline std::vector<fixtures::Bytes> ImageSeeds() {
    std::vector<fixtures::Bytes> seeds;
    for (bool big : {false, true}) {
        seeds.push_back(fixtures::WriteVfxModel(SampleModel(), 4, 0, big));
        seeds.push_back(fixtures::WriteVfxAnimation(SampleAnimationFile(), 4, big));
        seeds.push_back(fixtures::WriteVfxInstance(SampleInstanceFile(), 4, big));
    }
    return seeds;
}

// Files of versions 1 and 2 of the three kinds, in both orders.
inline std::vector<fixtures::Bytes> LoaderSeeds() {
    fixtures::VfxAnimationDescription animation = SampleAnimationFile();
    animation.keyLists[0].oldKeys = {{{1, 2, 3, 4}, 5}};
    std::vector<fixtures::Bytes> seeds;
    for (bool big : {false, true}) {
        seeds.push_back(fixtures::WriteVfxModel(SampleModel(), 2, 1, big));
        seeds.push_back(fixtures::WriteVfxModel(SampleModel(), 2, 0, big));
        seeds.push_back(fixtures::WriteVfxModel(SampleModel(), 1, 0, big));
        seeds.push_back(fixtures::WriteVfxAnimation(animation, 2, big));
        seeds.push_back(fixtures::WriteVfxInstance(SampleInstanceFile(), 2, big));
    }
    return seeds;
}

}  // namespace vfxtest
