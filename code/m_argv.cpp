// m_argv: the command line (search, response files, regrouping) and the small file and path helpers.
#include "m_argv.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "i_system.h"
#include "m_alloc.h"
#include "z_zone.h"

// Holds the program's argument list as heap strings it owns, and offers small helpers for files,
// paths and numbers. M_SetArgs copies the command line in; M_ExpandResponseFile and
// M_RegroupLooseFiles then build a new order from the same pointers plus fresh copies and hand it
// to M_ReplaceArgs, which frees what was left out. Pointers taken from ArgList may therefore
// dangle after either step. M_FindArg searches whatever list is current.
int ArgCount;
char **ArgList;

// Replaces the argument list, which takes over the strings in args; those of the old list that
// args does not hold are freed with it.
static void M_ReplaceArgs(const std::vector<char *> &args) {
    // The extra zeroed slot leaves a null after the last argument, as in the argv of main.
    char **list = (char **)M_Calloc(args.size() + 1, sizeof(char *));
    for (size_t i = 0; i < args.size(); i++) list[i] = args[i];
    if (ArgList) {
        // Strings are matched by address, not by text: one carried over must survive, while an
        // equal copy elsewhere does not save the old one. This has to run before ArgCount and
        // ArgList are overwritten.
        std::unordered_set<char *> kept(args.begin(), args.end());
        for (int i = 0; i < ArgCount; i++)
            if (!kept.count(ArgList[i])) free(ArgList[i]);
        free(ArgList);
    }
    ArgCount = (int)args.size();
    ArgList = list;
}

void M_SetArgs(int argc, char **argv) {
    std::vector<char *> args;
    for (int i = 0; i < argc; i++) args.push_back(M_CopyString(argv[i]));
    // Entry 0 must exist, because the expanding and regrouping steps read ArgList[0]
    // unconditionally.
    if (args.empty()) args.push_back(M_CopyString("velka"));
    M_ReplaceArgs(args);
}

// The first match wins, ignoring case. 0 can mean "absent" because the search skips entry 0, the
// program name.
int M_FindArg(const char *name) {
    for (int i = 1; i < ArgCount; i++)
        if (!strcasecmp(name, ArgList[i])) return i;
    return 0;
}

void M_ExpandResponseFile() {
    int at = 0;
    for (int i = 1; i < ArgCount && !at; i++)
        if (ArgList[i][0] == '@') at = i;
    if (!at) return;

    // Points into the old list, so it must not be used once M_ReplaceArgs has run.
    const char *name = ArgList[at] + 1;
    std::string data;
    TextFileResult result = M_ReadTextFile(name, &data);
    if (result == TF_MISSING) I_DieWithError("\nNo such response file!");
    if (result != TF_READ) I_DieWithError("\nResponse file %s %s", name, M_TextFileProblem(result));
    I_Print("Found response file %s!\n", name);
    std::vector<char> text(data.begin(), data.end());
    // The scanning loops below stop at this zero; a zero byte inside the file ends the words early
    // too.
    text.push_back(0);

    // A word is a run of characters from '!' to 'z'; everything else separates.
    std::vector<char *> args;
    args.push_back(ArgList[0]);
    size_t i = 0;
    auto inword = [](unsigned char c) { return c >= '!' && c <= 'z'; };
    if (text[0] && !inword((unsigned char)text[0])) {
        args.push_back(M_CopyString(""));
        while (text[i] && !inword((unsigned char)text[i])) i++;
    }
    while (text[i]) {
        size_t startw = i;
        while (text[i] && inword((unsigned char)text[i])) i++;
        std::string word(&text[startw], i - startw);
        args.push_back(M_CopyString(word.c_str()));
        while (text[i] && !inword((unsigned char)text[i])) i++;
    }
    for (int k = at + 1; k < ArgCount; k++) args.push_back(ArgList[k]);
    M_ReplaceArgs(args);

    I_Print("%d command-line args:\n", ArgCount);
    for (int k = 1; k < ArgCount; k++) I_Print("%s\n", ArgList[k]);
}

