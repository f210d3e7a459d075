// s_music: the song of the level, title, intermission or finale, by lump or file name, started,
// paused, stopped and set in volume through the music output.
#pragma once

// A file of that plain name in the current directory is read whole, else the lump of that name;
// nothing changes when that name plays already, and an empty name stops the music.
void S_PlayMusic(const char *name, bool looping);
void S_PlayMusicOnce(const char *name);
void S_HaltMusic();
void S_SuspendMusic();  // paused with the game (MUS and MIDI songs)
void S_ContinueMusic();
void S_SetMusicLevel(int volume);  // 0..127
const char *S_CurrentMusic();      // the name asked for last, "" when none
void S_ResetMusic();               // no song, not paused
