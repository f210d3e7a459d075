// c_cmds: the networked cheats, which print a developer note and change nothing, and the typed
// cheat matcher with the named sequences patches rewrite.
#include "c_cmds.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_console.h"

void C_DoGenericCheat(Player *, int number) {
    C_DevPrint("C_DoGenericCheat: cheat %d has no effect\n", number);
}

void C_DoGiveCheat(Player *, const char *item) { C_DevPrint("C_DoGiveCheat: %s is not given\n", item); }

void C_KillSelf(Player *) { C_DevPrint("C_KillSelf: the player lives on\n"); }

bool C_MatchCheat(CheatSequence *cheat, int key) {
    byte *at = cheat->sequence + cheat->position;
    if (*at == CHEAT_SLOT) {
        *at = byte(key);
        cheat->position++;
    } else if (*at == C_ScrambleByte(byte(key))) {
        cheat->position++;
    } else {
        cheat->position = 0;
    }
    if (cheat->sequence[cheat->position] == CHEAT_PARAM) cheat->position++;
    if (cheat->sequence[cheat->position] == CHEAT_END) {
        cheat->position = 0;
        return true;
    }
    return false;
}

void C_CheatParameter(CheatSequence *cheat, char *out) {
    byte *p = cheat->sequence;
    while (*p != CHEAT_PARAM && *p != CHEAT_END) p++;
    if (*p == CHEAT_PARAM) p++;
    char c;
    do {
        c = char(*p);
        *out++ = c;
        *p++ = 0;
    } while (c && *p != CHEAT_END);
    if (c) *out = 0;
}

//
// Named sequences.
//
struct NamedCheat {
    std::string name;
    CheatSequence *cheat;       // nullptr until registered
    std::vector<byte> builtin;  // the bytes through the end byte before the first rewrite
    bool pending;               // a rewrite waits for the registration
    std::string text;           // the rewrite that waits
};
static std::vector<NamedCheat> namedcheats;

static NamedCheat &C_NamedCheat(const char *name) {
    for (NamedCheat &n : namedcheats)
        if (!strcasecmp(n.name.c_str(), name)) return n;
    namedcheats.push_back({name, nullptr, {}, false, {}});
    return namedcheats.back();
}

static void C_WriteCheat(NamedCheat &n, const char *text) {
    byte *seq = n.cheat->sequence;
    size_t letters = 0;  // where the parameter marker or the end byte is
    while (seq[letters] != CHEAT_END && seq[letters] != CHEAT_PARAM) letters++;
    size_t end = letters;
    while (seq[end] != CHEAT_END) end++;
    if (n.builtin.empty()) n.builtin.assign(seq, seq + end + 1);
    size_t k = 0;
    for (; text[k] && k < letters; k++) seq[k] = C_ScrambleByte(byte(text[k]));
    memmove(seq + k, seq + letters, end - letters + 1);
    n.cheat->position = 0;
}

void C_RegisterCheat(const char *name, CheatSequence *cheat) {
    NamedCheat &n = C_NamedCheat(name);
    n.cheat = cheat;
    if (n.pending) C_WriteCheat(n, n.text.c_str());
    n.pending = false;
}

void C_RewriteCheat(const char *name, const char *text) {
    NamedCheat &n = C_NamedCheat(name);
    if (n.cheat) {
        C_WriteCheat(n, text);
    } else {
        n.pending = true;
        n.text = text;
    }
}

void C_ResetCheats() {
    for (NamedCheat &n : namedcheats)
        if (n.cheat && !n.builtin.empty()) memcpy(n.cheat->sequence, n.builtin.data(), n.builtin.size());
    namedcheats.clear();
}
