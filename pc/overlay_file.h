// What makes a file this build's LUMO87.OVR, decided from its bytes alone, before the dynamic
// loader maps any of it (a damaged or foreign module would otherwise crash the loader or run its
// constructors).
//
// After linking, the build appends a trailer of fixed length in plain text: a magic line, the
// length of the module before the trailer, the build identity and a SHA-256 of every byte before
// the digest itself. A file that is short, cut or altered answers -4; a whole file that is not this
// build's overlay (another library, another build) answers -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumo {

// The trailer, field by field; tools/build/overlay_trailer.cmake writes exactly this layout.
inline constexpr std::string_view kTrailerMagic = "\nLUMO87.OVR overlay trailer 1\n";
inline constexpr std::string_view kTrailerSizeKey = "size ";
inline constexpr size_t kTrailerSizeDigits = 20;
inline constexpr std::string_view kTrailerIdentityKey = "identity ";
inline constexpr size_t kTrailerIdentityWidth = 64;  // padded with blanks
inline constexpr std::string_view kTrailerDigestKey = "sha256 ";
inline constexpr size_t kTrailerDigestDigits = 64;
inline constexpr size_t kTrailerSize = kTrailerMagic.size() + kTrailerSizeKey.size() +
                                       kTrailerSizeDigits + 1 + kTrailerIdentityKey.size() +
                                       kTrailerIdentityWidth + 1 + kTrailerDigestKey.size() +
                                       kTrailerDigestDigits + 1;
// The ELF note (name and type) every overlay module carries, so one that lost its trailer is
// known as cut short rather than taken for another library; overlay/module_exports.cpp emits it.
inline constexpr char kOverlayNoteName[] = "LumoOverlay";
inline constexpr uint32_t kOverlayNoteType = 1;
// Smaller than this a file is cut short whatever it was meant to be.
inline constexpr size_t kOverlayMinimumSize = 16;
// Far beyond any overlay this program builds; a bigger file is refused without being read.
inline constexpr uint64_t kOverlayMaximumSize = 64ull << 20;

// 0 when `bytes` are a whole overlay of the build `identity`; -4 (kOverlayIoError) or -1
// (kOverlayError) otherwise.
int16_t CheckOverlayImage(const uint8_t* bytes, size_t size, std::string_view identity);
// The digest a trailer records, for a file that CheckOverlayImage passed.
std::string_view TrailerDigest(const uint8_t* bytes, size_t size);

// Where the core library keeps the digest of the overlay module built with it. The array starts
// as this marker and 64 zeros; once the module is linked, tools/build/overlay_seal.cpp finds its
// marker in the library and writes the module's trailer digest over the zeros. The trailer's own
// digest has no key, so anyone can recompute it; the recorded one cannot be forged by the module.
// The video module has a slot of its own; each slot's marker is its module's file name followed
// by kSealMarkerSuffix.
inline constexpr std::string_view kSealMarkerSuffix =
    " digest of the module built with this core: ";
inline constexpr std::string_view kOverlaySealMarker =
    "LUMO87.OVR digest of the module built with this core: ";
inline constexpr std::string_view kVideoModuleSealMarker =
    "lumo-video.so digest of the module built with this core: ";

}  // namespace lumo
