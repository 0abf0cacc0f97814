// Printing a document: every line, in the editor's font scaled to the printer's resolution,
// on the printer's printable page, page after page. A line wider than the page continues on
// the next printed line. Glyphs are drawn as on screen, text as text (so a PDF keeps it
// readable), box-drawing and block characters as geometry.
#pragma once

#include "document.h"

#include <functional>

class QPrinter;

// Reports how far printing has come (0 to 1), now and then; returns false to cancel.
using PrintProgress = std::function<bool(double)>;

// `screenPixelSize`: the editor's font height in pixels at 96 dpi. A printer with a file to
// write is drawn on directly; a print queue gets the pages as one job that is checked at
// every step (printqueue.h). Returns false when `progress` cancelled: nothing reaches
// the queue then. Throws ScrivoraError "Cannot start printing" when the printer cannot be opened,
// "Printing failed" (with the reason when there is one) when it fails on the way.
bool printDocument(const Document& document, int screenPixelSize, QPrinter* printer,
                   const PrintProgress& progress = {});
