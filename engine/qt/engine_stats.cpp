/*
 * Measures how the view's window repaints and writes lines to a sink chosen by TUVO_STATS. An
 * application-wide filter sees each paint in the window, grows the current update's region and
 * estimates flushed bytes. The dispatcher's aboutToBlock closes the update, counts a repaint and
 * marks the first frame that shows a visible pixel. Counters are dumped on quit and on SIGUSR1.
 */
#include "engine/qt/engine_stats.h"

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

#include "engine/core/errors.h"
#include "engine/core/frame_scheduler.h"
#include "engine/platform/plugin_registry.h"
#include "engine/platform/window_pixels.h"
#include "engine/qt/signal_pipe.h"
#include "engine/qt/view_controller.h"

namespace engine {
namespace {

// Nanoseconds from a fixed but unspecified start, for ordering lines; 2 s and 500 ns give
// 2000000500.
std::int64_t monotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A QRegion's rectangles do not overlap, so their summed areas are the region's area: 10×10 plus
// 5×4 gives 120.
std::uint64_t areaOf(const QRegion& region) {
  std::uint64_t area = 0;
  for (const QRect& rect : region) area += std::uint64_t(rect.width()) * rect.height();
  return area;
}

// "1" writes to stderr; any other value is a path opened for appending. An empty Sink means the
// file could not be opened.
EngineStats::Sink sinkFor(const QByteArray& setting) {
  if (setting == "1") {
    return [](const std::string& line) {
      std::fputs((line + "\n").c_str(), stderr);
      std::fflush(stderr);
    };
  }
  // The shared_ptr lets copies of the sink share one file, closed with the last copy; its deleter
  // also runs on a null pointer, hence the check.
  std::shared_ptr<std::FILE> file(std::fopen(setting.constData(), "a"), [](std::FILE* f) {
    if (f) std::fclose(f);
  });
  if (!file) {
    std::fprintf(stderr, "TUVO_STATS: cannot open \"%s\" for writing\n", setting.constData());
    return {};
  }
  return [file](const std::string& line) {
    std::fputs((line + "\n").c_str(), file.get());
    std::fflush(file.get());
  };
}

}  // namespace

EngineStats::EngineStats(QWidget* view, FrameScheduler& scheduler, Sink sink)
    : QObject(view),
      _view(view),
      _scheduler(scheduler),
      _schedulerLife(scheduler.lifetime()),
      _sink(std::move(sink)) {
  // Application-wide because paint events go to each widget, not to the view alone.
  QCoreApplication::instance()->installEventFilter(this);
  // Every paint of one update happens within one pass of the loop; the update ends, flushed,
  // when the loop is about to wait again. (A queued call instead would post an event, and
  // wake the loop, on every repaint it measures.)
  if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (_updateOpen) endUpdate();
    });
  }
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
    if (_dumpedAtExit) return;
    _dumpedAtExit = true;
    dump("exit");
  });
}

EngineStats::~EngineStats() = default;

EngineStats* EngineStats::installFromEnvironment(ViewController& controller) {
  const QByteArray setting = qgetenv("TUVO_STATS");
  // Unset or empty: no stats object at all.
  if (setting.isEmpty()) return nullptr;
  Sink sink = sinkFor(setting);
  if (!sink) return nullptr;
  auto* stats = new EngineStats(&controller, controller.scheduler(), std::move(sink));
  // The controller owns its registry and this object.
  stats->countDirectPutsOf(controller.registry());
  connect(&controller, &ViewController::appStarted, stats, [stats] { stats->mark("app-started"); });
  // Dumps on the UI thread. The pipe goes with the counters, and SIGUSR1's previous handler
  // comes back.
  const SignalPipe::Handler dump = [stats](int) { stats->dump("signal"); };
  try {
    new SignalPipe({SIGUSR1}, dump, stats);
  } catch (const EngineError& e) {
    std::fprintf(stderr, "TUVO_STATS: no dump on SIGUSR1: %s\n", e.what());
  }
  return stats;
}

