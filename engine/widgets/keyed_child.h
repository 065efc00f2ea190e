#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <utility>

namespace engine {

// One child component held under a key. Placing it with the same key hands the new
// description to the living child; another key disposes the child and makes a new one, so
// nothing of the old state carries over. The QPointer is the child's "global key": it stays
// valid for as long as the child lives.
template <typename W>
class KeyedChild {
 public:
  KeyedChild() = default;
  KeyedChild(const KeyedChild&) = delete;
  KeyedChild& operator=(const KeyedChild&) = delete;
  ~KeyedChild() { clear(); }

  W* place(QWidget* parent, const std::string& key, const typename W::Props& props) {
    if (_widget && _key == key) {
      _widget->update(props);
      return _widget;
    }
    clear();
    _key = key;
    _widget = new W(props, parent);  // owned by its Qt parent; deleted by clear()
    _widget->show();
    return _widget;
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
  QPointer<W> _widget;
  std::string _key;
};

}  // namespace engine
