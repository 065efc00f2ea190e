/*
 * Defines Mirul's clip table and its single sheet description as statics built on first use.
 * buildClips maps each clip name to spans of the sheet's frames. clips() builds that table once,
 * and spec() wraps it with the "mirul" sheet; calling clips() inside spec() guarantees the table
 * exists first. specForVariant ignores the costume and always returns that one spec.
 */
#include "app/widgets/characters/mirul_widget.h"

#include <memory>

#include "app/widgets/characters/clip_notation.h"

namespace tuvo {

namespace {

using clip_notation::loopOnly;
using clip_notation::span;

// Some clips reuse frames. walk_withblink is walk with frames 59 and 60 in place of 57, and
// drowsing holds frame 108, wakeup's first frame, for 28. The clips happy, hackysack, ocarina,
// yawn and sleepy are three-span SpriteClips, and sleepy leaves its first span empty; the rest are
// built with loopOnly.
ClipTableRef buildClips() {
  return std::make_shared<const ClipTable>(std::vector<ClipTable::Entry>{
      {"default", loopOnly(span({{0, 9}, {1, 9}}))},
      {"default_blink", loopOnly(span({{2, 9}, {3, 4}, {4, 5}}))},
      {"happy", SpriteClip{span({{5, 3}, {6, 3}, {7, 3}}), span({{8, 32}, {9, 3}, {8, 32}}),
                           span({{5, 3}})}},
      {"walk", loopOnly(span({{53, 4}, {54, 4}, {55, 4}, {56, 4}, {57, 4}, {58, 4}}))},
      {"walk_withblink",
       loopOnly(span({{53, 4}, {54, 4}, {55, 4}, {56, 4}, {59, 1}, {60, 3}, {58, 4}}))},
      {"run", loopOnly(span({{61, 3}, {62, 2}, {63, 3}, {64, 3}, {65, 2}, {66, 3}}))},
      {"hackysack",
       SpriteClip{span({{69, 4}, {70, 15}, {71, 3}, {72, 4}, {73, 3}, {74, 3}, {75, 2}, {76, 1}}),
                  span({{77, 4}, {78, 3}, {79, 3}, {80, 4}, {79, 3}, {78, 3}}),
                  span({{77, 4}, {81, 2}, {82, 1}, {83, 4}, {71, 2}, {84, 3}, {70, 10}})}},
      {"ocarina", SpriteClip{span({{85, 3},
                                   {86, 3},
                                   {87, 3},
                                   {88, 16},
                                   {89, 3},
                                   {90, 4},
                                   {91, 2},
                                   {92, 1},
                                   {93, 4},
                                   {94, 6}}),
                             span({{95, 16},
                                   {96, 3},
                                   {97, 3},
                                   {98, 3},
                                   {99, 2},
                                   {100, 10},
                                   {95, 8},
                                   {99, 4},
                                   {100, 4},
                                   {95, 10},
                                   {100, 8}}),
                             span({{101, 3}, {102, 22}, {103, 4}})}},
      {"asleep", loopOnly(span({{104, 5}, {105, 20}, {106, 5}, {107, 20}}))},
      {"wakeup", loopOnly(span({{108, 26},
                                {109, 3},
                                {110, 3},
                                {111, 7},
                                {112, 3},
                                {113, 3},
                                {114, 7},
                                {115, 3},
                                {116, 3},
                                {117, 19},
                                {118, 3}}))},
      {"drowsing", loopOnly(span({{108, 28}}))},
      {"yawn",
       SpriteClip{span({{119, 4}, {120, 10}, {121, 4}, {122, 3}, {123, 5}}),
                  span({{122, 7}, {123, 5}, {122, 1}}), span({{124, 6}, {125, 15}, {126, 4}})}},
      {"default_sleepy", loopOnly(span({{127, 9}, {128, 9}}))},
      {"sleepy",
       SpriteClip{std::nullopt,
                  span({{127, 9}, {128, 30}, {129, 3}, {130, 4}, {131, 3}, {132, 4}, {133, 22}}),
                  span({{134, 3}})}},
      {"walk_left", loopOnly(span({{152, 4}, {153, 4}, {154, 4}, {155, 4}, {156, 4}, {157, 4}}))},
  });
}

}  // namespace

// A function-local static: it is built once on the first call, and every later call returns the
// same shared table.
const ClipTableRef& MirulWidget::clips() {
  static const ClipTableRef table = buildClips();
  return table;
}

// It calls clips() before its own construction, so the table is always in place when the record is
// made. This is the only sheet, under the costume name "Default".
const TuvoSpec& MirulWidget::spec() {
  static const TuvoSpec record = costumeSheet("mirul", "Default", clips());
  return record;
}

// The variant is ignored, so every costume, including one belonging to another character, gets
// Mirul's one sheet.
const TuvoSpec& MirulWidget::specForVariant(CharacterVariant /*variant*/) {
  return spec();
}

}  // namespace tuvo
