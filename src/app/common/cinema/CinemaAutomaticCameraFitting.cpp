// Fits a two-key move into the collision world: floors and ceilings, walls in front of the
// camera, and a time-bounded slide along the move to a visible spot.
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <app/common/cinema/CinemaAutomaticCameraMath.h>

#include <plat/os/Clock.h>

namespace vireo::cinema {

using namespace autocam;

namespace {

constexpr std::uint32_t kFloorMask = 2;
constexpr std::uint32_t kObstacleMask = 0x800;
// The report texts say, in order: the camera ray met floor collision but none lies straight above
// or below the camera; the distance is 2 m or less; the search ran out of time.
constexpr const char* kNoFloorText =
    "カメラ射線がfloorコリジョンに当たったけど、camposの真上/真下にfloorコリジョンがないぞ！";
constexpr const char* kTooCloseText = "VIEWカメラなのに対象への距離が2m以下になっているよ！大丈夫？";
constexpr const char* kTimeOutText = "時間切れでもう頑張れない…このカットでカメラは静止にする";

// Halves c toward goal until O sees c; false after the time budget or the halving bound.
bool searchVisible(AutoCameraWorld& world, const AutoVector& o, AutoVector start, const AutoVector& goal,
                   AutoVector* found) {
    const std::uint64_t began = plat::os::microseconds();
    AutoVector c = start;
    for (std::int32_t step = 0; step < CinemaAutomaticCameraGenerator::kSearchHalvingLimit; ++step) {
        // The start itself is not tested, as c moves before the first cast. From 8 m away the
        // tried spots lie 4, 2, 1 m and so on from goal, and the first one seen wins.
        c = mul(add(c, goal), 0.5f);
        if (!world.cast(o, c, kObstacleMask).hit) {
            *found = c;
            return true;
        }
        // Read after the cast, so one spot is tried even if that cast uses up the budget. On
        // failure found stays unwritten.
        if (plat::os::microseconds() - began >= std::uint64_t(CinemaAutomaticCameraGenerator::kSearchBudgetMicroseconds))
            return false;
    }
    return false;
}

}  // namespace

// Gives the hit point only when the surface faces the target. With the target at z 0, the camera
// at z 5 and a wall at z 3 whose normal is -z, the dot product is 5 and the camera comes to z 3.
AutoVector CinemaAutomaticCameraGenerator::pullInFront(const AutoVector& position, const AutoVector& target) {
    const AutoCastHit hit = world_->cast(target, position, kObstacleMask);
    if (hit.hit && dot(hit.normal, sub(target, position)) >= 0.0f) return hit.position;
    return position;
}

// Settles heights first, then obstacles, on local copies that are written back at the end. The
// translation of frame, o, is the point that has to see both keys. Returns 1 when both keys were
// blocked, 2 when only the second was and 3 otherwise; a 1 is what makes retryConversation build
// again.
std::int32_t CinemaAutomaticCameraGenerator::fitCameraMove(AutoVector& position0, AutoVector& target0, AutoVector& up0,
                                                           AutoVector& position1, AutoVector& target1,
                                                           AutoVector& up1, const AutoMatrix& frame,
                                                           const AutoVector& head) {
    const AutoVector o = translation(frame);
    const AutoVector sight0 = pt(position0.x, position0.y, position0.z);
    const AutoVector sight1 = pt(position1.x, position1.y, position1.z);
    AutoVector p0 = sight0, p1 = sight1;
    AutoVector t0 = pt(target0.x, target0.y, target0.z), t1 = pt(target1.x, target1.y, target1.z);
    AutoVector u0 = pt(up0.x, up0.y, up0.z), u1 = pt(up1.x, up1.y, up1.z);
    const float l0 = length(sub(p0, t0));

    // Floors and ceilings crossed by the sight lines.
    {
        AutoVector* keys[2] = {&p0, &p1};
        const AutoVector sights[2] = {sight0, sight1};
        float height[2] = {p0.y, p1.y};
        float normalY[2] = {0.0f, 0.0f};
        bool any = false;
        for (int k = 0; k < 2; ++k) {
            const AutoCastHit crossing = world_->cast(o, sights[k], kFloorMask);
            if (!crossing.hit) continue;
            // An upward normal sends the probe 3 m up to a floor over the camera, any other 3 m
            // down to a ceiling below it. Without a hit in that reach the key keeps its height.
            const float dy = crossing.normal.y > 0.0f ? 3.0f : -3.0f;
            const AutoVector& p = *keys[k];
            const AutoCastHit floor = world_->cast(p, pt(p.x, p.y + dy, p.z), kFloorMask);
            if (!floor.hit) {
                world_->report(kReportCode, kNoFloorText);
                continue;
            }
            any = true;
            height[k] = floor.position.y;
            normalY[k] = floor.normal.y;
        }
        if (any) {
            // Opposite normals (one under a floor, one over a ceiling) keep their own heights.
            if (normalY[0] * normalY[1] >= 0.0f) {
                const bool up = normalY[0] > 0.0f || normalY[1] > 0.0f;
                const float h = up ? std::fmax(height[0], height[1]) : std::fmin(height[0], height[1]);
                height[0] = height[1] = h;
            }
            p0.y = height[0];
            p1.y = height[1];
            // Both targets go on the line from camera to o, at the first key's original view
            // length.
            t0 = sub(p0, mul(normalize(sub(p0, o)), l0));
            t1 = sub(p1, mul(normalize(sub(p1, o)), l0));
        }
    }

    const AutoCastHit hit0 = world_->cast(o, sight0, kObstacleMask);
    const AutoCastHit hit1 = world_->cast(o, sight1, kObstacleMask);
    // Only a surface turned toward o blocks; a hit from behind leaves the key alone.
    const bool blocked0 = hit0.hit && dot(hit0.normal, sub(sight0, o)) < 0.0f;
    const bool blocked1 = hit1.hit && dot(hit1.normal, sub(sight1, o)) < 0.0f;
    std::int32_t quality = 3;

    if (blocked0 && blocked1) {
        const AutoVector old0 = p0, old1 = p1;
        float l = length(sub(p0, t0));
        const float a = length(sub(sight0, o));
        p0 = hit0.position;
        const float b = length(sub(p0, o));
        // Distance lost to the wall is regained as height over o: a 5 and b 3 give a rise of 4,
        // and a hit level with o is then 5 away again.
        const float lost = a * a - b * b;
        p0.y = o.y + (lost > 0.0f ? std::sqrt(lost) : 0.0f);
        const AutoCastHit again0 = world_->cast(o, p0, kObstacleMask);
        if (again0.hit) {
            p0 = again0.position;
            const float reach = length(sub(p0, o));
            if (reach < 2.0f) world_->report(kReportCode, kTooCloseText);
            // The view length shrinks with the distance, and the 0.1 minimum keeps the target
            // apart from the camera.
            l = std::fmax(l * reach / a, 0.1f);
        }
        const AutoVector view0 = normalize(sub(p0, head));
        t0 = sub(p0, mul(view0, l));
        // The inner product is the old sideways axis; crossing the new view with it gives an up at
        // right angles to that view.
        u0 = cross(view0, cross(u0, normalize(sub(old0, o))));

        // Swings the new first key about o by the old horizontal angle between the keys, so both
        // share height and radius unless the next cast shortens this one.
        p1 = turnArcAbout(o, normalize(flat(sub(old0, o))), normalize(flat(sub(old1, o))), p0);
        float l1 = l;
        const AutoCastHit again1 = world_->cast(o, p1, kObstacleMask);
        if (again1.hit) {
            p1 = again1.position;
            const float reach = length(sub(p1, o));
            if (reach < 2.0f) world_->report(kReportCode, kTooCloseText);
            l1 = std::fmax(l0 * reach / length(sub(sight1, o)), 0.1f);
        }
        const AutoVector view1 = normalize(sub(p1, head));
        t1 = sub(p1, mul(view1, l1));
        u1 = cross(view1, cross(u1, normalize(flat(sub(old1, o)))));
        quality = 1;
    } else if (blocked0) {
        // Carries p1 on by the same arc again: keys at 0 and 30 degrees give an end at 60, so the
        // move can run on past p1.
        const AutoVector end = turnArcAbout(o, normalize(sub(p0, o)), normalize(sub(p1, o)), p1);
        AutoVector start0, end1;
        const bool found0 = searchVisible(*world_, o, p0, p1, &start0);
        const bool found1 = searchVisible(*world_, o, end, p1, &end1);
        if (found0) {
            // Uses p1 and t1 as they were, so this has to come before the found1 block changes
            // them.
            const AutoVector from = normalize(sub(p1, o)), to = normalize(sub(start0, o));
            p0 = start0;
            t0 = turnArcAbout(o, from, to, t1);
            u0 = turnArc(from, to, u1);
        } else {
            p0 = p1;
            t0 = t1;
            world_->report(kReportCode, kTimeOutText);
        }
        if (found1) {
            const AutoVector from = normalize(sub(p1, o)), to = normalize(sub(end1, o));
            p1 = end1;
            t1 = turnArcAbout(o, from, to, t1);
            u1 = turnArc(from, to, u1);
        }
        quality = 3;
    } else if (blocked1) {
        AutoVector visible;
        if (searchVisible(*world_, o, p1, p0, &visible)) {
            // The first key is free, so its target, turned by the arc between the two camera
            // directions, serves the second.
            t1 = turnArcAbout(o, normalize(sub(p0, o)), normalize(sub(visible, o)), t0);
            p1 = visible;
        } else {
            p1 = p0;
            t1 = t0;
            world_->report(kReportCode, kTimeOutText);
        }
        quality = 2;
    }

    position0 = p0;
    position1 = p1;
    target0 = t0;
    target1 = t1;
    up0 = AutoVector(u0.x, u0.y, u0.z, up0.w);
    up1 = AutoVector(u1.x, u1.y, u1.z, up1.w);
    return quality;
}

}  // namespace vireo::cinema
