// sound_data: small sound fixtures shared by the sound and sound-sequence tests: sound lumps of a
// known length, a distance curve with a distinct value at every index, and starting the sound
// system on them.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "c_cvars.h"
#include "d_player.h"
#include "g_state.h"
#include "s_sndseq.h"
#include "s_sound.h"
#include "test_support.h"
#include "wad_writer.h"

// A classic sound lump at 1000 Hz that plays for the given number of tics.
inline std::vector<uint8_t> SoundLump(int tics) {
    int samples = tics * 1000 / 35 + 1;
    std::vector<uint8_t> out;
    PutLE16(out, 3);
    PutLE16(out, 1000);
    PutLE32(out, samples);
    out.insert(out.end(), (size_t)samples, 128);
    return out;
}

// Volume 127 at distance 0, one less every 16 units.
inline int CurveAt(int d) { return 127 - d / 16; }

inline std::vector<uint8_t> SoundCurve() {
    std::vector<uint8_t> c(2026);
    for (int d = 0; d < 2026; d++) c[d] = (uint8_t)CurveAt(d);
    return c;
}

struct SoundLumpSpec {
    std::string name;
    int tics;
};

// A data file with SNDCURVE, "dsempty", the given SNDINFO and SNDSEQ texts and sound lumps.
inline std::string WriteSoundWad(const std::string &sndinfo, const std::string &sndseq,
                                 const std::vector<SoundLumpSpec> &lumps) {
    WadWriter wad;
    wad.iwad = true;
    wad.add("SNDCURVE", SoundCurve());
    wad.add("DSEMPTY", SoundLump(1));
    for (const SoundLumpSpec &l : lumps) wad.add(l.name, SoundLump(l.tics));
    wad.add("SNDINFO", sndinfo);
    if (!sndseq.empty()) wad.add("SNDSEQ", sndseq);
    std::string path = MakeTempDir() + "sound.wad";
    return wad.write(path) ? path : "";
}

// The engine with the built-in cvars and that file, SNDINFO read and the sound system started
// with channels mixer channels; the listener is player 0's camera.
inline bool StartSound(const std::string &wad, int channels = 8) {
    if (wad.empty() || !StartEngine({.cvars = true, .files = {wad}})) return false;
    C_AssignCVarNumber(C_LookupCVar("snd_channels"), channels);
    S_ReadSndInfo(nullptr);
    S_Init(8, 9, false);
    ConsolePlayer = 0;
    return true;
}
