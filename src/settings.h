// The settings file: Scrivora.cfg beside the executable (or in the user's configuration folder
// when the executable's folder may not be written), one 12-byte record holding the window's
// normal bounds, whether it was maximized, the editor's font size and word wrap.
// The record and its encoding are settingsrecord.h's; the window applies the record and
// gathers it (TForm1::LoadSettings, TForm1::SaveSettings).
#pragma once

#include "settingsrecord.h"

#include <QString>

#include <optional>

// The folder of the running executable, ending with a separator; set by the load.
extern QString ProgramFolder;
// The one record of the run: filled by the load, rebuilt (but for Reserved) by the save.
extern TWindowSettings WindowSettings;

// The folder of the running executable, ending with a separator. The current directory plays
// no part.
QString programFolderOf(const QString& executablePath);

// Where the settings live: ProgramFolder + "Scrivora.cfg", as long as the program's folder
// takes new files or holds a Scrivora.cfg that opens for reading and writing. Installed in a
// folder no user may write (/usr/bin), the program would otherwise fail every close; then the
// per-user file is used instead.
QString settingsFilePath();
// The per-user settings file: $XDG_CONFIG_HOME/Scrivora/Scrivora.cfg, where XDG_CONFIG_HOME
// is ~/.config when it is unset, empty or not an absolute path.
QString userSettingsFilePath();
// Whether the folder refuses new files for lack of permission or on a read-only file system.
// Anything else (a folder that is missing, a path through a file) is left for the write to
// report.
bool folderRefusesNewFiles(const QString& folder);

// Reads the first 12 bytes of an existing file opened for reading and writing; nothing when
// the file is missing, cannot be opened so, or is shorter. Never creates the file.
std::optional<WindowSettingsBytes> readSettingsFile(const QString& path);
// Replaces the file with the 12 bytes, atomically: when writing fails, the previous file is
// left whole. In a folder that refuses a new file, an existing file that may be written is
// written in place. Creates the file's folder when it is missing. Throws ScrivoraError.
void writeSettingsFile(const QString& path, const WindowSettingsBytes& bytes);

// The load's file steps: sets ProgramFolder, starts the run's record at zero and fills all of
// it from the file. False when the file gave no whole record (missing, not readable and
// writable, short): there is nothing to apply then.
bool loadSettingsFile();
// The save's file step: writes the run's record. Throws ScrivoraError when the file cannot be
// written.
void saveSettingsFile();
