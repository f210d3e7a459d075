// i_video: the display output the engine sees (surfaces, video modes, palette, presenting frames).
#pragma once
#include "m_types.h"

// Pixel formats by number; the game renders in INDEX8.
enum {
    PF_ARGB8888 = 1000,
    PF_INDEX8 = 1010,
    PF_FIRST = 1000,
    PF_LAST = 1021,
};
const char *I_FormatName(int format);  // "INDEX8"; "" outside the table
int I_FormatBits(int format);
int I_FormatByName(const char *name);  // ignoring case; -1 when unknown

// Surfaces: the pixel stores behind canvases.
struct Surface {
    byte *pixels;
    int width;
    int height;
    int pitch;
    int bits;
};
Surface *I_AllocSurface(int width, int height, int bits);  // null on failure
void I_FreeSurface(Surface *surface);

// The listed video modes (8-bit INDEX8 within the limits below), in list order.
struct VideoMode {
    VideoMode *next;
    int width;
    int height;
    int bits;
    int format;
};
extern VideoMode *VideoModeList;
// The sizes the renderer supports: 320x200 up to 4096 x 2400 (a 16:10 screen of 3840 columns).
#define VID_MINWIDTH 320
#define VID_MINHEIGHT 200
#define VID_MAXWIDTH 4096
#define VID_MAXHEIGHT 2400
bool I_SizeSupported(int width, int height);
bool I_ModeListed(int width, int height, int format);
// Whether a mode can be set: a listed one; headless, any supported size of a listed format.
bool I_ModeAvailable(int width, int height, int format);
// The listed mode of that format nearest to width x height; false when none is listed.
bool I_NearestMode(int width, int height, int format, int *nearwidth, int *nearheight);
// Menu iteration: start for a bit depth, then fetch pairs until it returns false.
void I_StartModeIteration(int bits);
bool I_NextMode(int *width, int *height);

// Current output.
extern int DisplayWidth, DisplayHeight, DisplayFormat;  // 0 before the first mode
extern bool DisplayFullScreen;

// The shape a frame of a mode is shown at, as width:height: 320x200 and 640x400 as 4:3 (the
// monitors they were made for), every other mode with square pixels. The window, the full
// screen and the view's projection all follow it.
void I_FrameAspect(int width, int height, int *aspectwidth, int *aspectheight);
// Where a frame of that shape lands in an output of outwidth x outheight pixels: as large as
// fits, centred, with black bars on the other sides.
struct OutputRect {
    int x, y, width, height;
};
OutputRect I_LetterboxRect(int aspectwidth, int aspectheight, int outwidth, int outheight);
// Where the last presented frame landed in the window (all zero when headless).
OutputRect I_FrameRect();

// Registers the vid_* cvars and commands, builds the mode list, opens the output.
// devparm: the tic ticker starts shown.
void I_StartDisplay(bool devparm);
// Closes the window and forgets the mode list and the display settings before the zone goes.
void I_ResetVideo();
// Shows the window and configures the output for a mode; developer reports the mode set.
void I_ConfigureOutput(int width, int height, int format, bool developer);
// Whether vid_setmode asks for a mode change (from the main loop on) or only checks its arguments.
void I_AcceptModeRequests(bool accept);

// Mode-change request, performed at the start of the next frame.
struct ModeRequest {
    bool pending;
    int width;
    int height;
    int format;
};
extern ModeRequest VideoModeRequest;

// Takes 256 colours 0x00RRGGBB; they are sent with the next presented frame.
void I_QueuePalette(const uint32_t *colours);
int I_PendingPalettes();             // queued palettes not yet sent
const uint32_t *I_DisplayPalette();  // the 256 colours being shown
// Presents the main canvas (locked once by the frame loop; this unlocks it).
void I_PresentFrame();
// Copies the main canvas row by row (width bytes per pixel per row) into buffer.
void I_CopyScreen(byte *buffer);
// The presenter's conversion of an 8-bit frame through a palette into 32-bit pixels.
void I_ConvertFrame(const byte *src, int srcpitch, uint32_t *dest, int destpitch, int width, int height,
                    const uint32_t *palette);
