#pragma once

#include <QPointF>
#include <QRectF>

#include "app/models/tuvo_character.h"

namespace tuvo {

// Where the speaker is: the top of the head and the mouth. The bubble sits above the head and
// aims its tail at the mouth.
struct SpeakerAnchor {
  double headTop = 0;
  QPointF mouth;

  bool operator==(const SpeakerAnchor& other) const {
    return headTop == other.headTop && mouth == other.mouth;
  }
};

// Where head and mouth lie within a character's rectangle, as fractions of its size.
struct SpeakerSpots {
  QPointF mouthFraction;
  double headTopFraction = 0;

  // The anchor of a character drawn in `rect`.
  SpeakerAnchor inBox(const QRectF& rect) const {
    return SpeakerAnchor{rect.top() + rect.height() * headTopFraction,
                         QPointF(rect.left() + rect.width() * mouthFraction.x(),
                                 rect.top() + rect.height() * mouthFraction.y())};
  }

  // The spots of each character; the empty character uses Fennu's.
  static const SpeakerSpots& of(TuvoCharacterType type);
};

inline constexpr SpeakerSpots kDravitSpeakerSpots{QPointF(0.53, 0.56), 0.31};
inline constexpr SpeakerSpots kMirulSpeakerSpots{QPointF(0.5, 0.52), 0.31};
inline constexpr SpeakerSpots kFennuSpeakerSpots{QPointF(0.5, 0.54), 0.25};

inline const SpeakerSpots& SpeakerSpots::of(TuvoCharacterType type) {
  switch (type) {
    case TuvoCharacterType::dravit:
      return kDravitSpeakerSpots;
    case TuvoCharacterType::mirul:
      return kMirulSpeakerSpots;
    case TuvoCharacterType::fennu:
    case TuvoCharacterType::empty:
      break;
  }
  return kFennuSpeakerSpots;
}

}  // namespace tuvo
