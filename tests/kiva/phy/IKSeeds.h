// The IK images the IK fuzz target starts from (its seed writer and smoke test): one kind-7
// object with foot placement, foot fixation, a refused kind, a zero entry and a hip rotate
// with a leg entry, in either byte order.
#pragma once
#include <vector>

#include "PhbWriter.h"

namespace phbtest {

inline std::vector<unsigned char> WriteIKLegs(bool bigEndian) {
    PhbWriter w(bigEndian);
    w.Header(288);
    const std::size_t ik = w.Object(7, "legs", true, 0, 36);
    FootPlacementFields foot;
    foot.hasScale = true;
    const std::size_t placement = WriteFootPlacement(w, foot);
    FootFixationFields fix;
    const std::size_t fixation = WriteFootFixation(w, fix);
    const std::size_t odd = IKObjectHead(w, 3, "odd", 116);
    const std::size_t hips = IKObjectHead(w, 11, "hips", 28);
    JointRef(w, hips + 12, "root");
    const std::size_t leg = IKObjectHead(w, 0, "", 24);
    JointRef(w, leg + 12, "ankle"), JointRef(w, leg + 16, "knee"), JointRef(w, leg + 20, "hip");
    w.RefList(hips + 20, {leg});
    w.RefList(ik + 24, {placement, fixation, odd, 0, hips});
    w.Objects({ik});
    return w.bytes;
}

}  // namespace phbtest
