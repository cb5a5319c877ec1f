// The overlay manager's checks on LUMO87.OVR: where it looks, and each way the file can be wrong.
//
// One table of bad files is run twice: in-process for the result code, and as a real lumo-capture
// beside the bad file for its line, exit code 1 and no signal. The foreign modules leave a marker
// from their constructor, so every case also proves that none of their code ran.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pc/overlay.h"
#include "pc/overlay_file.h"
#include "pc/sha256.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Reads the file unchanged to its end. A file that cannot be opened gives an empty vector and no
// error.
std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// this returns. An existing file is replaced.
void WriteBytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path RealModule() {
  return fs::path(LUMO_BIN_DIR) / "LUMO87.OVR";
}

fs::path Fixture(const std::string& variant) {
  return fs::path(LUMO_FIXTURE_DIR) / variant / "LUMO87.OVR";
}

// Where in the real module a flipped bit lands in the part a case names.
enum class Region { ElfHeader, ProgramHeaders, Dynamic, Code, Data };

// Finds the byte to damage by reading the module's own ELF headers, so the cases keep hitting the
// right part when the module is rebuilt with another layout.
size_t OffsetIn(const std::vector<char>& module, Region region) {
  // The headers are copied out because a char buffer promises no alignment for the ELF structures.
  Elf64_Ehdr header{};
  std::memcpy(&header, module.data(), sizeof header);
  if (region == Region::ElfHeader) return 0x12;  // e_machine
  // Eight bytes into the first program header, past its 4-byte type and 4-byte flags, lies its
  // file offset field.
  if (region == Region::ProgramHeaders) return header.e_phoff + 8;
  for (size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program{};
    std::memcpy(&program, module.data() + header.e_phoff + i * header.e_phentsize, sizeof program);
    // Dynamic entries are 16 bytes long, so this is the start of the second one. The test must
    // come before the PT_LOAD filter below, which would skip this segment.
    if (region == Region::Dynamic && program.p_type == PT_DYNAMIC) return program.p_offset + 16;
    // Segments without bytes in the file have nothing to flip.
    if (program.p_type != PT_LOAD || program.p_filesz == 0) continue;
    if (region == Region::Code && (program.p_flags & PF_X) != 0) {
      // The middle of the executable segment is well away from its edges.
      return program.p_offset + program.p_filesz / 2;
    }
    if (region == Region::Data && (program.p_flags & PF_W) != 0) return program.p_offset + 8;
  }
  // Marks the test as failed but still returns an index that can be used, so the caller does not
  // write outside the buffer.
  ADD_FAILURE() << "the module has no such region";
  return 0;
}

// One row of the table. `make` builds the bad state on disk, and `code` is the result expected
// from the overlay manager, from which the process test also derives the printed line.
struct BadFile {
  const char* name;
  // Prepares `dir` (the program's directory) and `cwd` (where the program is started).
  std::function<void(const fs::path& dir, const fs::path& cwd)> make;
  int16_t code;
  bool needsUnprivileged = false;  // root reads any file whatever its mode
};

void CopyCut(const fs::path& dir, size_t length) {
  std::vector<char> bytes = ReadBytes(RealModule());
  // The smaller length is taken because resize would otherwise pad a short module with zeros
  // instead of cutting it.
  bytes.resize(std::min(length, bytes.size()));
  WriteBytes(dir / "LUMO87.OVR", bytes);
}

void CopyFlipped(const fs::path& dir, Region region) {
  std::vector<char> bytes = ReadBytes(RealModule());
  // The exclusive or changes exactly one bit whatever the byte holds, and the file keeps its
  // length, so a size check alone cannot notice it.
  bytes[OffsetIn(bytes, region)] ^= 0x10;
  WriteBytes(dir / "LUMO87.OVR", bytes);
}

size_t ModuleSize() {
  return fs::file_size(RealModule());
}

