/*
 * Checks that RouteObserver calls didPush only on the first subscription of a view to each route,
 * and that unsubscribe removes the view from all routes, so the next subscribe counts as a first
 * push again.
 */
#include "app/core/navigation/route_observer.h"

#include <gtest/gtest.h>

#include "engine/widgets/page_route.h"

namespace {

struct View : tuvo::RouteAware {
  int pushes = 0;
  void didPush() override { ++pushes; }
};

TEST(RouteObserverTest, TheFirstSubscriptionToARouteCallsDidPushAndUnsubscribingLeavesEveryRoute) {
  tuvo::RouteObserver observer;
  engine::PageRoute a, b;
  View view;
  observer.subscribe(&view, &a);
  observer.subscribe(&view, &a);
  EXPECT_EQ(view.pushes, 1);
  observer.subscribe(&view, &b);
  EXPECT_EQ(view.pushes, 2);
  observer.unsubscribe(&view);
  EXPECT_FALSE(observer.isSubscribed(&view));
  observer.subscribe(&view, &a);
  EXPECT_EQ(view.pushes, 3);
}

}  // namespace
