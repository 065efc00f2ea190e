#include "app/widgets/dialogue/speech_bubble.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPolygonF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "app/core/widgets/app_fonts.h"
#include "app/core/widgets/app_services.h"
#include "app/core/widgets/ink/tuvo_ink_bubble.h"
#include "app/widgets/dialogue/speech_bubble_slot.h"
#include "engine/core/errors.h"
#include "engine/platform/plugin_registry.h"
#include "engine/platform/window_pixels.h"
#include "engine/widgets/gestures.h"

namespace tuvo {
namespace {

using Style = SpeechBubbleStyle;

}  // namespace

// One paragraph of the bubble's words, laid out once, whole and unformatted, wrapped at a
// width. Drawing shows a prefix of it: the glyphs of the typed part, where the whole text puts
// them. So the paragraph has the size and line breaks of the whole text whatever part of it
// shows, and a typed word never moves, not even by the kerning to the word after it.
class BubbleText {
 public:
  BubbleText(const QString& full, double maxWidth, const QFont& font)
      : _full(full), _maxWidth(maxWidth) {
    QString text = full;
    // Plain text: a line feed breaks the line, as it reads; nothing else is interpreted.
    text.replace(QChar::LineFeed, QChar::LineSeparator);
    _layout.setText(text);
    _layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _layout.setTextOption(option);

    // As wide as the words need without wrapping, up to the width limit.
    const double intrinsic = layOut(std::numeric_limits<double>::max() / 4);
    if (intrinsic <= maxWidth) {
      _size.setWidth(intrinsic);
    } else {
      layOut(std::max(0.0, maxWidth));
      _size.setWidth(std::max(0.0, maxWidth));
    }
  }

  // Whether this is the paragraph of `full` at `maxWidth`.
  bool isFor(const QString& full, double maxWidth) const {
    return full == _full && maxWidth == _maxWidth;
  }
  QSizeF size() const { return _size; }

  // Draws the first `shownLength` code units (whole grapheme clusters) at `topLeft`.
  void draw(QPainter& painter, QPointF topLeft, qsizetype shownLength) const {
    const int shown = static_cast<int>(std::clamp<qsizetype>(shownLength, 0, _full.size()));
    if (shown == 0) return;
    painter.save();
    painter.setPen(QColor::fromRgba(Style::kTextColor));
    for (const QGlyphRun& run : _layout.glyphRuns(0, shown)) painter.drawGlyphRun(topLeft, run);
    painter.restore();
  }

 private:
  // Lays the lines out at `width`; returns the widest line. Every line is the style's line
  // height tall, with the extra space shared above and below the glyphs in proportion to the
  // font's ascent and descent.
  double layOut(double width) {
    const QFontMetricsF metrics(_layout.font());
    const double lineHeight = Style::kFontPixelSize * Style::kLineHeight;
    const double baseline = lineHeight * metrics.ascent() / (metrics.ascent() + metrics.descent());
    double widest = 0;
    int count = 0;
    _layout.beginLayout();
    for (QTextLine line = _layout.createLine(); line.isValid(); line = _layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, count * lineHeight + baseline - line.ascent()));
      widest = std::max(widest, line.naturalTextWidth());
      ++count;
    }
    _layout.endLayout();
    _size.setHeight(std::max(count, 1) * lineHeight);
    return widest;
  }

  QString _full;
  double _maxWidth;
  QTextLayout _layout;
  QSizeF _size;
};

namespace {

// The box of a bubble showing `text` in full: at most `maxWidth` (and the limits) wide, the
// words' size plus the padding. `textWidth` receives the width the words wrap at.
QSize measureBubble(const QFont& font, const QString& text, double maxWidth, double maxWidthLimit,
                    double maxHeightLimit, double* textWidth = nullptr) {
  const double widthLimit = std::max(0.0, std::min(maxWidth, maxWidthLimit));
  const double heightLimit = std::max(0.0, maxHeightLimit);
  const double wrapWidth = std::max(0.0, widthLimit - 2 * Style::kPaddingX);
  if (textWidth) *textWidth = wrapWidth;
  const QSizeF words = BubbleText(text, wrapWidth, font).size();
  const double width =
      std::min(std::ceil(words.width() + 2 * Style::kPaddingX), std::floor(widthLimit));
  const double height =
      std::min(std::ceil(words.height() + 2 * Style::kPaddingY), std::floor(heightLimit));
  return QSize(static_cast<int>(width), static_cast<int>(height));
}

InkRoundedRect bodyOf(QSize box) {
  return InkRoundedRect{QRectF(QPointF(0, 0), QSizeF(box)).adjusted(1, 1, -1, -1),
                        Style::kCornerRadius, Style::kCornerRadius};
}

}  // namespace

