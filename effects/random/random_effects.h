// The random-object and line group: shapes placed, sized and coloured at random, the opening
// picture, line, arc and polygon figures, and cuspids.
#pragma once

#include <cstdint>

namespace lumo {

// Random objects.
void RoundedRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t r);
void SelfDestructingLines();
void AssortedLines();
void FloodedBars();
void RandomSectors();
void LostArcs();
void LostEllipses();
void FloodedEllipses();
void RoundedOddities();
void NormalRoundedRectangles();
void DistortedRoundedRectangles();

// The opening picture.
void OpeningPicture();

// Lines, arcs and scribbles.
void Diamonds();
void Scribbles();
void TotallyTubular();
void ArcsAndPartialEllipses();
void ArraysOfLines();

// Polygons.
void MultiSidedObjects();
void TwistedPolygons();
void ComplexFilledPolygons();
void SimplePolygons();

// Cuspids.
void EncasedCuspids();
void PlainCuspids();

}  // namespace lumo
