// The IK images the IK fuzz target starts from (its seed writer and smoke test): one kind-7
// object with foot placement, foot fixation, a refused kind, a zero entry, hip rotate and hip
// adjustment with their leg tables, joint placement, two-joint, joint fixation, constraint
// direction with its chain and look-at with its joints and option block, in either byte order.
#pragma once
#include <vector>

#include <writers/PhbWriter.h>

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
    HipLegFields left, right;
    left.name = "left", right.name = "right", right.hip = "thigh";
    HipRotateFields rotateFields;
    rotateFields.factor = 0.5f;
    const std::size_t rotate = WriteHipRotate(w, rotateFields, {WriteHipLeg(w, left), WriteHipLeg(w, right)});
    HipAdjustmentFields adjustFields;
    adjustFields.blendTime = 0.2f, adjustFields.threshold = 0.05f;
    const std::size_t adjust = WriteHipAdjustment(w, adjustFields, {WriteHipLeg(w, left), WriteHipLeg(w, right)});
    JointPlacementFields toe;
    toe.blendTime = 0.1f;
    JointPlacementFields toeJoint;
    toeJoint.contactJoint = "toe", toeJoint.acrossHinge = true;
    TwoJointFields arm, reach;
    reach.end = "";
    const std::size_t twoJoint = WriteTwoJoint(w, arm), offsetForm = WriteTwoJoint(w, reach);
    JointFixationFields hold;
    hold.keepPosition = 1;
    ConstraintDirectionFields aimFields;
    aimFields.aimed = "pelvis", aimFields.forward = "hip", aimFields.interval = 3;
    aimFields.elevationCornerStart = aimFields.azimuthCornerStart = 0.5f;
    DirectionChainFields turn, shift;
    turn.joint = "knee", shift.joint = "toe", shift.mode = 1;
    for (int p = 0; p < 8; ++p) turn.poses[p][p % 3] = 10.0f * float(p + 1), shift.poses[p][1] = 0.01f * float(p);
    LookAtFields lookFields;
    lookFields.reference = "ankle", lookFields.options = true, lookFields.optionBits = 0x1F;
    lookFields.retargetMax = 4, lookFields.retargetMin = 1, lookFields.reversalMode = 1, lookFields.reversalValue = 0.5f;
    lookFields.cornerStartPitch = lookFields.cornerStartYaw = 0.5f;
    LookAtJointFields lookKnee, lookHip;
    lookKnee.joint = "knee", lookKnee.delay = 2, lookHip.joint = "hip";
    for (int p = 0; p < 8; ++p) lookKnee.poses[p][p % 3] = 5.0f * float(p + 1), lookHip.poses[p][1] = -3.0f * float(p);
    const std::size_t look = WriteLookAt(w, lookFields, {WriteLookAtJoint(w, lookKnee), WriteLookAtJoint(w, lookHip)});
    const std::size_t aim =
        WriteConstraintDirection(w, aimFields, {WriteDirectionChainJoint(w, turn), WriteDirectionChainJoint(w, shift)});
    w.RefList(ik + 24, {placement, fixation, odd, 0, rotate, adjust, WriteJointPlacement(w, toe),
                        WriteJointPlacement(w, toeJoint), twoJoint, offsetForm, WriteJointFixation(w, hold), aim, look});
    w.Objects({ik});
    return w.bytes;
}

}  // namespace phbtest
