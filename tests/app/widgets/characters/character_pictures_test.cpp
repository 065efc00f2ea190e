// Renders every character in each of its flows, and each character's costumes, to PNG files
// for review (under the build folder's pictures/characters). Each flow picture is a contact
// sheet: the character whenever its machine entered a state or showed a new frame, with the
// state's name and the virtual time below.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <algorithm>
#include <string>
#include <vector>

#include "app/widgets/characters/dravit_widget.h"
#include "app/widgets/characters/fennu_widget.h"
#include "app/widgets/characters/mirul_widget.h"
#include "app/widgets/characters/tuvo_character_builder.h"
#include "app/widgets/characters/tuvo_widget.h"
#include "tests/app/widgets/characters/view_fixture.h"

namespace tuvo {
namespace {

using namespace std::chrono_literals;

// Each cell is 140 pixels wide, with a 210-pixel picture area and a 30-pixel label below it. There
// are 8 cells per row, and a sheet holds at most 40.
constexpr int kCellWidth = 140;
constexpr int kCellHeight = 210;
constexpr int kLabelHeight = 30;
constexpr int kColumns = 8;
constexpr int kMaxCells = 40;
// Painted behind each picture so its transparent pixels stay visible against the white sheet.
const QColor kBackdrop(0xDD, 0xE4, 0xEE);

struct Cell {
  QImage image;
  std::string state;
  // Virtual time since the run started, printed with two decimals.
  double seconds;
};

QImage contactSheet(const std::string& title, const std::vector<Cell>& cells) {
  // Rows round up and columns cap at 8; both are at least 1. For example, 20 cells give 3 rows of
  // 8, a sheet 1120 by 24 + 3 × 240 = 744 pixels. With no cells the sheet is one empty cell under
  // the 24-pixel title strip.
  const int rows = std::max(1, (static_cast<int>(cells.size()) + kColumns - 1) / kColumns);
  const int columns = std::min(kColumns, std::max(1, static_cast<int>(cells.size())));
  QImage sheet(columns * kCellWidth, 24 + rows * (kCellHeight + kLabelHeight),
               QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.drawText(QRect(4, 0, sheet.width() - 8, 24), Qt::AlignVCenter,
                   QString::fromStdString(title));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int x = static_cast<int>(i % kColumns) * kCellWidth;
    const int y = 24 + static_cast<int>(i / kColumns) * (kCellHeight + kLabelHeight);
    painter.fillRect(QRect(x + 1, y, kCellWidth - 2, kCellHeight), kBackdrop);
    painter.drawImage(QPoint(x, y), cells[i].image);
    const QString label = QString::fromStdString(cells[i].state) + "\n" +
                          QString::number(cells[i].seconds, 'f', 2) + " s";
    painter.drawText(QRect(x, y + kCellHeight, kCellWidth, kLabelHeight), Qt::AlignCenter, label);
  }
  return sheet;
}

// True as soon as any pixel is not fully transparent; a blank render scans the whole image.
bool hasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) return true;
    }
  }
  return false;
}

class CharacterPictures : public test::ViewFixture {
 protected:
  CharacterPictures() : test::ViewFixture(TUVO_ASSET_ROOT) {
    // mkpath also creates missing parents and succeeds if the folder already exists.
    QDir().mkpath(QString::fromStdString(kOutput));
  }