// The codes fall into three groups. Nothing to open at the expected place is kOverlayNotFound, and
// a readable file that is something else or belongs to another build is kOverlayError. Cut or
// altered copies, and things that are not a readable plain file, are kOverlayIoError. A new case
// needs only a row here to run in both tests.
const std::vector<BadFile>& BadFiles() {
  static const std::vector<BadFile> cases = {
      {"Missing", [](auto&, auto&) {}, kOverlayNotFound},
      {"Empty", [](auto& dir, auto&) { CopyCut(dir, 0); }, kOverlayIoError},
      {"EightBytes", [](auto& dir, auto&) { CopyCut(dir, 8); }, kOverlayIoError},
      {"FifteenBytes", [](auto& dir, auto&) { CopyCut(dir, 15); }, kOverlayIoError},
      {"CutInTheElfHeader", [](auto& dir, auto&) { CopyCut(dir, 40); }, kOverlayIoError},
      {"CutAfterTheHeaders", [](auto& dir, auto&) { CopyCut(dir, 4096); }, kOverlayIoError},
      {"CutInHalf", [](auto& dir, auto&) { CopyCut(dir, ModuleSize() / 2); }, kOverlayIoError},
      {"CutBeforeTheTrailer", [](auto& dir, auto&) { CopyCut(dir, ModuleSize() - kTrailerSize); },
       kOverlayIoError},
      {"LastByteMissing", [](auto& dir, auto&) { CopyCut(dir, ModuleSize() - 1); },
       kOverlayIoError},
      {"BitFlippedInTheElfHeader", [](auto& dir, auto&) { CopyFlipped(dir, Region::ElfHeader); },
       kOverlayIoError},
      {"BitFlippedInTheProgramHeaders",
       [](auto& dir, auto&) { CopyFlipped(dir, Region::ProgramHeaders); }, kOverlayIoError},
      {"BitFlippedInTheDynamicSection", [](auto& dir, auto&) { CopyFlipped(dir, Region::Dynamic); },
       kOverlayIoError},
      {"BitFlippedInTheCode", [](auto& dir, auto&) { CopyFlipped(dir, Region::Code); },
       kOverlayIoError},
      {"BitFlippedInTheData", [](auto& dir, auto&) { CopyFlipped(dir, Region::Data); },
       kOverlayIoError},
      {"BitFlippedInTheTrailerIdentity",
       [](auto& dir, auto&) {
         std::vector<char> bytes = ReadBytes(RealModule());
         // The position is counted from the end because the trailer closes the file. If the
         // trailer's layout changes, 80 must still land inside the identity.
         bytes[bytes.size() - 80] ^= 0x01;
         WriteBytes(dir / "LUMO87.OVR", bytes);
       },
       kOverlayIoError},
      {"TooBigForAnyOverlay",
       [](auto& dir, auto&) {
         fs::copy_file(RealModule(), dir / "LUMO87.OVR");
         // Growing a good copy to one byte over the limit tests the boundary itself, and the start
         // of the file is still the real module.
         fs::resize_file(dir / "LUMO87.OVR", kOverlayMaximumSize + 1);
       },
       kOverlayIoError},
      {"PlainText",
       [](auto& dir, auto&) { std::ofstream(dir / "LUMO87.OVR") << "not a loadable module\n"; },
       kOverlayError},
      {"AnotherLibrary",
       [](auto& dir, auto&) {
         // This is a valid shared library, so being loadable is not enough to be accepted as the
         // overlay.
         fs::copy_file(fs::path(LUMO_BIN_DIR) / "liblumo.so", dir / "LUMO87.OVR");
       },
       kOverlayError},
      {"AnotherBuildsOverlay",
       [](auto& dir, auto&) { fs::copy_file(Fixture("wrong_build"), dir / "LUMO87.OVR"); },
       kOverlayError},
      {"RightIdentityStringOtherCode",
       [](auto& dir, auto&) { fs::copy_file(Fixture("other_code"), dir / "LUMO87.OVR"); },
       kOverlayError},
      // This build's identity and a trailer recomputed over other bytes: not the module the core
      // recorded, so refused as an altered file before the loader sees it.
      {"MissingEntryPoint",
       [](auto& dir, auto&) { fs::copy_file(Fixture("missing_entry"), dir / "LUMO87.OVR"); },
       kOverlayIoError},
      {"ForgedWithThisBuildsTrailer",
       [](auto& dir, auto&) { fs::copy_file(Fixture("forged"), dir / "LUMO87.OVR"); },
       kOverlayIoError},
      {"Directory", [](auto& dir, auto&) { fs::create_directory(dir / "LUMO87.OVR"); },
       kOverlayIoError},
      {"Fifo", [](auto& dir, auto&) { ASSERT_EQ(mkfifo((dir / "LUMO87.OVR").c_str(), 0644), 0); },
       kOverlayIoError},
      {"Unreadable",
       [](auto& dir, auto&) {
         fs::copy_file(RealModule(), dir / "LUMO87.OVR");
         // The mode is removed after the copy. Root would read the file all the same, which is why
         // this row sets needsUnprivileged.
         fs::permissions(dir / "LUMO87.OVR", fs::perms::none);
       },
       kOverlayIoError, true},
      {"SymlinkElsewhere",
       [](auto& dir, auto&) { fs::create_symlink(RealModule(), dir / "LUMO87.OVR"); },
       kOverlayIoError},
      {"DanglingSymlink",
       [](auto& dir, auto&) { fs::create_symlink(dir / "gone.ovr", dir / "LUMO87.OVR"); },
       kOverlayNotFound},
      {"CopyOnlyInTheCurrentDirectory",
       [](auto&, auto& cwd) { fs::copy_file(RealModule(), cwd / "LUMO87.OVR"); }, kOverlayNotFound},
  };
  return cases;
}

