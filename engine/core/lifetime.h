#pragma once

#include <memory>

namespace engine {

template <typename T>
class Future;

// Answers "is my owner still there?" for work that finishes later: a callback, a timer, a
// coroutine that waits. The owner holds a Lifetime (a member, so it ends when the owner is
// destroyed, or earlier with `end()`); the work holds a Token, a weak observer that never
// keeps anything alive.
//
// A coroutine of the owner awaits through `guard`: while the owner lives it resumes as with a
// plain `co_await`; once the owner has gone it does not resume at all. Its frame is destroyed
// where it waits (its locals' destructors run) and its own future is abandoned, so the code
// after the wait never touches an owner that is gone:
//
//   const Point p = co_await _lifetime.guard(_window.getWindowPosition());
//
// A copy of a Lifetime is a lifetime of its own: copying an owner shares none of its tokens.
class Lifetime {
 public:
  class Token {
   public:
    // The token of no owner: never alive.
    Token() = default;

    bool alive() const { return !_flag.expired(); }
    bool expired() const { return _flag.expired(); }

    // Awaits `future`, resuming only while the owner lives (defined with Future).
    template <typename T>
    auto guard(Future<T> future) const;

   private:
    friend class Lifetime;
    explicit Token(std::weak_ptr<const void> flag) : _flag(std::move(flag)) {}
    std::weak_ptr<const void> _flag;
  };

  Lifetime();
  Lifetime(const Lifetime&) : Lifetime() {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  ~Lifetime() = default;

  Token token() const { return Token(_flag); }
  bool alive() const { return _flag != nullptr; }
  // The owner is done before it is destroyed (disposed): every token expires now, for good.
  void end() { _flag.reset(); }

  template <typename T>
  auto guard(Future<T> future) const {
    return token().guard(std::move(future));
  }

 private:
  std::shared_ptr<const void> _flag;
};

}  // namespace engine
