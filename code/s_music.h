// s_music: the song of the level, intermission or finale, by lump name. Silent: songs are
// remembered by name only.
#pragma once

void S_PlayMusic(const char *name, bool looping);
void S_PlayMusicOnce(const char *name);
void S_HaltMusic();
void S_SuspendMusic();  // paused with the game
void S_ContinueMusic();
void S_SetMusicLevel(int volume);  // 0..127
const char *S_CurrentMusic();      // the lump name asked for last, "" when none
