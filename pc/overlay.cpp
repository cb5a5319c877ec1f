// The overlay manager: finds, checks and loads LUMO87.OVR, and calls the sequences it holds.
//
// The module is looked for only beside the running executable, never in the current directory or
// on a search path, so what runs is what was installed with the program. Before the dynamic loader
// sees the file it is checked as a file: present, readable, and as long as its own ELF headers say
// it is; only then is it loaded and asked for its build identifier and its five entry points.
#include "pc/overlay.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pc/console.h"
#include "pc/machine.h"

namespace lumo {

namespace {

using Sequence = void (*)();
using BuildIdFunction = const char* (*)();

struct OverlayState {
  std::string directoryOverride;
  void* handle = nullptr;
  std::array<Sequence, 5> entries{};
  int16_t result = kOverlayOk;
  // The exit procedure that was in force when the overlaid code went into expanded memory.
  ExitProcedure exitProcBeforeEms = nullptr;
};

OverlayState& State() {
  static OverlayState state;
  return state;
}

std::filesystem::path ExecutableDirectory() {
  std::array<char, 4096> buffer{};
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  return std::filesystem::path(std::string(buffer.data(), static_cast<size_t>(length)))
      .parent_path();
}

// Whether an ELF image of `size` bytes holds every header table its file header points to.
bool ElfHeadersFit(const Elf64_Ehdr& header, uint64_t size) {
  const uint64_t programEnd =
      header.e_phoff + static_cast<uint64_t>(header.e_phnum) * header.e_phentsize;
  const uint64_t sectionEnd =
      header.e_shoff + static_cast<uint64_t>(header.e_shnum) * header.e_shentsize;
  return programEnd <= size && sectionEnd <= size;
}

// Checks the file before it is handed to the dynamic loader: -2 absent, -4 unreadable or
// truncated, -1 not a module of this machine, 0 worth loading.
int16_t CheckOverlayFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return kOverlayNotFound;
  if (!std::filesystem::is_regular_file(path, error)) return kOverlayIoError;
  std::ifstream file(path, std::ios::binary);
  if (!file) return kOverlayIoError;
  const uint64_t size = std::filesystem::file_size(path, error);
  if (error) return kOverlayIoError;
  Elf64_Ehdr header{};
  file.read(reinterpret_cast<char*>(&header), sizeof header);
  const bool isElf = file.gcount() >= static_cast<std::streamsize>(EI_NIDENT) &&
                     std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
  if (!isElf) return kOverlayError;
  if (file.gcount() < static_cast<std::streamsize>(sizeof header)) return kOverlayIoError;
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN) return kOverlayError;
  if (!ElfHeadersFit(header, size)) return kOverlayIoError;
  return kOverlayOk;
}

int16_t LoadModule(const std::filesystem::path& path) {
  OverlayState& state = State();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

// The overlay manager's exit procedure: gives the expanded memory that holds the overlaid code
// back to the EMS manager, then lets the exit procedure it replaced run next.
void ReleaseExpandedMemory() {
  SetExitProc(State().exitProcBeforeEms);
  State().exitProcBeforeEms = nullptr;
}

void CallEntry(size_t index) {
  const Sequence entry = State().entries[index];
  if (entry != nullptr) entry();
}

}  // namespace

void SetOverlayDirectory(const std::string& directory) {
  State().directoryOverride = directory;
}

void OvrInit(const std::string& fileName) {
  OverlayState& state = State();
  const std::filesystem::path directory = state.directoryOverride.empty()
                                              ? ExecutableDirectory()
                                              : std::filesystem::path(state.directoryOverride);
  const std::filesystem::path path = directory / fileName;
  state.result = CheckOverlayFile(path);
  if (state.result == kOverlayOk) state.result = LoadModule(path);
}

int16_t OvrResult() {
  return State().result;
}

void OvrInitEms() {
  OverlayState& state = State();
  if (!CurrentMachine().emsPresent) {
    state.result = kOverlayNoEmsDriver;
    return;
  }
  state.result = kOverlayOk;
  // Once the code is in expanded memory the manager must give that memory back on every way out.
  if (GetExitProc() != ReleaseExpandedMemory) {
    state.exitProcBeforeEms = GetExitProc();
    SetExitProc(ReleaseExpandedMemory);
  }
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
