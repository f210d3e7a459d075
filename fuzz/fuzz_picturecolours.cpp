// Pictures drawn in another palette: any bytes, in every form, are translated without a read or
// write outside them, the first byte picking one of four pairs of palettes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "v_palette.h"
#include "w_wad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    static byte maps[4][512];
    static bool made[4];
    int choice = data[0] & 3;
    if (!made[choice]) {
        byte own[768], game[768];
        for (int i = 0; i < 768; i++) {
            own[i] = (byte)(i * 37 + choice * 61);
            game[i] = (byte)(i * 11);
        }
        made[choice] = V_MakePictureMaps(own, 768, game, 768, maps[choice]);
    }
    for (int form = PIC_RAW; form <= PIC_COLORTABLE; form++) {
        // An exact copy on the heap, so that AddressSanitizer sees any step past its end.
        byte *copy = (byte *)malloc(size - 1 ? size - 1 : 1);
        memcpy(copy, data + 1, size - 1);
        V_TranslatePicture(copy, size - 1, form, maps[choice]);
        free(copy);
    }
    return 0;
}
