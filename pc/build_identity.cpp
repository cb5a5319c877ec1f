// The identity of this build of the core library, which the overlay module must carry too. It is
// compiled apart from the rest of the core, since it is a digest of the rest.
#include "build_id.h"
#include "pc/overlay.h"

namespace lumo {

const char* ProgramBuildId() {
  return LUMO_BUILD_ID;
}

}  // namespace lumo
