// Where the viewer's files live: the shipped defaults and exporter head files
// read-only in the program's share folder, the user's settings in
// $XDG_CONFIG_HOME/dvz (~/.config/dvz when unset), seeded from the defaults.
#pragma once

#include <filesystem>
#include <string>

namespace dvz {

struct SettingsPaths {
  std::filesystem::path shareDir;   // "DefaultSettings.txt", "DefaultColors.txt", "DefaultAtomar2.txt", head files
  std::filesystem::path configDir;  // "Settings.txt", "Colors.txt", "atomar2.txt", "LastMapSetting.txt"

  std::filesystem::path shipped(const std::string& name) const { return shareDir / name; }
  std::filesystem::path user(const std::string& name) const { return configDir / name; }
};

// The folder of the running program.
std::filesystem::path ProgramDirectory();
// share/dvz beside the program's bin folder once installed, else the
// program's own folder; the user's folder from the environment.
SettingsPaths StandardSettingsPaths(const std::filesystem::path& programDir);
// Makes the user's folder and copies each missing user file from its default.
// Failures are not fatal: a missing file falls back to its default later.
void SeedUserFiles(const SettingsPaths& paths);

// The user's file when it can be opened and is no folder, else the shipped default.
std::filesystem::path ReadableSettingsFile(const SettingsPaths& paths, const std::string& user,
                                           const std::string& shipped);

}  // namespace dvz
