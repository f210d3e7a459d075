// fuzz_skin: S_SKIN records and the lumps after them: names, sprites, faces and sounds read into the
// skin table, every skin's sprite frames cached, and skins looked up by the names they got.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "i_system.h"
#include "mini_game.h"
#include "p_info.h"
#include "r_data.h"
#include "r_skins.h"
#include "test_support.h"
#include "v_video.h"
#include "w_wad.h"

// A sprite lump with bad frame characters, or frames with gaps, ends the program with a message at
// start-up, as in the base file. Every lump of the skin file that could be a sprite frame is named
// as frame A seen from every angle, so that what is read is the record and what it names.
static std::string FrameName(const std::vector<uint8_t> &chunk) {
    std::string n(chunk.begin(), chunk.begin() + (chunk.size() < 8 ? chunk.size() : 8));
    n = n.c_str();  // cut at the first zero byte
    if (n.compare(0, 6, "S_SKIN") && n.size() >= 6) {
        n[4] = 'A', n[5] = '0';
        if (n.size() == 8) n[6] = 'A', n[7] = '0';
    }
    return n;
}

// Input, as chunks of a 16-bit little-endian length and that many bytes: the S_SKIN record, then
// pairs of a lump name and its data, which make the skin's file after the record. A name that
// begins with S_SKIN is another record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string base, skins, tail;
    if (base.empty()) {
        std::string stem = "/tmp/fuzz_skin_" + std::to_string(getpid());
        base = stem + "_base.wad", skins = stem + "_skins.wad", tail = stem + "_tail.wad";
        WadWriter b, t;
        AddMiniBaseLumps(b);
        // An S_SKIN among the last directory entries is not read: the skins lie before these.
        for (int i = 0; i < 24; i++) t.add("TAIL" + std::to_string(i), "x");
        if (!b.write(base) || !t.write(tail) ||
            !StartEngine({.zone = 16 << 20, .cvars = true, .files = {base}, .palette = true}))
            __builtin_trap();
        PrintSuppressed = true;
    }
    FuzzChunks in{data, size};
    WadWriter w;
    w.add("S_SKIN", in.next());
    while (in.more()) {
        std::string name = FrameName(in.next());
        w.add(name, in.next());
    }
    if (!w.write(skins)) return 0;
    // The directory of the last input goes; the base file's palette stays.
    R_FreeGraphics();
    W_Shutdown();
    const char *files[] = {base.c_str(), skins.c_str(), tail.c_str(), nullptr};
    W_InitMultipleFiles(files);
    V_ResetCanvases();  // forgets which pictures were checked
    R_LoadGraphics();
    R_InitSkinsAndSprites(SpriteNames);
    if (NumSkins < 1) __builtin_trap();
    for (int s = 0; s < NumSkins; s++) {
        const PlayerSkin &skin = Skins[s];
        if (!memchr(skin.name, 0, sizeof(skin.name)) || !memchr(skin.face, 0, sizeof(skin.face)) ||
            strchr(skin.name, '\\') || skin.sprite < 0 || skin.sprite >= NumSprites ||
            R_SkinNumber(skin.name) > s)
            __builtin_trap();
        R_CacheSpriteFrames(skin.sprite);
        const SpriteDef &def = Sprites[skin.sprite];
        for (int f = 0; f < def.numframes; f++)
            for (int r = 0; r < 8; r++)
                if (def.frames[f].lump[r] >= numlumps) __builtin_trap();
    }
    return 0;
}