// A program directory and a current directory for one case, inside the build tree so the
// programs can be hard-linked into it.
class OverlayCase : public ::testing::TestWithParam<BadFile> {
 protected:
  void SetUp() override {
    // The case name and process id keep test processes running side by side out of each other's
    // directories. What an earlier process with the same id left behind is removed first.
    root_ = fs::path(LUMO_BIN_DIR).parent_path() / "overlay-cases" /
            (std::string(GetParam().name) + "-" + std::to_string(getpid()));
    fs::remove_all(root_);
    dir_ = root_ / "bin";
    cwd_ = root_ / "cwd";
    fs::create_directories(dir_);
    fs::create_directories(cwd_);
    // Mode 0755 lets the process test enter this directory after it has dropped to another user.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    marker_ = root_ / "foreign-code-ran";
    // The path travels in the environment, so it reaches foreign code loaded in this process as
    // well as in a child started by fork and execv.
    setenv("LUMO_FOREIGN_CODE_MARKER", marker_.c_str(), 1);
    // This runs last because the cases write into the directories made above.
    GetParam().make(dir_, cwd_);
  }
  void TearDown() override {
    // The overlay directory and the loaded module belong to the whole process, so they are reset
    // before the files are deleted.
    SetOverlayDirectory("");
    OvrClose();
    unsetenv("LUMO_FOREIGN_CODE_MARKER");
    fs::remove_all(root_);
  }
  fs::path root_, dir_, cwd_, marker_;
};

using OverlayManagerRefuses = OverlayCase;

TEST_P(OverlayManagerRefuses, WithItsCodeAndRunsNoForeignCode) {
  // As root the file would open normally and the expected error could not occur.
  if (GetParam().needsUnprivileged && geteuid() == 0) {
    GTEST_SKIP() << "root reads files of any mode; the process case drops to an ordinary user";
  }
  const fs::path saved = fs::current_path();
  // Moving to cwd_ makes the case with a copy only in the current directory meaningful: a manager
  // that looked there would find a good module and report success.
  fs::current_path(cwd_);
  SetOverlayDirectory(dir_.string());
  OvrInit("LUMO87.OVR");
  // The old directory is restored before the checks, since TearDown deletes the one the test was
  // standing in.
  fs::current_path(saved);
  EXPECT_EQ(OvrResult(), GetParam().code);
  EXPECT_FALSE(fs::exists(marker_));
}

// `status` is the raw value from waitpid and has to be taken apart with the W macros.
struct ProcessResult {
  int status = 0;
  std::string output;
};

// Runs `program` from `cwd`, as user nobody when asked and possible, and collects standard output.
ProcessResult RunProgram(const fs::path& program, const std::vector<std::string>& args,
                         const fs::path& cwd, bool unprivileged) {
  int pipeFds[2];
  // The empty result reads as a normal exit with code 0, which the caller rejects because it
  // expects 1.
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    // Standard output becomes the pipe. Both original descriptors are then closed, so the program
    // holds no extra end of it.
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // Codes 125, 126 and 127 tell a failed chdir, a failed change of user and a failed execv apart
    // from the program's own exit code 1. _exit is used so the child does not run the test
    // program's exit handlers or flush its copied buffers.
    if (chdir(cwd.c_str()) != 0) _exit(125);
    // The group has to change first, because after setuid gives up root the process may no longer
    // change its group.
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    // execv takes pointers to non-const characters but does not alter the strings. The list must
    // end with a null pointer.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent's copy of the write end must go, or the read loop would wait for an end of file
  // that does not come.
  close(pipeFds[1]);
  ProcessResult result;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, got);
  close(pipeFds[0]);
  // The child is waited for only once its output has been read to the end. Waiting first could
  // hang both sides if the child filled the pipe.
  waitpid(child, &result.status, 0);
  return result;
}

