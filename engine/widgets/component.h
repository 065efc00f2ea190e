#pragma once

#include <QWidget>
#include <utility>

namespace engine {

class BuildOwner;

// Base of every view component. A component is a widget described by an immutable `Props`
// value of its own (see `PropsComponent`): the subclass's constructor is the first set-up,
// `setProps` takes a new description, and the destructor is the disposal.
//
// A component never rebuilds on the spot: `markNeedsBuild()` marks it dirty and asks the
// current frame scheduler for a frame, and in that frame's persistent phase every dirty
// component runs `build()` once, parents before children. So a rebuild always sees the
// tickers of its frame and the microtasks they queued, as painting does. The components waiting
// for a build are kept by that scheduler (its BuildOwner attachment); a scheduler that goes
// drops the builds it still owed.
//
// Children are placed in one way only: `layoutChildren()`, which runs after every build and on
// every resize, so a child never lags a frame behind its parent's size.
class Component : public QWidget {
 public:
  explicit Component(QWidget* parent = nullptr);
  ~Component() override;

  void markNeedsBuild();
  bool needsBuild() const { return _dirty; }
  // How many builds this component has run (for tests and benchmarks).
  int buildCount() const { return _buildCount; }

  // Marks this component to take its parent's whole rectangle, now and whenever the parent is
  // laid out: a transparent layer that only hands something down to its subtree. A parent that
  // is a component gives it the rectangle in its `layoutChildren`; any other parent (the
  // engine's view) is followed through its resizes. Set it once the component has its parent.
  void setFillsParent(bool fills);
  bool fillsParent() const { return _fillsParent; }

  // Rebuilds every component waiting for a frame of the current scheduler now, parents first.
  // The frame's persistent phase does it; code that needs the tree settled outside a frame
  // (tests) may too.
  static void flushBuilds();

 protected:
  // Creates, updates or removes the child widgets and repaints what changed. Where they go is
  // `layoutChildren`'s part.
  virtual void build() {}
  // Gives the child widgets their geometry for the component's current size. The default gives
  // every child marked `fillsParent` the whole rectangle; an override that places children of
  // its own calls it first. A build that must see its children placed before it goes on (it
  // measures in them) may call it itself.
  virtual void layoutChildren();

  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class BuildOwner;
  void performBuild();
  void performLayout();
  void fillParent();

  bool _dirty = false;
  bool _fillsParent = false;
  // The scheduler's list this component waits in while dirty.
  BuildOwner* _owner = nullptr;
  int _buildCount = 0;
};

// A component with a description of type `P`. `setProps` stores the new description and hands
// the one it replaced to `didUpdateProps`, which compares old and new as a rebuild would and
// acts only on what changed. A subclass declares `P` before itself (`ThemeScopeProps`) and
// finds it again as `Props`.
template <typename P>
class PropsComponent : public Component {
 public:
  using Props = P;

  const P& props() const { return _props; }

  // Takes a new description; `props` may be the one the component holds.
  void setProps(const P& props) {
    P next = props;
    const P old = std::exchange(_props, std::move(next));
    didUpdateProps(old);
  }

 protected:
  explicit PropsComponent(const P& props, QWidget* parent = nullptr)
      : Component(parent), _props(props) {}

  // `props()` is the new description, `old` the one it replaced. The default rebuilds.
  virtual void didUpdateProps(const P& old) {
    static_cast<void>(old);
    markNeedsBuild();
  }

 private:
  P _props;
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
