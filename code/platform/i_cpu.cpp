// i_cpu: processor and operating-system detection, and the system start-up step.
#include "i_cpu.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "i_input.h"
#include "i_system.h"
#include "m_argv.h"

// At start-up this code asks the processor for its vendor string and MMX support, starts input,
// then prints the kernel release and the distribution's name. I_StartSystem runs the steps in that
// order: the MMX answer, unless -nommx is given, becomes UseMMX, while the vendor string serves
// only the printed report. The distribution's name is looked up in the os-release files, and
// nothing is printed for it when neither has one.
bool UseMMX;

bool I_DetectProcessor(char vendor[17]) {
    vendor[0] = 0;
#if defined(__i386__) || defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return false;
    // CPUID leaf 0 spreads the twelve letters over EBX, EDX and ECX in that order, so d is copied
    // before c.
    memcpy(vendor, &b, 4);
    memcpy(vendor + 4, &d, 4);
    memcpy(vendor + 8, &c, 4);
    vendor[12] = 0;
    // Leaf 0 left the highest basic leaf in a. This call overwrites all four registers, so the
    // vendor must be copied out before it.
    if (a < 1 || !__get_cpuid(1, &a, &b, &c, &d)) return false;
    // Bit 23 of EDX in leaf 1 is the MMX flag.
    return (d & (1u << 23)) != 0;
#else
    return false;
#endif
}

// The value of KEY="..." in an os-release style file, without its quotes.
static bool I_ReadOsRelease(const char *path, const char *key, char *out, size_t size) {
    FILE *f = fopen(path, "r");
    if (!f) return false;
    char line[512];
    size_t keylen = strlen(key);
    bool found = false;
    while (!found && fgets(line, sizeof(line), f)) {
        // Testing for '=' right after the key rejects longer keys that merely begin with it.
        if (strncmp(line, key, keylen) || line[keylen] != '=') continue;
        char *v = line + keylen + 1;
        v[strcspn(v, "\r\n")] = 0;
        size_t n = strlen(v);
        // Only a matching pair of quotes is stripped; the length test keeps a lone quote from
        // counting as both ends.
        if (n >= 2 && (v[0] == '"' || v[0] == '\'') && v[n - 1] == v[0]) {
            v[n - 1] = 0;
            v++;
        }
        snprintf(out, size, "%s", v);
        found = true;
    }
    fclose(f);
    return found;
}

void I_DetectSystem() {
    struct utsname u;
    unsigned major = 0, minor = 0, build = 0;
    const char *name = "Unknown OS";
    if (uname(&u) == 0) {
        name = u.sysname;
        sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
    }
    I_Print("OS: %s %u.%u (build %u)\n", name, major, minor, build);
    char distro[512];
    // The second path is tried only if the first file is absent or lacks the key. An empty value
    // counts as found and prints nothing.
    if (I_ReadOsRelease("/etc/os-release", "PRETTY_NAME", distro, sizeof(distro)) ||
        I_ReadOsRelease("/usr/lib/os-release", "PRETTY_NAME", distro, sizeof(distro))) {
        if (distro[0]) I_Print("  %s\n", distro);
    }
}

void I_StartSystem(bool developer, void (*post)(const Event *ev)) {
    char vendor[17];
    UseMMX = I_DetectProcessor(vendor) && !M_FindArg("-nommx");
    if (vendor[0]) {
        I_Print("CPUID: %s  (", vendor);
        I_Print(UseMMX ? "using MMX)\n" : "not using MMX)\n");
    }
    I_StartInput(developer, post);
    I_DetectSystem();  // the display start-up that follows reports on the system first
}
