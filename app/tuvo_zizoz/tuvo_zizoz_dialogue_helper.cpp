/*
 * Picks dialogue and flows for the companion from its rest class and a random source. initialFlow
 * asks the RestNow callback, which by default gives the rest at the engine's time.
 * introSequenceForFlow and sequenceForTap choose a pool and pass it to pickGreeting or pickRandom,
 * which draw from the helper's own generator. pickGreeting also seeds a second generator with the
 * five-minute period number, so its shortlist holds still for that period. restPose turns the rest
 * class and the night's wake and tap times into the pose to show.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_dialogue_helper.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "app/utils/time_of_day_rules.h"
#include "app/utils/time_utils.h"

namespace tuvo {
namespace {

constexpr std::int64_t kGreetingPeriodMillis = 300'000;
constexpr std::size_t kGreetingCandidates = 3;

// Rounds towards negative infinity, so that instants before the epoch fall into the
// millisecond they lie in.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  // For example, -1500 / 1000 truncates to -1 with remainder -500, so the result is -2.
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The number of the five-minute period the local clock is in: the greeting pick's seed.
std::int64_t greetingPeriod() {
  const std::int64_t millis = floorDiv(microsecondsSinceEpoch(getTuvoTime()), 1000);
  // For example, 600,000 ms since the epoch is period 2.
  return millis / kGreetingPeriodMillis;  // truncated towards zero
}

}  // namespace

TuvoZizozDialogueHelper::TuvoZizozDialogueHelper(RestNow rest)
    : TuvoZizozDialogueHelper(makeRandomSource(), std::move(rest)) {}

TuvoZizozDialogueHelper::TuvoZizozDialogueHelper(std::shared_ptr<RandomSource> random, RestNow rest)
    : _random(std::move(random)), _rest(std::move(rest)) {
  // Without a callback the rest is read anew at each call, so initialFlow follows the clock.
  if (!_rest) _rest = [] { return companionRestAt(getTuvoTime()); };
}

TuvoFlowType TuvoZizozDialogueHelper::initialFlow() const {
  switch (_rest()) {
    case CompanionRest::asleep:
      return TuvoFlowType::asleep;
    case CompanionRest::sleepy:
      return TuvoFlowType::sleepyYawn;
    case CompanionRest::awake:
      break;
  }
  return TuvoFlowType::defaultIdleZizoz;
}

std::optional<DialogueSequence> TuvoZizozDialogueHelper::introSequenceForFlow(
    TuvoFlowType flowType, const DialoguePools& pools) {
  switch (flowType) {
    case TuvoFlowType::defaultIdleZizoz:
    case TuvoFlowType::happyIdleZizoz:
      return pickGreeting(pools.greetings);
    case TuvoFlowType::sleepyYawn:
      return pickRandom(pools.tired);
    case TuvoFlowType::asleep:
    case TuvoFlowType::wakingUp:
    case TuvoFlowType::walking:
    case TuvoFlowType::walkingLeft:
    case TuvoFlowType::running:
      break;
  }
  return std::nullopt;
}

std::optional<DialogueSequence> TuvoZizozDialogueHelper::sequenceForTap(
    const DialoguePools& pools) {
  return pickRandom(pools.tired);
}

std::optional<DialogueSequence> TuvoZizozDialogueHelper::pickGreeting(const DialoguePool& pool) {
  const std::size_t n = pool.size();
  if (n == 0) return std::nullopt;

  // The same period always gives the same shuffle, so every greeting within it comes from the
  // same three candidates.
  DefaultRandom periodRandom(static_cast<std::uint64_t>(greetingPeriod()));
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A Fisher-Yates shuffle from the back: each position length-1 swaps with one at or below it,
  // giving a permutation of 0..n-1 that depends only on the period seed. The loop stops at 2,
  // since a single element has nowhere else to go.
  for (std::size_t length = n; length >= 2; --length) {
    const auto p = static_cast<std::size_t>(periodRandom.nextInt(static_cast<int>(length)));
    std::swap(order[length - 1], order[p]);
  }

  // For example, a pool of 7 gives the three candidates order[0..2] and a pool of 2 gives two. The
  // helper's own generator picks among them, so greetings within one period can differ but stay in
  // the shortlist.
  const std::size_t candidates = std::min(n, kGreetingCandidates);
  const auto pick = static_cast<std::size_t>(_random->nextInt(static_cast<int>(candidates)));
  return pool[order[pick]];
}

std::optional<DialogueSequence> TuvoZizozDialogueHelper::pickRandom(const DialoguePool& pool) {
  if (pool.empty()) return std::nullopt;
  return pool[static_cast<std::size_t>(_random->nextInt(static_cast<int>(pool.size())))];
}

bool TuvoZizozDialogueHelper::isRestState(std::string_view name) {
  // These are prefix matches, so any name beginning with default or sleepy counts; asleep must
  // match whole.
  if (name.starts_with("default")) return true;
  if (name.starts_with("sleepy")) return true;
  return name == "asleep";
}

CompanionRest TuvoZizozDialogueHelper::restClassOf(TuvoFlowType flow) {
  switch (flow) {
    case TuvoFlowType::asleep:
      return CompanionRest::asleep;
    case TuvoFlowType::sleepyYawn:
      return CompanionRest::sleepy;
    case TuvoFlowType::defaultIdleZizoz:
    case TuvoFlowType::happyIdleZizoz:
    case TuvoFlowType::wakingUp:
    case TuvoFlowType::walking:
    case TuvoFlowType::walkingLeft:
    case TuvoFlowType::running:
      break;
  }
  return CompanionRest::awake;
}

TuvoFlowType TuvoZizozDialogueHelper::restPose(CompanionRest rest, engine::LocalDateTime now,
                                               std::optional<engine::LocalDateTime> wokeAt,
                                               std::optional<engine::LocalDateTime> sleepyClickAt) {
  switch (rest) {
    case CompanionRest::awake:
      return TuvoFlowType::defaultIdleZizoz;
    case CompanionRest::sleepy:
      return TuvoFlowType::sleepyYawn;
    case CompanionRest::asleep:
      break;
  }
  if (!wokeAt) return TuvoFlowType::asleep;
  // Real minutes, not clock-face ones: a night may hold a change of the clocks.
  const auto sinceWoken = realTimeBetween(*wokeAt, now);
  // For example, woken at 23:00, the character shows the default idle at 23:04.
  if (sinceWoken < kNightWakeStep) return TuvoFlowType::defaultIdleZizoz;
  // A tap on the yawning character starts its five sleepy minutes again.
  if (sleepyClickAt && realTimeBetween(*wokeAt, *sleepyClickAt) > kNightWakeStep) {
    return realTimeBetween(*sleepyClickAt, now) < kNightWakeStep ? TuvoFlowType::sleepyYawn
                                                                 : TuvoFlowType::asleep;
  }
  // With no such tap: idle until 23:05, yawning until 23:10, then asleep.
  return sinceWoken < 2 * kNightWakeStep ? TuvoFlowType::sleepyYawn : TuvoFlowType::asleep;
}

}  // namespace tuvo
