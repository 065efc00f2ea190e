#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runner/native/native_window.h"

namespace tuvo::native {

// A window for tests: the pressed buttons are scripted and every call is recorded by name in
// order.
class FakeNativeWindow : public NativeWindow {
 public:
  // `calls` may be shared with other fakes to record one ordered log.
  explicit FakeNativeWindow(std::shared_ptr<std::vector<std::string>> calls = nullptr);

  QWidget* widget() const override { return nullptr; }
  Rect frame() const override { return _frame; }
  void setFrame(const Rect& frame) override;
  void setContentView(QWidget* view) override;
  std::optional<Rect> contentViewBounds() const override;
  void setOpaque(bool opaque) override;
  void setBackgroundColor(const QColor& color) override;
  void setInputRegion(std::optional<Rect> region) override;
  unsigned pressedMouseButtons() const override { return _buttons; }
  void orderFrontRegardless() override;

  // --- scripting ---
  void setInitialFrame(const Rect& frame) { _frame = frame; }
  // Content view height used when a content view is set; none = no content view.
  void setContentHeight(std::optional<double> height) { _contentHeight = height; }
  void setContentPresent(bool present) { _hasContent = present; }
  void setPressedButtons(unsigned buttons) { _buttons = buttons; }

  // --- inspection ---
  const std::vector<std::string>& calls() const { return *_calls; }
  void clearCalls() { _calls->clear(); }
  int count(const std::string& call) const;
  bool visible() const { return _visible; }
  const std::optional<Rect>& inputRegion() const { return _region; }

 private:
  void record(std::string call) { _calls->push_back(std::move(call)); }

  std::shared_ptr<std::vector<std::string>> _calls;
  Rect _frame{100, 100, 300, 300};
  std::optional<double> _contentHeight = 300;
  bool _hasContent = false;
  unsigned _buttons = 0;
  std::optional<Rect> _region;
  bool _visible = false;
};

}  // namespace tuvo::native
