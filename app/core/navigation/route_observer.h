#pragma once

#include <map>
#include <set>

namespace engine {
class PageRoute;
}

namespace tuvo {

// A view that wants to hear when its page becomes the top route.
class RouteAware {
 public:
  virtual ~RouteAware() = default;
  virtual void didPush() = 0;
};

// The process-wide registry of route subscriptions: route → the views subscribed to it.
class RouteObserver {
 public:
  // Adds `view` to the route's subscribers; the first time, the view's didPush runs at once.
  void subscribe(RouteAware* view, const engine::PageRoute* route);
  // Removes `view` from every route's subscribers.
  void unsubscribe(RouteAware* view);
  bool isSubscribed(const RouteAware* view) const;

 private:
  std::map<const engine::PageRoute*, std::set<RouteAware*>> _routes;
};

RouteObserver& tuvoRouteObserver();

}  // namespace tuvo
