#pragma once

#include <vector>

#include "engine/widgets/component.h"

namespace engine {

class PageRoute;

// A view that wants to hear when its page becomes the top route. It subscribes to the page
// route above it (PageRoute::subscribe) and leaves it when it goes, or earlier with
// `leaveRoute`.
class RouteAware {
 public:
  RouteAware() = default;
  virtual ~RouteAware() { leaveRoute(); }
  RouteAware(const RouteAware&) = delete;
  RouteAware& operator=(const RouteAware&) = delete;

  virtual void didPush() = 0;

  // Leaves the route subscribed to, if any.
  void leaveRoute();
  // The route this view is subscribed to, or null.
  PageRoute* subscribedRoute() const { return _route; }

 private:
  friend class PageRoute;
  PageRoute* _route = nullptr;
};

// A page of the application. It keeps the views inside it that subscribed to it; a route that
// goes before them lets them go, so that their own end finds nothing to leave.
class PageRoute : public Component {
 public:
  explicit PageRoute(QWidget* parent = nullptr) : Component(parent) {}
  ~PageRoute() override;

  static PageRoute* of(const QWidget* widget) { return findAncestor<PageRoute>(widget); }

  // Adds `view` to the subscribers (leaving the route it was subscribed to before); each time it
  // joins, its didPush runs at once. A view already subscribed here changes nothing.
  void subscribe(RouteAware* view);
  void unsubscribe(RouteAware* view);
  bool isSubscribed(const RouteAware* view) const;

 private:
  std::vector<RouteAware*> _subscribers;
};

inline void RouteAware::leaveRoute() {
  if (_route) _route->unsubscribe(this);
}

}  // namespace engine
