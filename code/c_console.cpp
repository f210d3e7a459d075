// c_console: every message of the program, the scroll-back and the drop-down console.
#include "c_console.h"

#include <strings.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "c_bind.h"
#include "c_cvars.h"
#include "d_iwad.h"
#include "d_keys.h"
#include "g_state.h"
#include "i_input.h"
#include "i_system.h"
#include "i_video.h"
#include "m_alloc.h"
#include "v_palette.h"
#include "v_text.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Formats messages and sends them to stdout, an open log, the timed lines over the level view and
// a scroll-back ring, which a sliding console shows above an input line. Print calls meet in
// C_PrintV and C_PrintString; key events go through C_ConsoleInput to C_HandleConsoleKey, C_Tick
// advances movement and timers, and C_Draw paints the result. They share file-level state, above
// all consolestate, bottom and the ring's geometry. Until C_StartConsole has made the ring,
// messages reach only stdout and the log. C_ResetConsole frees it all again.
bool DeveloperMode;
FILE *LogFile;

//
// Geometry and the scroll-back: a ring of rows, each [continued flag, length,
// characters]; logical row 0 is the oldest, rows - 1 the newest.
//
static bool consoleingame;  // started with graphics: notify lines, backdrop, drawing
// The size given to C_StartConsole; the width also stands in for wrapping while Screen has no
// width yet.
static int screenwidth, screenheight;
static int columns, rows;
static byte *scrollback;
static int oldestrow;  // physical index of logical row 0
static int writepos;   // column reached on the newest row
static int highlight;  // 0, or 0x80 while printing a highlighted message

// Needs a ring, since rows is 0 without one and the modulo would divide by zero. With 250 rows and
// oldestrow 249, logical row 1 is physical row 0. The extra 2 bytes per row are the flag and the
// length.
static byte *C_Row(int logical) {
    return scrollback + (size_t)((oldestrow + logical) % rows) * (columns + 2);
}
static byte *C_NewestRow() { return C_Row(rows - 1); }

// Starts a new newest row; the one before it continues into it when continued.
static void C_NewRow(bool continued) {
    // The flag has to be set before the ring turns, while this row is still the newest.
    C_NewestRow()[0] = continued ? 1 : 0;
    // Turning the ring makes the oldest row's storage the newest row, so the oldest text is
    // dropped without moving any other row. Its old characters stay in memory, but the zero length
    // hides them.
    oldestrow = (oldestrow + 1) % rows;
    byte *row = C_NewestRow();
    row[0] = row[1] = 0;
    writepos = 0;
}

// Stores one character at the write position; a full row wraps first.
static void C_PutChar(byte c) {
    // The wrap waits for the next character, so a line that exactly fills the row and then ends in
    // a newline leaves no extra empty row.
    if (writepos >= columns) C_NewRow(true);
    byte *row = C_NewestRow();
    row[2 + writepos++] = c;
    if (writepos > row[1]) row[1] = (byte)writepos;
}

// 1 when the newest row is empty because a newline just began it.
static int C_Wrapped() { return scrollback && writepos == 0 && C_NewestRow()[1] == 0 ? 1 : 0; }

// Adds text to the ring. attr is XORed into each printable byte, so 0x80 flips its high bit;
// control characters are stored unchanged. The caller's attr holds only until the first colour
// escape, after which the escape letter and highlight decide: '+' gives the opposite of highlight,
// any other letter gives highlight itself.
static void C_AddText(const byte *s, int attr) {
    for (; *s; s++) {
        if (*s == '\n') {
            C_NewRow(false);
        } else if (*s == TEXTCOLOR_ESCAPE) {
            // An escape without its letter changes nothing.
            if (!s[1]) break;
            // Only the escape is skipped here, so the newline after it still starts a row.
            if (s[1] == '\n') continue;
            s++;
            attr = *s == '+' ? highlight ^ 0x80 : highlight;
        } else {
            C_PutChar(*s >= 32 ? (byte)(*s ^ attr) : *s);
        }
    }
}

int C_ScrollbackRowCount() { return rows; }
int C_ScrollbackColumns() { return columns; }

// Row 0 is the newest. The text is not terminated, so callers must use *length; when null is
// returned, *length and *continued are left unset.
const byte *C_ScrollbackRow(int back, int *length, bool *continued) {
    if (!scrollback || back < 0 || back >= rows) return nullptr;
    const byte *row = C_Row(rows - 1 - back);
    *length = row[1];
    *continued = row[0] != 0;
    return row + 2;
}

//
// Message colours and cvars.
//
static int msgcolours[6] = {CR_RED, CR_GOLD, CR_GRAY, CR_GREEN, CR_GREEN, CR_GOLD};
// Slots 0 to 4 match the print levels, and slot 5 is the mid-screen message.
static const char *const colourcvarnames[6] = {"msg0color", "msg1color", "msg2color",
                                               "msg3color", "msg4color", "msgmidcolor"};
static const char *const colourdefaults[6] = {"6", "5", "2", "3", "3", "5"};
static CVar *colourcvars[6];

// The callback receives only the cvar, so its slot is found by comparing pointers. A value outside
// 0 to 8 selects colour 0: 9 gives 0, not 8.
static void C_MessageColourChanged(CVar *cvar) {
    for (int i = 0; i < 6; i++) {
        if (colourcvars[i] != cvar) continue;
        msgcolours[i] = cvar->value >= 0 && cvar->value <= 8 ? (int)cvar->value : 0;
    }
}

