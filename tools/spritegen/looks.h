#pragma once

#include <QColor>

#include <string>
#include <vector>

namespace tuvo::spritegen {

// The one accessory a costume adds on top of its palette.
enum class Accessory { none, quill, scarf, bowTie, leaf, goggles, satchel };

// A costume: the colours of the character's parts and its accessory. The slots mean
// different parts for each character (see the painters).
struct Look {
  std::string costume;  // the sheet's folder name, e.g. "Quillet"
  QColor main;          // body / fur / skin
  QColor light;         // belly, muzzle, chest
  QColor accent;        // Dravit: fins and crest; Mirul: cape; Fennu: inner ears and socks
  QColor gear;          // Dravit: glasses; Mirul: tunic; Fennu: hat
  QColor trim;          // Dravit: accessory; Mirul: crown; Fennu: neckerchief
  QColor extra;         // Dravit: tail tip; Mirul: hair; Fennu: accessory
  Accessory accessory = Accessory::none;
};

enum class Character { dravit, mirul, fennu };

// The looks of a character, default costume first, in the order of its sheet records.
std::vector<Look> looksOf(Character character);

}  // namespace tuvo::spritegen
