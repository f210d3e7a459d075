// s_music: the song of the level, title, intermission or finale, by lump or file name, started,
// paused, stopped and set in volume through the music output.
#include "s_music.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c_console.h"
#include "i_music.h"
#include "i_system.h"
#include "m_alloc.h"
#include "w_wad.h"
#include "z_zone.h"

// Holds at most one song, the name it was asked for by and a paused flag, and drives the music
// output with them. S_PlayMusic looks for the data on disk first, then among the lumps, and halts
// the old song only once something is found, so an unknown name leaves the old song playing.
// S_HaltMusic is the one place that frees the song, and it clears all three variables together.
static char currentmusic[64];
static Song *currentsong;
static bool musicpaused;

// Names come from data and peers as well as from the console: only a plain file name is looked
// for on disk.
static bool S_PlainFileName(const char *name) { return !strpbrk(name, "/\\") && !strstr(name, ".."); }

// The caller frees the returned block. The length means something only when the result is not
// null.
static byte *S_ReadMusicFile(const char *name, size_t *length) {
    char path[1024];
    if (!S_PlainFileName(name) || !I_FindFile(name, path, sizeof(path))) return nullptr;
    FILE *f = fopen(path, "rb");
    if (!f) return nullptr;
    byte *data = nullptr;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    if (size >= 0 && fseek(f, 0, SEEK_SET) == 0) {
        // An empty file asks for one byte instead of none, so a null result keeps meaning that
        // reading failed.
        data = (byte *)M_Alloc(size ? size : 1);
        if (fread(data, 1, size, f) != (size_t)size) {
            free(data);
            data = nullptr;
        }
    }
    fclose(f);
    *length = (size_t)size;
    return data;
}

void S_PlayMusic(const char *name, bool looping) {
    if (!name) name = "";
    if (*currentmusic && !strcasecmp(name, currentmusic)) return;
    if (!*name) {
        S_HaltMusic();
        return;
    }
    size_t length = 0;
    byte *file = S_ReadMusicFile(name, &length);
    int lump = file ? -1 : W_CheckNumForName(name);
    if (!file && lump < 0) {
        C_Print(PRINT_HIGH, "Music lump \"%.8s\" not found\n", name);
        return;
    }
    S_HaltMusic();
    // The name is stored after the halt because S_HaltMusic clears it.
    snprintf(currentmusic, sizeof(currentmusic), "%s", name);
    if (file) {
        currentsong = I_LoadSong(file, length);
        free(file);
    } else {
        currentsong = I_LoadSong((const byte *)W_CacheLumpNum(lump, PU_CACHE), W_LumpLength(lump));
    }
    I_StartSong(currentsong, looping);
}

void S_PlayMusicOnce(const char *name) { S_PlayMusic(name, false); }

void S_HaltMusic() {
    if (currentsong) {
        if (musicpaused) I_ContinueSong(currentsong);
        I_FreeSong(currentsong);
    }
    currentsong = nullptr;
    currentmusic[0] = 0;
    musicpaused = false;
}

void S_SuspendMusic() {
    if (currentsong && !musicpaused) I_SuspendSong(currentsong);
    // The flag is set even with no song loaded. Starting a song goes through S_HaltMusic, which
    // clears it, so an earlier pause does not hold the new song.
    musicpaused = true;
}

void S_ContinueMusic() {
    if (currentsong && musicpaused) I_ContinueSong(currentsong);
    musicpaused = false;
}

void S_SetMusicLevel(int volume) {
    if (volume < 0 || volume >= 128) {
        C_Print(PRINT_HIGH, "Attempt to set music volume at %d\n", volume);
        return;
    }
    I_SetModuleVolume(volume);
}

const char *S_CurrentMusic() { return currentmusic; }

void S_ResetMusic() { S_HaltMusic(); }
