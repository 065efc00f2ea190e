#pragma once

#include <optional>

#include "app/widgets/dialogue/dialogue_line.h"
#include "engine/core/change_notifier.h"

namespace tuvo {

// The dialogue being shown: a sequence and the position of its current line. Idle (no lines,
// index −1) or showing (index within the lines); every change of state or line notifies the
// listeners once, synchronously, within the call that made it.
class DialogueSequenceController : public engine::ChangeNotifier {
 public:
  const DialogueSequence& lines() const { return _lines; }
  int index() const { return _index; }
  bool isShowing() const { return _index >= 0; }

  // Shows `sequence` from its first line, replacing one that is showing without an end in
  // between. An empty sequence changes nothing.
  void play(DialogueSequence sequence);
  // Goes on to the next line; after the last line the dialogue ends. Nothing while idle.
  void advance();
  // Stops the dialogue. Nothing while idle.
  void end();

  // The line at `index`, or none while idle.
  std::optional<DialogueLine> currentLine() const;

 private:
  DialogueSequence _lines;
  int _index = -1;
};

}  // namespace tuvo
