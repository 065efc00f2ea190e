/*
 * Holds Fennu's sprite data: a clip table of frame spans and four costume sheet records (Default,
 * Verdon, Glissa, Pellum) that all share it. Each is a function-local static made on its first
 * call. specForVariant returns the sheet for a Fennu costume and the Default sheet for any other
 * variant.
 */
#include "app/widgets/characters/fennu_widget.h"

#include <memory>

#include "app/widgets/characters/clip_notation.h"

namespace tuvo {

namespace {

using clip_notation::loopOnly;
using clip_notation::span;

// The table has every clip name Dravit's has, plus sleepy_loop, at other frame numbers, so the
// machines Fennu borrows from Dravit find their clips here. sleepy has a part before its loop and
// none after. sleepy_loop plays sleepy's last four loop frames first (116 to 119, with 116 held 3
// steps instead of 6), then its first four. drowsing is waking_up's first two frames followed by
// frame 96 held for 20 steps.
ClipTableRef buildClips() {
  // "yawn_daytime" and "yawn_sleepy" have the same frames on purpose: the flows tell
  // them apart by name.
  return std::make_shared<const ClipTable>(std::vector<ClipTable::Entry>{
      {"default", loopOnly(span({{0, 9}, {1, 9}}))},
      {"default_blink", loopOnly(span({{0, 9}, {2, 4}, {3, 5}}))},
      {"happy", SpriteClip{span({{4, 5}, {5, 2}}), span({{6, 5}, {7, 4}}), span({{8, 4}})}},
      {"walking", loopOnly(span({{47, 4}, {48, 4}, {49, 4}, {50, 4}, {51, 4}, {52, 4}}))},
      {"walking_blinking",
       loopOnly(span({{53, 4}, {54, 4}, {55, 4}, {56, 3}, {57, 1}, {58, 4}, {59, 4}}))},
      {"running", loopOnly(span({{60, 3}, {61, 2}, {62, 3}, {63, 3}, {64, 2}, {65, 3}}))},
      {"idle_1", SpriteClip{span({{72, 3}, {73, 13}}), span({{74, 3}, {75, 3}, {76, 3}, {77, 3}}),
                            span({{78, 2}, {79, 8}, {80, 3}})}},
      {"idle_2", SpriteClip{span({{82, 3}, {83, 3}, {84, 4}, {85, 5}, {86, 12}, {87, 2}}),
                            span({{88, 3}, {89, 4}}), span({{90, 3}, {91, 3}})}},
      {"asleep", loopOnly(span({{92, 10}, {93, 6}, {94, 6}, {95, 10}}))},
      {"waking_up", loopOnly(span({{96, 14}, {97, 7}, {98, 5}, {99, 5}, {100, 3}}))},
      {"drowsing", loopOnly(span({{96, 14}, {97, 7}, {96, 20}}))},
      {"yawn_daytime",
       loopOnly(span({{102, 5}, {103, 3}, {104, 5}, {105, 8}, {106, 6}, {102, 3}}))},
      {"yawn_sleepy", loopOnly(span({{102, 5}, {103, 3}, {104, 5}, {105, 8}, {106, 6}, {102, 3}}))},
      {"default_sleepy", loopOnly(span({{108, 9}, {109, 9}}))},
      {"sleepy",
       SpriteClip{
           span({{110, 9}, {111, 5}}),
           span(
               {{112, 6}, {113, 17}, {114, 7}, {115, 12}, {116, 6}, {117, 3}, {118, 17}, {119, 3}}),
           std::nullopt}},
      {"sleepy_loop",
       loopOnly(span(
           {{116, 3}, {117, 3}, {118, 17}, {119, 3}, {112, 6}, {113, 17}, {114, 7}, {115, 12}}))},
      {"walking_left",
       loopOnly(span({{142, 4}, {143, 4}, {144, 4}, {145, 4}, {146, 4}, {147, 4}}))},
  });
}

}  // namespace

// Created once on first call and kept for the life of the process; all four costume records below
// share it.
const ClipTableRef& FennuWidget::clips() {
  static const ClipTableRef table = buildClips();
  return table;
}

const TuvoSpec& FennuWidget::spec() {
  static const TuvoSpec record = costumeSheet("fennu", "Default", clips());
  return record;
}

const TuvoSpec& FennuWidget::specVerdon() {
  static const TuvoSpec record = costumeSheet("fennu", "Verdon", clips());
  return record;
}

const TuvoSpec& FennuWidget::specGlissa() {
  static const TuvoSpec record = costumeSheet("fennu", "Glissa", clips());
  return record;
}

const TuvoSpec& FennuWidget::specPellum() {
  static const TuvoSpec record = costumeSheet("fennu", "Pellum", clips());
  return record;
}

// Costumes of other characters, such as dravitQuillet, fall through to the Default sheet.
const TuvoSpec& FennuWidget::specForVariant(CharacterVariant variant) {
  if (variant == CharacterVariant::fennuVerdon) return specVerdon();
  if (variant == CharacterVariant::fennuGlissa) return specGlissa();
  if (variant == CharacterVariant::fennuPellum) return specPellum();
  return spec();
}

}  // namespace tuvo