static void C_CreateColourCVars() {
    for (int i = 0; i < 6; i++) {
        colourcvars[i] = C_CreateCVar(colourcvarnames[i], colourdefaults[i], CVAR_ARCHIVE | CVAR_CALLBACK);
        // The callback is attached after creation, so it is called once by hand to take over the
        // value the cvar already has.
        colourcvars[i]->callback = C_MessageColourChanged;
        C_MessageColourChanged(colourcvars[i]);
    }
}

static CVar *msgcvar, *showmessages, *notifytime, *midtime, *scaletext;

// The result is at least 1, because callers divide the screen width by it.
static int C_TextScale() {
    return C_CachedValue(&scaletext, "con_scaletext") != 0 && UiScaleX > 0 ? UiScaleX : 1;
}

//
// Notify lines.
//
struct NotifyLine {
    // Picks the colour and decides whether show_messages can hide the line.
    int level;
    char text[256];
    int expiry;  // tic
};
// The last entry is the newest; new lines push the others towards index 0, which is drawn at the
// top.
static NotifyLine notify[CONSOLE_NUMNOTIFY];
// How the next message treats the newest line: start a new one, go on in it, or overwrite it. The
// last character of the previous message chooses: a newline, any other character, or a carriage
// return.
enum { ADD_NEWLINE = 0, ADD_APPEND = 1, ADD_REPLACE = 2 };
static int addmode;
static char appendspace[16];  // blanks that ended the last line's text while appending

// The mode is reset as well, so that the next message doesn't try to continue a line that is gone.
void C_ClearNotify() {
    memset(notify, 0, sizeof(notify));
    addmode = ADD_NEWLINE;
    appendspace[0] = 0;
}

static bool C_MessagesShown(int level) {
    return level == PRINT_ALWAYS || C_CachedValue(&showmessages, "show_messages") != 0;
}

static void C_AddNotify(const char *s, int level) {
    // Refusing empty text here also keeps the look at the last character further down inside the
    // string.
    if (!C_MessagesShown(level) || !*s || RunState != RS_LEVEL) return;
    int width = (Screen.width > 0 ? Screen.width : screenwidth) / C_TextScale();
    NotifyLine *last = &notify[CONSOLE_NUMNOTIFY - 1];
    std::string text;
    int mode = addmode;
    // A line has a single level, so a message of another level can't be joined to it and starts
    // its own.
    if (mode == ADD_APPEND && level == last->level) {
        // The message goes on in the same line.
        text = last->text;
        // Printing "Loading " and then "map" must give "Loading map"; the blank was cut from the
        // stored line and comes back from here.
        text += appendspace;
        mode = ADD_REPLACE;
    } else if (mode == ADD_APPEND) {
        mode = ADD_NEWLINE;
    }
    text += s;
    TextLine *wrapped = V_WrapText(width, text.c_str());
    // The cvar is in seconds at 35 tics each, so 3 makes the line last 105 tics.
    int expiry = I_TicCount() + (int)(C_CachedValue(&notifytime, "con_notifytime") * 35);
    for (TextLine *l = wrapped; l->width != -1; l++) {
        // Only the first wrapped line can overwrite the newest entry. Since mode becomes
        // ADD_NEWLINE after it, each further line pushes the list up by one and the top entry is
        // lost.
        if (mode != ADD_REPLACE) memmove(notify, notify + 1, sizeof(NotifyLine) * (CONSOLE_NUMNOTIFY - 1));
        // The entry is a fixed buffer; text beyond 255 characters is cut.
        snprintf(last->text, sizeof(last->text), "%s", l->text);
        last->level = level;
        last->expiry = expiry;
        mode = ADD_NEWLINE;
    }
    V_FreeWrappedText(wrapped);
    char end = s[strlen(s) - 1];
    addmode = end == '\n' ? ADD_NEWLINE : end == '\r' ? ADD_REPLACE : ADD_APPEND;
    // Line breaking drops trailing blanks; the next part of the message needs them.
    size_t kept = text.find_last_not_of(" \t");
    snprintf(appendspace, sizeof(appendspace), "%s",
             kept == std::string::npos ? "" : text.c_str() + kept + 1);
}

// Returns null for an index out of range, an empty entry or an expired one, and then leaves *level
// unset. A line whose expiry equals the current tic has already expired.
const char *C_NotifyLine(int i, int *level) {
    if (i < 0 || i >= CONSOLE_NUMNOTIFY || !notify[i].text[0] || notify[i].expiry <= I_TicCount())
        return nullptr;
    *level = notify[i].level;
    return notify[i].text;
}

void C_DrawNotifyLines() {
    if (RunState != RS_LEVEL || MenuActive) return;
    int scale = C_TextScale();
    int y = 0;
    for (int i = 0; i < CONSOLE_NUMNOTIFY; i++) {
        int level;
        const char *text = C_NotifyLine(i, &level);
        // The setting is checked again when drawing, so turning show_messages off also hides lines
        // already queued. Skipped lines don't advance y, so the visible ones stay together.
        if (!text || !C_MessagesShown(level)) continue;
        // The range check keeps unusual levels from indexing outside msgcolours; they are drawn in
        // red.
        int colour = level < 0 || level > PRINT_TEAMCHAT ? CR_RED : msgcolours[level];
        if (scale > 1) V_DrawHudTextFactor(colour, 0, y, text);
        else V_DrawHudText(colour, 0, y, text);
        y += 8 * scale;
    }
}

