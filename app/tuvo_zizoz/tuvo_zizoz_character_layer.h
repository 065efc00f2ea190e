#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/tuvo_character.h"
#include "app/tuvo_zizoz/tuvo_zizoz_dialogue_helper.h"
#include "app/widgets/characters/tuvo_character_builder.h"
#include "app/widgets/characters/tuvo_flows.h"
#include "engine/core/lifetime.h"
#include "engine/widgets/component.h"

namespace tuvo {

struct TuvoZizozCharacterLayerProps {
  TuvoCharacterType characterType = TuvoCharacterType::mirul;
  CharacterVariant variant = CharacterVariant::defaultt;
  // Height of the character's box; its width is the character's fixed 140.
  double height = 210;
  // A tap on the character's tap area.
  std::function<void()> onTap;
  double speed = 1.0;
  // An idle picker drew the walk branch.
  std::function<void()> onWalkRequested;
  // The flow machine moved on from a rest state.
  std::function<void()> onPlainPoseEnded;
};

// Hosts the chosen character inside the overlay window and holds the behaviour it shows: a flow
// type and a revision counter (raised to ask the character for a fresh machine of the same
// behaviour). The overlay screen turns its requests (rest pose, walk, happy reaction, wake-up,
// return after a walk, reset after a character change) into calls of the operations below.
//
// It also tells the screen when the character's flow machine steps out of a rest state: the
// natural moment at which a pending change of rest pose can be made without a visible cut.
class TuvoZizozCharacterLayer : public engine::PropsComponent<TuvoZizozCharacterLayerProps> {
 public:
  // Starts with the flow that fits the time of day.
  TuvoZizozCharacterLayer(const Props& props, QWidget* parent);
  ~TuvoZizozCharacterLayer() override;
  TuvoZizozCharacterLayer(const TuvoZizozCharacterLayer&) = delete;
  TuvoZizozCharacterLayer& operator=(const TuvoZizozCharacterLayer&) = delete;

  // The rest pose `flow`, from its first state. A sleeping character asked for anything but sleep
  // wakes up first.
  void restInto(TuvoFlowType flow);
  // Back to the zizoz idle after a walk.
  void returnTo();
  // The walking, walking-left or running flow. The step from the last rest state into it counts
  // as a natural moment.
  void startWalking(bool facingLeft, bool running);
  // The happy flow after a tap by day.
  void playHappyReaction();
  // `flow` with the revision back at 0, after a character change.
  void resetFlow(TuvoFlowType flow);
  // Wakes a sleeping character; does nothing to one that is not asleep.
  void wakeFromSleep();

  // The character's machine entered the state `name` (the layer hands this to the character as
  // its flow-state callback). A step out of a rest state tells the screen one microtask later,
  // once the machine's entry is over.
  void onFlowState(const std::string& name);

  TuvoFlowType flowType() const { return _flowType; }
  int flowRevision() const { return _flowRevision; }
  const std::optional<std::string>& lastStateName() const { return _lastStateName; }
  // The character below the layer (an empty box for the empty character); none before the
  // first build.
  QWidget* character() const { return _character.get(); }

 protected:
  // A new description from the screen's build. Another character starts over with the flow for
  // the time of day; a costume change alone changes nothing here (the character below is
  // replaced by its key).
  void didUpdateProps(const Props& old) override;
  void build() override;
  // The character at the bottom centre.
  void layoutChildren() override;

 private:
  // The character's box: its fixed width and the layer's height, at the bottom centre.
  QRect _characterGeometry() const;

  // Sets the fields and asks for one rebuild.
  void _setFlow(TuvoFlowType flow, int revision, bool clearLastState);

  // Gives the initial flow.
  TuvoZizozDialogueHelper _dialogueHelper;
  TuvoFlowType _flowType;
  int _flowRevision = 0;
  std::optional<std::string> _lastStateName;
  // The character under its key (character and costume): another key makes a new one.
  TuvoCharacterSlot _character;
  // Ends with the layer: a natural moment queued before it went is dropped.
  engine::Lifetime _lifetime;
};

}  // namespace tuvo
