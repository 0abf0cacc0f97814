// The settings file of the Windows program: Scrivora.cfg beside the executable, or
// %APPDATA%\Scrivora\Scrivora.cfg when the program's folder takes no new file (installed
// under Program Files, say) and holds no Scrivora.cfg that may be written.
#pragma once

#include "settingsrecord.h"

#include <filesystem>
#include <optional>

// The folder of the running executable.
std::filesystem::path programFolder();
// Where the settings live, as above.
std::filesystem::path settingsFilePath();
// The per-user file: %APPDATA%\Scrivora\Scrivora.cfg.
std::filesystem::path userSettingsFilePath();
// The first 12 bytes of an existing file that opens for reading and writing; nothing when it is
// missing, cannot be opened so, or is shorter. Never creates the file.
std::optional<WindowSettingsBytes> readSettingsFile(const std::filesystem::path& path);
// The settings file's record, from where settingsFilePath() says the settings live.
std::optional<WindowSettingsBytes> readSettings();
// Replaces the file with the 12 bytes as a save replaces a document (atomically where the
// folder allows, in place otherwise), making its folder first. Throws ScrivoraError.
void writeSettingsFile(const std::filesystem::path& path, const WindowSettingsBytes& bytes);