static void C_NoUncoverSink() {}
// Starts as a function that does nothing, so callers need no null check. It runs when the
// mid-screen message expires and when the console has shrunk during a level.
static void (*uncoversink)() = C_NoUncoverSink;

// The sink must not be null, because it is called unchecked.
void C_SetUncoverSink(void (*sink)()) { uncoversink = sink; }

//
// The mid-screen message.
//
static TextLine *centrelines;
static int centrecount;
static int centreexpiry;

// Replaces the current message. Null text just removes it, which is how C_DrawCentreMessage ends
// an expired one.
void C_CentrePrint(const char *text) {
    V_FreeWrappedText(centrelines);
    // Cleared at once, so the early return below can't leave a pointer to freed lines.
    centrelines = nullptr;
    centrecount = 0;
    if (!text) return;
    int width = (Screen.width > 0 ? Screen.width : screenwidth) / C_TextScale();
    centrelines = V_WrapText(width, text);
    while (centrelines[centrecount].width != -1) centrecount++;
    centreexpiry = I_TicCount() + (int)(C_CachedValue(&midtime, "con_midtime") * 35);
}

const char *C_CentreLine(int i) {
    return centrelines && i >= 0 && i < centrecount ? centrelines[i].text : nullptr;
}

void C_DrawCentreMessage(int top) {
    if (!centrelines) return;
    if (centreexpiry <= I_TicCount()) {
        C_CentrePrint(nullptr);
        uncoversink();
        return;
    }
    int scale = C_TextScale();
    // Centres the block on 3/8 of top: half of its height is 4 pixels per line times the scale.
    // With top 200, two lines and scale 1, y starts at 75 - 8 = 67.
    int y = top * 3 / 8 - centrecount * 4 * scale;
    for (int i = 0; i < centrecount; i++, y += 8 * scale) {
        int x = (Screen.width - centrelines[i].width * scale) / 2;
        if (scale > 1) V_DrawHudTextFactor(msgcolours[5], x, y, centrelines[i].text);
        else V_DrawHudText(msgcolours[5], x, y, centrelines[i].text);
    }
}

//
// Printing.
//
static bool redrawing;
// Starts at -2 so that a first redraw at tic 0 already passes the two-tic test.
static int lastredraw = -2;
static int consolestate;
// The console's lower edge in pixels from the top of the screen; 0 when it is fully up.
static int bottom;

// Writes plain 7-bit text: colour escapes are removed, the highlight bit is masked off, and
// control characters other than newline and tab are dropped.
void C_WriteStdout(const char *text) {
    char out[8192];
    size_t n = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        if (*p == TEXTCOLOR_ESCAPE) {  // skip it and its letter
            if (p[1] && p[1] != '\n') p++;
            continue;
        }
        unsigned char c = *p & 0x7f;
        if (c < 32 && c != '\n' && c != '\t') continue;
        out[n++] = (char)c;
        // Writing out each full buffer lets text of any length through.
        if (n == sizeof(out)) {
            fwrite(out, 1, n, stdout);
            n = 0;
        }
    }
    fwrite(out, 1, n, stdout);
    fflush(stdout);
}

// Long operations show their messages as they come: the console is drawn and
// presented at most every other tic.
static void C_ShowProgress() {
    // Drawing may itself print, which would lead back here; redrawing stops that recursion. A
    // locked canvas means someone else is in the middle of drawing.
    if (!consoleingame || redrawing || !Screen.surface || Screen.lockcount) return;
    if (RunState != RS_STARTUP && !(consolestate == CONSOLE_DOWN && PendingAction)) return;
    int now = I_TicCount();
    if (now - lastredraw < 2) return;
    lastredraw = now;
    redrawing = true;
    V_LockCanvas(&Screen);
    C_Draw();
    I_PresentFrame();
    redrawing = false;
}

// Passes one finished string to every output. A level below the "msg" cvar stops it before all of
// them, stdout and the log included.
static void C_PrintString(int level, bool bold, const char *s) {
    if (level < C_CachedValue(&msgcvar, "msg")) return;
    C_WriteStdout(s);
    // The log gets the raw text, colour escapes included, and is flushed per message so that
    // little is lost if the program dies.
    if (LogFile) {
        fputs(s, LogFile);
        fflush(LogFile);
    }
    if (consoleingame) C_AddNotify(s, level);
    if (bold) highlight = 0x80;
    // Levels 3 to 63 are stored with the high bit set even when not bold; the others follow
    // highlight.
    int attr = level < 3 || level > 63 ? highlight : 0x80;
    if (scrollback) C_AddText((const byte *)s, attr);
    // Bold lasts for one message only.
    highlight = 0;
    C_ShowProgress();
}

// Returns the length of the formatted text, even when C_PrintString then drops the message for its
// level. Suppressed printing and a formatting error both give 0.
static int C_PrintV(int level, bool bold, const char *format, va_list args) {
    if (PrintSuppressed) return 0;
    char buffer[8192];
    int len = vsnprintf(buffer, sizeof(buffer), format, args);
    if (len < 0) return 0;
    C_PrintString(level, bold, buffer);
    // vsnprintf reports the length it would have needed: 9000 characters are cut to the 8191 that
    // fit, and that is the number returned.
    return len < (int)sizeof(buffer) ? len : (int)sizeof(buffer) - 1;
}

