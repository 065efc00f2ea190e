/*
 * Keeps the times that the rest-pose choice depends on and leaves the pose itself to
 * TuvoZizozDialogueHelper. tapped records night taps, restPose asks the helper and clears those
 * times, and settle compares rest classes and applies the grace period.
 */
#include "app/tuvo_zizoz/rest_pose_policy.h"

#include "app/tuvo_zizoz/tuvo_zizoz_dialogue_helper.h"
#include "app/utils/time_utils.h"

namespace tuvo {

RestPosePolicy::RestPosePolicy(engine::AppLifecycle* lifecycle)
    : _restRule(companionRestAt, lifecycle) {}

void RestPosePolicy::tapped(TuvoFlowType shown) {
  // Taps outside the night record nothing; restPose clears the night times once the rest is no
  // longer asleep.
  if (rest() != CompanionRest::asleep) return;
  const engine::LocalDateTime now = getTuvoTime();
  switch (TuvoZizozDialogueHelper::restClassOf(shown)) {
    case CompanionRest::asleep:
      // Waking from sleep starts the wake from now and drops any earlier yawn tap, so the helper
      // times it from this tap alone.
      _wokeAt = now;
      _sleepyClickAt.reset();
      return;
    case CompanionRest::sleepy:
      _sleepyClickAt = now;
      return;
    case CompanionRest::awake:
      // A tap on an awake pose at night keeps it awake a while.
      _wokeAt = now;
      return;
  }
}

TuvoFlowType RestPosePolicy::restPose() {
  const CompanionRest rest = this->rest();
  const TuvoFlowType pose =
      TuvoZizozDialogueHelper::restPose(rest, getTuvoTime(), _wokeAt, _sleepyClickAt);
  // The night is over, or the character has gone back to sleep.
  if (rest != CompanionRest::asleep || pose == TuvoFlowType::asleep) {
    _wokeAt.reset();
    _sleepyClickAt.reset();
  }
  return pose;
}

bool RestPosePolicy::poseChangeDue(TuvoFlowType shown) {
  return TuvoZizozDialogueHelper::restClassOf(shown) !=
         TuvoZizozDialogueHelper::restClassOf(restPose());
}

std::optional<TuvoFlowType> RestPosePolicy::settle(TuvoFlowType shown, bool naturalMoment) {
  const TuvoFlowType wanted = restPose();
  // Only the rest class counts. A matching class also drops any pending wait, so a later mismatch
  // starts its 120 s afresh.
  if (TuvoZizozDialogueHelper::restClassOf(shown) == TuvoZizozDialogueHelper::restClassOf(wanted)) {
    _poseDueSince.reset();
    return std::nullopt;
  }
  const engine::LocalDateTime now = getTuvoTime();
  // The first mismatching call starts the grace period and later calls keep that start. For
  // example, if a change is due from 22:00:00, an unnatural moment at 22:01:00 gives none and one
  // at 22:02:00 gives the wanted pose.
  if (!_poseDueSince) _poseDueSince = now;
  if (!naturalMoment && realTimeBetween(*_poseDueSince, now) < kPoseChangeGrace) {
    return std::nullopt;
  }
  _poseDueSince.reset();
  return wanted;
}

}  // namespace tuvo
