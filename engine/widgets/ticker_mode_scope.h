#pragma once

#include <memory>

#include "engine/core/ticker.h"
#include "engine/widgets/component.h"

namespace engine {

// A ticker switch over a subtree: while it (or a switch above it) is off, every ticker that
// a component below it created is muted, so that part of the tree produces no frames. It
// switches tickers only: the subtree still takes input (that is QWidget::setEnabled's, which
// leaves the tickers alone).
class TickerModeScope : public Component {
 public:
  explicit TickerModeScope(QWidget* parent = nullptr);
  ~TickerModeScope() override;

  void setTickersEnabled(bool enabled) { _mode->setEnabled(enabled); }
  // Off while this switch or one above it is off.
  bool tickersEnabled() const { return _mode->enabled(); }
  TickerMode& mode() { return *_mode; }

  // The switch nearest above `widget`, or none.
  static TickerMode* of(const QWidget* widget);

 private:
  std::unique_ptr<TickerMode> _mode;
};

// The ticker provider of one component: each ticker follows the switch that encloses the
// component when the ticker is made.
class ComponentTickerProvider : public TickerProvider {
 public:
  explicit ComponentTickerProvider(const QWidget* owner) : _owner(owner) {}
  std::unique_ptr<Ticker> createTicker(Ticker::Callback onTick) override;

 private:
  const QWidget* _owner;
};

}  // namespace engine
