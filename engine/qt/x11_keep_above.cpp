/*
 * Keeps an unmanaged top-level window above the managed ones by watching the root window's
 * children on a private xcb connection. The constructor connects, interns the close atom, selects
 * SubstructureNotify on the root and hands the connection's socket to a QSocketNotifier, which
 * drives readEvents on the Qt loop. readEvents drains the queued events and works out whether
 * another window was mapped or restacked, or whether a close was asked. Then it raises the window
 * at most once and queues the close. pause and resume switch the root selection off and on, and
 * raise limits itself through the timestamps in _recentRaises.
 */
#include "engine/qt/x11_keep_above.h"

#include <QSocketNotifier>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/debug_log.h"
#include "engine/qt/x11_properties.h"

// X last: its macros clash with names in Qt's headers.
#include <xcb/xcb.h>

namespace engine {

namespace {

// Interned once in the constructor; a client message of this type for the window becomes a queued
// QWidget::close.
constexpr std::string_view kCloseAtom = "_NET_CLOSE_WINDOW";

}  // namespace

X11KeepAbove::X11KeepAbove(QWidget* window) : _window(window) {
  if (!x11::available()) return;
  int screenNumber = 0;
  // screenNumber receives the screen that DISPLAY names, for example 1 for ":0.1", and picks the
  // root below.
  _connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(_connection)) {
    debugLog("X11KeepAbove: no connection to the X server; the window is not kept on top");
    // xcb_connect hands back an object even on failure, so it is disconnected here; the null left
    // behind makes every method that tests _connection return early.
    xcb_disconnect(std::exchange(_connection, nullptr));
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(_connection));
  // For screen 1 this takes one step, so data points at the second root.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  _root = screens.data->root;
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      _connection,
      xcb_intern_atom(_connection, 0, static_cast<std::uint16_t>(kCloseAtom.size()),
                      kCloseAtom.data()),
      nullptr);
  // A failed reply leaves _closeAtom at 0.
  if (atom) {
    _closeAtom = atom->atom;
    std::free(atom);
  }
  select(true);
  // The notifier fires when the connection's socket is readable; readEvents then empties what xcb
  // has queued.
  _notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(_connection),
                                                QSocketNotifier::Read);
  connect(_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
}

X11KeepAbove::~X11KeepAbove() {
  // The notifier goes first, so it never watches a descriptor that xcb_disconnect has closed.
  _notifier.reset();
  if (_connection) xcb_disconnect(_connection);
}

void X11KeepAbove::select(bool watch) {
  if (!_connection) return;
  // Event selections are per client, so an empty mask drops only this connection's interest in the
  // root.
  const std::uint32_t values[] = {watch ? std::uint32_t{XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY} : 0u};
  xcb_change_window_attributes(_connection, _root, XCB_CW_EVENT_MASK, values);
  xcb_flush(_connection);
}

void X11KeepAbove::pause() {
  // A repeated pause (or resume) does nothing, so the calls need not be balanced.
  if (_paused) return;
  _paused = true;
  select(false);
}

void X11KeepAbove::resume() {
  if (!_paused) return;
  _paused = false;
  // What was restacked meanwhile went unseen.
  _above.clear();
  select(true);
  // No event reports what happened while the root was unwatched, so the window is raised once
  // right away.
  raise();
}

std::uintptr_t X11KeepAbove::windowId() const {
  // Zero until the native window exists; calling winId() earlier would create it.
  if (!_window || !_window->testAttribute(Qt::WA_WState_Created)) return 0;
  return static_cast<std::uintptr_t>(_window->winId());
}

void X11KeepAbove::raise() {
  const std::uintptr_t id = windowId();
  if (!_connection || !id || !_window->isVisible()) return;
  const Qt::WindowFlags flags = _window->windowFlags();
  // Only an override-redirect window that asks to stay on top is raised here; a managed window is
  // stacked by the window manager.
  if (!flags.testFlag(Qt::BypassWindowManagerHint) || !flags.testFlag(Qt::WindowStaysOnTopHint)) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // A sliding one-second window: with the limit of 20, a 21st raise inside a second is refused
  // until the oldest entry turns a second old.
  while (!_recentRaises.empty() && now - _recentRaises.front() >= std::chrono::seconds(1)) {
    _recentRaises.pop_front();
  }
  if (_recentRaises.size() >= static_cast<std::size_t>(kMaxRaisesPerSecond)) {
    // The limit is logged once for the object's life, not once per burst.
    if (!_toldRaiseLimit) {
      _toldRaiseLimit = true;
      debugLog("X11KeepAbove: the other windows are restacked more than " +
               std::to_string(kMaxRaisesPerSecond) +
               " times a second; the window is raised again at most that often");
    }
    return;
  }
  _recentRaises.push_back(now);
  const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
  // Stack mode Above without a sibling puts the window over all its siblings; flushed, with no
  // reply awaited.
  xcb_configure_window(_connection, static_cast<xcb_window_t>(id), XCB_CONFIG_WINDOW_STACK_MODE,
                       values);
  xcb_flush(_connection);
}

void X11KeepAbove::readEvents() {
  if (!_connection) return;
  // Zero before the native window exists; then no close message can match.
  const auto self = static_cast<xcb_window_t>(windowId());
  bool covered = false;
  bool closeAsked = false;
  // Every queued event is read before acting, so a burst of restacks leads to one raise.
  while (xcb_generic_event_t* event = xcb_poll_for_event(_connection)) {
    // Masking off the high bit treats events sent by other clients like the server's own.
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // A window mapped anew is on top of its siblings, unless it was restacked before.
        if (map->event == _root && map->window != self && !map->override_redirect) covered = true;
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->event != _root || configure->window == self ||
            configure->override_redirect) {
          break;
        }
        // A window's first ConfigureNotify counts as a restack, as its earlier sibling is unknown;
        // a window seen above A and reported above A again only moved, reported above B it was
        // restacked.
        const auto [entry, firstSeen] =
            _above.try_emplace(configure->window, configure->above_sibling);
        if (firstSeen || entry->second != configure->above_sibling) covered = true;
        entry->second = configure->above_sibling;
        break;
      }
      case XCB_CIRCULATE_NOTIFY: {
        const auto* circulate = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
        if (circulate->event == _root && circulate->window != self &&
            circulate->place == XCB_PLACE_ON_TOP) {
          covered = true;
        }
        break;
      }
      case XCB_DESTROY_NOTIFY:
        // Forgetting destroyed windows keeps the map small and gives a reused id a fresh start.
        _above.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        break;
      case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (self && message->window == self && message->type == _closeAtom) closeAsked = true;
        break;
      }
      default:
        // Errors (a raise of a window that has just gone) and everything else: nothing to do.
        break;
    }
    std::free(event);
  }
  // Checked after the loop because xcb_poll_for_event returns null both for an empty queue and for
  // a broken connection.
  if (xcb_connection_has_error(_connection)) {
    // The X server went away; Qt's own connection ends the process.
    _notifier->setEnabled(false);
    return;
  }
  // Decided once for the whole batch, and skipped while paused.
  if (covered && !_paused) raise();
  // From the loop: closing may end what owns this watch.
  if (closeAsked && _window)
    QMetaObject::invokeMethod(_window, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace engine
