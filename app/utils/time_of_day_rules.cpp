/*
 * Names each rest state, maps the local hour to one, and keeps a single process-wide rule built on
 * that mapping.
 */
#include "app/utils/time_of_day_rules.h"

namespace tuvo {

const char* toString(CompanionRest rest) {
  switch (rest) {
    case CompanionRest::awake:
      return "CompanionRest.awake";
    case CompanionRest::sleepy:
      return "CompanionRest.sleepy";
    case CompanionRest::asleep:
      return "CompanionRest.asleep";
  }
  return "CompanionRest.unknown";
}

CompanionRest companionRestAt(engine::LocalDateTime time) {
  const int hour = engine::fieldsOf(time).hour;
  if (hour >= 22 || hour < 7) return CompanionRest::asleep;
  if (hour < 20) return CompanionRest::awake;
  return CompanionRest::sleepy;
}

TimeOfDayRule<CompanionRest>& TimeOfDayRules::companionRest() {
  // Built at first use with no lifecycle, so it never observes pauses and its timer keeps running
  // while the application is paused.
  static TimeOfDayRule<CompanionRest> rule(companionRestAt);
  return rule;
}

}  // namespace tuvo
