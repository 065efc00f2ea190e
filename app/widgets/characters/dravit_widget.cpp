/*
 * Holds Dravit's sprite data: one clip table naming frame spans on the sheet, and one sheet record
 * per costume built from it. Each record is a function-local static made on its first call, and
 * all four carry the same shared table. specForVariant picks a record by costume and falls back to
 * the Default sheet for anything else.
 */
#include "app/widgets/characters/dravit_widget.h"

#include <memory>

#include "app/widgets/characters/clip_notation.h"

namespace tuvo {

namespace {

using clip_notation::loopOnly;
using clip_notation::span;

ClipTableRef buildClips() {
  // Each clip is frame:hold pairs in play order; loopOnly clips have only the middle part, while
  // happy, idle_1 and idle_2 add a part before and after the loop. For example, default shows
  // frame 0 for 9 steps and frame 1 for 9, an 18-step loop. drowsing rocks over frames 109 to 111
  // taken from waking_up, and yawn_sleepy matches yawn_daytime except that it ends on frame 123
  // for 4 steps instead of 127 for 6.
  return std::make_shared<const ClipTable>(std::vector<ClipTable::Entry>{
      {"default", loopOnly(span({{0, 9}, {1, 9}}))},
      {"default_blink", loopOnly(span({{0, 9}, {2, 4}, {3, 5}}))},
      {"happy", SpriteClip{span({{4, 5}}), span({{5, 4}, {6, 5}}), span({{7, 4}, {8, 4}})}},
      {"walking", loopOnly(span({{52, 4}, {53, 4}, {54, 4}, {55, 4}, {56, 4}, {57, 4}}))},
      {"walking_blinking",
       loopOnly(span({{58, 4}, {59, 4}, {60, 4}, {61, 3}, {62, 1}, {63, 4}, {64, 4}}))},
      {"running", loopOnly(span({{65, 3}, {66, 2}, {67, 3}, {68, 3}, {69, 2}, {70, 3}}))},
      {"idle_1",
       SpriteClip{span({{77, 7}, {78, 4}, {79, 12}, {80, 6}}),
                  span({{81, 3}, {82, 4}, {83, 5}, {84, 4}, {85, 6}}), span({{86, 10}, {87, 5}})}},
      {"idle_2",
       SpriteClip{span({{88, 4}, {89, 9}, {90, 4}, {91, 13}, {92, 3}, {93, 24}}),
                  span({{94, 24}, {95, 4}, {96, 4}, {97, 4}, {98, 4}, {99, 4}, {100, 24}}),
                  span({{101, 4}, {102, 9}, {103, 4}})}},
      {"asleep", loopOnly(span({{104, 6}, {105, 10}, {106, 6}, {107, 10}}))},
      {"waking_up", loopOnly(span({{108, 10},
                                   {109, 5},
                                   {110, 8},
                                   {111, 15},
                                   {112, 18},
                                   {113, 5},
                                   {114, 19},
                                   {115, 4},
                                   {116, 7},
                                   {117, 7},
                                   {118, 7},
                                   {119, 7},
                                   {120, 7},
                                   {121, 17},
                                   {122, 6}}))},
      {"drowsing",
       loopOnly(span({{109, 7}, {110, 8}, {111, 9}, {110, 8}, {111, 9}, {110, 8}, {109, 7}}))},
      {"yawn_daytime", loopOnly(span({{123, 6}, {124, 7}, {125, 17}, {126, 10}, {127, 6}}))},
      {"yawn_sleepy", loopOnly(span({{123, 6}, {124, 7}, {125, 17}, {126, 10}, {123, 4}}))},
      {"default_sleepy", loopOnly(span({{128, 8}, {129, 8}}))},
      {"sleepy", loopOnly(span({{128, 8},
                                {129, 8},
                                {130, 6},
                                {131, 5},
                                {130, 6},
                                {131, 5},
                                {132, 6},
                                {133, 6},
                                {134, 5},
                                {135, 8}}))},
      {"walking_left",
       loopOnly(span({{163, 4}, {164, 4}, {165, 4}, {166, 4}, {167, 4}, {168, 4}}))},
  });
}

}  // namespace

const ClipTableRef& DravitWidget::clips() {
  // A static local is initialised once, thread-safely, on its first call, so every caller and
  // every costume record gets this same table.
  static const ClipTableRef table = buildClips();
  return table;
}

const TuvoSpec& DravitWidget::spec() {
  // Every costume record takes clips(), so each costume's sheet must place its frames at the same
  // indices.
  static const TuvoSpec record = costumeSheet("dravit", "Default", clips());
  return record;
}

const TuvoSpec& DravitWidget::specQuillet() {
  static const TuvoSpec record = costumeSheet("dravit", "Quillet", clips());
  return record;
}

const TuvoSpec& DravitWidget::specRovan() {
  static const TuvoSpec record = costumeSheet("dravit", "Rovan", clips());
  return record;
}

const TuvoSpec& DravitWidget::specAmbrel() {
  static const TuvoSpec record = costumeSheet("dravit", "Ambrel", clips());
  return record;
}

// Any variant not listed here, including another character's costumes, gets the Default sheet; for
// example, fennuVerdon returns spec().
const TuvoSpec& DravitWidget::specForVariant(CharacterVariant variant) {
  if (variant == CharacterVariant::dravitQuillet) return specQuillet();
  if (variant == CharacterVariant::dravitRovan) return specRovan();
  if (variant == CharacterVariant::dravitAmbrel) return specAmbrel();
  return spec();
}

}  // namespace tuvo
