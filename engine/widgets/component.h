#pragma once

#include <QWidget>

namespace engine {

class BuildOwner;

// Base of every view component. A component is a widget described by an immutable `Props`
// value of its own: the subclass's constructor is the first set-up, an `update(const Props&)`
// of its own takes a new description, and the destructor is the disposal.
//
// A component never rebuilds on the spot: `markNeedsBuild()` marks it dirty and asks the
// current frame scheduler for a frame, and in that frame's persistent phase every dirty
// component runs `build()` once, parents before children. So a rebuild always sees the
// tickers of its frame and the microtasks they queued, as painting does. The components waiting
// for a build are kept by that scheduler (its BuildOwner attachment); a scheduler that goes
// drops the builds it still owed.
class Component : public QWidget {
 public:
  explicit Component(QWidget* parent = nullptr);
  ~Component() override;

  void markNeedsBuild();
  bool needsBuild() const { return _dirty; }
  // How many builds this component has run (for tests and benchmarks).
  int buildCount() const { return _buildCount; }

  // Rebuilds every component waiting for a frame of the current scheduler now, parents first.
  // The frame's persistent phase does it; code that needs the tree settled outside a frame
  // (tests) may too.
  static void flushBuilds();

 protected:
  // Creates, updates or removes the child widgets, positions them and repaints what changed.
  virtual void build() {}
  // For a transparent layer that only hands something down to its subtree: its child
  // widgets fill it. Called from the layer's resize handling.
  void fillWithChildren();

 private:
  friend class BuildOwner;
  void performBuild();

  bool _dirty = false;
  // The scheduler's list this component waits in while dirty.
  BuildOwner* _owner = nullptr;
  int _buildCount = 0;
};

// The nearest widget of type T at or above `widget` (the `of()` look-up of inherited values).
template <typename T>
T* findAncestor(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* found = dynamic_cast<const T*>(w)) return const_cast<T*>(found);
  }
  return nullptr;
}

}  // namespace engine
