#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

class QSocketNotifier;
class QWidget;
struct xcb_connection_t;

namespace engine {

// What a window manager would do for a top-level window it does not manage (override-redirect):
// keep it above the managed windows while it is asked to stay on top, and pass the desktop's
// close request for it on.
//
// It watches the root window's children on a connection of its own (SubstructureNotify on the
// root): when a managed window is mapped, or restacked (a window's ConfigureNotify names another
// sibling below it than before — a mere move or resize does not count), the window is raised
// again: one request, no round trip, nothing when it already is on top. Unmanaged windows of
// others (menus, tooltips) are left alone, so an open menu stays above it. A desktop that restacks
// its windows more than `kMaxRaisesPerSecond` times a second gets no more raises in that second,
// so that two programs that both insist on being on top never raise each other without end.
//
// The desktop's close request is _NET_CLOSE_WINDOW sent to the root for this window (what a pager,
// `wmctrl -i -c` or `x_probe close` send): it arrives as a close of the widget, from the loop.
//
// While paused (the window steps or is dragged), nothing is selected on the root: each of the
// window's own moves would otherwise wake the process once more. Resuming raises the window once.
class X11KeepAbove : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxRaisesPerSecond = 20;

  // Watches for `window`, a top-level widget. Without an X server it does nothing.
  explicit X11KeepAbove(QWidget* window);
  ~X11KeepAbove() override;
  X11KeepAbove(const X11KeepAbove&) = delete;
  X11KeepAbove& operator=(const X11KeepAbove&) = delete;

  void pause();
  void resume();
  bool paused() const { return _paused; }

  // Raises the window if it is shown, unmanaged and asked to stay on top.
  void raise();

 private:
  void select(bool watch);
  void readEvents();
  std::uintptr_t windowId() const;

  QPointer<QWidget> _window;
  xcb_connection_t* _connection = nullptr;
  std::uint32_t _root = 0;
  std::uint32_t _closeAtom = 0;
  std::unique_ptr<QSocketNotifier> _notifier;
  bool _paused = false;
  // The sibling each managed root child was last seen above: a ConfigureNotify that names the
  // same one moved or resized the window without restacking it.
  std::unordered_map<std::uint32_t, std::uint32_t> _above;
  std::deque<std::chrono::steady_clock::time_point> _recentRaises;
  bool _toldRaiseLimit = false;
};

}  // namespace engine