// Gives the text the program must print for a result code. kOverlayIoError takes the default
// branch.
const char* LineFor(int16_t code) {
  switch (code) {
    case kOverlayError:
      return "FATAL - Overlay Manager Error";
    case kOverlayNotFound:
      return "FATAL - Overlay File Not Found - Lumo87.ovr";
    default:
      return "FATAL - Overlay File I/O Error";
  }
}

TEST_P(OverlayManagerRefuses, AsARealProgramWithItsLineAndExitCodeOne) {
  for (const char* file : {"lumo-capture", "liblumo.so"}) {
    // The program and its library are linked in beside the bad file because the overlay is looked
    // for next to the executable. A symbolic link could be resolved back to the build directory,
    // where the good module lies.
    fs::create_hard_link(fs::path(LUMO_BIN_DIR) / file, dir_ / file);
  }
  const ProcessResult run =
      RunProgram(dir_ / "lumo-capture", {"--stop-after", "30"}, cwd_, GetParam().needsUnprivileged);
  // A signal is ruled out first, since the exit code has a meaning only for a process that ended
  // normally.
  ASSERT_FALSE(WIFSIGNALED(run.status)) << "signal " << WTERMSIG(run.status);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
  // Adding the newline to the search makes sure the message ends its line with nothing after it.
  EXPECT_NE(run.output.find(std::string(LineFor(GetParam().code)) + "\n"), std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(marker_));
}

INSTANTIATE_TEST_SUITE_P(BadFiles, OverlayManagerRefuses, ::testing::ValuesIn(BadFiles()),
                         [](const ::testing::TestParamInfo<BadFile>& row) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs each name to be unique, so the names in the table must keep to
                           // that.
                           return std::string(row.param.name);
                         });

class OverlayManager : public ::testing::Test {
 protected:
  void TearDown() override {
    SetOverlayDirectory("");
    OvrClose();
  }
};

TEST_F(OverlayManager, LoadsTheModuleBuiltWithTheProgram) {
  SetOverlayDirectory(LUMO_BIN_DIR);
  OvrInit("LUMO87.OVR");
  EXPECT_EQ(OvrResult(), kOverlayOk);
}

TEST_F(OverlayManager, LooksBesideTheExecutableByDefault) {
  // The test programs are built into the same directory as the module.
  const fs::path saved = fs::current_path();
  fs::current_path(fs::temp_directory_path());  // the current directory must not matter
  SetOverlayDirectory("");
  OvrInit("LUMO87.OVR");
  // The directory is put back before the check, so later tests do not depend on this result.
  fs::current_path(saved);
  EXPECT_EQ(OvrResult(), kOverlayOk);
}

TEST_F(OverlayManager, FollowsALinkWithinItsOwnDirectory) {
  const fs::path dir = fs::path(LUMO_BIN_DIR).parent_path() / "overlay-cases" /
                       ("link-within-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(RealModule(), dir / "lumo87-1.0.ovr");
  // The link holds a bare file name, which resolves against the link's own directory. That is the
  // difference from the SymlinkElsewhere case, whose target lies outside and is refused.
  fs::create_symlink("lumo87-1.0.ovr", dir / "LUMO87.OVR");
  SetOverlayDirectory(dir.string());
  OvrInit("LUMO87.OVR");
  EXPECT_EQ(OvrResult(), kOverlayOk);
  // The module is released before its file and directory are deleted.
  OvrClose();
  fs::remove_all(dir);
}

TEST(OverlayTrailer, DigestIsStandardSha256) {
  // The lengths matter as well as the texts. At 56 bytes the end marker and the 8-byte length no
  // longer fit, as 56 + 1 + 8 = 65 exceeds the 64-byte block, so padding needs a second block.
  // 1000 bytes fill 15 blocks and leave 40 over.
  const struct {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto& c : cases) {
    // The length names the failing row, since a thousand letters would be useless in the output.
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(Sha256Hex(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.hex);
  }
}

}  // namespace
}  // namespace lumo
