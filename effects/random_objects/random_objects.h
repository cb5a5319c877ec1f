// The random-object group, behind the "Of Random Objects" card, in show order.
#pragma once

namespace lumo {

void SelfDestructingLines();
void AssortedLines();
void FloodedBars();
void RandomSectors();
void LostArcs();
void LostEllipses();
void FloodedEllipses();
void RoundedOddities();
void NormalRoundedRectangles();
void Diamonds();
void EncasedCuspids();
void PlainCuspids();
void Scribbles();
void MultiSidedObjects();
void BarsInSlowMotion();
void TwistedPolygons();
void ComplexFilledPolygons();
void SimplePolygons();
void RotatingRectangles();
void DistortedRoundedRectangles();
void RectanglesMoveXor();

}  // namespace lumo