QFont SpeechBubbleStyle::font(const AppFonts& fonts) {
  QFont font(fonts.bubbleFamily());
  font.setPixelSize(static_cast<int>(kFontPixelSize));
  // The words are meant extra bold (800); Bold (700) is the heaviest face Comic Neue has.
  font.setWeight(QFont::Bold);
  return font;
}

QFont SpeechBubbleStyle::font(const AppServices& services) {
  if (!services.fonts) throw engine::StateError("The speech bubble has no fonts in App's services");
  return font(*services.fonts);
}

QColor SpeechBubbleStyle::fill() {
  static const QColor color = [] {
    QColor c = QColor::fromRgba(kFillColor);
    c.setAlphaF(static_cast<float>(kFillOpacity));
    return c;
  }();
  return color;
}

// ---- SpeechBubbleController ----

SpeechBubbleController::SpeechBubbleController() = default;

SpeechBubbleController::~SpeechBubbleController() = default;

void SpeechBubbleController::tap() {
  if (_attached) _attached->_handleTap();
}

void SpeechBubbleController::_attach(SpeechBubble* bubble) {
  _attached = bubble;
}

void SpeechBubbleController::_detach(SpeechBubble* bubble) {
  if (_attached == bubble) _attached = nullptr;
}

// ---- BubbleSizer ----

QSize BubbleSizer::layoutSize(const QFont& font, double maxWidthLimit,
                              double maxHeightLimit) const {
  return measureBubble(font, text, maxWidth, maxWidthLimit, maxHeightLimit);
}

// ---- SpeechBubble ----

SpeechBubble::SpeechBubble(const Props& props, QWidget* parent)
    : PropsComponent(props, parent), _font(Style::font(AppServices::of(parent))) {
  new engine::TapGesture(this, [this] { _handleTap(); });  // owned by this widget
  // Screen readers hear the whole line at once, as it will read when typed out.
  setAccessibleName(props.text);
  // Drawn above the character: no frame change may go straight to the window under it.
  if (const auto& pixels = AppServices::of(parent).pixels) pixels->addCover(this);
  _attachTo(props.controller);
  _startTypewriter();
  markNeedsBuild();
}

SpeechBubble::~SpeechBubble() {
  _detachFrom(props().controller);
  _typingTimer.cancel();
  _autoAdvanceTimer.cancel();
  _followAim(nullptr);
}

void SpeechBubble::didUpdateProps(const Props& old) {
  if (props().controller != old.controller) {
    _detachFrom(old.controller);
    _attachTo(props().controller);
  }
  if (props().text != old.text) {
    setAccessibleName(props().text);
    _startTypewriter();
  }
  markNeedsBuild();
}

QSize SpeechBubble::layout(double maxWidthLimit, double maxHeightLimit) {
  const double wrappedAt = _textWidth;
  const QSize box = measureBubble(_font, props().text, props().maxWidth, maxWidthLimit,
                                  maxHeightLimit, &_textWidth);
  // A slot lays the bubble out again when it is resized, without a build: new line breaks
  // repaint here.
  if (_textWidth != wrappedAt) QWidget::update();
  return box;
}

void SpeechBubble::placeBox(const QRect& box) {
  setGeometry(box.adjusted(-kOverflow, -kOverflow, kOverflow, kOverflow));
}

QRect SpeechBubble::boxRect() const {
  return rect().adjusted(kOverflow, kOverflow, -kOverflow, -kOverflow);
}

QRegion SpeechBubble::hitRegion(QSize boxSize, const std::optional<SpeakerAnchor>& aim) {
  if (boxSize.isEmpty()) return QRegion();
  QRegion region(QRect(QPoint(kOverflow, kOverflow), boxSize));
  if (aim) {
    const InkBubbleTail tail = aimedTail(bodyOf(boxSize), aim->mouth, aim->headTop);
    // The tail's ink reaches a little past its triangle: half the stroke, and anti-aliasing.
    const QRectF reach = QPolygonF({tail.baseStart, tail.tip, tail.baseEnd})
                             .boundingRect()
                             .adjusted(-2, -2, 2, 2)
                             .translated(kOverflow, kOverflow);
    region += reach.toAlignedRect();
  }
  return region;
}

