// acs_asm: assembles the text form of action-code scripts into a BEHAVIOR lump.
#include "acs_asm.h"

#include <cstdlib>
#include <map>

namespace {

// Turns script text into lump bytes in one pass over a word list, followed by a patching step.
// ACS_Split cuts the text into words with line numbers, and ACS_AssembleWords appends
// little-endian 32-bit words while it records scripts, labels, strings and unresolved jump
// targets. Once the words run out, label offsets fill the gaps, the script directory and string
// table are appended behind the code, and the header word at byte 4 points at the directory. An
// instruction's number is its position in Opcodes, so the order of that table is part of the
// output format.
struct Opcode {
    const char *name;
    int operands;
    int offsetoperand;  // index of the operand that is a jump target, -1 none
};

// clang-format off
const Opcode Opcodes[] = {
    {"nop", 0, -1}, {"end", 0, -1}, {"suspend", 0, -1}, {"push", 1, -1},
    {"spec1", 1, -1}, {"spec2", 1, -1}, {"spec3", 1, -1}, {"spec4", 1, -1}, {"spec5", 1, -1},
    {"spec1_imm", 2, -1}, {"spec2_imm", 3, -1}, {"spec3_imm", 4, -1}, {"spec4_imm", 5, -1}, {"spec5_imm", 6, -1},
    {"add", 0, -1}, {"sub", 0, -1}, {"mul", 0, -1}, {"div", 0, -1}, {"mod", 0, -1},
    {"eq", 0, -1}, {"ne", 0, -1}, {"lt", 0, -1}, {"gt", 0, -1}, {"le", 0, -1}, {"ge", 0, -1},
    {"set_svar", 1, -1}, {"set_mvar", 1, -1}, {"set_wvar", 1, -1},
    {"get_svar", 1, -1}, {"get_mvar", 1, -1}, {"get_wvar", 1, -1},
    {"add_svar", 1, -1}, {"add_mvar", 1, -1}, {"add_wvar", 1, -1},
    {"sub_svar", 1, -1}, {"sub_mvar", 1, -1}, {"sub_wvar", 1, -1},
    {"mul_svar", 1, -1}, {"mul_mvar", 1, -1}, {"mul_wvar", 1, -1},
    {"div_svar", 1, -1}, {"div_mvar", 1, -1}, {"div_wvar", 1, -1},
    {"mod_svar", 1, -1}, {"mod_mvar", 1, -1}, {"mod_wvar", 1, -1},
    {"inc_svar", 1, -1}, {"inc_mvar", 1, -1}, {"inc_wvar", 1, -1},
    {"dec_svar", 1, -1}, {"dec_mvar", 1, -1}, {"dec_wvar", 1, -1},
    {"jump", 1, 0}, {"jump_if", 1, 0}, {"drop", 0, -1}, {"delay", 0, -1}, {"delay_imm", 1, -1},
    {"random", 0, -1}, {"random_imm", 2, -1}, {"thing_count", 0, -1}, {"thing_count_imm", 2, -1},
    {"tag_wait", 0, -1}, {"tag_wait_imm", 1, -1}, {"poly_wait", 0, -1}, {"poly_wait_imm", 1, -1},
    {"set_floor", 0, -1}, {"set_floor_imm", 2, -1}, {"set_ceiling", 0, -1}, {"set_ceiling_imm", 2, -1},
    {"restart", 0, -1}, {"and", 0, -1}, {"or", 0, -1}, {"bit_and", 0, -1}, {"bit_or", 0, -1},
    {"bit_xor", 0, -1}, {"not", 0, -1}, {"shl", 0, -1}, {"shr", 0, -1}, {"negate", 0, -1},
    {"jump_if_not", 1, 0}, {"line_side", 0, -1}, {"script_wait", 0, -1}, {"script_wait_imm", 1, -1},
    {"clear_line_special", 0, -1}, {"case_jump", 2, 1}, {"print_begin", 0, -1}, {"print_end", 0, -1},
    {"print_string", 0, -1}, {"print_number", 0, -1}, {"print_char", 0, -1}, {"player_count", 0, -1},
    {"game_type", 0, -1}, {"game_skill", 0, -1}, {"timer", 0, -1}, {"sector_sound", 0, -1},
    {"ambient_sound", 0, -1}, {"sound_sequence", 0, -1}, {"set_line_texture", 0, -1},
    {"set_line_blocking", 0, -1}, {"set_line_special", 0, -1}, {"thing_sound", 0, -1},
    {"print_end_bold", 0, -1},
};
// clang-format on
static_assert(sizeof(Opcodes) / sizeof(Opcodes[0]) == 102, "one name per instruction");

// Least significant byte first whatever the host's byte order: 0x0102 goes out as 02 01 00 00.
void Put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> (8 * i)));
}

