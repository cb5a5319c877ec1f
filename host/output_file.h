// The one way Lumo writes a file. A regular target is written under a hidden temporary name in its
// own directory and renamed over the target only when complete and flushed to disk, so a file
// under its final name is always whole, whatever stops the run. A device, FIFO, socket or standard
// output is written straight through and never replaced; a symlink keeps pointing where it did; a
// directory is refused. Failures come back as a Result whose sentence names the path and the
// reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

#include "pc/result.h"

namespace lumo {

// One output being written. What its target is (a regular file, replaced on commit, or a stream
// written straight through) is decided once, when it is opened.
class OutputFile {
 public:
  // Opens PATH for writing. A missing or regular target (a symlink is followed to the file it
  // names, which keeps the link) is written to a fresh temporary name in the target's own
  // directory, created exclusively; Commit() flushes, fsyncs and renames it over the target.
  // A target that exists and is not a regular file or directory (character device, FIFO, socket,
  // "-" for standard output, /dev/stderr and the like) is written straight through, never
  // replaced. A directory is refused. A failure's sentence names the path and the reason
  // ("cannot write x.gif: read-only file system").
  static Result<OutputFile> Open(const std::string& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // abandons unless committed

  int fd() const { return fd_; }
  // A stdio stream on fd(), made on first use (standard output's own stream for "-"); null when
  // the file is closed or the stream cannot be made.
  std::FILE* stream();
  // The name actually written: the temporary name for regular targets, the target itself
  // otherwise (for libraries that must open by name).
  const std::string& writePath() const { return writePath_; }
  // The path as given to Open(), for messages.
  const std::string& path() const { return path_; }
  bool straightThrough() const { return straightThrough_; }

  // Writes all of BYTES to fd() (through short writes and interruptions); fails (with errno the
  // cause) when a write does: a full disk, a reader that went away (EPIPE).
  Status WriteAll(std::span<const uint8_t> bytes);

  // Flushes, fsyncs and renames the temporary file over the target (onto a claimed number only
  // while nothing is there), then fsyncs the directory; a straight-through file is flushed (and
  // closed unless it is a standard stream). When any of it fails (errno the cause), nothing new is
  // under the final name.
  Status Commit();
  // Closes the file and removes the temporary one; idempotent.
  void Abandon();

 private:
  OutputFile() = default;
  Status OpenAlias(int alias);
  Status OpenSpecial();
  Status OpenTemporary(std::optional<mode_t> replacedMode);
  friend Result<OutputFile> ClaimNumberedOutput(const std::string& dir, const std::string& stem,
                                                const std::string& extension);
  void CloseDescriptor();

  std::string path_;       // as given
  std::string target_;     // the regular file the rename replaces (a symlink's destination)
  std::string writePath_;  // the temporary name, or the target itself when straight through
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  bool straightThrough_ = false;
  bool standardStream_ = false;  // "-", /dev/stdout, /dev/stderr: never closed here
  bool temporary_ = false;       // writePath_ is a temporary file of ours, not yet renamed
  bool keepExisting_ = false;    // a claimed number: the rename never replaces a file
};

// Writes BYTES to PATH through an OutputFile in one go (PNG, sheet); on failure errno is the cause.
Status WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

// Claims the first free STEM####.EXTENSION in DIR (0000 to 9999), creating DIR if needed, and opens
// it for writing. The claim is the output's own temporary, whose name carries the final one and
// which is locked as every temporary is: nothing is under the final name until Commit(), and a
// killed writer leaves only a temporary that the next claim clears, taking its number. A number is
// free when no file has its name and no live writer holds a temporary of it, so two claimers, in
// one process or several, never get the same one. Commit() refuses to replace a file that came
// under the name meanwhile (EEXIST), leaving that file as it is.
Result<OutputFile> ClaimNumberedOutput(const std::string& dir, const std::string& stem,
                                       const std::string& extension);

// Removes the temporary files this module left in DIR from runs that were killed: names of the
// temporary pattern that no process holds locked (a writer locks its temporary while it writes;
// on a file system without locks, the pid in the name must be gone). A live run's temporaries are
// left alone, whichever PID namespace or host it runs in. Returns the final names (in DIR) whose
// temporaries were removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& dir);

// An output as the command line names it, for the collision check.
struct NamedOutput {
  const char* option;  // "--gif"
  std::string path;    // empty when the output is not asked for; "-" for standard output
};
// A sentence naming two outputs that would write the same file (symlinks and dots resolved), or
// one that lies among the PNG pictures of the directory PICTURES (the --out directory, empty when
// there is none) and could be overwritten by one; an empty string when they are all apart.
std::string OutputCollision(std::span<const NamedOutput> outputs, const std::string& pictures);

// The temporary name the module uses for TARGET written by process PID with the unique SUFFIX:
// ".NAME.lumo-tmp-PID-SUFFIX" in the target's directory. Exposed for tests and the cleaner.
std::string TemporaryNameFor(const std::string& target, long pid, const std::string& suffix);

// The reason in an errno as the messages give it: strerror's text with a lower-case first letter.
std::string ErrorReason(int error);

}  // namespace lumo
