// m_config: the configuration file, the command line's "+" commands and screenshots.
#include "m_config.h"

#include <strings.h>

#include <cstdlib>

#include "c_dispatch.h"
#include "m_argv.h"

// An argument that begins an option ('-' not followed by a number) or a command ('+').
static bool M_StartsArgGroup(const char *arg) {
    if (arg[0] == '+') return true;
    return arg[0] == '-' && !((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

void M_RunCommandLine(bool onlySet) {
    for (int i = 1; i < ArgCount; i++) {
        if (ArgList[i][0] != '+') continue;
        bool isset = !strcasecmp(ArgList[i] + 1, "set");
        if (isset != onlySet) continue;
        int end = i + 1;
        while (end < ArgCount && !M_StartsArgGroup(ArgList[end])) end++;
        // One command each: a ';' inside it is no separator.
        char *text = C_JoinArgs(end - i, ArgList + i);
        if (onlySet) C_RunCommand(text + 1);
        else C_BufferText(text + 1, true);
        free(text);
        i = end - 1;
    }
    if (!onlySet) C_RunCommandBuffer();
}