// Overwrites bytes that must already exist, so at + 4 may not exceed the size; callers reserve the
// place with zeros first.
void Set32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + (size_t)i] = (uint8_t)(v >> (8 * i));
}

bool Number(const std::string &s, int64_t &v) {
    if (s.empty()) return false;
    char *end;
    bool neg = s[0] == '-';
    const char *digits = s.c_str() + (neg ? 1 : 0);
    // The base is chosen by hand so that a leading zero stays decimal: "010" is ten, while "0x10"
    // is sixteen.
    bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    long long n = strtoll(digits, &end, hex ? 16 : 10);
    // The whole word must be used up: "12ab" stops at the 'a', and a lone "-" has no digits at
    // all.
    if (*end || end == digits) return false;
    v = neg ? -n : n;
    // Covers signed and unsigned words alike, so -1 and 0xFFFFFFFF both pass and store the same
    // four bytes. strtoll clamps an overlong number to its limits, which also fall outside this
    // range.
    return v >= INT32_MIN && v <= UINT32_MAX;
}

bool Fail(std::string &error, int line, const std::string &msg) {
    error = "line " + std::to_string(line) + ": " + msg;
    return false;
}

}  // namespace

// The index found is the number written to the lump: "nop" gives 0 and "push" gives 3. Case
// matters.
int ACS_Opcode(const std::string &name) {
    for (int i = 0; i < 102; i++)
        if (name == Opcodes[i].name) return i;
    return -1;
}

std::vector<AcsWord> ACS_Split(const std::string &text) {
    std::vector<AcsWord> words;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            line++;
            i++;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') i++;
        } else if ((unsigned char)c <= ' ') {
            // Tabs, carriage returns and other control bytes count as blanks; the cast keeps bytes
            // from 128 up, negative where char is signed, inside words.
            i++;
        } else {
            size_t start = i++;
            if (c == '"') {
                while (i < text.size() && text[i] != '\n' && text[i] != '"') i++;
                // An unclosed text ends at the line break, which is left unread so that the main
                // loop still counts the line.
                if (i < text.size() && text[i] == '"') i++;
            } else {
                while (i < text.size() && (unsigned char)text[i] > ' ' && text[i] != '#') i++;
            }
            words.push_back({text.substr(start, i - start), line});
        }
    }
    return words;
}

