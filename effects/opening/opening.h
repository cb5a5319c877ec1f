// The opening picture, drawn before the "ON THE LIGHTER SIDE" card, and its two halves, which the
// tests and the rocket bench drive on their own.
#pragma once

namespace lumo {

void OpeningPicture();
// The airliner alone, as OpeningPicture draws it before the rocket.
void DrawAirliner();
void RocketWhoops();

}  // namespace lumo
