// Printing a document on a Windows printer: every line, page after page, on the printer's
// printable area, in the face the editor draws with (the VGA console font's bitmaps, or the
// outline face) scaled from the screen's 96 dpi to the printer's resolution. A line wider than
// the page continues on the next printed line.
#pragma once

#include "document.h"
#include "psffont.h"

#include <cstdint>
#include <functional>
#include <string>

#include <windows.h>

// The face as the editor has it: the console font when it draws bitmaps, else the outline
// face by name; `cell` is its cell on the screen in pixels.
struct PrintFace {
    const psffont::BitmapFont* vga = nullptr;
    std::wstring outlineName;
    SIZE cell{8, 16};
};

// The name of the default printer; empty when none is set.
std::wstring defaultPrinterName();

// Told between pages: the pages printed so far and the share of the document they hold
// (0 to 1). Returns false to cancel.
using PrintProgress = std::function<bool(std::int64_t pages, double done)>;

// Prints `document` on the printer named `printer` as one job titled `title`, page after
// page, telling `progress` between them; the job's output goes to `outputFile` instead of
// the printer when one is named. Returns false when `progress` cancelled: the job is then
// withdrawn (AbortDoc) and nothing of it reaches the printer. Throws ScrivoraError "Cannot
// start printing" when the printer cannot be opened or refuses the job, "Printing failed"
// when it fails on the way (the job is then withdrawn).
bool printDocument(const Document& document, const PrintFace& face, const std::wstring& printer,
                   const std::wstring& title, const PrintProgress& progress = {},
                   const std::wstring& outputFile = {});