int C_Print(int level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = C_PrintV(level, false, format, args);
    va_end(args);
    return n;
}

int C_PrintBold(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = C_PrintV(PRINT_HIGH, true, format, args);
    va_end(args);
    return n;
}

int C_DevPrint(const char *format, ...) {
    if (!DeveloperMode) return 0;
    va_list args;
    va_start(args, format);
    int n = C_PrintV(PRINT_HIGH, false, format, args);
    va_end(args);
    return n;
}

//
// Backdrop, version text and progress bar.
//
static Canvas backdrop;
static bool backdropbuilt;
static const char versiontext[] = {17, '1' - 30, '.' - 30, '1' - 30, '7' - 30, ':' - 30, 0};
static char startuptitle[128];
static char progresslabel[64];
// A maximum of 0 means no bar; C_Draw checks this before C_DrawProgressBar divides by it.
static unsigned progresscurrent, progressmaximum;

void C_SetProgressBar(const char *label, unsigned current, unsigned maximum) {
    snprintf(progresslabel, sizeof(progresslabel), "%s", label ? label : "");
    progresscurrent = current;
    progressmaximum = maximum;
}

// Sets the high bit of each character, the same bit highlighted text carries, and cuts the title
// at 127 characters.
void C_SetStartupTitle(const char *title) {
    size_t t = 0;
    for (; title[t] && t < sizeof(startuptitle) - 1; t++) startuptitle[t] = (char)(title[t] | 0x80);
    startuptitle[t] = 0;
}

// The light level that darkens the title picture's pixel at (x, y) towards the edges.
static int C_BackdropLight(int x, int y) {
    // The levels run from 22 inside to 30 at the outermost pixels: y = 0 gives 30, y = 7 gives 23
    // and y = 199 gives 30. The rows are tested first, so corners take their row's value.
    if (y < 8) return 30 - y;
    if (y >= 192) return 23 + (y - 192);
    if (x <= 8) return 30 - x;
    if (x >= 313) return 24 + (x - 313);
    return 22;
}

// Returns false only when the canvas can't be allocated. Without a usable title lump the picture
// stays a plain fill of colour 0.
static bool C_DrawTitleBackdrop() {
    if (!V_AllocCanvas(&backdrop, 320, 200, 8)) return false;
    V_LockCanvas(&backdrop);
    V_FillArea(0, 0, 320, 200, &backdrop, 0);
    int lump = GameInfo.titlepage ? W_CheckNumForName(GameInfo.titlepage) : -1;
    if (lump >= 0 && (GameInfo.flags & GI_RAWPAGES)) {
        if (W_LumpLength(lump) >= 320 * 200)
            V_DrawBlock(0, 0, &backdrop, 320, 200, (const byte *)W_CachePicture(lump, PU_CACHE, PIC_RAW));
    } else if (lump >= 0) {
        V_DrawWrapper(DM_NORMAL, 0, 0, &backdrop, V_CachePatch(lump, PU_CACHE));
    }
    int colormap = W_CheckNumForName("COLORMAP");
    // C_BackdropLight goes up to 30, so 31 tables of 256 bytes must be there; with fewer the
    // picture stays undarkened.
    if (colormap >= 0 && W_LumpLength(colormap) >= 31 * 256) {
        const byte *levels = (const byte *)W_CacheLumpNum(colormap, PU_CACHE);
        for (int y = 0; y < 200; y++) {
            byte *p = backdrop.buffer + (size_t)y * backdrop.pitch;
            // Each pixel is looked up in its light level's table: at (0, 0) that is the entry 30 *
            // 256 + pixel.
            for (int x = 0; x < 320; x++) p[x] = levels[C_BackdropLight(x, y) * 256 + p[x]];
        }
    }
    V_UnlockCanvas(&backdrop);
    return true;
}

// Uses the CONBACK lump at its own size when there is one, otherwise the darkened title picture.
// Failing to get a canvas ends the program.
static void C_BuildBackdrop() {
    backdropbuilt = true;
    const Patch *conback =
        W_CheckNumForName("CONBACK") >= 0 ? V_CachePatchName("CONBACK", PU_CACHE) : nullptr;
    bool made;
    if (conback) {
        made = V_AllocCanvas(&backdrop, conback->width, conback->height, 8);
        if (made) {
            V_LockCanvas(&backdrop);
            V_FillArea(0, 0, backdrop.width, backdrop.height, &backdrop, 0);
            V_DrawWrapper(DM_NORMAL, conback->leftoffset, conback->topoffset, &backdrop, conback);
            V_UnlockCanvas(&backdrop);
        }
    } else {
        made = C_DrawTitleBackdrop();
    }
    if (!made) I_DieWithError("No memory for console backdrop");
}

//
// Console states.
//
static int scrolloffset;  // rows scrolled back from the newest
enum { SCROLL_NONE, SCROLL_UP, SCROLL_DOWN };
// Set while a page key is held; C_Tick does the scrolling and the key's release stops it.
static int scrolldir;
static bool shiftheld;
static int lasttick;
// False until the first C_Tick, when lasttick holds no earlier time to measure from.
static bool ticked;

int C_ConsoleState() { return consolestate; }
int C_ConsoleBottom() { return bottom; }

