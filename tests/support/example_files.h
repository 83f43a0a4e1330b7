#pragma once
// The files an example case is made of: what git keeps of its folder under examples/ (tracked,
// or new and not ignored), never what a run of the example left there (results, the diagnostic
// file, the interpolation caches, which .gitignore names). Outside a git checkout, every file of
// the folder.
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kav::testing {

inline std::vector<std::filesystem::path> example_inputs(const std::string& example) {
  static std::mutex guard;
  static std::map<std::string, std::vector<std::filesystem::path>> known;
  const std::lock_guard<std::mutex> lock(guard);
  auto [it, added] = known.try_emplace(example);
  if (!added) return it->second;
  const std::filesystem::path source(KAV_SOURCE_DIR);
  const std::filesystem::path folder = source / "examples" / example;
  std::vector<std::filesystem::path>& files = it->second;
  const std::string cmd = "git -C '" + source.string() +
                          "' ls-files -z --cached --others --exclude-standard -- 'examples/" +
                          example + "/' 2>/dev/null";
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    for (size_t at = 0; status == 0 && at < out.size();) {
      const size_t end = out.find('\0', at);
      const std::filesystem::path f = source / out.substr(at, end - at);
      // Only the folder's own files (an example has no subfolders), and none deleted meanwhile.
      if (f.parent_path() == folder && std::filesystem::is_regular_file(f)) files.push_back(f);
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  if (files.empty())
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

}  // namespace kav::testing
