#pragma once
// The name the reader goes by in its messages: the name of the file it was
// started as, since an eBook is the runtime renamed after its book.
#include <string>
#include <string_view>

namespace bookloom::reader {

// Takes the last part of argv0 ("/books/weaver" -> "weaver"); an empty one,
// or one with control characters, leaves the runtime's own name. Called once,
// before any other thread starts.
void SetProgramName(std::string_view argv0);
// "bookloom-reader" until SetProgramName was given a usable name.
const std::string& ProgramName();

}  // namespace bookloom::reader
