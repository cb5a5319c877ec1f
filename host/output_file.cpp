// Every file Lumo writes goes through here, so the rules about what a target is and when a file
// may appear under its final name live in one place. A numbered name is claimed by its temporary
// alone, so a killed recording leaves nothing under a name that promises a recording. A temporary
// file is locked (flock) by its writer for as long as it has its temporary name, so a later run can
// tell the leftovers of a killed run from a live run's work, in any PID namespace; the rename is
// the moment the file appears, and it happens only after the data is on disk.
#include "host/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

namespace lumo {

namespace {

constexpr const char* kTemporaryMark = ".lumo-tmp-";
constexpr int kSymlinkHops = 40;  // as the kernel's own limit on links followed in one lookup

std::string Sentence(const std::string& path, int error) {
  return "cannot write " + path + ": " + ErrorReason(error);
}

std::string DirectoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The descriptor a /dev/stdout-like name stands for, or -1. Opening such a name anew would start
// at offset 0 of a redirected file, and replacing it would cut the shell's redirection off.
int DescriptorAlias(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const size_t length = std::strlen(prefix);
    if (path.compare(0, length, prefix) != 0 || path.size() == length) continue;
    const std::string digits = path.substr(length);
    bool allDigits = digits.size() < 9;
    for (char c : digits) allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
    if (allDigits) return std::atoi(digits.c_str());
  }
  return -1;
}

// Where a dangling symlink points, followed to its end; the path itself when it is no symlink.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < kSymlinkHops; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)) || error) break;
    const std::filesystem::path to = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = (to.is_absolute() ? to : std::filesystem::path(DirectoryOf(path)) / to).string();
  }
  return path;
}

// Six characters unique enough that two processes rarely collide; O_EXCL settles the rest.
std::string UniqueSuffix() {
  static std::atomic<uint64_t> serial{std::random_device{}()};
  uint64_t value = serial.fetch_add(0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += kLetters[value % 36];
    value /= 36;
  }
  return suffix;
}

// Creates PATH exclusively and holds an flock on it for as long as the descriptor is open: the
// lock, not the pid in the name, is what tells a cleaner that the file is a live run's, since a run
// in another PID namespace (a container sharing the folder, another host over NFS) may carry a pid
// this one does not see. The file is made nameless (O_TMPFILE) and locked before it is linked
// under PATH, so no cleaner ever finds it unlocked; where the file system cannot make nameless
// files, or /proc is missing, it is locked straight after it is made.
int CreateLocked(const std::string& path) {
  int fd = open(DirectoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (flock(fd, LOCK_EX) == 0 &&
        linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return fd;
    }
    const int failure = errno;
    close(fd);
    errno = failure;
    if (failure == EEXIST) return -1;
  }
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  // A file system without locks leaves the file unlocked; the cleaner then falls back on the pid.
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Removes the temporary NAME in DIRFD when it belongs to no live run: nobody holds its lock. Where
// the file system keeps no locks, a pid that is surely gone decides (EPERM: it lives as another
// user).
bool RemoveIfAbandoned(int dirFd, const std::string& name, long pid) {
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  bool abandoned = false;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      abandoned = true;
    } else if (errno != EWOULDBLOCK) {
      abandoned = kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
  }
  // Removed while the lock is still held, so a run cannot take the name up in between.
  if (abandoned) abandoned = unlinkat(dirFd, name.c_str(), 0) == 0;
  close(fd);
  return abandoned;
}

// The pid a temporary's NAME carries after the mark at MARK, or 0 when it is none of ours.
long PidOfTemporary(const std::string& name, size_t mark) {
  const size_t pidStart = mark + std::strlen(kTemporaryMark);
  const size_t dash = name.find('-', pidStart);
  if (dash == std::string::npos || dash == pidStart || dash - pidStart > 9) return 0;
  for (size_t i = pidStart; i < dash; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
  }
  return std::atol(name.c_str() + pidStart);
}

