// The overlay manager: loads LUMO87.OVR, the module that holds the five overlaid sequences.
//
// The module is looked for only in the directory of the running executable. It must be whole (the
// length and digest its trailer records), carry the build identity of this program and export all
// five sequences. Result codes: 0 success, -1 manager error (a whole file that is not this build's
// overlay: another library, another build, a missing entry point), -2 file not found, -4
// unreadable, cut short, damaged, or not a regular file in that directory, -5 no expanded-memory
// driver (from OvrInitEms).
#pragma once

#include <cstdint>
#include <string>

namespace lumo {

inline constexpr int16_t kOverlayOk = 0;
inline constexpr int16_t kOverlayError = -1;
inline constexpr int16_t kOverlayNotFound = -2;
inline constexpr int16_t kOverlayNoMemory = -3;
inline constexpr int16_t kOverlayIoError = -4;
inline constexpr int16_t kOverlayNoEmsDriver = -5;
inline constexpr int16_t kOverlayNoEmsMemory = -6;

// The names the module exports (C linkage) and the build identifier both sides compare.
inline constexpr const char* kOverlayBuildIdSymbol = "LumoOverlayBuildId";
inline constexpr const char* kOverlayEntrySymbols[5] = {
    "LumoOverlayOpeningSequence", "LumoOverlayQuadricSurfacePlots",
    "LumoOverlayHummingbirdAnimation", "LumoOverlayFractalPlots",
    "LumoOverlayLastOverlaidSequence"};
const char* ProgramBuildId();

void OvrInit(const std::string& fileName);
int16_t OvrResult();
// Answers as the manager that moves the overlaid code into expanded memory: -5 without an EMS
// driver; otherwise 0, with the manager's exit procedure installed, which gives that memory back
// and chains to the one before it.
void OvrInitEms();
void OvrSetBuf(uint32_t size);
// Where the manager looks instead of the executable's directory (the tests use it); empty resets.
void SetOverlayDirectory(const std::string& directory);
void OvrClose();

// The five sequences; each calls into the loaded module.
void OpeningSequence();
void QuadricSurfacePlots();
void HummingbirdAnimation();
void FractalPlots();
void LastOverlaidSequence();

}  // namespace lumo
