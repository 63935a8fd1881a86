#include "app/core/settings_paths.h"

#include <cstdlib>
#include <system_error>

#include "formats/text_reader.h"

namespace dvz {

namespace {

// User file and the default it is seeded from.
constexpr const char* SEEDED[][2] = {{"Settings.txt", "DefaultSettings.txt"},
                                     {"Colors.txt", "DefaultColors.txt"},
                                     {"atomar2.txt", "DefaultAtomar2.txt"}};

}  // namespace

std::filesystem::path ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path(error) : exe.parent_path();
}

SettingsPaths StandardSettingsPaths(const std::filesystem::path& programDir) {
  SettingsPaths paths;
  std::error_code error;
  const std::filesystem::path installed = programDir.parent_path() / "share" / "dvz";
  paths.shareDir = std::filesystem::is_directory(installed, error) ? installed : programDir;

  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is to be ignored, as desktop conventions ask.
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute())
    paths.configDir = std::filesystem::path(xdg) / "dvz";
  else if (home != nullptr && *home != '\0')
    paths.configDir = std::filesystem::path(home) / ".config" / "dvz";
  else
    paths.configDir = programDir;
  return paths;
}

void SeedUserFiles(const SettingsPaths& paths) {
  std::error_code error;
  std::filesystem::create_directories(paths.configDir, error);
  for (const auto& [user, shipped] : SEEDED) {
    if (std::filesystem::exists(paths.user(user), error)) continue;
    // The shipped files may be read-only; the user's copies are written.
    if (std::filesystem::copy_file(paths.shipped(shipped), paths.user(user), error))
      std::filesystem::permissions(paths.user(user), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, error);
  }
}

std::filesystem::path ReadableSettingsFile(const SettingsPaths& paths, const std::string& user,
                                           const std::string& shipped) {
  // The settings reader's own test, which also keeps a folder of that name closed.
  if (TextReader(paths.user(user)).is_open()) return paths.user(user);
  return paths.shipped(shipped);
}

}  // namespace dvz
