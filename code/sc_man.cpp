// sc_man: the line-aware script lexer over one open lump, and the text tokeniser SC_NextToken.
#include "sc_man.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "i_system.h"
#include "m_argv.h"
#include "w_wad.h"
#include "z_zone.h"

char ScToken[SC_TOKENSIZE];
int ScValue;
int ScLine;
bool ScCrossed;
bool ScAtEnd;

static char *scname;        // copy of the name given at opening
static const char *sctext;  // the text and the position after its last byte
static const char *scend;
static const char *scpos;  // next character to read
static bool scopened;
static bool scpushed;
static bool scowned;  // the text is a cached lump to free on release

// Every byte whose signed value is 32 or less is a blank, 8-bit characters included.
static bool SC_IsBlank(char c) { return (signed char)c <= ' '; }

static void SC_Start(const char *name, const char *text, size_t length, bool owned) {
    sctext = text;
    scend = text + length;
    scpos = text;
    scname = M_CopyString(name);
    scowned = owned;
    ScLine = 1;
    ScAtEnd = false;
    ScCrossed = false;
    scpushed = false;
    scopened = true;
}

void SC_Open(int lump, const char *name) {
    SC_Release();
    const char *text = (const char *)W_CacheLumpNum(lump, PU_STATIC);
    SC_Start(name, text, (size_t)W_LumpLength(lump), true);
}

void SC_OpenText(const char *name, const char *text, size_t length) {
    SC_Release();
    SC_Start(name, text, length, false);
}

void SC_Release() {
    if (!scopened) return;
    if (scowned) Z_Free((void *)sctext);
    free(scname);
    scname = nullptr;
    sctext = scend = scpos = nullptr;
    scopened = false;
}

static void SC_CheckOpen() {
    if (!scopened) I_DieWithError("SC_ call before SC_Open().");
}

// Skips blanks and comments (';' or "//" to the end of the line), counting lines.
// Returns false at the end of the text.
static bool SC_SkipBlanksAndComments() {
    for (;;) {
        while (scpos < scend && SC_IsBlank(*scpos)) {
            if (*scpos == '\n') {
                ScLine++;
                ScCrossed = true;
            }
            scpos++;
        }
        if (scpos >= scend) return false;
        if (*scpos != ';' && !(*scpos == '/' && scpos + 1 < scend && scpos[1] == '/')) return true;
        while (scpos < scend && *scpos != '\n') scpos++;
    }
}

bool SC_ReadToken() {
    SC_CheckOpen();
    if (scpushed) {
        scpushed = false;
        return true;
    }
    ScCrossed = false;
    if (!SC_SkipBlanksAndComments()) {
        ScAtEnd = true;
        return false;
    }
    // A token longer than the buffer is cut; the rest of it, up to the closing quote
    // of a quoted token, is skipped.
    size_t n = 0;
    if (*scpos == '"') {
        for (scpos++; scpos < scend && *scpos != '"'; scpos++) {
            if (*scpos == '\n') ScLine++;
            if (n < SC_TOKENSIZE - 1) ScToken[n++] = *scpos;
        }
        if (scpos < scend) scpos++;  // the closing quote
    } else {
        for (; scpos < scend && !SC_IsBlank(*scpos) && *scpos != ';'; scpos++)
            if (n < SC_TOKENSIZE - 1) ScToken[n++] = *scpos;
    }
    ScToken[n] = 0;
    return true;
}

void SC_RequireToken() {
    if (!SC_ReadToken()) SC_Fail("Missing string.");
}

bool SC_GetNumber() {
    SC_CheckOpen();
    if (!SC_ReadToken()) return false;
    char *stop = nullptr;
    errno = 0;
    long long value = strtoll(ScToken, &stop, 0);
    if (stop == ScToken || *stop) {
        char message[256];
        snprintf(message, sizeof(message), "SC_GetNumber: Bad numeric constant \"%s\".\nScript %s, Line %d",
                 ScToken, scname, ScLine);
        SC_Release();
        I_RecoverableError("%s", message);
    }
    // Out of range saturates, as a 32-bit conversion does.
    ScValue = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : (int)value;
    return true;
}

void SC_RequireNumber() {
    if (!SC_GetNumber()) SC_Fail("Missing integer.");
}

void SC_PushBack() {
    SC_CheckOpen();
    scpushed = true;
}

int SC_TokenIndex(const char *const *list) {
    for (int i = 0; list[i]; i++)
        if (!strcasecmp(ScToken, list[i])) return i;
    return -1;
}

int SC_RequireTokenIndex(const char *const *list) {
    int i = SC_TokenIndex(list);
    if (i < 0) SC_Fail(nullptr);
    return i;
}

bool SC_TokenIs(const char *text) { return !strcasecmp(ScToken, text); }

// The script is released before the error unwinds, so nothing is left half open.
void SC_Fail(const char *message) {
    char text[512];
    snprintf(text, sizeof(text), "Script error, \"%s\" line %d: %s", scname ? scname : "", ScLine,
             message ? message : "Bad syntax.");
    SC_Release();
    I_RecoverableError("%s", text);
}

//
// Text tokeniser.
//
char TokenText[TOKENSIZE];
bool TokenAtEnd;

static bool SC_IsSingleCharToken(char c) {
    return c == '{' || c == '}' || c == '(' || c == ')' || c == '\'' || c == ':' || c == '=';
}

const char *SC_NextToken(const char *text) {
    TokenText[0] = 0;
    TokenAtEnd = false;
    if (!text) return nullptr;
    const char *p = text;
    for (;;) {
        while (*p && SC_IsBlank(*p)) p++;
        if (!*p) {
            TokenAtEnd = true;
            return nullptr;
        }
        if (p[0] != '/' || p[1] != '/') break;
        while (*p && *p != '\n') p++;
    }
    size_t n = 0;
    if (*p == '"') {
        // An unclosed quote runs to the end of the text.
        for (p++; *p && *p != '"'; p++)
            if (n < TOKENSIZE - 1) TokenText[n++] = *p;
        if (*p) p++;
    } else if (SC_IsSingleCharToken(*p)) {
        TokenText[n++] = *p++;
    } else {
        for (; !SC_IsBlank(*p) && !SC_IsSingleCharToken(*p); p++)
            if (n < TOKENSIZE - 1) TokenText[n++] = *p;
    }
    TokenText[n] = 0;
    return p;
}
