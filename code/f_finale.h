// f_finale: the story text between clusters and at the end of the game, the end pictures, the
// bunny scroll and the cast call.
#pragma once

struct Event;

// The text and background flat of the last finale begun.
extern const char *FinaleText;  // "Empty message" when none was given
extern char FinaleFlat[9];

void F_BeginFinale(const char *music, const char *flat, const char *text);
bool F_HandleEvent(const Event *ev);  // true when the finale takes the event
void F_Tick();                        // once per finale tic
void F_Draw();                        // every finale frame
void F_ResetFinale();                 // no finale begun

// What the finale shows: stage 0 text, 1 end art, 2 cast call; its clock, the cast member and
// its state, whether it is dying or attacking, and the bunny scroll's overlay.
struct FinaleView {
    int stage, clock, castindex, caststate;
    bool dying, attacking;
    int bunnystage;
};
const FinaleView *F_View();
