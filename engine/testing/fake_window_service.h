#pragma once

#include "engine/platform/window_service.h"
#include "engine/testing/fake_call_log.h"

namespace engine::test {

// A window on no screen. Records every request (e.g. "setPosition(120, 40)") and keeps the
// window's state so that later reads see earlier writes; a step moves the window as
// `setPosition` does. Like the real one, it refuses a
// position that is not finite with an ArgumentError (the call is still recorded).
class FakeWindowService : public WindowService, public FakeCallLog {
 public:
  Point position{0, 0};
  Size size{800, 600};
  bool visible = false;
  bool fullScreen = false;
  bool maximized = false;
  bool minimized = false;
  bool preventClose = false;
  // Steps were made that `endSteps` has not yet told the toolkit about.
  bool stepsPending = false;
  // Where `center` puts the window's centre.
  Point centerTarget{720, 450};

  // Platform events.
  void simulateCloseRequest();
  void simulateMove(Point to);

  Future<void> ensureInitialized() override;
  Future<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) override;
  Future<bool> isFullScreen() override;
  Future<void> setFullScreen(bool fullScreen) override;
  Future<bool> isMaximized() override;
  Future<void> unmaximize() override;
  Future<bool> isMinimized() override;
  Future<void> restore() override;
  Future<void> setSize(Size size) override;
  Future<void> setBackgroundColor(Color color) override;
  Future<void> setSkipTaskbar(bool skip) override;
  Future<void> setAsFrameless() override;
  Future<void> setAlwaysOnTop(bool onTop) override;
  Future<void> setVisibleOnAllWorkspaces(bool visible, bool visibleOnFullScreen) override;
  Future<void> setHasShadow(bool shadow) override;
  Future<void> setMinimumSize(Size size) override;
  Future<void> setMaximumSize(Size size) override;
  Future<void> setResizable(bool resizable) override;
  Future<Rect> getBounds() override;
  Future<Point> getPosition() override;
  Future<void> setPosition(Point position) override;
  Future<void> stepTo(Point position) override;
  Future<void> endSteps() override;
  Future<void> center() override;
  Future<void> hide() override;
  Future<void> setPreventClose(bool prevent) override;
  Future<void> startDragging(Point pressedAt) override;

 protected:
  Future<void> whenReadyToShow() override;
};

}  // namespace engine::test
