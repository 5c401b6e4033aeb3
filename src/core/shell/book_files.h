#pragma once
// The files a book is made from, which no output of a command may replace.
#include <string>
#include <vector>

#include "core/shell/project.h"

namespace bookloom {

// Every file of the project's book on disk: the rows of the source and about
// lists under their folders and the splash and about pictures. The project
// file itself is not among them (saving a project replaces it).
std::vector<std::string> BookFiles(const Project& project);

// BookFiles and, when the project was saved or opened, its project file: what
// a command that writes something other than the project itself reads.
std::vector<std::string> ProjectInputFiles(const Project& project);

}  // namespace bookloom
