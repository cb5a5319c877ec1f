// The check of an overlay file's bytes. A file with a trailer is judged by it alone: its digest
// covers the module and the trailer's own fields, so any flipped bit anywhere is a damaged file.
// A file without one is told apart by its ELF headers: a module whose section headers (which the
// linker writes last) run past the end, that has bytes after them, or that carries the overlay's
// own note, was cut or damaged; a whole one without the note is some other library.
#include "pc/overlay_file.h"

#include <elf.h>

#include <cstring>

#include "pc/overlay.h"
#include "pc/sha256.h"

namespace lumo {

namespace {

std::string_view Text(const uint8_t* bytes, size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

// Reads one "key value\n" field of the trailer at `offset`, moving the offset past it.
bool TakeField(std::string_view trailer, size_t& offset, std::string_view key, size_t width,
               std::string_view& value) {
  if (trailer.substr(offset, key.size()) != key) return false;
  offset += key.size();
  value = trailer.substr(offset, width);
  offset += width;
  if (offset >= trailer.size() || trailer[offset] != '\n') return false;
  ++offset;
  return value.size() == width;
}

bool ParseDecimal(std::string_view digits, uint64_t& value) {
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool HasTrailer(const uint8_t* bytes, size_t size) {
  return size >= kTrailerSize &&
         Text(bytes + size - kTrailerSize, kTrailerMagic.size()) == kTrailerMagic;
}

int16_t CheckByTrailer(const uint8_t* bytes, size_t size, std::string_view identity) {
  const std::string_view trailer = Text(bytes + size - kTrailerSize, kTrailerSize);
  size_t offset = kTrailerMagic.size();
  std::string_view sizeText;
  std::string_view identityText;
  std::string_view digestText;
  if (!TakeField(trailer, offset, kTrailerSizeKey, kTrailerSizeDigits, sizeText) ||
      !TakeField(trailer, offset, kTrailerIdentityKey, kTrailerIdentityWidth, identityText) ||
      !TakeField(trailer, offset, kTrailerDigestKey, kTrailerDigestDigits, digestText)) {
    return kOverlayIoError;
  }
  uint64_t moduleSize = 0;
  if (!ParseDecimal(sizeText, moduleSize) || moduleSize != size - kTrailerSize) {
    return kOverlayIoError;
  }
  if (Sha256Hex(bytes, size - kTrailerDigestDigits - 1) != digestText) return kOverlayIoError;
  if (TrimBlanks(identityText) != identity) return kOverlayError;
  return kOverlayOk;
}

// The end of the last header table the ELF file header points to, or 0 when that overflows.
uint64_t ElfHeadersEnd(const Elf64_Ehdr& header) {
  const uint64_t programEnd =
      header.e_phoff + static_cast<uint64_t>(header.e_phnum) * header.e_phentsize;
  const uint64_t sectionEnd =
      header.e_shoff + static_cast<uint64_t>(header.e_shnum) * header.e_shentsize;
  if (programEnd < header.e_phoff || sectionEnd < header.e_shoff) return 0;
  return programEnd > sectionEnd ? programEnd : sectionEnd;
}

// Whether a PT_NOTE segment holds the note every overlay module is built with, so that a module
// that lost its trailer is told from a library that never had one.
bool HasOverlayNote(const uint8_t* bytes, size_t size, const Elf64_Ehdr& header) {
  for (uint64_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program{};
    const uint64_t at = header.e_phoff + i * header.e_phentsize;
    if (header.e_phentsize < sizeof program || at + sizeof program > size) return false;
    std::memcpy(&program, bytes + at, sizeof program);
    if (program.p_type != PT_NOTE || program.p_offset > size ||
        program.p_filesz > size - program.p_offset) {
      continue;
    }
    uint64_t offset = program.p_offset;
    const uint64_t end = program.p_offset + program.p_filesz;
    while (end - offset >= sizeof(Elf64_Nhdr)) {
      Elf64_Nhdr note{};
      std::memcpy(&note, bytes + offset, sizeof note);
      offset += sizeof note;
      const uint64_t nameSpace = (static_cast<uint64_t>(note.n_namesz) + 3) & ~uint64_t{3};
      const uint64_t descSpace = (static_cast<uint64_t>(note.n_descsz) + 3) & ~uint64_t{3};
      if (nameSpace > end - offset) break;
      if (note.n_type == kOverlayNoteType &&
          Text(bytes + offset, note.n_namesz) ==
              std::string_view(kOverlayNoteName, sizeof kOverlayNoteName)) {
        return true;
      }
      offset += nameSpace;
      if (descSpace > end - offset) break;
      offset += descSpace;
    }
  }
  return false;
}

int16_t CheckWithoutTrailer(const uint8_t* bytes, size_t size) {
  if (std::memcmp(bytes, ELFMAG, SELFMAG) != 0) return kOverlayError;
  Elf64_Ehdr header{};
  if (size < sizeof header) return kOverlayIoError;
  std::memcpy(&header, bytes, sizeof header);
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN) return kOverlayError;
  const uint64_t end = ElfHeadersEnd(header);
  if (end == 0 || end != size || HasOverlayNote(bytes, size, header)) return kOverlayIoError;
  return kOverlayError;
}

}  // namespace

int16_t CheckOverlayImage(const uint8_t* bytes, size_t size, std::string_view identity) {
  if (size < kOverlayMinimumSize) return kOverlayIoError;
  if (size > kOverlayMaximumSize) return kOverlayIoError;
  if (HasTrailer(bytes, size)) return CheckByTrailer(bytes, size, identity);
  return CheckWithoutTrailer(bytes, size);
}

std::string_view TrailerDigest(const uint8_t* bytes, size_t size) {
  if (size < kTrailerDigestDigits + 1) return {};
  return Text(bytes + size - kTrailerDigestDigits - 1, kTrailerDigestDigits);
}

}  // namespace lumo
