// The texts of the program's messages, in one place for every front end: the Help menu's
// fixed texts, shown as they are in the information box (lines joined by CR LF, with no line
// break after the last), and the texts of the errors a user reads in the error box.
#pragma once

#include <string>
#include <string_view>

namespace messagetexts {

inline constexpr char Changelog[] = "v1.0.2\r\n"
                                    "======\r\n"
                                    "+ tool now remembers last settings (window pos, maximized, "
                                    "font size, word wrap)\r\n"
                                    "* FIX: selectable font size always displays a 10\r\n"
                                    "       ...no matter which font size is actual selected\r\n"
                                    "\r\n"
                                    "v1.0.1\r\n"
                                    "======\r\n"
                                    "+ selectable font size\r\n"
                                    "+ commandline paramater -max\r\n"
                                    "\r\n"
                                    "v1.0.0\r\n"
                                    "======\r\n"
                                    "first relase";

inline constexpr char About[] = "Scrivora 1.0.2\r\n"
                                "A text editor that shows every byte of a file as its DOS "
                                "character and saves the very same bytes back.";

inline constexpr char Vista[] =
    "on VISTA is the 'run as admninistrator' flag needed to run this tool as intended!";

// --- Errors. A name goes in as the bytes the caller holds (UTF-8 from a front end).
inline std::string cannotOpenFile(std::string_view name) {
    return "Cannot open file " + std::string(name);
}
inline std::string cannotCreateFile(std::string_view name) {
    return "Cannot create file " + std::string(name);
}
inline constexpr char FailedToLoad[] = "Failed to Load Stream";
inline constexpr char FailedToSave[] = "Failed to Save Stream";
inline std::string notAnInteger(std::string_view text) {
    std::string message = "'"; // appended, not prepended: GCC 12 warns on the insert wrongly
    message += text;
    message += "' is not a valid integer value";
    return message;
}
// A failed save's second line: the system's reason, then what became of the old file.
inline std::string cannotKeepCopy(std::string_view folder) {
    return "Cannot keep a copy of the old bytes in " + std::string(folder) + ": ";
}
inline constexpr char OldFileWhole[] = " The old file is whole.";
inline constexpr char OldBytesPutBack[] = " Its old bytes are put back: the old file is whole.";
inline std::string oldBytesKept(std::string_view copy) {
    return " The file holds part of the new bytes; the old ones are kept whole in " +
           std::string(copy) + '.';
}
inline constexpr char NoDefaultPrinter[] = "There is no default printer currently selected";
inline constexpr char CannotStartPrinting[] = "Cannot start printing";
inline constexpr char PrintingFailed[] = "Printing failed";
// A failure the print system explains.
inline std::string printingFailed(std::string_view reason) {
    return std::string(PrintingFailed) + ": " + std::string(reason);
}
// The art view's export.
inline constexpr char VgaFontNotFound[] = "The VGA font (default8x16.psf.gz) was not found";
inline std::string cannotSavePicture(std::string_view name, std::string_view reason) {
    return "Cannot save the picture as " + std::string(name) + ": " + std::string(reason);
}

} // namespace messagetexts
