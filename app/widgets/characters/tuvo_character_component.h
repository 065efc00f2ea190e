#pragma once

#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/widgets/characters/tuvo_flows.h"
#include "app/widgets/characters/tuvo_spec.h"
#include "engine/platform/geometry.h"
#include "engine/widgets/component.h"

namespace engine {
class TapGesture;
}

namespace tuvo {

class FlowMachine;
class TuvoWidget;

// What every character component is given by the character builder.
struct TuvoCharacterProps {
  double height = 210.0;  // the box is kTuvoWidgetWidth wide and this high
  double speed = 1.0;     // playback speed, handed to the character view
  TuvoFlowType flowType = TuvoFlowType::defaultIdleZizoz;
  // The shell raises it to ask for a fresh machine of the same flow type.
  int flowRevision = 0;
  // Handed to the flow factories whose machines contain an idle picker.
  std::function<void()> onWalkRequested;
  // Hears the name of every state the character's machine enters.
  std::function<void(const std::string&)> onFlowState;
  // A tap on the tap area.
  std::function<void()> onTap;
};

// What the three characters share: a box holding the character view, which runs the
// machine built for the requested flow type, and over it a transparent tap area on the lower
// middle of the box (98 wide, 0.7 × the height high, resting on the bottom edge), so clicks
// above and beside the character fall through.
//
// The machine is built when the component is made and again only when the flow type or the
// flow revision changes; any other new description hands the very same machine on, so the
// running flow goes on untouched.
//
// Each character's own description adds the costume, which picks the sheet once, when the
// component is made: the costume is part of the key the character is held under, so another
// costume is another component. `setProps` takes what every character shares.
class TuvoCharacterComponent : public engine::PropsComponent<TuvoCharacterProps> {
 public:
  ~TuvoCharacterComponent() override;

  const TuvoSpec& spec() const { return _spec; }
  const std::string& displayName() const { return _displayName; }
  // The machine handed to the view, and what it was built for.
  const std::shared_ptr<const FlowMachine>& machine() const { return _machine; }
  std::optional<TuvoFlowType> cachedType() const { return _cachedType; }
  std::optional<int> cachedRevision() const { return _cachedRevision; }
  // The children, once built.
  TuvoWidget* view() const { return _view; }
  QWidget* tapArea() const { return _tapArea; }

  // The tap area's place in the box: this far from the left edge, this wide, and this share of
  // the box's height, on the bottom edge. The left edge lies a hair right of 21, not on it, and
  // is kept so: a click exactly on x = 21 misses the character, as it always has, while the
  // right edge (119) and the area's left edge in the window (101, the start of the part of the
  // window that takes clicks) still come out whole.
  static constexpr double kTapAreaLeft = 21.000000000000004;
  static constexpr double kTapAreaWidth = 98.0;
  static constexpr double kTapAreaHeightShare = 0.7;

  // Where the tap area lies in a box of `height`.
  static constexpr engine::Rect tapArea(double height) {
    const double areaHeight = kTapAreaHeightShare * height;
    return {kTapAreaLeft, height - areaHeight, kTapAreaLeft + kTapAreaWidth, height};
  }
  static QRectF tapAreaRect(double height);

 protected:
  // Builds a new machine for a flow type with the given walk-request callback.
  using FlowFactory = FlowMachine (*)(TuvoFlowType flowType,
                                      const std::function<void()>& onWalkRequested);

  TuvoCharacterComponent(const TuvoCharacterProps& props, TuvoSpec spec, std::string displayName,
                         FlowFactory makeFlowFor, QWidget* parent);
  void didUpdateProps(const TuvoCharacterProps& old) override;
  void build() override;
  // The view at the top left of the box (it sizes itself to the box), the tap area on its part.
  void layoutChildren() override;

 private:
  void _rebuildMachine();
  // Makes the character view, or hands it the newest description.
  void _buildView();

  TuvoSpec _spec;
  std::string _displayName;
  FlowFactory _makeFlowFor;
  std::optional<TuvoFlowType> _cachedType;
  std::optional<int> _cachedRevision;
  std::shared_ptr<const FlowMachine> _machine;
  TuvoWidget* _view = nullptr;                // child
  QWidget* _tapArea = nullptr;                // child
  engine::TapGesture* _tapGesture = nullptr;  // owned by the tap area
};

}  // namespace tuvo