EngineStats::Counters EngineStats::counters() const {
  Counters counters;
  // The scheduler belongs to the view controller and goes before this object does.
  if (!_schedulerLife.expired()) {
    counters.frames = _scheduler.frameCount();
    counters.ticks = _scheduler.transientCallbackRuns();
  }
  // Looked up on each read; without a registry or registered pixels, direct puts stay 0.
  if (auto pixels = _registry ? _registry->lookup<WindowPixels>(kWindowPixelsName) : nullptr) {
    counters.directPuts = pixels->putCount();
  }
  counters.repaints = _repaints;
  counters.paintEvents = _paintEvents;
  counters.flushedBytes = _flushedBytes;
  return counters;
}

void EngineStats::mark(const char* event) {
  // A line such as "tuvo-stats first-frame mono_ns=…", so marks and dumps share one clock.
  _sink("tuvo-stats " + std::string(event) + " mono_ns=" + std::to_string(monotonicNanos()));
}

void EngineStats::dump(const char* reason) {
  const Counters c = counters();
  _sink("tuvo-stats counters mono_ns=" + std::to_string(monotonicNanos()) + " reason=" + reason +
        " frames=" + std::to_string(c.frames) + " ticks=" + std::to_string(c.ticks) + " repaints=" +
        std::to_string(c.repaints) + " paint_events=" + std::to_string(c.paintEvents) +
        " flushed_bytes=" + std::to_string(c.flushedBytes) +
        " direct_puts=" + std::to_string(c.directPuts));
}

bool EngineStats::eventFilter(QObject* watched, QEvent* event) {
  // Only paints of widgets in the view's window count; returning false always lets the paint go
  // on.
  if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  QWidget* window = _view->window();
  if (widget->window() != window) return false;
  ++_paintEvents;
  // Used by windowShowsAPixel when the store cannot be read.
  if (widget != _view && _view->isAncestorOf(widget)) _childPainted = true;
  const auto* paint = static_cast<QPaintEvent*>(event);
  const QPoint offset = widget->mapTo(window, QPoint(0, 0));
  // Children paint inside what their parent already painted in this update: checking the
  // bounds first keeps region arithmetic (and its allocations) off the measured cost.
  const bool inside = _updateRegion.rectCount() == 1 &&
                      _updateRegion.boundingRect().contains(paint->rect().translated(offset));
  // Only area not yet painted in this update adds bytes, since one flush covers it once.
  if (!inside) {
    const QRegion painted = paint->region().translated(offset);
    const double ratio = window->devicePixelRatioF();
    // Logical area to device pixels at 4 bytes each: 100×50 newly painted at ratio 2 gives
    // 5000×4×4 = 80000 bytes.
    _flushedBytes +=
        std::uint64_t(double(areaOf(painted.subtracted(_updateRegion))) * ratio * ratio * 4.0);
    _updateRegion += painted;
  }
  _updateOpen = true;
  return false;
}

void EngineStats::endUpdate() {
  _updateOpen = false;
  _updateRegion = QRegion();
  ++_repaints;
  // Checked after each update until it holds, so the mark is written once.
  if (!_firstFrameSeen && windowShowsAPixel()) {
    _firstFrameSeen = true;
    mark("first-frame");
  }
}

bool EngineStats::windowShowsAPixel() const {
  QBackingStore* store = _view->window()->backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  // A store that is not an image, or has no alpha, cannot be scanned; whether a child of the view
  // painted is used instead.
  if (!device || device->devType() != QInternal::Image) return _childPainted;
  const auto* image = static_cast<const QImage*>(device);
  if (!image->hasAlphaChannel()) return _childPainted;
  // Both ARGB32 formats keep alpha where qAlpha reads it; other formats are converted first.
  const QImage pixels = image->format() == QImage::Format_ARGB32_Premultiplied ||
                                image->format() == QImage::Format_ARGB32
                            ? *image
                            : image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      // Stops at the first pixel with any alpha; a fully transparent store gives false.
      if (qAlpha(line[x]) != 0) return true;
    }
  }
  return false;
}

}  // namespace engine
