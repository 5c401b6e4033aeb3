#pragma once
// What AtomicFile asks of the file system beyond plain streams, defined once
// per system (stream_posix.cpp, stream_win32.cpp).
#include <string>

#include "core/platform/stream.h"

namespace bookloom::stream_files {

// Holds file, a temporary file just created, for as long as it stays open,
// so that RemoveIfAbandoned leaves it alone. False when another writer's
// clean-up removed it before it could be held.
bool HoldWhileWriting(FileStream& file);

// Whether path names an existing file that nobody may write (no write
// permission bit on Linux, the read-only attribute on Windows).
bool IsReadOnly(const std::string& path);

// Removes path, a temporary file of AtomicFile's naming, when no writer
// holds it any more.
void RemoveIfAbandoned(const std::string& path);

}  // namespace bookloom::stream_files
