#pragma once

#include <QObject>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/lifetime.h"

class QWidget;

namespace engine {

class FrameScheduler;
class PluginRegistry;
class ViewController;

// Opt-in cost counters of the running engine, read by bench/desktop_cost.sh. Nothing of this
// exists unless the environment variable TUVO_STATS is set when the host starts: "1" writes
// the lines to stderr, any other value is a file the lines are appended to.
//
// Lines, each with the CLOCK_MONOTONIC instant it was written at:
//   tuvo-stats app-started mono_ns=N
//   tuvo-stats first-frame mono_ns=N
//   tuvo-stats counters mono_ns=N reason=signal|exit frames=N ticks=N repaints=N
//     paint_events=N flushed_bytes=N direct_puts=N  (one line; written on SIGUSR1 and at exit)
//
// frames: frames the scheduler produced. ticks: transient frame callbacks it ran (ticker
// ticks). repaints: backing-store updates of the view's window, one per pass of the event
// loop in which any of its widgets painted. flushed_bytes: the area those updates repainted,
// counted once per update, times 4 bytes per pixel: what the window's backing store sends to
// X. direct_puts: pixels put straight into the window (engine::WindowPixels), past the
// backing store's updates. The first frame is the first update after which the backing store holds
// a pixel that is not fully transparent (or, in a window without alpha, the first update a child of
// the view painted in). Other windows of the process (the tray menu) are not counted.
class EngineStats : public QObject {
  Q_OBJECT
 public:
  using Sink = std::function<void(const std::string& line)>;

  struct Counters {
    std::uint64_t frames = 0;
    std::uint64_t ticks = 0;
    std::uint64_t repaints = 0;
    std::uint64_t paintEvents = 0;
    std::uint64_t flushedBytes = 0;
    std::uint64_t directPuts = 0;
  };

  // Counts the paints of `view`'s window and the frames of `scheduler`; lines go to `sink`.
  // Owned by `view`. Call after `view` has its window.
  EngineStats(QWidget* view, FrameScheduler& scheduler, Sink sink);
  ~EngineStats() override;
  EngineStats(const EngineStats&) = delete;
  EngineStats& operator=(const EngineStats&) = delete;

  // With TUVO_STATS set: counters on `controller`, its app-started line, SIGUSR1 dumps and
  // the dump at exit. Without it: nothing, and null.
  static EngineStats* installFromEnvironment(ViewController& controller);

  // Where `direct_puts` is read from: the window-pixels service of `registry`, when one is
  // registered there. `registry` must outlive this object.
  void countDirectPutsOf(const PluginRegistry& registry) { _registry = &registry; }

  Counters counters() const;
  bool firstFrameSeen() const { return _firstFrameSeen; }
  // Writes the counters line now.
  void dump(const char* reason);
  // Writes "<event> mono_ns=N".
  void mark(const char* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void endUpdate();
  bool windowShowsAPixel() const;

  QWidget* _view;
  FrameScheduler& _scheduler;
  Lifetime::Token _schedulerLife;
  Sink _sink;
  const PluginRegistry* _registry = nullptr;
  std::uint64_t _repaints = 0;
  std::uint64_t _paintEvents = 0;
  std::uint64_t _flushedBytes = 0;
  // What the current update has painted so far, in the window's coordinates.
  QRegion _updateRegion;
  bool _updateOpen = false;
  bool _firstFrameSeen = false;
  bool _childPainted = false;
  bool _dumpedAtExit = false;
};

}  // namespace engine
