// i_sound: effect output: sound lumps become samples, which play, change and stop on a fixed set of
// output channels.
#pragma once

// One logical sound: its name and the data the output loaded for it. The table of these grows
// from 128 records by doubling; record 0 always exists.
struct SoundRecord {
    char name[64];    // logical name, case-insensitive
    int lumpnum;      // -1 when the lump named for it does not exist
    int link;         // record whose data this one shares, -1 none
    int usecount;     // -1 until first used; then the channels playing it
    void *data;       // the output's sample, null until loaded
    int length;       // milliseconds once loaded
    int rate;         // Hz
    int size;         // bytes of sample data
    int next, first;  // hash chains over the names
    bool loaded;      // went through loading (the output may still have found nothing to play)
    int tics;         // how long one play lasts in tics, from the lump itself; -1 until measured
};

// At start-up, after the window: the music (I_InitMusic), then one audio stream for effects and music,
// none with -headless or -nosound; without a device everything is silent and samples end as they start.
// -nosfx keeps the stream for the music and mixes no effects. Later calls do nothing.
void I_InitSound();
void I_OpenChannels(int n);             // n effect channels
void I_SetEffectsVolume(float master);  // master effect volume, 1.0 full
// Loads the record's lump into a sample and fills data, rate, length and size; unusable data is
// reported and replaced by the empty sound.
void I_LoadSoundData(SoundRecord *sound);
// volume 0..254, separation 0..255 (-1 surround), pitch 0..255 (128 normal); returns channel + 1.
int I_PlaySample(SoundRecord *sound, int volume, int separation, int pitch, int channel, bool looping);
void I_AdjustSample(int handle, int volume, int separation, int pitch);
void I_StopSample(int handle);
bool I_SampleIsPlaying(int handle);
void I_CloseSound();
void I_ResetSound();  // as before I_InitSound: no device, no channels, no samples