QString SpeechBubble::shownText() const {
  return props().text.left(_boundaries[static_cast<std::size_t>(_revealed)]);
}

void SpeechBubble::build() {
  _followAim(SpeechBubbleSlot::aimOf(this));
  // On its own the bubble sizes itself; in a slot the slot places it.
  if (!_aim) {
    const QSize box = layout(props().maxWidth, QWIDGETSIZE_MAX);
    resize(box + QSize(2 * kOverflow, 2 * kOverflow));
  }
  _updateMask();
  QWidget::update();
}

void SpeechBubble::paintEvent(QPaintEvent*) {
  const QRect box = boxRect();
  if (box.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.translate(box.topLeft());

  const InkRoundedRect body = bodyOf(box.size());
  std::optional<InkBubbleTail> tail;
  if (_aim && _aim->value()) tail = aimedTail(body, _aim->value()->mouth, _aim->value()->headTop);
  paintInkBubble(painter, inkBubblePath(body, tail), Style::fill());

  // The paragraph is laid out again only for another text or wrap width, never for typing.
  if (!_words || !_words->isFor(props().text, _textWidth)) {
    _words = std::make_unique<BubbleText>(props().text, _textWidth, _font);
  }
  painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(box.size())));
  _words->draw(painter, QPointF(Style::kPaddingX, Style::kPaddingY), shownText().size());
}

void SpeechBubble::resizeEvent(QResizeEvent* event) {
  engine::Component::resizeEvent(event);
  _updateMask();
}

void SpeechBubble::_updateMask() {
  const QRegion region =
      hitRegion(boxRect().size(), _aim ? _aim->value() : std::optional<SpeakerAnchor>());
  if (region.isEmpty()) {
    // An empty mask would mean no mask at all: a bubble with no room takes nothing instead.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    clearMask();
  } else {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (mask() != region) setMask(region);
  }
}

void SpeechBubble::_followAim(SpeechBubbleAim* aim) {
  if (aim == _aim) return;
  if (_aim) _aim->removeListener(_aimListener);
  _aim = aim;
  _aimListener = 0;
  if (_aim) {
    _aimListener = _aim->addListener([this] {
      _updateMask();
      QWidget::update();
    });
  }
}

void SpeechBubble::_attachTo(SpeechBubbleController* controller) {
  _controllerLifetime = {};
  if (!controller) return;
  controller->_attach(this);
  _controllerLifetime = controller->_lifetime.token();
}

void SpeechBubble::_detachFrom(SpeechBubbleController* controller) {
  // A controller that is already gone has nothing to forget.
  if (controller && _controllerLifetime.alive()) controller->_detach(this);
  _controllerLifetime = {};
}

void SpeechBubble::_startTypewriter() {
  _typingTimer.cancel();
  _autoAdvanceTimer.cancel();

  _boundaries.assign(1, 0);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, props().text);
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
    _boundaries.push_back(static_cast<int>(at));
  }
  _revealed = 0;
  markNeedsBuild();

  _typingTimer = engine::Timer::periodic(props().typingInterval, [this] { _onTypingTick(); });
}

void SpeechBubble::_onTypingTick() {
  if (_revealed < clusterCount()) {
    ++_revealed;
    markNeedsBuild();
  } else {
    _typingTimer.cancel();
    _scheduleAutoAdvance();
  }
}

void SpeechBubble::_scheduleAutoAdvance() {
  _autoAdvanceTimer.cancel();
  _autoAdvanceTimer = engine::Timer::oneShot(props().autoAdvanceDelay, [this] {
    if (!isComplete()) return;
    // The callback may remove this bubble: nothing of it is touched afterwards.
    const std::function<void()> onComplete = props().onComplete;
    if (onComplete) onComplete();
  });
}

void SpeechBubble::_fastForward() {
  _typingTimer.cancel();
  _revealed = clusterCount();
  markNeedsBuild();
  _scheduleAutoAdvance();
}

void SpeechBubble::_handleTap() {
  if (isComplete()) {
    _autoAdvanceTimer.cancel();
    const std::function<void()> onComplete = props().onComplete;
    if (onComplete) onComplete();
  } else {
    _fastForward();
  }
}

}  // namespace tuvo
