// Empty stand-ins for this group's entry points while they are being written; each is removed
// when its effect lands.
#include "effects/random/random_effects.h"

namespace lumo {

void SelfDestructingLines() {}
void AssortedLines() {}
void FloodedBars() {}
void RandomSectors() {}
void LostArcs() {}
void LostEllipses() {}
void FloodedEllipses() {}
void RoundedOddities() {}
void NormalRoundedRectangles() {}
void DistortedRoundedRectangles() {}
void OpeningPicture() {}
void Diamonds() {}
void Scribbles() {}
void TotallyTubular() {}
void ArcsAndPartialEllipses() {}
void ArraysOfLines() {}
void MultiSidedObjects() {}
void TwistedPolygons() {}
void ComplexFilledPolygons() {}
void SimplePolygons() {}
void EncasedCuspids() {}
void PlainCuspids() {}

}  // namespace lumo
