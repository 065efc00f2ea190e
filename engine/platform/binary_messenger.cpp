#include "engine/platform/binary_messenger.h"

namespace engine {
namespace {
BinaryMessenger* gCurrent = nullptr;
}

BinaryMessenger& BinaryMessenger::current() {
  if (!gCurrent) throw StateError("No binary messenger is installed");
  return *gCurrent;
}

bool BinaryMessenger::hasCurrent() {
  return gCurrent != nullptr;
}

void BinaryMessenger::setCurrent(BinaryMessenger* messenger) {
  gCurrent = messenger;
}

}  // namespace engine
