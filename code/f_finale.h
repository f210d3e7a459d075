// f_finale: the story text between clusters and the end of the game. It ends as soon as it
// begins: nothing is shown; between clusters the next level follows, at the end of the game the
// title pages.
#pragma once

struct Event;

// The text and background flat of the last finale begun.
extern const char *FinaleText;  // "Empty message" when none was given
extern char FinaleFlat[9];

void F_BeginFinale(const char *music, const char *flat, const char *text);
bool F_HandleEvent(const Event *ev);  // true when the finale takes the event
void F_Tick();                        // once per finale tic
void F_Draw();                        // every finale frame