// Replaces whatever lump held, and leaves partial output in it when it returns false. An empty
// word list gives 16 bytes: the header, a zero script count and a zero string count.
bool ACS_AssembleWords(const std::vector<AcsWord> &words, std::vector<uint8_t> &lump, std::string &error) {
    struct Entry {
        int32_t number, offset, argc;
    };
    struct Fixup {
        size_t at;
        std::string label;
        int line;
    };
    std::vector<Entry> scripts;
    std::vector<std::string> strings;
    std::map<std::string, uint32_t> labels;
    std::vector<Fixup> fixups;
    lump.assign({'A', 'C', 'S', 0, 0, 0, 0, 0});
    // Looks at word i without moving past it; the callers advance i themselves after a success.
    auto word = [&](size_t i, int64_t &v) { return i < words.size() && Number(words[i].text, v); };
    for (size_t i = 0; i < words.size();) {
        const AcsWord &w = words[i++];
        int64_t v;
        if (w.text == "script") {
            if (!word(i, v)) return Fail(error, w.line, "script needs a number");
            i++;
            Entry e = {(int32_t)v, (int32_t)lump.size(), 0};
            for (;;) {
                // Modifiers may come in either order: "script 1 args 2 open" gives number 1001
                // with argc 2. An "args" without a number ends the loop and is then reported as an
                // unknown instruction.
                if (i < words.size() && words[i].text == "open") e.number += 1000, i++;
                else if (i + 1 < words.size() && words[i].text == "args" && word(i + 1, v))
                    e.argc = (int32_t)v, i += 2;
                else break;
            }
            scripts.push_back(e);
        } else if (w.text.size() > 1 && w.text.back() == ':') {
            // One set of labels serves all scripts, so a name may be used once in the whole text;
            // emplace refuses the second.
            if (!labels.emplace(w.text.substr(0, w.text.size() - 1), (uint32_t)lump.size()).second)
                return Fail(error, w.line, "label " + w.text + " given twice");
        } else if (w.text == "word") {
            if (!word(i, v)) return Fail(error, w.line, "word needs a number");
            Put32(lump, (uint32_t)v);
            i++;
        } else {
            int op = ACS_Opcode(w.text);
            if (op < 0) return Fail(error, w.line, "unknown instruction \"" + w.text + "\"");
            if (scripts.empty()) return Fail(error, w.line, "an instruction outside a script");
            Put32(lump, (uint32_t)op);
            // Takes the next words whatever they are. A "push" lacking its operand swallows a
            // following "add" as a label, and the error then names "add" as unknown.
            for (int n = 0; n < Opcodes[op].operands; n++, i++) {
                if (i >= words.size()) return Fail(error, w.line, w.text + " needs more operands");
                const std::string &t = words[i].text;
                if (Number(t, v)) {
                    Put32(lump, (uint32_t)v);
                } else if (t[0] == '"') {
                    // Strips the quotes; an unclosed text has just the opening one to lose.
                    std::string s =
                        t.substr(1, t.size() >= 2 && t.back() == '"' ? t.size() - 2 : t.size() - 1);
                    // Equal texts share one index, given in order of first use.
                    size_t index = 0;
                    while (index < strings.size() && strings[index] != s) index++;
                    if (index == strings.size()) strings.push_back(s);
                    Put32(lump, (uint32_t)index);
                } else {
                    // The position must be taken before the zero word is appended, as it names
                    // that word.
                    fixups.push_back({lump.size(), t, words[i].line});
                    Put32(lump, 0);
                }
            }
        }
    }
    // Waits until all words are read, so a jump may name a label further down.
    for (const Fixup &f : fixups) {
        auto it = labels.find(f.label);
        if (it == labels.end()) return Fail(error, f.line, "unknown label \"" + f.label + "\"");
        Set32(lump, f.at, it->second);
    }
    // Must run before anything else is appended: the size is still the end of the code, where the
    // directory starts.
    Set32(lump, 4, (uint32_t)lump.size());
    Put32(lump, (uint32_t)scripts.size());
    for (const Entry &e : scripts) {
        Put32(lump, (uint32_t)e.number);
        Put32(lump, (uint32_t)e.offset);
        Put32(lump, (uint32_t)e.argc);
    }
    Put32(lump, (uint32_t)strings.size());
    // Offsets are reserved first and filled as the texts land. With "ab" and "c" and the table at
    // T, the texts start at T + 8 and T + 11, counted from the start of the lump.
    size_t table = lump.size();
    for (size_t n = 0; n < strings.size(); n++) Put32(lump, 0);
    for (size_t n = 0; n < strings.size(); n++) {
        Set32(lump, table + 4 * n, (uint32_t)lump.size());
        lump.insert(lump.end(), strings[n].begin(), strings[n].end());
        lump.push_back(0);
    }
    while (lump.size() % 4) lump.push_back(0);
    return true;
}

bool ACS_Assemble(const std::string &text, std::vector<uint8_t> &lump, std::string &error) {
    return ACS_AssembleWords(ACS_Split(text), lump, error);
}
