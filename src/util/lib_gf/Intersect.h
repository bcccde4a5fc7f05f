// Intersection and overlap tests between segments, points and shapes: boxes (at the origin
// or oriented by a rigid matrix whose row 3 is the centre), spheres, cylinders with flat
// caps, capsules and rounded boxes. A test reports whether it hit and, for most tests, a
// contact point (w 1) and a unit normal through out arguments, which it may write even on
// a miss. Degenerate input (zero-length directions) gives false or non-finite values;
// callers pass distinct points.
#pragma once

#include <util/lib_gf/Geometry.h>

namespace Gf {

// Corner i of a box has -E on x when bit 0 of i is set, on y for bit 1, on z for bit 2,
// +E otherwise: corner 0 is (+x, +y, +z), corner 7 (-x, -y, -z).
void boxCorners(Vector out[8], const Matrix44& m, const Vector& e);
// The twelve box edges as corner pairs.
extern const int BoxEdgeTable[12][2];

bool pointInAabb(const Vector& p, const Vector& min, const Vector& max);  // inclusive
bool pointInBox(const Vector& p, const Vector& e, const Matrix44& m);
// Within r of the axis line and between the two cap planes.
bool pointInCylinder(const Vector& p, const Vector& a, const Vector& b, float r);

void nearestOnSphere(Vector& point, Vector& normal, const Vector& p, const Vector& c, float r);
// Nearest point of the box surface to p. True when p is inside or the nearest point lies on a
// face; false on an edge or corner.
bool nearestOnAabb(Vector& point, Vector& normal, const Vector& p, const Vector& min, const Vector& max);
bool nearestOnBox(Vector& point, Vector& normal, const Vector& p, const Matrix44& m, const Vector& e);
// Nearest point of the cylinder surface to p; false when it lies on a rim.
bool nearestOnCylinder(Vector& point, Vector& normal, const Vector& p, const Vector& a, const Vector& b,
                       float r);

// The two points where the ray meets the sphere, the one with the smaller |t| in nearPoint.
// False when the ray misses (the points are then meaningless).
bool intersectRaySphere(Vector& nearPoint, Vector& farPoint, const Vector& origin, const Vector& dir,
                        const Vector& c, float r);

// First crossing of the segment p0-p1 with a face of the box [-e, e]. The normal is the
// face's outward axis, reversed when insideOut is set and p0 lies inside the box.
bool intersectSegmentAabb(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& e,
                          bool insideOut);
// The same for an oriented box; hit and normal in world space.
bool intersectSegmentBox(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& e,
                         const Matrix44& m, bool insideOut);
// The entry point, or the exit point when p0 is inside; false when the segment lies wholly
// inside or misses.
bool intersectSegmentSphere(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& c,
                            float r);
// The first of cap a, cap b, side entry, side exit that the segment meets.
bool intersectSegmentCylinder(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& a,
                              const Vector& b, float r);
// Sphere at a, sphere at b, then the cylinder between them.
bool intersectSegmentCapsule(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& a,
                             const Vector& b, float r);
// The box [-e, e] grown by r with edges and corners rounded by r.
bool intersectSegmentRoundedAabb(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, float r,
                                 const Vector& e);
bool intersectSegmentRoundedBox(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, float r,
                                const Vector& e, const Matrix44& m);

// One-way overlap of box A with box B. With every corner of A inside B the contact is the
// nearest point of B's surface to A's centre; when edges of A cross B's surface the contact
// is the mean of the crossing points with the summed normals (normalised).
bool boxCornersInBox(Vector& point, Vector& normal, const Matrix44& ma, const Vector& ea, const Matrix44& mb,
                     const Vector& eb);
// A in B, then B in A. Two boxes crossing without any corner inside the other do not overlap.
bool overlapBoxes(Vector& point, Vector& normal, const Matrix44& ma, const Vector& ea, const Matrix44& mb,
                  const Vector& eb);
// Box against a cylinder whose frame is mc (row 1 the axis, row 3 the centre);
// dims = (radius, half height, ...).
bool overlapBoxCylinder(Vector& point, Vector& normal, const Matrix44& ma, const Vector& ea, const Matrix44& mc,
                        const Vector& dims);

// The point of the whole line through a and b nearest p (w 1); a when a and b coincide.
Vector closestPointOnLine(const Vector& p, const Vector& a, const Vector& b);
// The closest points of the whole lines a0-a1 and b0-b1 (w 1) and their distance. For
// parallel lines pa is a0 and pb the point of the other line nearest it.
float segmentSegmentClosest(Vector& pa, Vector& pb, const Vector& a0, const Vector& a1, const Vector& b0,
                            const Vector& b1);

}  // namespace Gf
