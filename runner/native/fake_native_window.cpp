/*
 * Gives tests a native window that keeps state in plain fields and records each call's name into a
 * log vector that may be shared. Scripted values (frame, content height, presence, buttons) feed
 * the getters. setContentView mimics a real window resizing to its content, so a test can check
 * that set-up puts the frame back.
 */
#include "runner/native/fake_native_window.h"

#include <QColor>
#include <algorithm>
#include <sstream>

namespace tuvo::native {

// A null log is replaced by a fresh one, so record always has a vector to append to.
FakeNativeWindow::FakeNativeWindow(std::shared_ptr<std::vector<std::string>> calls)
    : _calls(calls ? std::move(calls) : std::make_shared<std::vector<std::string>>()) {}

void FakeNativeWindow::setFrame(const Rect& frame) {
  record("setFrame");
  _frame = frame;
}

void FakeNativeWindow::setContentView(QWidget* view) {
  record("setContentView");
  // Setting a null view clears the content, and contentViewBounds then answers none.
  _hasContent = view != nullptr;
  // Taking on a view of another size resizes the window; the window's set-up puts it back.
  _frame.width = 1;
  _frame.height = 1;
}

std::optional<Rect> FakeNativeWindow::contentViewBounds() const {
  // The width follows the current frame and the height is scripted. For example, a 300-wide frame
  // with height 300 gives {0, 0, 300, 300}.
  if (!_hasContent || !_contentHeight) return std::nullopt;
  return Rect{0, 0, _frame.width, *_contentHeight};
}

void FakeNativeWindow::setOpaque(bool opaque) {
  record(opaque ? "setOpaque true" : "setOpaque false");
}

void FakeNativeWindow::setBackgroundColor(const QColor& color) {
  // Only alpha zero is recorded as clear. Any other alpha, even a faint one, is recorded as
  // opaque.
  record(color.alpha() == 0 ? "setBackgroundColor clear" : "setBackgroundColor opaque");
}

void FakeNativeWindow::setInputRegion(std::optional<Rect> region) {
  if (!region) {
    record("setInputRegion none");
  } else {
    std::ostringstream out;
    // kNoInput is recorded as "setInputRegion 0,0 -1x-1", and no region as "setInputRegion none".
    out << "setInputRegion " << region->x << "," << region->y << " " << region->width << "x"
        << region->height;
    record(out.str());
  }
  _region = region;
}

void FakeNativeWindow::orderFrontRegardless() {
  record("orderFrontRegardless");
  _visible = true;
}

// Counts exact matches across the whole log, so with a shared log another fake's identical entries
// are counted too.
int FakeNativeWindow::count(const std::string& call) const {
  return static_cast<int>(std::count(_calls->begin(), _calls->end(), call));
}

}  // namespace tuvo::native
