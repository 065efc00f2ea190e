#pragma once

#include "engine/widgets/component.h"

namespace engine {

// A page of the application: the views inside it subscribe to the route registry under it.
class PageRoute : public Component {
 public:
  explicit PageRoute(QWidget* parent = nullptr) : Component(parent) {}

  static PageRoute* of(const QWidget* widget) { return findAncestor<PageRoute>(widget); }
};

}  // namespace engine
