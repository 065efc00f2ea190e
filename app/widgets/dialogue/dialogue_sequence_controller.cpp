#include "app/widgets/dialogue/dialogue_sequence_controller.h"

#include <utility>

namespace tuvo {

void DialogueSequenceController::play(DialogueSequence sequence) {
  if (sequence.empty()) return;
  _lines = std::move(sequence);
  _index = 0;
  notifyListeners();
}

void DialogueSequenceController::advance() {
  if (!isShowing()) return;
  // With three lines, index 0 and 1 step on; at index 2, 3 < 3 fails and the dialogue ends.
  if (static_cast<std::size_t>(_index) + 1 < _lines.size()) {
    ++_index;
    notifyListeners();
  } else {
    end();
  }
}

void DialogueSequenceController::end() {
  if (!isShowing()) return;
  _lines.clear();
  _index = -1;
  notifyListeners();
}

std::optional<DialogueLine> DialogueSequenceController::currentLine() const {
  if (!isShowing()) return std::nullopt;
  return _lines[static_cast<std::size_t>(_index)];
}

}  // namespace tuvo
