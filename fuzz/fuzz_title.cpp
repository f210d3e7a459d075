// fuzz_title: the title cycle over damaged pages: the title, credit and advisor pictures, as column
// pictures or as raw 320x200 pages, loaded into the page canvas and drawn on screens of two sizes.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "d_iwad.h"
#include "d_title.h"
#include "i_system.h"
#include "mini_game.h"
#include "test_support.h"
#include "v_video.h"
#include "w_wad.h"

// Input: a settings byte (bit 0: raw pages; bit 1: an advisor page; bit 2: an 800x600 screen rather than 320x200), then
// TITLEPIC, CREDIT, HELP2 and ADVISOR, each a 24-bit little-endian length and that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &path = FuzzStartOnMiniBase("fuzz_title"), base = path + ".base";
    if (size < 1) return 0;
    uint8_t settings = data[0];
    size_t pos = 1;
    WadWriter w;
    for (const char *name : {"TITLEPIC", "CREDIT", "HELP2", "ADVISOR"}) {
        size_t len = 0;
        if (pos + 3 <= size) len = data[pos] | data[pos + 1] << 8 | data[pos + 2] << 16;
        pos = pos + 3 < size ? pos + 3 : size;
        if (len > size - pos) len = size - pos;
        w.add(name, std::vector<uint8_t>(data + pos, data + pos + len));
        pos += len;
    }
    if (!w.write(path)) return 0;
    // The pictures of the last input go with its directory; the base file's palette stays.
    D_ResetTitle();
    W_Shutdown();
    const char *files[] = {base.c_str(), path.c_str(), nullptr};
    W_InitMultipleFiles(files);
    V_ResetCanvases();  // forgets which pictures were checked
    // The screen; the palette's tables were made at the start.
    bool large = settings & 4;
    if (!V_AllocCanvas(&Screen, large ? 800 : 320, large ? 600 : 200, 8)) __builtin_trap();
    UiScaleX = UiScaleY = large ? 2 : 1;
    UiWidth = Screen.width / UiScaleX, UiHeight = Screen.height / UiScaleY;
    GameInfo.flags = (GameInfo.flags & ~GI_RAWPAGES) | (settings & 1 ? GI_RAWPAGES : 0);
    GameInfo.advisortime = settings & 2 ? 2 : 0;

    D_BeginTitleCycle();
    // The title page, the advisor over it, then credit pages in turn (the data has no demos).
    for (int step = 0; step < 6; step++) {
        D_StepTitleCycle();
        V_LockCanvas(&Screen);
        D_DrawPage();
        V_UnlockCanvas(&Screen);
    }
    return 0;
}
