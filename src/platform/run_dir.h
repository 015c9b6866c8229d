#pragma once

#include "text/text.h"

namespace lorvane {

// The directory that holds the program's executable, without a trailing separator.
Text run_dir();

// Creates one directory level; an existing directory is fine. True when the directory exists after.
bool make_directory(const Text& path);

// Makes `path` the process's current directory. True when it did.
bool enter_directory(const Text& path);

} // namespace lorvane
