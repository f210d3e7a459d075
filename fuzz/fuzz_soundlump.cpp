// Fuzzing the sound-lump decoder (classic lumps and WAVE files): every lump decodes or is refused,
// and a decoded sample never claims more data than the lump held.
#include <cstdint>
#include <cstring>

#include "platform/i_mixer.h"
#include "i_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    I_SetPrintSink([](const char *) {});  // the messages of refused input are not the point
    // The decoder gets exactly the bytes of the lump, with nothing readable after them.
    uint8_t *copy = new uint8_t[size ? size : 1];
    memcpy(copy, data, size);
    MixSample *s = I_DecodeSound(copy, size, "fuzz");
    if (s) {
        if (s->count < 0 || (size_t)s->size > size || s->rate <= 0 || s->channels < 1 || s->channels > 2)
            __builtin_trap();
        int64_t sum = 0;
        for (int i = 0; i < s->count * s->channels; i++) sum += s->frames[i];
        if (sum == INT64_MIN) __builtin_trap();
    }
    I_FreeSample(s);
    delete[] copy;
    return 0;
}
