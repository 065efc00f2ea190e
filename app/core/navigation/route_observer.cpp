/*
 * Tracks route subscriptions in one process-wide map from route to a set of views. A repeated
 * subscribe is a no-op. unsubscribe removes the view from every route.
 */
#include "app/core/navigation/route_observer.h"

namespace tuvo {

void RouteObserver::subscribe(RouteAware* view, const engine::PageRoute* route) {
  if (_routes[route].insert(view).second) view->didPush();
}

void RouteObserver::unsubscribe(RouteAware* view) {
  for (auto it = _routes.begin(); it != _routes.end();) {
    it->second.erase(view);
    // A route whose set becomes empty is erased, so the map never keeps routes with no
    // subscribers.
    it = it->second.empty() ? _routes.erase(it) : std::next(it);
  }
}

bool RouteObserver::isSubscribed(const RouteAware* view) const {
  for (const auto& [route, views] : _routes) {
    if (views.count(const_cast<RouteAware*>(view))) return true;
  }
  return false;
}

RouteObserver& tuvoRouteObserver() {
  static RouteObserver observer;
  return observer;
}

}  // namespace tuvo
