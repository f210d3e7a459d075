// c_bind: key names, key bindings and double-click bindings, and the binding commands.
#pragma once
#include <cstdio>

#include "c_dispatch.h"
#include "d_keys.h"
#include "m_types.h"

// Two presses of one key less than this many tics apart make a double click.
#define DOUBLECLICK_TICS 20

// The code of a key name ("#N" for N in 1..NUMKEYS-1, else a name of the table,
// ignoring case); 0 when unknown.
int C_GetKeyFromName(const char *name);
// The table name of a key when it reads back as the same key, else "#N".
// The text lives in a shared buffer until the next call.
const char *C_KeyName(int key);

const char *C_GetBinding(int key);                // null when unbound or out of range
const char *C_GetDoubleBinding(int key);          // likewise
void C_SetBinding(int key, const char *command);  // null unbinds; refused with a line break
void C_SetDoubleBinding(int key, const char *command);
void C_UnbindAll();
void C_ResetBindings();  // no bindings and no double click in progress

// Runs the binding of a key-down or key-up event; true when it was taken.
bool C_HandleKeyEvent(const Event *ev);
// "unbindall", then a "bind" line per bound key and a "doublebind" line per double-bound key.
void C_WriteBindings(FILE *file);
// Up to two keys bound to exactly command (ignoring case), in code order; 0 where none.
void C_FindKeysForCommand(const char *command, int *first, int *second);

// The text "binddefaults" runs.
extern const char DefaultBindings[];

// "bind", "unbind", "doublebind", "undoublebind", "unbindall", "binddefaults".
extern const CommandDef BindCommands[];
