// c_console: every message of the program, the scroll-back and the drop-down console.
#include "c_console.h"

#include <cstdarg>
#include <cstdio>

#include "i_system.h"

bool DeveloperMode;

void C_WriteStdout(const char *text) {
    char out[8192];
    size_t n = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        if (*p == 138) {  // colour escape: skip it and its letter
            if (p[1]) p++;
            continue;
        }
        unsigned char c = *p & 0x7f;
        if (c < 32 && c != '\n' && c != '\t') continue;
        out[n++] = (char)c;
        if (n == sizeof(out)) {
            fwrite(out, 1, n, stdout);
            n = 0;
        }
    }
    fwrite(out, 1, n, stdout);
    fflush(stdout);
}

static int C_PrintV(int level, bool bold, const char *format, va_list args) {
    (void)level;
    (void)bold;
    if (PrintSuppressed) return 0;
    char buffer[8192];
    int len = vsnprintf(buffer, sizeof(buffer), format, args);
    if (len < 0) return 0;
    C_WriteStdout(buffer);
    return len < (int)sizeof(buffer) ? len : (int)sizeof(buffer) - 1;
}

int C_Print(int level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = C_PrintV(level, false, format, args);
    va_end(args);
    return n;
}

int C_PrintBold(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = C_PrintV(PRINT_HIGH, true, format, args);
    va_end(args);
    return n;
}

int C_DevPrint(const char *format, ...) {
    if (!DeveloperMode) return 0;
    va_list args;
    va_start(args, format);
    int n = C_PrintV(PRINT_HIGH, false, format, args);
    va_end(args);
    return n;
}