// Renames FROM to TO; with KEEP, only while nothing is under TO (EEXIST otherwise).
int MoveIntoPlace(const std::string& from, const std::string& to, bool keep) {
  if (!keep) return std::rename(from.c_str(), to.c_str());
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: a hard link is as exclusive, and the temporary name goes after.
  if (link(from.c_str(), to.c_str()) != 0) return -1;
  unlink(from.c_str());
  return 0;
}

// Whether a writer other than the one of OWN (a temporary's file name) holds a temporary of
// TARGET; the dead writers' temporaries met on the way are removed, which frees their number.
bool AnotherWriterHolds(const std::string& target, const std::string& own) {
  const std::string prefix =
      "." + std::filesystem::path(target).filename().string() + kTemporaryMark;
  DIR* listing = opendir(DirectoryOf(target).c_str());
  if (listing == nullptr) return false;  // unseen; the rename at the end still never replaces
  bool held = false;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == own || name.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = PidOfTemporary(name, prefix.size() - std::strlen(kTemporaryMark));
    if (pid > 0 && !RemoveIfAbandoned(dirfd(listing), name, pid)) held = true;
  }
  closedir(listing);
  return held;
}

}  // namespace

std::string ErrorReason(int error) {
  char buffer[128];
  std::string reason = strerror_r(error, buffer, sizeof buffer);
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

std::string TemporaryNameFor(const std::string& target, long pid, const std::string& suffix) {
  const std::filesystem::path path(target);
  // Appended piece by piece: GCC 12 at -O3 sees a false overlap in "." + std::string.
  std::string name = ".";
  name.append(path.filename().string()).append(kTemporaryMark);
  name.append(std::to_string(pid)).append("-").append(suffix);
  return (path.parent_path() / name).string();
}

Result<OutputFile> OutputFile::Open(const std::string& path) {
  OutputFile file;
  file.path_ = path;
  if (path.empty()) return Fail("cannot write a file with no name");
  if (const int alias = DescriptorAlias(path); alias >= 0) {
    if (Status opened = file.OpenAlias(alias); !opened) return Fail(opened.error());
    return file;
  }
  struct stat status {};
  std::optional<mode_t> replacedMode;  // the permissions of the file replaced, if one is
  if (stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return Fail(Sentence(path, EISDIR));
    if (!S_ISREG(status.st_mode)) {
      if (Status opened = file.OpenSpecial(); !opened) return Fail(opened.error());
      return file;
    }
    // A file its owner protected stays, as it would for a writer that opened it in place.
    if (access(path.c_str(), W_OK) != 0) return Fail(Sentence(path, errno));
    std::error_code canonicalError;
    file.target_ = std::filesystem::canonical(path, canonicalError).string();
    if (canonicalError) file.target_ = path;
    replacedMode = status.st_mode & 07777;
  } else if (errno == ENOENT) {
    file.target_ = FollowLinks(path);
  } else {
    return Fail(Sentence(path, errno));
  }
  if (Status opened = file.OpenTemporary(replacedMode); !opened) return Fail(opened.error());
  return file;
}

// "-", /dev/stdout, /dev/fd/N and the like: the descriptor the program already has.
Status OutputFile::OpenAlias(int alias) {
  if (fcntl(alias, F_GETFL) < 0) return Fail(Sentence(path_, errno));
  straightThrough_ = true;
  writePath_ = path_ == "-" ? "/dev/stdout" : path_;
  if (alias == STDOUT_FILENO || alias == STDERR_FILENO) {
    fd_ = alias;
    standardStream_ = true;
    return Status::Ok();
  }
  fd_ = fcntl(alias, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) return Fail(Sentence(path_, errno));
  return Status::Ok();
}

// A device, FIFO or socket: the node stays; only what it leads to sees the data.
Status OutputFile::OpenSpecial() {
  fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return Fail(Sentence(path_, errno));
  straightThrough_ = true;
  writePath_ = path_;
  return Status::Ok();
}

Status OutputFile::OpenTemporary(std::optional<mode_t> replacedMode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    writePath_ = TemporaryNameFor(target_, getpid(), UniqueSuffix());
    fd_ = CreateLocked(writePath_);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) return Fail(Sentence(path_, errno));
  temporary_ = true;
  // A file that is replaced keeps its permissions; a new one gets the umask's.
  if (replacedMode) fchmod(fd_, *replacedMode);
  return Status::Ok();
}

