// Sums and products with the results the x87 gives them, for checking effects/common/extended.h
// both natively and compiled to WebAssembly (tests/web/extended_check.cpp).
//
// The first cases of each kind are the ones plain binary128 arithmetic gets wrong: its result
// falls exactly halfway between two 64-bit neighbours, and rounding it again picks the even one,
// while the exact value lay to one side. Then a true halfway case, a carry out of the last bit
// into the next power of two, and the effects' own kinds of operand.
#pragma once

namespace lumo::testing {

struct ExtendedCase {
  const char* name;
  long double a;
  long double b;
  long double x87;  // the x87's a + b or a * b
};

inline constexpr ExtendedCase kExtendedSums[] = {
    {"above a halfway point", 0x8p-3L, 0x8.000000000000001p-67L, 0x8.000000000000001p-3L},
    {"below a halfway point", 0x8p-3L, -0x8.000000000000002p-68L, 0xf.fffffffffffffffp-4L},
    {"exactly halfway, to even", 0x8p-3L, 0x8p-67L, 0x8p-3L},
    {"rounding up into the next binade", 0xf.fffffffffffffffp-3L, 0x8.000000000000001p-67L,
     0x8p-2L},
    {"a constant and a centre", 0xc.ccccccccccccccdp-7L, 0x9.6p+5L, 0x9.60ccccccccccccdp+5L},
    {"a negative sum", -0x8p-4L, 0xc.ccccccccccccccdp-7L, -0xc.ccccccccccccccdp-5L},
};

inline constexpr ExtendedCase kExtendedProducts[] = {
    {"just below a halfway point", 0xf.fffffffffffffffp-4L, 0x8.000000000000004p-3L,
     0x8.000000000000003p-3L},
    {"the same, negative", -0xf.fffffffffffffffp-4L, 0x8.000000000000004p-3L,
     -0x8.000000000000003p-3L},
    {"exactly halfway, to even", 0xcp-3L, 0x8.000000000000001p-3L, 0xc.000000000000002p-3L},
    {"rounding up into the next binade", 0x8.000000000000001p-3L, 0xf.ffffffffffffffep-3L, 0x8p-2L},
    {"a sine by a radius", 0xd.db3d742c265539dp-4L, 0x9.4p+2L, 0x8.02bf87298629457p+2L},
    {"a cosine by a double radius", 0xc.f1bbcdcbfa53e0bp-4L, 0xc.587e6997b83dp+0L,
     0x9.fce4a858f126435p+0L},
    {"a constant by a small integer", 0xa.3d70a3d70a3d70ap-10L, 0xcp-2L, 0xf.5c28f5c28f5c28fp-9L},
};

}  // namespace lumo::testing
