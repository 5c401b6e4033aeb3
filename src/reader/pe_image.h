#pragma once
// A Windows eBook that its author signed: Authenticode appends a certificate
// table (after zero padding to a multiple of 8 bytes) behind the archive's
// trailer, names it in the PE header's certificate directory and updates the
// header's checksum. The book is read as it was before signing: the archive
// ends before the padding, and the checksum and the directory entry read as
// zeros, as the reader runtime carries them, so that the trailer's CRC still
// matches.
#include <cstdint>
#include <optional>
#include <vector>

#include "reader/book.h"

namespace bookloom::reader {

struct SignedLayout {
  std::uint64_t archive_end = 0;
  std::vector<FileRange> zeroed;  // the checksum and the certificate directory entry
};

// The layout of file when it is a PE image whose certificate table ends the
// file and follows an archive trailer; nothing for any other file, which is
// read as it is.
std::optional<SignedLayout> FindSignedLayout(const ReadOnlyFile& file);

}  // namespace bookloom::reader
