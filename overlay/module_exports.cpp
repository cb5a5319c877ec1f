// What LUMO87.OVR exports: the build identifier the program checks before it trusts the module,
// and the five sequences under plain C names so the overlay manager can find them; and the ELF
// note that marks it as an overlay module.
#include "build_id.h"
#include "overlay/sequences.h"

// The note that marks this file as an overlay module even when its trailer is lost; its name and
// type are kOverlayNoteName and kOverlayNoteType of pc/overlay_file.h. Only an ELF module has
// notes: where the sequences are linked into the program (the browser build) there is no file.
#if defined(__ELF__)
asm(".pushsection .note.lumo.overlay, \"a\", @note\n"
    ".balign 4\n"
    ".long 12\n"  // the name's length with its terminating zero
    ".long 0\n"   // no descriptor
    ".long 1\n"   // the note type
    ".asciz \"LumoOverlay\"\n"
    ".balign 4\n"
    ".popsection\n");
#endif

extern "C" {

__attribute__((visibility("default"))) const char* LumoOverlayBuildId() {
  return LUMO_BUILD_ID;
}

__attribute__((visibility("default"))) void LumoOverlayOpeningSequence() {
  lumo::overlay::OpeningSequence();
}
__attribute__((visibility("default"))) void LumoOverlayQuadricSurfacePlots() {
  lumo::overlay::QuadricSurfacePlots();
}
__attribute__((visibility("default"))) void LumoOverlayHummingbirdAnimation() {
  lumo::overlay::HummingbirdAnimation();
}
__attribute__((visibility("default"))) void LumoOverlayFractalPlots() {
  lumo::overlay::FractalPlots();
}
__attribute__((visibility("default"))) void LumoOverlayLastOverlaidSequence() {
  lumo::overlay::LastOverlaidSequence();
}

}  // extern "C"