OutputFile::OutputFile(OutputFile&& other) noexcept {
  *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this == &other) return *this;
  Abandon();
  path_ = std::move(other.path_);
  target_ = std::move(other.target_);
  writePath_ = std::move(other.writePath_);
  fd_ = std::exchange(other.fd_, -1);
  stream_ = std::exchange(other.stream_, nullptr);
  straightThrough_ = other.straightThrough_;
  standardStream_ = other.standardStream_;
  temporary_ = std::exchange(other.temporary_, false);
  keepExisting_ = other.keepExisting_;
  return *this;
}

OutputFile::~OutputFile() {
  Abandon();
}

std::FILE* OutputFile::stream() {
  if (stream_ != nullptr || fd_ < 0) return stream_;
  if (standardStream_) {
    stream_ = fd_ == STDOUT_FILENO ? stdout : stderr;
  } else {
    stream_ = fdopen(fd_, "wb");
  }
  return stream_;
}

void OutputFile::CloseDescriptor() {
  if (standardStream_) {
    if (stream_ != nullptr) std::fflush(stream_);
  } else if (stream_ != nullptr) {
    std::fclose(stream_);
  } else if (fd_ >= 0) {
    close(fd_);
  }
  stream_ = nullptr;
  fd_ = -1;
}

Status OutputFile::Commit() {
  if (fd_ < 0) return Fail("writing " + path_ + " failed: the file was already closed");
  int failure = 0;
  if (stream_ != nullptr && std::fflush(stream_) != 0) failure = errno;
  if (straightThrough_) {
    if (!standardStream_) {
      const int closed = stream_ != nullptr ? std::fclose(stream_) : close(fd_);
      if (closed != 0 && failure == 0) failure = errno;
      stream_ = nullptr;
    }
    stream_ = nullptr;
    fd_ = -1;
    if (failure != 0) {
      errno = failure;
      return Fail("writing " + path_ + " failed: " + ErrorReason(failure));
    }
    return Status::Ok();
  }
  if (failure == 0 && fsync(fd_) != 0) failure = errno;
  // Renamed while still open, so the file's lock holds for as long as it has its temporary name.
  if (failure == 0 && MoveIntoPlace(writePath_, target_, keepExisting_) != 0) failure = errno;
  if (failure != 0) unlink(writePath_.c_str());
  const int closed = stream_ != nullptr ? std::fclose(stream_) : close(fd_);
  if (closed != 0 && failure == 0) failure = errno;
  stream_ = nullptr;
  fd_ = -1;
  if (failure != 0) {
    temporary_ = false;
    errno = failure;
    return Fail("writing " + path_ + " failed: " + ErrorReason(failure));
  }
  temporary_ = false;
  // The rename itself is on disk only once the directory is.
  const int directory = open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return Status::Ok();
}

void OutputFile::Abandon() {
  // Unlinked before it is closed, while its lock still holds.
  if (temporary_) unlink(writePath_.c_str());
  temporary_ = false;
  CloseDescriptor();
}

Status OutputFile::WriteAll(std::span<const uint8_t> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int failure = n < 0 ? errno : EIO;
      Status failed = Fail("writing " + path_ + " failed: " + ErrorReason(failure));
      errno = failure;
      return failed;
    }
    written += static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  Result<OutputFile> file = OutputFile::Open(path);
  if (!file) return Fail(file.error());
  if (Status written = file->WriteAll(bytes); !written) {
    const int failure = errno;
    file->Abandon();
    errno = failure;
    return written;
  }
  return file->Commit();
}

