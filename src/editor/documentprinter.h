// Printing a document: every line, in the editor's font scaled to the printer's resolution,
// on the printer's printable page, page after page. A line wider than the page continues on
// the next printed line. Glyphs are drawn as on screen, text as text (so a PDF keeps it
// readable), box-drawing and block characters as geometry.
#pragma once

#include "document.h"

class QPrinter;

// `screenPixelSize`: the editor's font height in pixels at 96 dpi. Throws ScrivoraError
// "Cannot start printing" when the printer cannot be opened, "Printing failed" when it
// stops taking pages.
void printDocument(const Document& document, int screenPixelSize, QPrinter* printer);
