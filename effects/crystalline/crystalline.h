// The crystalline group, behind the "Of Crystaline Objects" card.
#pragma once

namespace lumo {

// The recursive square and circle fractal with argument row `call` (1..13) of its table.
void RecursiveFractal(int call);

}  // namespace lumo
