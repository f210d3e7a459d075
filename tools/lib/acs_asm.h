// acs_asm: assembles the text form of action-code scripts into a BEHAVIOR lump.
//
// The text is a sequence of words (blanks and line breaks separate them, '#' starts a comment,
// "double quotes" make one word of a text). `script N` starts a script numbered N, followed by
// `open` (the number gets 1000 added: it runs at level start) and `args K` when wanted. Then come
// instructions by their lower-case names (push, delay_imm, print_begin, spec2_imm, ...), each with
// its inline operands: numbers, a "text" (its index in the string table) or a label (the offset
// of the place marked `label:`). `word N` puts a raw word, for bytecode no instruction makes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AcsWord {
    std::string text;
    int line;
};

// The words of a text, quotes kept on quoted words.
std::vector<AcsWord> ACS_Split(const std::string &text);
// False with "line N: message" in error.
bool ACS_AssembleWords(const std::vector<AcsWord> &words, std::vector<uint8_t> &lump, std::string &error);
bool ACS_Assemble(const std::string &text, std::vector<uint8_t> &lump, std::string &error);
// The instruction number of a name, -1 when none.
int ACS_Opcode(const std::string &name);
