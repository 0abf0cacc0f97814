// The search's figures on a loaded document.
#pragma once

class Document;

// Prints, for a string that is nowhere in `doc`: memmem over the same bytes
// (find_memmem_ms), a whole search with and without case (find_ms, find_nocase_ms) and each
// against memmem (find_vs_memmem_ratio, find_nocase_vs_memmem_ratio; goal: at most 1.5),
// and the longest single step a search takes between two turns of the event loop
// (find_step_max_ms; goal: far below 100 ms).
void runSearchBench(const Document& doc);