// A rising console doesn't count as down, so it stops taking keys as soon as it starts to close.
bool C_ConsoleDown() { return consolestate == CONSOLE_DOWN || consolestate == CONSOLE_FALLING; }
// In these run states the console fills the screen and can't be closed.
static bool C_PinnedDown() { return RunState == RS_FULLCONSOLE || RunState == RS_STARTUP; }

static int historypos = -1;  // entry being shown while browsing, -1 none

// Fits bottom to the screen height and state. A console in motion is only capped at half height,
// so it goes on from where it is.
void C_FitConsoleHeight() {
    if (C_PinnedDown()) bottom = screenheight;
    else if (consolestate == CONSOLE_DOWN) bottom = screenheight / 2;
    else if (bottom > screenheight / 2) bottom = screenheight / 2;
}

// Turns the console's direction. bottom isn't touched, so a flip halfway through carries on from
// the current height. During demos it only requests the full-screen console through PendingAction.
void C_FlipConsole() {
    if (RunState == RS_DEMOSCREEN || DemoPlayback) {
        PendingAction = GA_FULLCONSOLE;
        return;
    }
    if (consolestate == CONSOLE_UP || consolestate == CONSOLE_RISING) {
        if (ChatMode) return;
        consolestate = CONSOLE_FALLING;
        historypos = -1;
        I_FreeCursor();
    } else if (!C_PinnedDown()) {
        consolestate = CONSOLE_RISING;
        C_ClearNotify();
        I_CaptureCursor();
    }
}

// Closes at once, without the rise that C_FlipConsole starts. While a menu is up the cursor stays
// free.
void C_CloseConsole() {
    if (C_PinnedDown()) return;
    consolestate = CONSOLE_UP;
    bottom = 0;
    historypos = -1;
    if (!MenuActive) I_CaptureCursor();
}

void C_OpenFullConsole() {
    consolestate = CONSOLE_DOWN;
    historypos = -1;
    // During startup the run state must stay as it is, since it already pins the console to full
    // height.
    if (RunState != RS_STARTUP) {
        RunState = RS_FULLCONSOLE;
        PendingAction = GA_NOTHING;
        V_ApplyScreenBlend(0, 0, 0, 0);
        I_FreeCursor();
    }
    C_FitConsoleHeight();
}

// Rebuilds the ring for a new screen size and keeps the old text. For 320 by 200 it gets 38
// columns and 25 * 10 = 250 rows, ten screens of text. The cvars and the backdrop are made only
// the first time.
void C_StartConsole(int width, int height, bool ingame) {
    if (!colourcvars[0]) C_CreateColourCVars();
    if (ingame && !backdropbuilt) C_BuildBackdrop();
    if (ingame) consoleingame = true;

    byte *old = scrollback;
    // C_PutChar and C_NewRow work on the new geometry, so the old one must be kept aside to read
    // the old ring.
    int oldrows = rows, oldcolumns = columns, oldoldest = oldestrow;
    screenwidth = width;
    screenheight = height;
    // A row's length is one byte.
    columns = width / 8 - 2;
    if (columns < 1) columns = 1;
    if (columns > 255) columns = 255;
    rows = height / 8 * 10;
    if (rows < 2) rows = 2;
    // Zeroed memory makes every row empty and not continued.
    scrollback = (byte *)M_Calloc((size_t)rows * (columns + 2), 1);
    oldestrow = 0;
    writepos = 0;
    scrolloffset = 0;
    if (old) {
        // The old text, re-wrapped; the newest row gets no newline, so a line
        // being printed goes on where it was.
        for (int i = 0; i < oldrows; i++) {
            const byte *row = old + (size_t)((oldoldest + i) % oldrows) * (oldcolumns + 2);
            for (int c = 0; c < row[1]; c++) C_PutChar(row[2 + c]);
            // A continued row gets no newline, so pieces of a long line join again and wrap at the
            // new width.
            if (!row[0] && i < oldrows - 1) C_NewRow(false);
        }
        free(old);
        C_ClearNotify();
    }
    if (ingame && RunState == RS_STARTUP) {
        consolestate = CONSOLE_DOWN;
        C_FitConsoleHeight();
    }
    C_FitConsoleHeight();
}

//
// The input line, history and completion.
//
static char inputline[CONSOLE_MAXINPUT + 1];
// cursorpos stays between 0 and inputlength; inputscroll is the first character shown when the
// line is wider than the console.
static int inputlength, cursorpos, inputscroll;
// Each entry is a strdup copy owned by this array and freed when it drops off the end or on reset.
static char *history[CONSOLE_MAXHISTORY];  // newest first
static int historycount;
static bool completing;
static int completeindex, prefixstart, prefixlength;
static char completeprefix[CONSOLE_MAXINPUT + 1];
static bool cursorvisible = true;
static int blinktics = CONSOLE_BLINKTICS;
static Event repeatevent;
static bool repeating;
static int repeattics;

const char *C_InputLine() { return inputline; }
int C_HistoryCount() { return historycount; }

// The text must not lie in inputline itself, as it is copied there with snprintf. inputscroll
// isn't adjusted; C_HandleConsoleKey does that after each key.
static void C_SetInputLine(const char *text) {
    snprintf(inputline, sizeof(inputline), "%s", text);
    inputlength = (int)strlen(inputline);
    cursorpos = inputlength;
}

