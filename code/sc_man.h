// sc_man: the two text lexers, the line-aware script lexer (SC_) and the text tokeniser SC_NextToken.
#pragma once
#include <cstddef>

#include "m_types.h"

//
// Script lexer: one open script at a time, with a line counter for its error messages.
//
#define SC_TOKENSIZE 64  // 63 characters and the terminating zero

extern char ScToken[SC_TOKENSIZE];  // the last token read
extern int ScValue;                 // the value of the last SC_GetNumber
extern int ScLine;                  // current line, 1 at opening
extern bool ScCrossed;              // the last SC_ReadToken passed a line end
extern bool ScAtEnd;                // the end of the text was reached

// Caches the lump with the static tag; closes any script open before.
void SC_Open(int lump, const char *name);
// Opens a script over text the caller keeps until SC_Release (need not end in a zero).
void SC_OpenText(const char *name, const char *text, size_t length);
void SC_Release();

bool SC_ReadToken();     // false at the end of the text
void SC_RequireToken();  // the end of the text is a script error
bool SC_GetNumber();     // a C-style integer constant into ScValue
void SC_RequireNumber();
void SC_PushBack();                          // the next SC_ReadToken returns the same token
int SC_TokenIndex(const char *const *list);  // first entry equal to ScToken ignoring case, or -1
int SC_RequireTokenIndex(const char *const *list);
bool SC_TokenIs(const char *text);
NORETURN void SC_Fail(const char *message);  // null gives "Bad syntax."

//
// Text tokeniser over any zero-terminated text.
//
#define TOKENSIZE 8192

extern char TokenText[TOKENSIZE];  // the last token of SC_NextToken
extern bool TokenAtEnd;            // the last SC_NextToken met the terminating zero

// Reads one token into TokenText and returns the position after it, or null when there
// is none. A token longer than the buffer is cut; the rest of it is skipped.
const char *SC_NextToken(const char *text);
