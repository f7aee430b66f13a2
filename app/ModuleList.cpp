/*
 * Lists the modules the running process has mapped by walking the dynamic loader's list with
 * dl_iterate_phdr, and turns each into a ModuleInfo with a path, file name, on-disk size and
 * four-number version. The program and the project's own libraries get the project version; every
 * other library gets the digits after ".so." in its resolved file name. Both versions are padded
 * by paddedVersion. moduleListText turns the list into tab-separated lines, and replaceFileWith
 * turns the platform replace call's error number into a reason text.
 */
#include "app/ModuleList.h"

#include <link.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/FileReplace.h"
#include "platform/FileSystem.h"

namespace swde {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The path with every link resolved; "" when it cannot be.
std::string resolved(const std::string& path) {
  // realpath with a null buffer allocates its result with malloc, hence the copy and std::free; a
  // null return (missing file, no permission) gives "".
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return std::string();
  std::string out(r);
  std::free(r);
  return out;
}

std::string programPath() {
  return plat::executableFile();
}

// The dl_iterate_phdr callback: a null name is stored as "", and returning 0 keeps the walk going
// over every object; the first entry is the main program.
int collect(struct dl_phdr_info* info, size_t, void* data) {
  auto* names = static_cast<std::vector<std::string>*>(data);
  names->push_back(info->dlpi_name ? info->dlpi_name : "");
  return 0;
}

}  // namespace

std::string paddedVersion(std::string_view text) {
  std::string out;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4 && i < text.size() && isDigit(text[i])) {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (parts > 0) out += '.';
    out.append(text.substr(start, i - start));
    ++parts;
    // The next number only after a dot that a digit follows.
    if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1]))
      ++i;
    else
      break;
  }
  if (parts == 0) return std::string();
  for (; parts < 4; ++parts) out += ".0";
  return out;
}

std::string sharedObjectVersion(std::string_view fileName) {
  const std::size_t at = fileName.find(".so.");
  if (at == std::string_view::npos) return std::string();
  return paddedVersion(fileName.substr(at + 4));
}

bool isOwnModule(std::string_view fileName) {
  for (std::string_view program : {"olven", "olvenWizzard", "olvenSetup"})
    if (fileName == program) return true;
  // A library: its stem, then ".so" at the end or followed by a version.
  std::size_t at = 0;
  // Skips a ".so" followed by other letters. In "libx.sound.so.1" the one in ".sound" is passed
  // over, giving the stem "libx.sound".
  for (;;) {
    at = fileName.find(".so", at);
    if (at == std::string_view::npos) return false;
    if (at + 3 == fileName.size() || fileName[at + 3] == '.') break;
    at += 3;
  }
  const std::string_view stem = fileName.substr(0, at);
  // One name family is matched by prefix, the other two names only exactly.
  return stem.rfind("libolv", 0) == 0 || stem == "libReportPane" || stem == "libPageView";
}

std::vector<ModuleInfo> loadedModules(std::string_view projectVersion) {
  std::vector<std::string> names;
  ::dl_iterate_phdr(&collect, &names);
  // Computed once, as every own module shares it.
  const std::string ownVersion = paddedVersion(projectVersion);

  std::vector<ModuleInfo> modules;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string path;
    std::string real;
    if (i == 0) {
      // The program itself: the loader gives it no name.
      real = resolved("/proc/self/exe");
      // Falls back to the platform's executable path when /proc/self/exe cannot be resolved.
      path = real.empty() ? programPath() : real;
    } else {
      // Without a file (the kernel's vDSO has a bare name, or none).
      if (names[i].find('/') == std::string::npos) continue;
      real = resolved(names[i]);
      // An absolute loader name is kept as given, so a link name stays in path. A relative name is
      // replaced by its resolved form, or kept when it cannot be resolved.
      path = names[i][0] == '/' || real.empty() ? names[i] : real;
    }
    if (path.empty()) continue;
    ModuleInfo m;
    m.path = path;
    m.name = plat::extractFileName(path);
    struct ::stat st;
    // A size of 0 means stat failed.
    m.size = ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    const std::string realName = plat::extractFileName(real.empty() ? path : real);
    if (i == 0 || isOwnModule(m.name) || isOwnModule(realName))
      m.version = ownVersion;
    else
      m.version = sharedObjectVersion(realName);
    modules.push_back(std::move(m));
  }
  return modules;
}

std::string moduleListText(const std::vector<ModuleInfo>& modules) {
  std::string out;
  for (const ModuleInfo& m : modules) {
    out += m.name;
    out += '\t';
    out += m.version;
    out += '\t';
    out += std::to_string(m.size);
    out += '\t';
    out += m.path;
    out += "\r\n";
  }
  return out;
}

std::string replaceFileWith(const std::string& path, std::string_view bytes,
                            plat::FileCalls calls) {
  const int err = plat::replaceFile(path, bytes, ".olvsave", calls);
  // Error 0 is success and gives the empty string.
  return err == 0 ? std::string() : plat::fileWriteErrorReason(err);
}

}  // namespace swde
