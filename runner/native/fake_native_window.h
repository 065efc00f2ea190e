#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/native/native_window.h"

namespace tuvo::native {

// A window for tests: the pointer position and pressed buttons are scripted, every call is
// recorded by name in order (the moved handler is kept, not recorded), and monitors can be made
// to come back without a token. Like a window of the platform, it tells the moved handler about
// every change of its position, its own `setFrame` included.
class FakeNativeWindow : public NativeWindow {
 public:
  // `calls` may be shared with other fakes to record one ordered log.
  explicit FakeNativeWindow(std::shared_ptr<std::vector<std::string>> calls = nullptr);

  QWidget* widget() const override { return nullptr; }
  Rect frame() const override { return _frame; }
  void setFrame(const Rect& frame, bool display) override;
  void setContentView(QWidget* view) override;
  std::optional<Rect> contentViewBounds() const override;
  void setRestorable(bool restorable) override;
  void setOpaque(bool opaque) override;
  void setBackgroundColor(const QColor& color) override;
  void setHasShadow(bool hasShadow) override;
  void invalidateShadow() override;
  void setAcceptsMouseMovedEvents(bool accepts) override;
  std::optional<MonitorToken> addGlobalMonitor(EventMask mask,
                                               GlobalMonitorHandler handler) override;
  std::optional<MonitorToken> addLocalMonitor(EventMask mask, LocalMonitorHandler handler) override;
  void removeMonitor(MonitorToken token) override;
  bool ignoresMouseEvents() const override;
  void setIgnoresMouseEvents(bool ignores) override;
  void setClickThroughRegion(std::optional<Rect> region) override;
  void setMovedHandler(std::function<void()> handler) override { _moved = std::move(handler); }
  Point mouseLocation() const override { return _mouse; }
  Point convertPointFromScreen(Point screenPoint) const override;
  unsigned pressedMouseButtons() const override { return _buttons; }
  void orderFrontRegardless() override;

  // --- scripting ---
  void setInitialFrame(const Rect& frame) { _frame = frame; }
  // Content view height used when a content view is set; none = no content view.
  void setContentHeight(std::optional<double> height) { _contentHeight = height; }
  void setContentPresent(bool present) { _hasContent = present; }
  // Places the pointer at a point in window coordinates (y up from the bottom edge).
  void movePointerInWindow(Point windowPoint);
  // Moves the window's origin (its bottom-left corner, screen coordinates) as the window manager
  // or a walk would; the pointer stays where it is on the screen.
  void moveWindowTo(Point origin);
  void setPressedButtons(unsigned buttons) { _buttons = buttons; }
  // The next monitors installed come back without a token.
  void setMonitorsGiveNoToken(bool none) { _noToken = none; }

  // Delivers one event to every installed monitor of the given side whose mask has it.
  // Returns what the local monitors handed back (the event, or none if one swallowed it).
  void sendGlobalEvent(EventType type);
  std::optional<MouseEvent> sendLocalEvent(EventType type);

  // --- inspection ---
  const std::vector<std::string>& calls() const { return *_calls; }
  void clearCalls() { _calls->clear(); }
  int count(const std::string& call) const;
  std::size_t installedMonitorCount() const { return _global.size() + _local.size(); }
  bool visible() const { return _visible; }
  const std::optional<Rect>& clickThroughRegion() const { return _region; }
  // Every monitor handler ever installed, kept alive here even after removal or after this
  // window is gone, so a test can call one late.
  struct Handlers {
    std::vector<GlobalMonitorHandler> global;
    std::vector<LocalMonitorHandler> local;
  };
  std::shared_ptr<Handlers> handlersEverInstalled() const { return _ever; }

 private:
  void record(std::string call) { _calls->push_back(std::move(call)); }
  void notifyMoved(const Rect& before);

  std::shared_ptr<std::vector<std::string>> _calls;
  Rect _frame{100, 400, 300, 300};
  std::optional<double> _contentHeight = 300;
  bool _hasContent = false;
  Point _mouse;
  unsigned _buttons = 0;
  bool _ignores = false;
  std::optional<Rect> _region;
  std::function<void()> _moved;
  bool _noToken = false;
  bool _visible = false;
  std::uint64_t _nextToken = 1;
  std::shared_ptr<Handlers> _ever = std::make_shared<Handlers>();
  std::map<std::uint64_t, std::pair<EventMask, GlobalMonitorHandler>> _global;
  std::map<std::uint64_t, std::pair<EventMask, LocalMonitorHandler>> _local;
};

}  // namespace tuvo::native
