// fuzz_lexer: both text lexers over arbitrary bytes (the script lexer on an exact-size buffer).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "i_system.h"
#include "sc_man.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The text tokeniser needs a terminating zero; it stops at the first one.
    std::string text((const char *)data, size);
    for (const char *p = text.c_str(); (p = SC_NextToken(p)) != nullptr;)
        if (strlen(TokenText) >= TOKENSIZE) __builtin_trap();

    // The script lexer reads the bytes as they are, zeros included. A token's first byte
    // chooses between reading it as a word and as a number, so both paths run.
    std::vector<char> buffer(data, data + size);
    ErrorJumpArmed = true;
    SC_OpenText("FUZZ", buffer.data(), buffer.size());
    try {
        bool number = false, pushed = false;
        while (number ? SC_GetNumber() : SC_ReadToken()) {
            if (strlen(ScToken) >= SC_TOKENSIZE) __builtin_trap();
            number = (ScToken[0] & 1) != 0;
            pushed = !pushed && ScToken[0] == 'p';
            if (pushed) SC_PushBack();
        }
        SC_RequireToken();
    } catch (const RecoverableUnwind &) {}
    SC_Release();
    return 0;
}
