// m_argv: the command line (search, response files, regrouping) and the small file and path helpers.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

extern int ArgCount;
extern char **ArgList;

void M_SetArgs(int argc, char **argv);  // takes a copy of the runtime's list; the old list is freed
int M_FindArg(const char *name);        // index of the first match ignoring case, or 0
void M_ExpandResponseFile();
void M_RegroupLooseFiles();
void M_ResetArgs();  // no argument list, as before M_SetArgs

// Reads a whole file into a static zone block that ends with a terminating zero;
// returns its length. A failure is a recoverable error "Couldn't read file %s".
long M_LoadWholeFile(const char *name, unsigned char **buffer);
// Reads a text file given by the user (a response file, an exec file) into out. Only regular files
// of at most M_TEXTFILELIMIT bytes are read: a device or FIFO would never end.
#define M_TEXTFILELIMIT (4 << 20)
enum TextFileResult { TF_READ, TF_MISSING, TF_NOTREGULAR, TF_TOOLARGE, TF_READERROR };
TextFileResult M_ReadTextFile(const char *path, std::string *out);
const char *M_TextFileProblem(TextFileResult result);  // "is not a regular file" ...
bool M_StoreWholeFile(const char *name, const void *data, size_t length);
bool M_CanOpen(const char *name);
char *M_CopyString(const char *text);
// The path helpers take the size of the buffer they write and never write past it.
void M_AddExtensionIfNone(char *path, size_t size, const char *extension);
void M_BaseName(const char *path, char *out, size_t size);
void M_DirName(const char *path, char *out, size_t size);
void M_FixSlashes(char *path);
long M_FileLength(FILE *file);
int M_HexValue(const char *text);
bool M_IsNumber(const char *text);
