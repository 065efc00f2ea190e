/*
 * Implements each window request as a recorded call on the shared log whose effect updates the
 * public state fields, so later getters answer from what earlier setters wrote. Requests that only
 * configure appearance or behaviour are logged with their arguments and change nothing. The
 * position setters check for non-finite coordinates before recording: they log the call themselves
 * and answer an ArgumentError, so failOn rules and held replies never apply to that case.
 * Simulated platform events dispatch to listeners, after updating state where the event implies
 * it.
 */
#include "engine/testing/fake_window_service.h"

#include <cmath>

namespace engine::test {
namespace {
// Lower-case boolean text used in logged arguments, e.g. "setFullScreen(true)".
const char* yesNo(bool v) {
  return v ? "true" : "false";
}
}  // namespace

void FakeWindowService::simulateCloseRequest() {
  dispatch(WindowEvent::closeRequested);
}

// Position is set before the dispatch, so listeners that read it during the event see the new
// place.
void FakeWindowService::simulateMove(Point to) {
  position = to;
  dispatch(WindowEvent::moved);
}

Future<void> FakeWindowService::ensureInitialized() {
  // Logged with no effect, so it can still be seen in `calls` or failed by prefix.
  return record<void>("ensureInitialized", [] {});
}

Future<void> FakeWindowService::whenReadyToShow() {
  return record<void>("whenReadyToShow", [] {});
}

Future<void> FakeWindowService::setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) {
  // Any style other than hidden is logged as "normal".
  return record<void>(std::string("setTitleBarStyle(") +
                          (style == TitleBarStyle::hidden ? "hidden" : "normal") +
                          ", buttons: " + yesNo(windowButtonVisibility) + ")",
                      [] {});
}

Future<bool> FakeWindowService::isFullScreen() {
  return record<bool>("isFullScreen", [this] { return fullScreen; });
}

Future<void> FakeWindowService::setFullScreen(bool v) {
  return record<void>(std::string("setFullScreen(") + yesNo(v) + ")",
                      [this, v] { fullScreen = v; });
}

Future<bool> FakeWindowService::isMaximized() {
  return record<bool>("isMaximized", [this] { return maximized; });
}

// Only clears the flag; size and position stay as they were.
Future<void> FakeWindowService::unmaximize() {
  return record<void>("unmaximize", [this] { maximized = false; });
}

Future<bool> FakeWindowService::isMinimized() {
  return record<bool>("isMinimized", [this] { return minimized; });
}

// Only clears minimized; visible is left unchanged.
Future<void> FakeWindowService::restore() {
  return record<void>("restore", [this] { minimized = false; });
}

Future<void> FakeWindowService::setSize(Size s) {
  return record<void>("setSize(" + toString(s) + ")", [this, s] { size = s; });
}

Future<void> FakeWindowService::setBackgroundColor(Color c) {
  // The colour appears only in the log text; no field keeps it.
  return record<void>("setBackgroundColor(" + toString(c) + ")", [] {});
}

Future<void> FakeWindowService::setSkipTaskbar(bool skip) {
  return record<void>(std::string("setSkipTaskbar(") + yesNo(skip) + ")", [] {});
}

Future<void> FakeWindowService::setAsFrameless() {
  return record<void>("setAsFrameless", [] {});
}

Future<void> FakeWindowService::setAlwaysOnTop(bool onTop) {
  return record<void>(std::string("setAlwaysOnTop(") + yesNo(onTop) + ")", [] {});
}

Future<void> FakeWindowService::setVisibleOnAllWorkspaces(bool v, bool fullScreenToo) {
  return record<void>(std::string("setVisibleOnAllWorkspaces(") + yesNo(v) +
                          ", fullScreen: " + yesNo(fullScreenToo) + ")",
                      [] {});
}

Future<void> FakeWindowService::setHasShadow(bool shadow) {
  return record<void>(std::string("setHasShadow(") + yesNo(shadow) + ")", [] {});
}

Future<void> FakeWindowService::setMinimumSize(Size s) {
  return record<void>("setMinimumSize(" + toString(s) + ")", [] {});
}

Future<void> FakeWindowService::setMaximumSize(Size s) {
  return record<void>("setMaximumSize(" + toString(s) + ")", [] {});
}

Future<void> FakeWindowService::setResizable(bool resizable) {
  return record<void>(std::string("setResizable(") + yesNo(resizable) + ")", [] {});
}

Future<Rect> FakeWindowService::getBounds() {
  // Built from the current position and size fields, so earlier simulateMove, setPosition or
  // setSize calls show up here.
  return record<Rect>("getBounds", [this] { return Rect::fromOriginAndSize(position, size); });
}

Future<Point> FakeWindowService::getPosition() {
  return record<Point>("getPosition", [this] { return position; });
}

Future<void> FakeWindowService::setPosition(Point p) {
  // E.g. an x of NaN logs "setPosition" plus the point text, and the future fails at once with
  // that same text in the message.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
    calls.push_back("setPosition" + toString(p));
    return Future<void>::error(ArgumentError("Window position is not finite: " + toString(p)));
  }
  return record<void>("setPosition" + toString(p), [this, p] { position = p; });
}

Future<void> FakeWindowService::stepTo(Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
    calls.push_back("stepTo" + toString(p));
    return Future<void>::error(ArgumentError("Window position is not finite: " + toString(p)));
  }
  // Moves at once, as setPosition does, and marks steps pending until endSteps clears the flag.
  return record<void>("stepTo" + toString(p), [this, p] {
    position = p;
    stepsPending = true;
  });
}

Future<void> FakeWindowService::endSteps() {
  return record<void>("endSteps", [this] { stepsPending = false; });
}

Future<void> FakeWindowService::center() {
  return record<void>("center", [this] {
    // Centres the current size on centerTarget: with 800 × 600 and the default target (720, 450),
    // the window goes to (320, 150).
    position = {centerTarget.x - size.width / 2, centerTarget.y - size.height / 2};
  });
}

Future<void> FakeWindowService::hide() {
  // Only clears visible; no method of this class sets it back to true.
  return record<void>("hide", [this] { visible = false; });
}

Future<void> FakeWindowService::setPreventClose(bool prevent) {
  // Only the flag is kept; whether a close request is blocked is left to whoever reads
  // preventClose.
  return record<void>(std::string("setPreventClose(") + yesNo(prevent) + ")",
                      [this, prevent] { preventClose = prevent; });
}

Future<void> FakeWindowService::startDragging(Point pressedAt) {
  return record<void>("startDragging" + toString(pressedAt), [] {});
}

}  // namespace engine::test
