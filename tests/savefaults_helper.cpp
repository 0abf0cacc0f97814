// Saves one file's bytes over another as the program's Save does, in a process of its own, so
// that a test can kill it half way, limit its file sizes or run it as another user.
//   savefaults_helper SOURCE TARGET [--stop-after-first-block]
// Ends 0 when the save succeeded, or 1 with the error's message on standard output. With
// --stop-after-first-block it prints "writing" once the first block is written and waits
// there to be killed.
#include "documentfile.h"
#include "scrivoraerror.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET [--stop-after-first-block]\n", argv[0]);
        return 2;
    }
    const bool stop = argc > 3 && std::strcmp(argv[3], "--stop-after-first-block") == 0;
    try {
        const Document document = loadDocument(argv[1]);
        saveDocument(document, argv[2], [&](Position written, Position total) {
            if (!stop || written == total)
                return;
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
    } catch (const ScrivoraError& e) {
        std::fputs(e.what(), stdout);
        return 1;
    }
    return 0;
}
