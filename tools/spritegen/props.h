#pragma once

#include <QPainter>
#include <QPointF>

namespace tuvo::spritegen {

// Stages of the book: closed, open on the fish and the octopus, a page lifting, the page
// turning over, open on the crab and the jellyfish.
enum BookStage { bookClosed = 0, bookOpen = 1, bookPageUp = 2, bookPageOver = 3, bookNextPage = 4 };

void drawBook(QPainter& p, QPointF centre, int stage);
void drawCookie(QPainter& p, QPointF centre, int bites);  // bites 0..3, 3 = crumbs only
void drawOcarina(QPainter& p, QPointF centre);
void drawSack(QPainter& p, QPointF centre);

// Lasso stages: coiled in the hand, a small loop hanging from the hand, spinning overhead.
enum LassoStage { lassoCoiled = 0, lassoHanging = 1, lassoSpinning = 2 };
void drawLasso(QPainter& p, QPointF hand, QPointF loopCentre, int stage, double phase);

}  // namespace tuvo::spritegen
