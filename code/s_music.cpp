// s_music: songs by lump name; silent: the name asked for is remembered, nothing is played.
#include "s_music.h"

#include <cstring>

static char currentmusic[9];

void S_PlayMusic(const char *name, bool) {
    strncpy(currentmusic, name ? name : "", sizeof currentmusic - 1);
    currentmusic[sizeof currentmusic - 1] = 0;
}
void S_PlayMusicOnce(const char *name) { S_PlayMusic(name, false); }
void S_HaltMusic() { currentmusic[0] = 0; }
void S_SuspendMusic() {}
void S_ContinueMusic() {}
void S_SetMusicLevel(int) {}
const char *S_CurrentMusic() { return currentmusic; }
