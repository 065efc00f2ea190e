#pragma once

#include <chrono>
#include <optional>

#include "app/utils/time_of_day_rules.h"
#include "app/widgets/characters/tuvo_flows.h"
#include "engine/core/clock.h"

namespace tuvo {

// Decides which rest pose the companion shows and when it changes to it. The time of day wants
// a pose (the default idle by day, the yawn in the evening, sleep at night); a tap at night
// starts a night wake (awake for five minutes, then yawning for five, then asleep again); and a
// pose of another rest class than the wanted one changes at a natural moment of the character's
// animation, or once the change has been due for 120 s.
//
// The policy owns the time-of-day rule it reads: its owner listens to the rule to hear when the
// wanted pose may have changed. The times it keeps are readings of the local clock, compared by
// the real time between them (`realTimeBetween`), so a change of the clocks in the night moves
// none of the waits.
class RestPosePolicy {
 public:
  // A due change waits this long for a natural moment, then is made anyway.
  static constexpr std::chrono::seconds kPoseChangeGrace{120};

  // The rest rule follows `lifecycle` (none: no lifecycle), which must outlive the policy.
  explicit RestPosePolicy(engine::AppLifecycle* lifecycle = nullptr);
  RestPosePolicy(const RestPosePolicy&) = delete;
  RestPosePolicy& operator=(const RestPosePolicy&) = delete;

  // The companion's rest by the hour, with its listeners and its timer.
  TimeOfDayRule<CompanionRest>& restRule() { return _restRule; }
  const TimeOfDayRule<CompanionRest>& restRule() const { return _restRule; }
  // The companion's rest now.
  CompanionRest rest() const { return _restRule.value(); }

  // A tap on the character while it shows `shown`. Only at night is anything kept: a tap on the
  // sleeping character starts a night wake afresh, one on the yawn starts its five sleepy
  // minutes again, and one on a character that is up keeps it up.
  void tapped(TuvoFlowType shown);

  // The rest pose wanted now. Forgets the night-wake times once the night is over or the
  // character has gone back to sleep.
  TuvoFlowType restPose();
  // The rest class of `shown` differs from that of the pose wanted now.
  bool poseChangeDue(TuvoFlowType shown);
  // A moment at which the character, showing `shown`, may change its pose: the pose to rest
  // into now when a change is due and the moment is a natural one or the change has been due
  // for 120 s; none otherwise. Notes since when a change has been due, and forgets it once none
  // is (or once it is made).
  std::optional<TuvoFlowType> settle(TuvoFlowType shown, bool naturalMoment);

  // When the character was last woken or tapped awake at night, and when its yawn was last
  // tapped at night.
  const std::optional<engine::LocalDateTime>& wokeAt() const { return _wokeAt; }
  const std::optional<engine::LocalDateTime>& sleepyClickAt() const { return _sleepyClickAt; }
  // Since when a change of rest pose has been due.
  const std::optional<engine::LocalDateTime>& poseDueSince() const { return _poseDueSince; }

 private:
  TimeOfDayRule<CompanionRest> _restRule;
  std::optional<engine::LocalDateTime> _wokeAt;
  std::optional<engine::LocalDateTime> _sleepyClickAt;
  std::optional<engine::LocalDateTime> _poseDueSince;
};

}  // namespace tuvo