Result<OutputFile> ClaimNumberedOutput(const std::string& dir, const std::string& stem,
                                       const std::string& extension) {
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) return Fail("cannot make the directory " + dir + ": " + ErrorReason(made.value()));
  struct stat status {};
  for (int number = 0; number <= 9999; ++number) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04d", number);
    const std::string path =
        (std::filesystem::path(dir) / (stem + digits + "." + extension)).string();
    if (lstat(path.c_str(), &status) == 0) continue;
    if (errno != ENOENT) return Fail("cannot write to " + dir + ": " + ErrorReason(errno));
    if (AnotherWriterHolds(path, {})) continue;  // spares making a temporary only to give it up
    OutputFile file;
    file.path_ = path;
    file.target_ = path;
    file.keepExisting_ = true;
    if (Status opened = file.OpenTemporary(std::nullopt); !opened) return Fail(opened.error());
    // Looked at only once our own temporary stands: of two claimers of one number, the one that
    // looks last sees the other's, so at most one keeps it (both may give it up).
    const std::string own = std::filesystem::path(file.writePath_).filename().string();
    if (AnotherWriterHolds(path, own) || lstat(path.c_str(), &status) == 0) continue;
    return file;
  }
  return Fail(stem + "0000." + extension + " to " + stem + "9999." + extension + " in " + dir +
              " are all taken");
}

namespace {

// The file an output path names, for comparing outputs: symbolic links and dots resolved.
std::filesystem::path Resolved(const std::string& path) {
  std::error_code error;
  std::filesystem::path resolved =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? std::filesystem::path(path) : resolved;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (DescriptorAlias(a) >= 0 || DescriptorAlias(b) >= 0) {
    return DescriptorAlias(a) == DescriptorAlias(b);
  }
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error) && !error) return true;
  return Resolved(a) == Resolved(b);
}

}  // namespace

std::string OutputCollision(std::span<const NamedOutput> outputs, const std::string& pictures) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      if (outputs[i].path.empty() || outputs[j].path.empty()) continue;
      if (!SameFile(outputs[i].path, outputs[j].path)) continue;
      // Two writers of one device (/dev/null) cannot spoil each other's file.
      struct stat status {};
      if (DescriptorAlias(outputs[i].path) < 0 && stat(outputs[i].path.c_str(), &status) == 0 &&
          S_ISCHR(status.st_mode)) {
        continue;
      }
      const bool standardOutput = DescriptorAlias(outputs[i].path) == STDOUT_FILENO;
      return std::string(outputs[i].option) + " and " + outputs[j].option + " both name " +
             (standardOutput ? "standard output" : outputs[i].path) +
             "; give each output its own file";
    }
  }
  if (pictures.empty()) return {};
  const std::filesystem::path pictureDir = Resolved(pictures);
  for (const NamedOutput& output : outputs) {
    if (output.path.empty() || DescriptorAlias(output.path) >= 0) continue;
    const std::filesystem::path file = Resolved(output.path);
    if (file.parent_path() == pictureDir && file.extension() == ".png") {
      return std::string(output.option) + " " + output.path + " lies among the pictures of --out " +
             pictures + " and could be overwritten by one; write it elsewhere";
    }
  }
  return {};
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& dir) {
  std::vector<std::string> targets;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return targets;
  const int dirFd = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] != '.') continue;
    const size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos) continue;
    const long pid = PidOfTemporary(name, mark);
    if (pid <= 0 || pid == getpid()) continue;
    if (RemoveIfAbandoned(dirFd, name, pid)) targets.push_back(name.substr(1, mark - 1));
  }
  closedir(listing);
  return targets;
}

}  // namespace lumo
