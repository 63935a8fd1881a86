/*
 * One std::function, kept in a function-local static, carries every message; it starts as a writer
 * to standard error.
 */
#include "model/notify.h"

#include <iostream>
#include <utility>

namespace dvz {

namespace {

void tostderr(const std::string& title, const std::string& text) {
  if (!title.empty()) std::cerr << title << ": ";
  std::cerr << text << '\n';
}

Notifier& current() {
  static Notifier notifier = tostderr;
  return notifier;
}

}  // namespace

void notify(const std::string& text, const std::string& title) { current()(title, text); }

Notifier setnotifier(Notifier notifier) {
  // An empty notifier is replaced by the default, so notify never calls an empty function.
  if (!notifier) notifier = tostderr;
  return std::exchange(current(), std::move(notifier));
}

}  // namespace dvz
