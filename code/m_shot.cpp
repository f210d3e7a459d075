// m_shot: screenshots (the "screenshot" command, the pending action, PCX and PNG files).
#include "m_shot.h"

#include <png.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "i_system.h"
#include "i_video.h"
#include "m_argv.h"
#include "v_video.h"

// Writes the current 8-bit screen to disk as a PCX or PNG picture. M_ScreenShot settles the path,
// copies the frame and hands the pixels with the display palette to one of two writers, chosen by
// the ending of the path. Each writer builds its whole file in memory and stores it in one call.
// Names from the console go straight to M_ScreenShot, while names that the game supplies first
// pass the check in M_PendingScreenShot. M_InitScreenShots has to run before the console command
// exists.
static void M_PutLE16(byte *at, int value) {
    at[0] = (byte)(value & 0xff);
    at[1] = (byte)((value >> 8) & 0xff);
}

bool M_WritePCX(const char *path, const byte *pixels, int width, int height, const uint32_t *palette) {
    // The header holds both sizes in 16-bit fields, so a larger picture could not be described.
    if (width < 1 || height < 1 || width > 65535 || height > 65535) return false;
    std::vector<byte> out(128, 0);
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel
    // The header wants the last column and row rather than the size: width 320 is stored as 319,
    // bytes 0x3f 0x01.
    M_PutLE16(&out[8], width - 1);
    M_PutLE16(&out[10], height - 1);
    M_PutLE16(&out[12], width);
    M_PutLE16(&out[14], height);
    out[65] = 1;  // colour planes
    M_PutLE16(&out[66], width);
    M_PutLE16(&out[68], 1);  // palette type
    // Values that would read as a run count are written as a run of one.
    out.reserve(out.size() + (size_t)width * height * 2 + 769);
    for (size_t i = 0, n = (size_t)width * height; i < n; i++) {
        // A byte with both top bits set is a run count to a reader. Pixel 0xc5 therefore becomes
        // 0xc1 0xc5, while 0x40 stays a single byte.
        if (pixels[i] >= 0xc0) out.push_back(0xc1);
        out.push_back(pixels[i]);
    }
    // Readers look for this marker directly before the 768 palette bytes at the end of the file;
    // together they are the 769 bytes reserved above.
    out.push_back(12);
    for (int c = 0; c < 256; c++) {
        out.push_back((byte)(palette[c] >> 16));
        out.push_back((byte)(palette[c] >> 8));
        out.push_back((byte)palette[c]);
    }
    if (M_StoreWholeFile(path, out.data(), out.size())) return true;
    // A store that failed part way must not leave a broken picture behind.
    remove(path);
    return false;
}

// libpng writes into a growing buffer; the file is stored whole, as the PCX is.
static void M_PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<byte> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
static void M_PngFlush(png_structp) {}

bool M_WritePNG(const char *path, const byte *pixels, int width, int height, const uint32_t *palette) {
    if (width < 1 || height < 1) return false;
    std::vector<byte> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports an error by jumping back to this point. The encoded bytes are still only in
    // memory then, so there is no file to remove.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, M_PngWrite, M_PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int c = 0; c < 256; c++)
        colours[c] = {png_byte(palette[c] >> 16), png_byte(palette[c] >> 8), png_byte(palette[c])};
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    // Rows are packed, so row y starts y * width bytes in; palette indexes go out unchanged.
    for (int y = 0; y < height; y++) png_write_row(png, pixels + size_t(y) * size_t(width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (M_StoreWholeFile(path, out.data(), out.size())) return true;
    remove(path);
    return false;
}

// Tries the numbers upwards from 0 and takes the first gap: with 0000 and 0002 present the result
// is 0001. Extensions are counted apart, and on false out still holds the last name tried.
bool M_FreeShotName(const char *prefix, const char *extension, char *out, size_t size) {
    char found[4096];
    for (int i = 0; i < SHOT_MAXNUMBER; i++) {
        snprintf(out, size, "%sKRAG%04d.%s", prefix, i, extension);
        if (!I_FindFile(out, found, sizeof(found))) return true;
    }
    return false;
}

static CVar *cv_shottype;

void M_ScreenShot(const char *name) {
    const Surface *s = Screen.surface;
    if (!s) {
        C_Print(PRINT_HIGH, "M_ScreenShot: There is no screen yet\n");
        return;
    }
    bool indexed = s->bits == 8;
    std::string path;
    if (name && *name) {
        path = name;
    } else {
        std::string prefix =
            M_FindArg("-cdrom") ? std::string(I_UserDataDirectory()) + "velkadat/" : I_UserFilesDirectory();
        char freename[4200];
        const char *kind = C_CachedText(&cv_shottype, "screenshot_type", "pcx");
        if (!M_FreeShotName(prefix.c_str(),
                            !strcasecmp(kind, "png") ? "png"
                            : indexed                ? "pcx"
                                                     : "tga",
                            freename, sizeof(freename))) {
            C_Print(PRINT_HIGH, "M_ScreenShot: Delete some screenshots\n");
            return;
        }
        path = freename;
    }
    // Both writers take one palette index per pixel, so a deeper screen is refused before the
    // copy.
    if (!indexed) {
        C_Print(PRINT_HIGH, "M_ScreenShot: Only 8-bit screens are written\n");
        return;
    }
    std::vector<byte> pixels((size_t)s->width * s->height);
    I_CopyScreen(pixels.data());
    size_t len = path.size();
    // The ending decides the format even for a given name. The length must exceed 4, so "a.png" is
    // a PNG but a bare ".png" is written as PCX.
    bool png = len > 4 && !strcasecmp(path.c_str() + len - 4, ".png");
    bool written = png ? M_WritePNG(path.c_str(), pixels.data(), s->width, s->height, I_DisplayPalette())
                       : M_WritePCX(path.c_str(), pixels.data(), s->width, s->height, I_DisplayPalette());
    if (!written) {
        C_Print(PRINT_HIGH, "M_ScreenShot: Could not write %s\n", path.c_str());
        return;
    }
    C_Print(PRINT_HIGH, "screen shot\n");
}

// A name that the game asked for (from the menu, a demo or a peer) names a
// file of the current directory only.
static bool M_PlainFileName(const char *name) {
    return !strchr(name, '/') && !strchr(name, '\\') && strcmp(name, ".") && strcmp(name, "..");
}

void M_PendingScreenShot(const char *name) {
    // An empty or null name skips the check because M_ScreenShot then picks the name itself.
    if (name && *name && !M_PlainFileName(name)) {
        C_Print(PRINT_HIGH, "M_ScreenShot: %s is not a plain file name\n", name);
        return;
    }
    M_ScreenShot(name);
}

// The command takes the shot at once, of the frame last shown, so that a
// command after it (even "quit") cannot come first.
static void Cmd_ScreenShot(Player *, int argc, char **argv) { M_ScreenShot(argc > 1 ? argv[1] : nullptr); }

static const CommandDef shotcommands[] = {
    {"screenshot", Cmd_ScreenShot},
    {nullptr, nullptr},
};

void M_InitScreenShots() {
    C_RegisterCommandTable(shotcommands);
    // Only "png", in either letter case, selects PNG; another value gives PCX on an 8-bit screen.
    C_CreateCVar("screenshot_type", "pcx", CVAR_ARCHIVE);
}