  // Runs one character in one flow for `duration` and writes its contact sheet.
  void picture(TuvoCharacterType type, TuvoFlowType flow, engine::Duration duration) {
    std::string state;
    std::vector<std::string> states;
    TuvoCharacterArgs args;
    args.characterType = type;
    args.flowType = flow;
    // Keeps the current state for sampling, and every state entered for the check below.
    args.onFlowState = [&](const std::string& name) {
      state = name;
      states.push_back(name);
    };
    args.onTap = [] {};
    args.onWalkRequested = [] {};
    TuvoCharacterSlot slot;
    auto* character =
        dynamic_cast<TuvoCharacterComponent*>(buildTuvoCharacterWidget(slot, &window, args));
    ASSERT_NE(character, nullptr);
    settle();
    // The ASSERTs return from picture() early, skipping the sheet for this flow.
    ASSERT_TRUE(character->view()->controller());

    std::vector<Cell> cells;
    std::string lastState;
    int lastFrame = -1;
    const std::int64_t start = rt.loop().nowMicros();
    std::int64_t lastCell = 0;
    // Every state entered, and new frames spread over the run.
    const std::int64_t gap = duration.count() / (kMaxCells - 8);
    const auto sample = [&] {
      const auto& controller = character->view()->controller();
      // An inactive controller is sampled as frame 0.
      const int frame = controller->isActive() ? controller->currentFrameIndex() : 0;
      const std::int64_t now = rt.loop().nowMicros();
      const bool newState = state != lastState;
      // A state change is always taken; a new frame only once the gap since the last cell has
      // passed.
      const bool newFrame = frame != lastFrame && now - lastCell >= gap;
      if (!newState && !newFrame) return;
      lastState = state;
      lastFrame = frame;
      lastCell = now;
      // Past 40 cells the last state, frame and time still advance, so later changes are dropped,
      // not queued.
      if (cells.size() < kMaxCells) {
        cells.push_back(
            {test::renderTransparent(character), state, static_cast<double>(now - start) / 1e6});
      }
    };
    sample();
    // 1000ms / 24 divides integer milliseconds and gives 41 ms, so the run steps 41 ms at a time.
    for (engine::Duration t{0}; t < duration; t += 1000ms / 24) {
      rt.pump(1000ms / 24);
      sample();
    }
    // The file is named <character>_<flow>.png in the output folder.
    const std::string name = std::string(tuvo::name(type)) + "_" + std::string(tuvo::name(flow));
    EXPECT_FALSE(states.empty()) << name;
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](const Cell& c) {
      return hasInk(c.image);
    })) << name;
    const QImage sheet =
        contactSheet(name + ": " + std::to_string(cells.size()) + " changes", cells);
    EXPECT_TRUE(sheet.save(QString::fromStdString(kOutput + "/" + name + ".png"))) << name;
  }

  const std::string kOutput = TUVO_PICTURES_DIR;
};

TEST_F(CharacterPictures, EachCharacterInEachOfItsFlows) {
  // Each flow runs for its own virtual duration; reactions and walks run shorter than the idle and
  // night flows.
  struct Flow {
    TuvoFlowType type;
    engine::Duration duration;
  };
  const Flow flows[] = {
      {TuvoFlowType::defaultIdleZizoz, 40s}, {TuvoFlowType::sleepyYawn, 40s},
      {TuvoFlowType::happyIdleZizoz, 15s},   {TuvoFlowType::asleep, 40s},
      {TuvoFlowType::wakingUp, 15s},         {TuvoFlowType::walking, 4s},
      {TuvoFlowType::walkingLeft, 2s},       {TuvoFlowType::running, 2s},
  };
  for (auto type :
       {TuvoCharacterType::dravit, TuvoCharacterType::mirul, TuvoCharacterType::fennu}) {
    for (const Flow& flow : flows) picture(type, flow.type, flow.duration);
  }
}

TEST_F(CharacterPictures, EachCharacterInEachOfItsCostumes) {
  struct Costume {
    TuvoCharacterType type;
    CharacterVariant variant;
  };
  const Costume costumes[] = {
      {TuvoCharacterType::dravit, CharacterVariant::defaultt},
      {TuvoCharacterType::dravit, CharacterVariant::dravitQuillet},
      {TuvoCharacterType::dravit, CharacterVariant::dravitRovan},
      {TuvoCharacterType::dravit, CharacterVariant::dravitAmbrel},
      {TuvoCharacterType::mirul, CharacterVariant::defaultt},
      {TuvoCharacterType::fennu, CharacterVariant::defaultt},
      {TuvoCharacterType::fennu, CharacterVariant::fennuVerdon},
      {TuvoCharacterType::fennu, CharacterVariant::fennuGlissa},
      {TuvoCharacterType::fennu, CharacterVariant::fennuPellum},
  };
  std::vector<Cell> cells;
  for (const Costume& costume : costumes) {
    TuvoCharacterArgs args;
    args.characterType = costume.type;
    args.variant = costume.variant;
    // Each costume runs the running flow for 200 ms before it is rendered, so each picture shows a
    // frame the flow has already drawn. All costumes share one sheet.
    args.flowType = TuvoFlowType::running;
    args.onFlowState = [](const std::string&) {};
    args.onTap = [] {};
    args.onWalkRequested = [] {};
    TuvoCharacterSlot slot;
    QWidget* character = buildTuvoCharacterWidget(slot, &window, args);
    settle();
    rt.pump(200ms);
    cells.push_back({test::renderTransparent(character),
                     std::string(name(costume.type)) + " " + std::string(name(costume.variant)),
                     0.2});
    // A costume whose render has no visible pixel is reported by its variant name.
    EXPECT_TRUE(hasInk(cells.back().image)) << toString(costume.variant);
  }
  EXPECT_TRUE(
      contactSheet("costumes", cells).save(QString::fromStdString(kOutput + "/costumes.png")));
}

}  // namespace
}  // namespace tuvo
