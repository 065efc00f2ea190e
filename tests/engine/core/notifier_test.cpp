/*
 * Tests ChangeNotifier, ValueNotifier and AppLifecycle. The cases check the order listeners run
 * in, what happens when a listener adds or removes listeners during a notification, and that the
 * value and state setters notify only when something changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app_lifecycle.h"
#include "engine/core/change_notifier.h"

using namespace engine;

namespace {

TEST(ChangeNotifierTest, ListenersRunInOrderFromACopyAndEachRegistrationCounts) {
  ChangeNotifier n;
  std::vector<std::string> log;
  ChangeNotifier::ListenerId b = 0;
  // This listener adds a new one each time it runs, and the new one is expected not to run in the
  // same notification that added it.
  n.addListener([&] {
    log.push_back("a");
    n.addListener([&] { log.push_back("late"); });
  });
  b = n.addListener([&] { log.push_back("b"); });
  // The same callback added twice gets two ids and runs twice.
  const auto b2 = n.addListener([&] { log.push_back("b"); });
  n.notifyListeners();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));
  log.clear();
  n.removeListener(b);
  n.removeListener(b2);
  n.notifyListeners();
  // Only the listener added in the first round runs now; the one this round's "a" adds waits for
  // the next round.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "late"}));
}

TEST(ChangeNotifierTest, AListenerRemovedDuringNotificationIsSkipped) {
  ChangeNotifier n;
  int second = 0;
  ChangeNotifier::ListenerId id2 = 0;
  // id2 is captured by reference, so the lambda sees the id assigned on the next line; removing it
  // takes effect within the notification already running.
  n.addListener([&] { n.removeListener(id2); });
  id2 = n.addListener([&] { ++second; });
  n.notifyListeners();
  EXPECT_EQ(second, 0);
}

TEST(ValueNotifierTest, NotifiesOnlyWhenTheValueChanges) {
  ValueNotifier<int> v(1);
  int calls = 0;
  v.addListener([&] { ++calls; });
  // Setting the value it already holds does not notify.
  v.setValue(1);
  v.setValue(2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(v.value(), 2);
}

TEST(AppLifecycleTest, ObserversHearChangesOnly) {
  AppLifecycle lc;
  std::vector<AppLifecycleState> seen;
  const auto id = lc.addObserver([&](AppLifecycleState s) { seen.push_back(s); });
  lc.setState(AppLifecycleState::resumed);
  // A repeated state is not passed to observers.
  lc.setState(AppLifecycleState::resumed);
  lc.setState(AppLifecycleState::inactive);
  lc.removeObserver(id);
  lc.setState(AppLifecycleState::resumed);
  EXPECT_EQ(seen, (std::vector<AppLifecycleState>{AppLifecycleState::resumed,
                                                  AppLifecycleState::inactive}));
  EXPECT_STREQ(toString(AppLifecycleState::hidden), "AppLifecycleState.hidden");
}

}  // namespace
