/*
 * Keeps each subscriber's back pointer in step with the route's list: joining, leaving and the
 * route's end update both sides.
 */
#include "engine/widgets/page_route.h"

#include <algorithm>

namespace engine {

PageRoute::~PageRoute() {
  for (RouteAware* view : _subscribers) view->_route = nullptr;
}

void PageRoute::subscribe(RouteAware* view) {
  if (view->_route == this) return;
  // Leaving first keeps a view in one route's list at most.
  view->leaveRoute();
  _subscribers.push_back(view);
  view->_route = this;
  view->didPush();
}

void PageRoute::unsubscribe(RouteAware* view) {
  const auto it = std::find(_subscribers.begin(), _subscribers.end(), view);
  if (it == _subscribers.end()) return;
  _subscribers.erase(it);
  view->_route = nullptr;
}

bool PageRoute::isSubscribed(const RouteAware* view) const {
  return std::find(_subscribers.begin(), _subscribers.end(), view) != _subscribers.end();
}

}  // namespace engine
