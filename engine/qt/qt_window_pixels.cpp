/*
 * Writes pixels straight into a top-level X11 window over Qt's own xcb connection. The constructor
 * checks that connection and the server's 32-bit pixel format, and works out how many bytes one
 * request may carry. `accepts` gathers the view's window facts for `takesPuts`. `write` sends the
 * image as PutImage requests of whole rows, flushes, and records the area in the window's
 * BackingStoreLag so Qt repaints it. `target` caches each X window's depth and graphics context,
 * which the destructor frees while Qt's connection lasts.
 */
#include "engine/qt/qt_window_pixels.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "engine/qt/x11_moves.h"

// Last: xcb's names stay out of Qt's way.
#include <xcb/xcb.h>

namespace engine {
namespace {

// 32-bit pixels in memory are what the server reads: its byte order, 32 bits a pixel, rows
// without padding.
bool pixelsGoAsTheyLie(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const auto order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                   : XCB_IMAGE_ORDER_MSB_FIRST;
  // The image byte order must match the CPU's, or the server would read each pixel's bytes
  // swapped.
  if (setup->image_byte_order != order) return false;
  // Only the first depth-32 format listed decides; a server listing none gives false.
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == 32) return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
  }
  return false;
}

}  // namespace

QtWindowPixels::QtWindowPixels() {
  xcb_connection_t* connection = x11::qtConnection();
  if (!connection || xcb_connection_has_error(connection)) return;
  _connection = connection;
  _serverOrder = pixelsGoAsTheyLie(connection);
  // In 4-byte units; Qt has asked already, so this is no round trip.
  const std::uint64_t units = xcb_get_maximum_request_length(connection);
  // For example, 65535 units give 262140 bytes, under the 16 MiB cap, less the request header so
  // that header and data together fit.
  _maxRequestBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(units * 4, 16u << 20) -
                                                sizeof(xcb_put_image_request_t));
}

QtWindowPixels::~QtWindowPixels() {
  auto* connection = static_cast<xcb_connection_t*>(_connection);
  // Contexts are freed only while Qt still has its connection.
  if (!connection || !x11::qtConnection()) return;
  for (const auto& [window, target] : _targets) {
    if (target.gc) xcb_free_gc(connection, target.gc);
  }
}

bool QtWindowPixels::takesPuts(const WindowFacts& facts) {
  return facts.x11 && facts.exposed && facts.depth == 32 && !facts.shaped &&
         facts.devicePixelRatio == 1.0;
}

const QtWindowPixels::Target* QtWindowPixels::target(std::uint32_t window) const {
  auto it = _targets.find(window);
  if (it != _targets.end()) return &it->second;
  auto* connection = static_cast<xcb_connection_t*>(_connection);
  Target made;
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
      &std::free);
  // A failed reply still caches a Target with depth 0 and gc 0, so that window is never asked
  // again and `write` refuses it.
  if (geometry) {
    made.depth = geometry->depth;
    made.gc = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    // With graphics exposures off, a put makes the server send no exposure events back.
    xcb_create_gc(connection, made.gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }
  return &_targets.emplace(window, made).first->second;
}

bool QtWindowPixels::accepts(const QWidget& view) const {
  const QWidget* window = view.window();
  const QWindow* handle = window ? window->windowHandle() : nullptr;
  if (!handle) return false;
  WindowFacts facts;
  facts.x11 = _connection != nullptr && _serverOrder;
  facts.exposed = window->isVisible() && handle->isExposed();
  facts.shaped = !handle->mask().isEmpty();
  facts.devicePixelRatio = window->devicePixelRatioF();
  // Asked last: the first question about a window is a round trip.
  if (facts.x11 && facts.exposed && !facts.shaped) {
    facts.depth = target(static_cast<std::uint32_t>(handle->winId()))->depth;
  }
  return takesPuts(facts);
}

BackingStoreLag& QtWindowPixels::lagOf(QWidget& window) {
  auto it = _lags.find(&window);
  if (it != _lags.end() && it->second) return *it->second;
  // Entries whose lag went with its window are pruned only here, before a new one is added.
  std::erase_if(_lags, [](const auto& entry) { return entry.second.isNull(); });
  auto* lag = new BackingStoreLag(&window);  // owned by the window
  _lags[&window] = lag;
  return *lag;
}

bool QtWindowPixels::write(const QWidget& view, const QRect& windowArea, const QImage& pixels) {
  QWidget* window = view.window();
  const QWindow* handle = window->windowHandle();
  const Target* to = target(static_cast<std::uint32_t>(handle->winId()));
  // Rows must lie without padding, since one request covers several rows as one block of bytes.
  if (to->depth != 32 || !to->gc || pixels.bytesPerLine() != windowArea.width() * 4) return false;
  // Without a store Qt has never painted the window, and has nothing to catch up with.
  if (!window->backingStore()) return false;
  auto* connection = static_cast<xcb_connection_t*>(_connection);
  const std::uint32_t rowBytes = static_cast<std::uint32_t>(windowArea.width()) * 4;
  // For example, a 1000-pixel-wide area has 4000-byte rows; with 262116 bytes allowed that is 65
  // rows a request, and at least one row even when a row is larger.
  const int rowsPerRequest = std::max<int>(1, static_cast<int>(_maxRequestBytes / rowBytes));
  const auto window32 = static_cast<xcb_window_t>(handle->winId());
  for (int y = 0; y < windowArea.height(); y += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, windowArea.height() - y);
    // Rows of a premultiplied ARGB32 image lie one after another without padding.
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window32, to->gc,
                  static_cast<std::uint16_t>(windowArea.width()), static_cast<std::uint16_t>(rows),
                  static_cast<std::int16_t>(windowArea.x()),
                  static_cast<std::int16_t>(windowArea.y() + y), 0, 32, rowBytes * rows,
                  pixels.constScanLine(y));
  }
  xcb_flush(connection);
  // Recorded after the flush so Qt repaints this area before its next flush and never shows an
  // older picture.
  lagOf(*window).add(windowArea);
  return true;
}

}  // namespace engine