static void C_KeepCursorVisible() {
    int visible = columns > 1 ? columns - 1 : 1;
    // Moves the view just far enough. With 38 columns 37 characters are visible, so a cursor at 37
    // with scroll 0 sets the scroll to 1.
    if (cursorpos < inputscroll) inputscroll = cursorpos;
    else if (cursorpos - inputscroll >= visible) inputscroll = cursorpos - visible + 1;
}

static void C_AddHistory(const char *line) {
    // Repeating the newest entry, ignoring case, adds nothing.
    if (historycount && !strcasecmp(history[0], line)) return;
    // Dropping the oldest entry first leaves room for the shift below.
    if (historycount == CONSOLE_MAXHISTORY) free(history[--historycount]);
    memmove(history + 1, history, sizeof(history[0]) * historycount);
    history[0] = strdup(line);
    historycount++;
}

// The first Tab remembers the typed prefix and finds where its names begin; each further Tab goes
// to the next name. After the last match the typed text comes back and the cycle ends. Names
// sharing a prefix must be neighbours in the name list, because the walk stops at the first one
// that differs.
static void C_TabComplete() {
    if (!completing) {
        int start = 0;
        while (inputline[start] == ' ' || inputline[start] == '\t') start++;
        if (start == inputlength) return;
        bool equal;
        int index = C_FindNamePosition(inputline + start, inputlength - start, &equal);
        if (!equal) return;
        completing = true;
        prefixstart = start;
        prefixlength = inputlength - start;
        memcpy(completeprefix, inputline + start, prefixlength);
        completeprefix[prefixlength] = 0;
        // One before the first match, because the increment below runs on every Tab, this one
        // included.
        completeindex = index - 1;
    }
    completeindex++;
    // Keeps the blanks typed before the name.
    std::string line(inputline, prefixstart);
    if (completeindex < C_NameCount() &&
        !strncasecmp(C_NameAt(completeindex), completeprefix, prefixlength)) {
        line += C_NameAt(completeindex);
        line += ' ';
    } else {
        line += completeprefix;
        completing = false;
    }
    C_SetInputLine(line.c_str());
}

static void C_EnterLine() {
    if (inputlength) C_AddHistory(inputline);
    historypos = -1;
    C_Print(PRINT_ECHO, "]%s\n", inputline);
    // The command runs from a copy, after the input line has been emptied, so whatever it does to
    // the console or the input line can't disturb its own text.
    char line[CONSOLE_MAXINPUT + 1];
    memcpy(line, inputline, sizeof(line));
    C_SetInputLine("");
    C_ExecuteText(line);
}

// The offset that shows the oldest row at the top of the console.
static int C_TopOffset() {
    // With 250 rows, bottom at 100 and no empty newest row this is 250 - 12 = 238. A ring smaller
    // than the console gives 0.
    int top = rows - bottom / 8 - C_Wrapped();
    return top > 0 ? top : 0;
}

static bool C_HandleConsoleKey(const Event *ev) {
    int key = ev->data1, ch = ev->data3;
    // Modifier keys don't end a completion cycle; any other key except Tab does.
    if (key != KEY_TAB && key != KEY_SHIFT && key != KEY_CTRL && key != KEY_ALT) completing = false;
    switch (key) {
    case KEY_BACKSPACE:
        if (cursorpos > 0) {
            // The count includes the terminator, so the line stays a valid string; deleting and
            // inserting below do the same.
            memmove(inputline + cursorpos - 1, inputline + cursorpos, inputlength - cursorpos + 1);
            cursorpos--;
            inputlength--;
        }
        break;
    case KEY_DELETE:
        if (cursorpos < inputlength) {
            memmove(inputline + cursorpos, inputline + cursorpos + 1, inputlength - cursorpos);
            inputlength--;
        }
        break;
    case KEY_LEFTARROW:
        if (cursorpos > 0) cursorpos--;
        break;
    case KEY_RIGHTARROW:
        if (cursorpos < inputlength) cursorpos++;
        break;
    case KEY_HOME: cursorpos = 0; break;
    case KEY_END: cursorpos = inputlength; break;
    case KEY_TAB: C_TabComplete(); break;
    case KEY_SHIFT: shiftheld = true; break;
    case KEY_UPARROW:
        // Index 0 is the newest entry, so going up raises the index, and it stops at the oldest.
        if (historypos + 1 < historycount) C_SetInputLine(history[++historypos]);
        break;
    case KEY_DOWNARROW:
        if (historypos > 0) {
            C_SetInputLine(history[--historypos]);
        } else {
            historypos = -1;
            C_SetInputLine("");
        }
        break;
    case KEY_PGUP:
        if (shiftheld) scrolloffset = C_TopOffset();
        else scrolldir = SCROLL_UP;
        break;
    case KEY_PGDN:
        if (shiftheld) scrolloffset = 0;
        else scrolldir = SCROLL_DOWN;
        break;
    case KEY_ENTER: C_EnterLine(); break;
    case KEY_CTRL:
    case KEY_ALT: break;
    default:
        if (key == KEY_ESCAPE || ch == '`') {
            // A pinned console can't be closed, so the key is left for others to handle.
            if (C_PinnedDown()) return false;
            C_SetInputLine("");
            C_FlipConsole();
        } else if (ch >= 32 && ch <= 126 && inputlength < CONSOLE_MAXINPUT) {
            memmove(inputline + cursorpos + 1, inputline + cursorpos, inputlength - cursorpos + 1);
            inputline[cursorpos++] = (char)ch;
            inputlength++;
        }
        break;
    }
    C_KeepCursorVisible();
    return true;
}

