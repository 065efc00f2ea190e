/*
 * Gives each scope a ticker switch chained to the nearest switch above its parent and deletes its
 * children before that switch; a component's tickers follow the switch enclosing it when made.
 */
#include "engine/widgets/ticker_mode_scope.h"

namespace engine {

TickerModeScope::TickerModeScope(QWidget* parent) : Component(parent) {
  // Searching from the parent, not this scope, keeps the scope from finding itself.
  TickerMode* above = parent ? of(parent) : nullptr;
  _mode = std::make_unique<TickerMode>(above);
}

TickerModeScope::~TickerModeScope() {
  // The subtree goes first: its tickers and switches hang on this switch.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    delete child;
  }
}

TickerMode* TickerModeScope::of(const QWidget* widget) {
  auto* scope = findAncestor<TickerModeScope>(widget);
  return scope ? scope->_mode.get() : nullptr;
}

std::unique_ptr<Ticker> ComponentTickerProvider::createTicker(Ticker::Callback onTick) {
  return std::make_unique<Ticker>(std::move(onTick), TickerModeScope::of(_owner));
}

}  // namespace engine