TextFileResult M_ReadTextFile(const char *path, std::string *out) {
    out->clear();
    int kind = I_FileKind(path);
    // Decided before fopen, since opening a FIFO could block until a writer appears.
    if (kind == FK_OTHER) return TF_NOTREGULAR;
    FILE *f = kind == FK_REGULAR ? fopen(path, "rb") : nullptr;
    if (!f) return TF_MISSING;
    char chunk[4096];
    size_t n;
    // Reading goes on while the size is at most the limit, so a file of exactly the limit is
    // accepted and a larger one is noticed after at most one chunk too many.
    while (out->size() <= M_TEXTFILELIMIT && (n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        out->append(chunk, n);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (out->size() > M_TEXTFILELIMIT) {
        out->clear();
        return TF_TOOLARGE;
    }
    return failed ? TF_READERROR : TF_READ;
}

const char *M_TextFileProblem(TextFileResult result) {
    switch (result) {
    case TF_READ: return "was read";
    case TF_MISSING: return "could not be opened";
    case TF_NOTREGULAR: return "is not a regular file";
    case TF_TOOLARGE: return "is larger than 4 MB";
    case TF_READERROR: break;
    }
    return "could not be read";
}

static bool M_IsOptionWord(const char *a) { return a[0] == '-' || a[0] == '+'; }

void M_RegroupLooseFiles() {
    std::vector<char *> files, patches, demos;
    int first = 1;
    while (first < ArgCount && !M_IsOptionWord(ArgList[first])) {
        const char *a = ArgList[first];
        size_t len = strlen(a);
        const char *ext = len >= 4 ? a + len - 4 : "";
        // A name without a three-letter extension, such as "maps", counts as a data file.
        if (len < 4 || ext[0] != '.' || !strcasecmp(ext, ".wad")) files.push_back(ArgList[first]);
        else if (!strcasecmp(ext, ".lmp")) demos.push_back(ArgList[first]);
        else if (!strcasecmp(ext, ".deh") || !strcasecmp(ext, ".bex")) patches.push_back(ArgList[first]);
        first++;
    }
    if (files.empty() && patches.empty() && demos.empty()) return;

    // Fold the existing groups in, in the order they stand.
    std::vector<char *> rest;
    for (int i = first; i < ArgCount;) {
        std::vector<char *> *group = nullptr;
        if (!strcasecmp(ArgList[i], "-file")) group = &files;
        else if (!strcasecmp(ArgList[i], "-deh")) group = &patches;
        else if (!strcasecmp(ArgList[i], "-playdemo")) group = &demos;
        if (!group) {
            rest.push_back(ArgList[i++]);
            continue;
        }
        // The old option word is not carried over: add() makes a new one, and M_ReplaceArgs frees
        // the old.
        for (i++; i < ArgCount && !M_IsOptionWord(ArgList[i]); i++) group->push_back(ArgList[i]);
    }
    std::vector<char *> args;
    args.push_back(ArgList[0]);
    auto add = [&](const char *option, std::vector<char *> &group) {
        if (group.empty()) return;
        args.push_back(M_CopyString(option));
        args.insert(args.end(), group.begin(), group.end());
    };
    add("-file", files);
    add("-deh", patches);
    add("-playdemo", demos);
    args.insert(args.end(), rest.begin(), rest.end());
    M_ReplaceArgs(args);
}

long M_LoadWholeFile(const char *name, unsigned char **buffer) {
    FILE *f = fopen(name, "rb");
    if (!f) I_RecoverableError("Couldn't read file %s", name);
    long length = M_FileLength(f);
    if (length < 0) {
        // I_RecoverableError does not return, so the file, and further down the buffer, must be
        // released before it is called.
        fclose(f);
        I_RecoverableError("Couldn't read file %s", name);
    }
    // The caller owns this zone block. The extra byte holds a terminating zero that the returned
    // length does not count, so text can be parsed as a string.
    unsigned char *buf = (unsigned char *)Z_Malloc((size_t)length + 1, PU_STATIC, nullptr);
    size_t got = fread(buf, 1, (size_t)length, f);
    fclose(f);
    if (got != (size_t)length) {
        Z_Free(buf);
        I_RecoverableError("Couldn't read file %s", name);
    }
    buf[length] = 0;
    *buffer = buf;
    return length;
}

bool M_StoreWholeFile(const char *name, const void *data, size_t length) {
    FILE *f = fopen(name, "wb");
    if (!f) return false;
    size_t put = fwrite(data, 1, length, f);
    // fclose comes first so that the file is closed even after a short write; its result matters
    // because buffered bytes may fail only when flushed.
    bool ok = fclose(f) == 0 && put == length;
    return ok;
}

bool M_CanOpen(const char *name) {
    if (!name || !*name) return false;
    FILE *f = fopen(name, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

char *M_CopyString(const char *text) {
    size_t n = strlen(text) + 1;
    char *copy = (char *)M_Alloc(n);
    memcpy(copy, text, n);
    return copy;
}

// Cuts what does not fit and ends the result with a zero: 10 characters into size 8 keep 7. Size 0
// writes nothing.
static void M_CopyBounded(char *out, size_t size, const char *from, size_t len) {
    if (!size) return;
    if (len >= size) len = size - 1;
    memcpy(out, from, len);
    out[len] = 0;
}

// Only a dot in the last path component counts, so "demos.d/run" still gets its extension. The
// path must already be terminated within size, or size - len would wrap.
void M_AddExtensionIfNone(char *path, size_t size, const char *extension) {
    const char *slash = strrchr(path, '/');
    const char *last = slash ? slash + 1 : path;
    if (strchr(last, '.')) return;
    size_t len = strlen(path);
    M_CopyBounded(path + len, size - len, extension, strlen(extension));
}

void M_BaseName(const char *path, char *out, size_t size) {
    const char *slash = strrchr(path, '/');
    const char *last = slash ? slash + 1 : path;
    // The first dot ends the name: "wads/a.b.wad" gives "a".
    const char *dot = strchr(last, '.');
    M_CopyBounded(out, size, last, dot ? (size_t)(dot - last) : strlen(last));
}

void M_DirName(const char *path, char *out, size_t size) {
    const char *cut = nullptr;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\') cut = p;
    // The separator is kept, so "wads/a.wad" gives "wads/" and a bare name gives an empty string.
    M_CopyBounded(out, size, path, cut ? (size_t)(cut - path + 1) : 0);
}

void M_FixSlashes(char *path) {
    for (; *path; path++)
        if (*path == '\\') *path = '/';
}

// Puts the read position back afterwards; a stream that cannot seek gives -1.
long M_FileLength(FILE *file) {
    long pos = ftell(file);
    if (pos < 0 || fseek(file, 0, SEEK_END)) return -1;
    long length = ftell(file);
    fseek(file, pos, SEEK_SET);
    return length;
}

// Takes bare digits without a prefix: "1F" is 1 * 16 + 15 = 31. A bad character yields 0, the same
// as a real zero, with only the printed message to tell them apart.
int M_HexValue(const char *text) {
    unsigned value = 0;
    for (const char *p = text; *p; p++) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else {
            I_Print("Bad hex number: %s\n", text);
            return 0;
        }
        // Unsigned arithmetic wraps, so beyond eight digits the leading ones drop out.
        value = value * 16 + (unsigned)d;
    }
    return (int)value;
}

bool M_IsNumber(const char *text) {
    for (; *text; text++)
        if (!((*text >= '0' && *text <= '9') || *text == '-')) return false;
    return true;
}

void M_ResetArgs() {
    for (int i = 0; i < ArgCount; i++) free(ArgList[i]);
    free(ArgList);
    // Null tells a later M_ReplaceArgs that there is no old list to free.
    ArgList = nullptr;
    ArgCount = 0;
}