// Takes key presses while the console is down and no menu is up. Releases only update the held-key
// state and return false, so others see them too.
bool C_ConsoleInput(const Event *ev) {
    if (!C_ConsoleDown() || MenuActive) return false;
    if (ev->type == EV_KEYUP) {
        if (repeating && ev->data1 == repeatevent.data1) repeating = false;
        if (ev->data1 == KEY_SHIFT) shiftheld = false;
        if (ev->data1 == KEY_PGUP || ev->data1 == KEY_PGDN) scrolldir = SCROLL_NONE;
        return false;
    }
    if (ev->type != EV_KEYDOWN) return false;
    switch (ev->data1) {
    case KEY_BACKSPACE:
    case KEY_SPACE:
    case KEY_UPARROW:
    case KEY_LEFTARROW:
    case KEY_RIGHTARROW:
    case KEY_DOWNARROW:
    case KEY_DELETE:
        // Only the keys listed above repeat; pressing any other key stops a running repeat.
        repeating = true;
        repeatevent = *ev;
        repeattics = (int)KeyRepeatDelay;
        break;
    default: repeating = false; break;
    }
    return C_HandleConsoleKey(ev);
}

//
// Ticker.
//
void C_Tick() {
    int now = I_TicCount();
    // Movement is scaled by the tics since the last call, so the console's speed doesn't depend on
    // how often this runs; the first call counts as one tic.
    int tics = ticked ? now - lasttick : 1;
    if (tics < 0) tics = 0;
    ticked = true;
    lasttick = now;

    if (consolestate != CONSOLE_UP) {
        if (scrolldir == SCROLL_UP) {
            // Scrolling moves one row per call, not per tic; the check further down keeps it from
            // passing the oldest row.
            scrolloffset++;
        } else if (scrolldir == SCROLL_DOWN) {
            if (scrolloffset > 0) scrolloffset--;
        } else if (repeating && (repeattics -= tics) <= 0) {
            // The saved press is handled again as if it were new; after the longer first delay the
            // shorter wait is KeyRepeatRate.
            C_HandleConsoleKey(&repeatevent);
            repeattics = (int)KeyRepeatRate;
        }
    }
    // At height 200 this is 16 pixels per tic, so the 100 pixels of an open console take 7 tics.
    // The minimum of 1 keeps it moving on a tiny screen.
    int step = screenheight * 2 / 25;
    if (step < 1) step = 1;
    if (consolestate == CONSOLE_FALLING) {
        bottom += tics * step;
        if (bottom >= screenheight / 2) {
            bottom = screenheight / 2;
            consolestate = CONSOLE_DOWN;
        }
    } else if (consolestate == CONSOLE_RISING) {
        bottom -= tics * step;
        if (bottom <= 0) {
            bottom = 0;
            consolestate = CONSOLE_UP;
        }
    }
    // Pulls the offset back when the view would go past the oldest row, which also happens when
    // the console grows while scrolled.
    if (rows < scrolloffset + bottom / 8 + C_Wrapped() + 1) scrolloffset = C_TopOffset();

    blinktics -= tics;
    if (blinktics <= 0) {
        blinktics = CONSOLE_BLINKTICS;
        cursorvisible = !cursorvisible;
    }
}

//
// Drawing.
//
static void C_DrawProgressBar() {
    char text[320];
    int n = snprintf(text, sizeof(text), "%s: ", progresslabel);
    // Clamped so that a count beyond the maximum shows as 100% and the marker stays inside the
    // bar.
    unsigned current = progresscurrent < progressmaximum ? progresscurrent : progressmaximum;
    char percent[16];
    snprintf(percent, sizeof(percent), " %u%%",
             (unsigned)((unsigned long long)current * 100 / progressmaximum));
    int barlength = columns - n - (int)strlen(percent);
    // Keeps the line inside text: a label of 63 characters with ": ", 248 for the bar and " 100%"
    // make 318.
    if (barlength > 248) barlength = 248;
    // The bar needs at least its two ends and the marker between them.
    if (barlength >= 3) {
        text[n] = (char)128;
        for (int i = 1; i < barlength - 1; i++) text[n + i] = (char)129;
        // The marker has barlength - 3 steps. For length 23 at half way it sits 1 + 10 places
        // after the left end; when full it touches the right end.
        text[n + 1 + (int)((unsigned long long)(barlength - 3) * current / progressmaximum)] = (char)131;
        text[n + barlength - 1] = (char)130;
        n += barlength;
    }
    snprintf(text + n, sizeof(text) - n, "%s", percent);
    V_DrawConsoleChars(8, bottom - 12, text, (int)strlen(text));
}

static int lastbottom;  // the console's bottom in the last frame drawn

