#pragma once

#include <string>

namespace platform {
class FileSystem;
}

// The directory of the method files.
constexpr const char* kMethodsDir = "/mnt/mmc/Methods/";

// Rewrites an existing method file so that it holds only its header naming the file; a missing file is
// not created.
void CleanMethodFile(const platform::FileSystem& files, const std::string& fileName);
