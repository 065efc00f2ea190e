#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <utility>

namespace engine {

// One child component held under a key. Placing it with the same key hands the new
// description to the living child (`setProps`); another key makes a new child and only then
// disposes the old one, so nothing of the old state carries over, yet what the old child holds
// (a loaded sprite sheet) is still held while the new one starts, and the new one can take it
// over. The QPointer is the child's "global key": it stays valid for as long as the child
// lives.
//
// `W` is what the holder reads back. A holder whose key also decides the kind of child holds a
// common base (`KeyedChild<QWidget>`) and names the kind where it places one:
// `place<DravitWidget>(parent, key, props)`. A child of another kind under the same key is
// replaced as under another key.
template <typename W>
class KeyedChild {
 public:
  KeyedChild() = default;
  KeyedChild(const KeyedChild&) = delete;
  KeyedChild& operator=(const KeyedChild&) = delete;
  ~KeyedChild() { clear(); }

  template <typename C = W>
  C* place(QWidget* parent, const std::string& key, const typename C::Props& props) {
    if (C* living = _living<C>(key)) {
      living->setProps(props);
      return living;
    }
    return _replace(key, new C(props, parent));  // owned by its Qt parent; deleted by clear()
  }

  // For a child without a description: the living one under the same key as it is, or the one
  // `make` returns (a new widget with its parent; made before the old child goes).
  template <typename C = W, typename Make>
  C* placeWith(const std::string& key, Make&& make) {
    if (C* living = _living<C>(key)) return living;
    return _replace<C>(key, std::forward<Make>(make)());
  }

  // Disposes the child now.
  void clear() {
    delete _widget.data();
    _widget = nullptr;
    _key.clear();
  }

  W* get() const { return _widget; }
  const std::string& key() const { return _key; }

 private:
  template <typename C>
  C* _living(const std::string& key) const {
    if (!_widget || _key != key) return nullptr;
    return dynamic_cast<C*>(_widget.data());
  }

  template <typename C>
  C* _replace(const std::string& key, C* made) {
    clear();
    _widget = made;
    _key = key;
    made->show();
    return made;
  }

  QPointer<W> _widget;
  std::string _key;
};

}  // namespace engine
