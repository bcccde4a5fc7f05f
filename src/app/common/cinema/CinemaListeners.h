// The cinema of a schedule: the cinema context that started a schedule of the cutscene player
// (kept in the scheduler's user word when it plays), null for any other schedule. The game's
// clips and listeners act for that context.
#pragma once

namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class Scheduler;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace vireo::cinema {

class CinemaContext;

CinemaContext* cinemaContextOf(const ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler);
CinemaContext* cinemaContextOfClip(const ::Varn::Kiva::Engine::Cut::Scheduler::IClip* clip);

}  // namespace vireo::cinema
