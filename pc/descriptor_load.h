// The modules that sit beside the program (the overlay file and the video module): where the
// program is, and how a checked module file reaches the dynamic loader.
//
// A checked file is handed to the loader through its open descriptor, so the loader maps the
// very bytes that were checked, whatever has happened to the name since. The loader knows every
// library by the name it was opened under, and a descriptor number that an earlier load used and
// closed still names that earlier library: asking for "/proc/self/fd/5" again would quietly give
// back the old one. So the file is first moved to a number no loaded library is known by.
#pragma once

#include <filesystem>

namespace lumo {

// The directory of the running program (from /proc/self/exe, never the current directory);
// empty when it cannot be read.
std::filesystem::path ExecutableDirectory();

// dlopen (RTLD_NOW | RTLD_LOCAL) of the file open on `fd`; the descriptor stays the caller's.
// nullptr when the loader refuses it or no free name could be found.
void* LoadThroughDescriptor(int fd);

}  // namespace lumo
