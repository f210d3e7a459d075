// test_output: capturing what the engine prints to standard output.
#include "test_output.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "c_dispatch.h"

// Redirects file descriptor 1 to a temporary file and reads that file back as text, with a
// non-null capturefile marking a running capture.
static FILE *capturefile;  // where standard output goes while captured
static int savedstdout = -1;

void CaptureOutput() {
    if (capturefile) {
        fprintf(stderr, "CaptureOutput: a capture is already running\n");
        abort();
    }
    // Earlier buffered text belongs to the real output; unflushed, it would land in the capture.
    fflush(stdout);
    capturefile = tmpfile();
    savedstdout = dup(STDOUT_FILENO);
    if (!capturefile || savedstdout < 0 || dup2(fileno(capturefile), STDOUT_FILENO) < 0) {
        perror("CaptureOutput");
        abort();
    }
}

std::string CapturedOutput() {
    if (!capturefile) {
        fprintf(stderr, "CapturedOutput: no capture is running\n");
        abort();
    }
    // Buffered text must reach the file before descriptor 1 is switched back.
    fflush(stdout);
    dup2(savedstdout, STDOUT_FILENO);
    close(savedstdout);
    savedstdout = -1;
    std::string text;
    rewind(capturefile);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), capturefile)) > 0) text.append(buf, n);
    fclose(capturefile);
    capturefile = nullptr;
    return text;
}

std::string ConsoleOutput(const char *text) {
    CaptureOutput();
    C_ExecuteText(text);
    return CapturedOutput();
}
