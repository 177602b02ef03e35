/*
 * Creates a new, empty, uniquely named file and returns its path: the system temporary folder is
 * tried first, then the current folder, and an empty string means neither took the file.
 */
#include "model/TempFileName.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

std::string CreateIn(const std::string& folder) {
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '/')
    pattern += '/';
  // mkstemp replaces the six trailing X in place, so the pattern must end with them: folder "/tmp"
  // gives "/tmp/gfmXXXXXX".
  pattern += "gfmXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0)
    return {};
  // Only the name is wanted, so the descriptor is closed and the empty file stays on disk to hold
  // the name.
  close(fd);
  return std::string(name.data());
}

} // namespace

std::string MakeTempFileNameIn(const std::string& folder) {
  std::string name = folder.empty() ? std::string() : CreateIn(folder);
  if (name.empty())
    name = CreateIn("./");
  return name;
}

std::string MakeTempFileName() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return MakeTempFileNameIn(error ? std::string() : folder.string());
}