void C_Draw() {
    // A shrinking console exposes level view it covered before, so the sink is told. This comes
    // before the early returns, which would otherwise skip it on the frame where the console is
    // fully up.
    if (bottom < lastbottom && RunState == RS_LEVEL) uncoversink();
    lastbottom = bottom;
    if (!Screen.buffer || !scrollback) return;
    if (consolestate == CONSOLE_UP) {
        C_DrawNotifyLines();
        return;
    }
    int height = bottom < Screen.height ? bottom : Screen.height;
    if (height <= 0) return;
    if (backdrop.surface) {
        // Shows the lowest part of the backdrop, so the picture seems to slide down with the
        // console. With a backdrop 200 high, a screen of 400 and height 100, it takes 50 rows from
        // row 150.
        int part = backdrop.height * height / Screen.height;
        if (part < 1) part = 1;
        V_Blit(&backdrop, 0, backdrop.height - part, backdrop.width, part, &Screen, 0, 0, Screen.width,
               height);
    } else {
        V_FillArea(0, 0, Screen.width, height, &Screen, 0);
    }
    if (height > 11) {
        int length = (int)strlen(versiontext);
        V_DrawConsoleChars(Screen.width - length * 8 - 8, height - 12, versiontext, length);
        if (progressmaximum) C_DrawProgressBar();
    }
    if (!MenuActive) {
        // Skips the empty row a newline has just begun, so the last text sits directly above the
        // input line.
        int back = scrolloffset + C_Wrapped();
        // Goes upward from the newest row until the screen or the ring runs out; the 28 pixels
        // below are for the input and version lines.
        for (int y = height - 28; y >= 0 && back < rows; y -= 8, back++) {
            const byte *row = C_Row(rows - 1 - back);
            V_DrawConsoleChars(8, y, (const char *)row + 2, row[1]);
        }
    }
    if (height >= 20) {
        if (RunState == RS_STARTUP) {
            V_DrawConsoleChars(8, height - 20, startuptitle, (int)strlen(startuptitle));
        } else {
            V_DrawConsoleChars(8, height - 20, "]", 1);
            V_DrawConsoleChars(16, height - 20, inputline + inputscroll, columns - 1);
            if (cursorvisible) V_DrawConsoleChars((cursorpos - inputscroll) * 8 + 16, height - 20, "\x0b", 1);
        }
        // The marker means the view is scrolled back; a different character shows that the oldest
        // row has been reached.
        if (scrolloffset && height >= 28)
            V_DrawConsoleChars(0, height - 28, scrolloffset >= C_TopOffset() ? "\x0c" : "\x0a", 1);
    }
}

//
// Commands.
//
static void Cmd_History(Player *, int, char **) {
    for (int i = historycount - 1; i >= 0; i--) C_Print(PRINT_HIGH, "   %s\n", history[i]);
}

static void Cmd_Clear(Player *, int, char **) {
    // With every row empty it doesn't matter where oldestrow points, so it can stay.
    if (scrollback) memset(scrollback, 0, (size_t)rows * (columns + 2));
    writepos = 0;
    scrolloffset = 0;
    C_ClearNotify();
}

static void Cmd_Echo(Player *, int argc, char **argv) {
    std::string text;
    for (int i = 1; i < argc; i++) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    // Printed through "%s", so a percent sign in the arguments isn't taken as a format.
    C_Print(PRINT_HIGH, "%s\n", text.c_str());
}

static void Cmd_ToggleConsole(Player *, int, char **) { C_FlipConsole(); }

const CommandDef ConsoleCommands[] = {
    {"history", Cmd_History}, {"clear", Cmd_Clear}, {"echo", Cmd_Echo}, {"toggleconsole", Cmd_ToggleConsole},
    {nullptr, nullptr},
};

// Returns the state to that of a fresh start and frees the ring, mid-screen lines, backdrop and
// history. The cvar pointers are only dropped, and an empty colourcvars[0] makes C_StartConsole
// create the colour cvars again. LogFile is left alone.
void C_ResetConsole() {
    DeveloperMode = false;
    free(scrollback);
    scrollback = nullptr;
    consoleingame = false;
    screenwidth = screenheight = columns = rows = 0;
    oldestrow = writepos = highlight = 0;
    // Must match the starting values of msgcolours.
    static const int defaultcolours[6] = {CR_RED, CR_GOLD, CR_GRAY, CR_GREEN, CR_GREEN, CR_GOLD};
    memcpy(msgcolours, defaultcolours, sizeof(msgcolours));
    for (CVar *&cvar : colourcvars) cvar = nullptr;
    msgcvar = showmessages = notifytime = midtime = scaletext = nullptr;
    memset(notify, 0, sizeof(notify));
    addmode = ADD_NEWLINE;
    appendspace[0] = 0;
    V_FreeWrappedText(centrelines);
    centrelines = nullptr;
    centrecount = centreexpiry = 0;
    redrawing = false;
    lastredraw = -2;
    consolestate = CONSOLE_UP;
    bottom = 0;
    if (backdropbuilt) V_FreeCanvas(&backdrop);
    backdrop = {};
    backdropbuilt = false;
    uncoversink = C_NoUncoverSink;
    startuptitle[0] = 0;
    progresslabel[0] = 0;
    lastbottom = 0;
    progresscurrent = progressmaximum = 0;
    scrolloffset = 0;
    scrolldir = SCROLL_NONE;
    shiftheld = ticked = false;
    lasttick = 0;
    historypos = -1;
    for (int i = 0; i < historycount; i++) free(history[i]);
    historycount = 0;
    inputline[0] = 0;
    inputlength = cursorpos = inputscroll = 0;
    completing = false;
    completeindex = prefixstart = prefixlength = 0;
    completeprefix[0] = 0;
    cursorvisible = true;
    blinktics = CONSOLE_BLINKTICS;
    repeatevent = {};
    repeating = false;
    repeattics = 0;
}
