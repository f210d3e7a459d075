// Picture checking: any bytes either fail the check or draw, plain and scaled, without leaving their canvas.
#include <cstdint>
#include <cstring>
#include <vector>

#include "v_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An aligned copy, as the lump cache gives.
    std::vector<int32_t> copy(size / 4 + 1);
    memcpy(copy.data(), data, size);
    if (!V_CheckPatch(copy.data(), size)) return 0;
    const Patch *patch = (const Patch *)copy.data();
    static Canvas canvas;
    if (!canvas.surface) {
        V_AllocCanvas(&canvas, 640, 400, 8);
        V_LockCanvas(&canvas);
    }
    V_DrawWrapper(DM_NORMAL, patch->leftoffset, patch->topoffset, &canvas, patch);
    V_DrawSWrapper(DM_NORMAL, 0, 0, &canvas, patch, 640, 400);
    V_DrawSWrapper(DM_FILL, 3, 5, &canvas, patch, 1 + patch->width / 3, 1 + patch->height * 2);
    V_DrawPatchFlipped(160, 100, &canvas, patch);
    return 0;
}
