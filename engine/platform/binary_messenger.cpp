/*
 * Instantiates the messenger's CurrentSlot here, so every loaded library shares one slot.
 */
#include "engine/platform/binary_messenger.h"

namespace engine {

template class CurrentSlot<BinaryMessenger>;

}  // namespace engine
