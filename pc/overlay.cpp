// The overlay manager: finds, checks and loads LUMO87.OVR, and calls the sequences it holds.
//
// The module is looked for only beside the running executable, never in the current directory or
// on a search path, so what runs is what was installed with the program. Before the dynamic loader
// sees the file, the sealed-module reader (sealed_module.h) proves it whole, of this build and the
// very module this core library recorded: a damaged, foreign or forged module never gets mapped,
// so its code and constructors never run. Only then is it loaded and asked for its entry points.
#include "pc/overlay.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "pc/console.h"
#include "pc/descriptor_load.h"
#include "pc/machine.h"
#include "pc/overlay_file.h"
#include "pc/overlay_memory.h"
#include "pc/sealed_module.h"

namespace lumo {

namespace {

using Sequence = void (*)();
using BuildIdFunction = const char* (*)();

struct OverlayState {
  void* handle = nullptr;
  std::array<Sequence, 5> entries{};
  int16_t result = kOverlayOk;
};

OverlayState& State() {
  thread_local OverlayState state;
  return state;
}

// Where the module is looked for is the process's setting; every run's manager reads it.
struct DirectoryOverride {
  std::mutex mutex;
  std::string directory;
};

DirectoryOverride& Override() {
  static DirectoryOverride override;
  return override;
}

std::string OverrideDirectory() {
  DirectoryOverride& o = Override();
  const std::lock_guard lock(o.mutex);
  return o.directory;
}

// The emulated manager's codes for the reader's answers: a whole readable file that is not this
// build's overlay is a manager error, anything that keeps the file from being read whole and
// proved this build's own is an I/O error.
int16_t CodeFor(SealedRead read) {
  switch (read) {
    case SealedRead::kOk:
      return kOverlayOk;
    case SealedRead::kMissing:
      return kOverlayNotFound;
    case SealedRead::kForeign:
      return kOverlayError;
    default:
      return kOverlayIoError;
  }
}

// Loads the module through the descriptor that was checked, so the loader maps the very file
// whose bytes passed, whatever has happened to the name since.
int16_t LoadModule(const SealedModuleFile& file) {
  OverlayState& state = State();
  void* handle = LoadThroughDescriptor(file.descriptor());
  if (handle == nullptr) return kOverlayError;
  auto buildId = reinterpret_cast<BuildIdFunction>(dlsym(handle, kOverlayBuildIdSymbol));
  if (buildId == nullptr || std::strcmp(buildId(), ProgramBuildId()) != 0) {
    dlclose(handle);
    return kOverlayError;
  }
  std::array<Sequence, 5> entries{};
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = reinterpret_cast<Sequence>(dlsym(handle, kOverlayEntrySymbols[i]));
    if (entries[i] == nullptr) {
      dlclose(handle);
      return kOverlayError;
    }
  }
  if (state.handle != nullptr) dlclose(state.handle);
  state.handle = handle;
  state.entries = entries;
  return kOverlayOk;
}

// Runs one of the module's sequences; with no module loaded (OvrInit failed, or OvrClose let it go)
// there is nothing to run.
void CallEntry(size_t index) {
  const Sequence entry = State().entries[index];
  if (entry != nullptr) entry();
}

// The digest of the overlay module built with this library, written into the linked file by
// tools/build/overlay_seal.cpp (see kOverlaySealMarker). Volatile, so every read takes what the
// file holds rather than the zeros the compiler saw.
__attribute__((used)) volatile char gOverlaySeal[] =
    "LUMO87.OVR digest of the module built with this core: "
    "0000000000000000000000000000000000000000000000000000000000000000";

static_assert(sizeof gOverlaySeal == kOverlaySealMarker.size() + kTrailerDigestDigits + 1);

// The recorded digest; all zeros when the library was never sealed, which no module matches.
std::string SealedOverlayDigest() {
  std::string digest;
  for (size_t i = 0; i < kTrailerDigestDigits; ++i) {
    digest += gOverlaySeal[kOverlaySealMarker.size() + i];
  }
  return digest;
}

}  // namespace

void SetOverlayDirectory(const std::string& directory) {
  DirectoryOverride& o = Override();
  const std::lock_guard lock(o.mutex);
  o.directory = directory;
}

void OvrInit(const std::string& fileName) {
  OverlayState& state = State();
  const std::string override = OverrideDirectory();
  const std::filesystem::path directory =
      override.empty() ? ExecutableDirectory() : std::filesystem::path(override);
  const std::filesystem::path path = directory / fileName;
  SealedModuleFile file;
  // A whole module of this build's identity that is not the one built with this library has its
  // trailer recomputed over other bytes, and is refused as an altered file.
  state.result = CodeFor(ReadSealedModule(path, kOverlayMaximumSize, SealedOverlayDigest(), file));
  if (state.result == kOverlayOk) state.result = LoadModule(file);
}

int16_t OvrResult() {
  return State().result;
}

void OvrInitEms() {
  State().result = MoveOverlaysToExpandedMemory();
}

void OvrSetBuf(uint32_t /*size*/) {
  State().result = kOverlayOk;
}

void OvrClose() {
  OverlayState& state = State();
  if (state.handle != nullptr) dlclose(state.handle);
  state.handle = nullptr;
  state.entries = {};
}

void OpeningSequence() {
  CallEntry(0);
}
void QuadricSurfacePlots() {
  CallEntry(1);
}
void HummingbirdAnimation() {
  CallEntry(2);
}
void FractalPlots() {
  CallEntry(3);
}
void LastOverlaidSequence() {
  CallEntry(4);
}

}  // namespace lumo
