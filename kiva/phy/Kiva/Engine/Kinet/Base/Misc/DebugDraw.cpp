/*
 * Breaks each shape into straight segments in the frame's local space and sends them through Line,
 * which hands over the matrix so that the renderer transforms the points. Curves are walked by
 * joining each new point to the one before. DrawConeLimit builds on DrawLimitEllipse and
 * transforms its label positions itself, because DrawText takes no matrix.
 */
#include <Kiva/Engine/Kinet/Base/Misc/DebugDraw.h>

#include <cmath>
#include <initializer_list>

#include <Kiva/Engine/Kinet/Base/Misc/FormatString.h>

namespace Varn::Kiva::Engine::Kinet::Base::Misc {

namespace {

constexpr double kPi = 3.1415927410125732;

void Line(IDebugRenderable* r, const Matrix44& frame, const Vector& a, const Vector& b) {
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    // The renderer reads 16 floats from this address, so the four rows must lie one after the
    // other in memory.
    r->DrawLine(&frame.row[0].x, pa, pb);
}

Vector Add(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
Vector Scale(const Vector& a, float k) { return Vector(a.x * k, a.y * k, a.z * k, a.w * k); }

}  // namespace

void DrawSector(IDebugRenderable* r, const Matrix44& frame, float angle0, float angle1, float radius0, float radius1,
                const Vector& axisU, const Vector& axisV, int segmentsPerQuarter) {
    if (angle0 > angle1) {
        const float t = angle0;
        angle0 = angle1;
        angle1 = t;
    }
    const float span = angle1 - angle0;
    // The swap above made span non-negative, so n is at least 1 for a non-negative segment count
    // and the division by n below holds. A span of 1 radian at 8 segments per quarter gives 1 +
    // int(5.09) = 6.
    const int n = 1 + int(2.0 * segmentsPerQuarter * double(span) / kPi);
    const Vector centre(0, 0, 0, 1);
    // Starting at the centre makes the first line drawn the opening edge of the sector.
    Vector previous = centre;
    for (int i = 0; i <= n; ++i) {
        const float t = float(i) / float(n);
        const float theta = angle0 + t * span;
        const float radius = radius0 + t * (radius1 - radius0);
        const Vector point =
            Add(Add(Scale(axisU, std::cos(theta) * radius), Scale(axisV, std::sin(theta) * radius)), centre);
        Line(r, frame, previous, point);
        previous = point;
    }
    Line(r, frame, previous, centre);
}

void DrawCone(IDebugRenderable* r, const Matrix44& frame, float radius, float height) {
    const Vector apex(0, 0, 0, 1), centre(0, 0, height, 1);
    Vector previous;
    // Steps of 30 degrees; step 12 falls on step 0 again, which closes the rim.
    for (int i = 0; i <= 12; ++i) {
        const float theta = float(i) * 6.2831855f / 12.0f;
        const Vector point(centre.x + radius * std::cos(theta), centre.y + radius * std::sin(theta), centre.z, 1);
        Line(r, frame, apex, point);
        if (i > 0) Line(r, frame, previous, point);
        previous = point;
    }
}

void DrawLimitEllipse(IDebugRenderable* r, const Matrix44& frame, float extentA, float extentB, float extentC,
                      float extentD, int segments) {
    float pc = 1.0f, ps = 0.0f;
    for (int i = 1; i <= segments; ++i) {
        const float theta = float(double(i) * kPi * 0.5 / double(segments));
        const float c = std::cos(theta), s = std::sin(theta);
        // The four pairings of x and y extents give one quarter each, so unequal limits still meet
        // on the axes.
        const float xs[4] = {extentA, extentA, extentB, extentB}, ys[4] = {extentC, extentD, extentC, extentD};
        for (int q = 0; q < 4; ++q)
            Line(r, frame, Vector(xs[q] * pc, ys[q] * ps, 0, 1), Vector(xs[q] * c, ys[q] * s, 0, 1));
        pc = c, ps = s;
    }
}

void DrawConeLimit(IDebugRenderable* r, const Matrix44& frame, float length, float angleLeft, float angleRight,
                   float angleUp, float angleDown) {
    // Each extent keeps the sign of its angle. Length 2 and a right angle of 30 degrees give eR =
    // 1, so pR is (1, 0, 2).
    const float eL = length * std::sin(angleLeft), eR = length * std::sin(angleRight);
    const float eU = length * std::sin(angleUp), eD = length * std::sin(angleDown);
    const Vector centre(0, 0, length, 1), origin(0, 0, 0, 1);
    const Vector pR(eR, 0, length, 1), pL(eL, 0, length, 1), pU(0, eU, length, 1), pD(0, eD, length, 1);
    for (const Vector* p : {&pR, &pL, &pU, &pD}) Line(r, frame, origin, *p);
    // Same axes as frame with the origin moved to the limit plane, because DrawLimitEllipse draws
    // at z = 0.
    Matrix44 second = frame;
    frame.transformPoint(second.row[3], centre);
    second.row[3].w = 1.0f;
    DrawLimitEllipse(r, second, eL, eR, eU, eD, 4);
    struct Label {
        const char* format;
        float angle;
        const Vector* at;
    } labels[] = {{"R:%.2f", angleRight, &pR}, {"L:%.2f", angleLeft, &pL}, {"U:%.2f", angleUp, &pU},
                  {"D:%.2f", angleDown, &pD}};
    for (const Label& label : labels) {
        char text[kFormatStringSize];
        // An angle of 0.5 radians to the right prints as "R:28.65".
        FormatString(text, label.format, double(label.angle) * 180.0 / kPi);
        Vector w;
        frame.transformPoint(w, *label.at);
        const float position[3] = {w.x, w.y, w.z};
        r->DrawText(position, text);
    }
}

}  // namespace Varn::Kiva::Engine::Kinet::Base::Misc
