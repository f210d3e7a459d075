// p_info: action lookup by name, fast monsters and the message-string store.
#include "p_info.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "m_alloc.h"

const ActionDef *P_FindAction(const char *name) {
    for (int i = ACT_NONE + 1; i <= NUMNAMEDACTIONS; i++)
        if (!strcasecmp(ActionDefs[i].name, name)) return &ActionDefs[i];
    return nullptr;
}

//
// Fast monsters.
//
struct FastSpeed {
    int type;
    Fixed normal, fast;
};
static const FastSpeed fastspeeds[] = {
    {MT_BRUISERSHOT, 15 * FRACUNIT, 20 * FRACUNIT},
    {MT_TROOPSHOT, 10 * FRACUNIT, 20 * FRACUNIT},
    {MT_HEADSHOT, 10 * FRACUNIT, 20 * FRACUNIT},
};
static bool fastmonsters;
static int32_t normaltics[S_FASTLAST - S_FASTFIRST + 1];  // the fast states' tics while not fast

// Fast tics are computed from the normal ones every time, so a 1-tic state stays 1 and
// switching back and forth never drifts.
void P_SetFastMonsters(bool fast) {
    if (fast == fastmonsters) return;
    fastmonsters = fast;
    for (int i = S_FASTFIRST; i <= S_FASTLAST; i++) {
        int32_t &tics = States[i].tics;
        if (fast) {
            normaltics[i - S_FASTFIRST] = tics;
            if (tics > 1) tics >>= 1;  // a patched "forever" stays forever
        } else if (tics > 0) {
            tics = normaltics[i - S_FASTFIRST];
        }
    }
    for (const FastSpeed &f : fastspeeds) ActorDefs[f.type].speed = fast ? f.fast : f.normal;
}

//
// Message strings.
//
static char *P_CopyText(const char *text) {
    size_t len = strlen(text) + 1;
    char *copy = (char *)M_Alloc(len);
    memcpy(copy, text, len);
    return copy;
}

void P_InitMessages() {
    for (MessageString &m : MessageStrings)
        if (!m.changed && !m.text) m.text = P_CopyText(m.builtin);
}

const char *P_Message(int index) {
    if (index < 0 || index >= NUMMESSAGES) return "";
    const MessageString &m = MessageStrings[index];
    return m.text ? m.text : m.builtin;
}

void P_SetMessage(int index, const char *text) {
    if (index < 0 || index >= NUMMESSAGES) return;
    MessageString &m = MessageStrings[index];
    char *copy = P_CopyText(text);
    free(m.text);
    m.text = copy;
    m.changed = 1;
}

int P_FindMessageKey(const char *key) {
    for (int i = 0; i < NUMMESSAGES; i++)
        if (!strcasecmp(MessageStrings[i].key, key)) return i;
    return -1;
}
