// The Help menu's fixed texts, shown as they are in the information box. Lines are joined by
// CR LF, with no line break after the last.
#pragma once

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

} // namespace messagetexts
