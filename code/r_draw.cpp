// r_draw: the column and span drawers, the four-column buffer, masked posts and the reduced-detail expansion.
#include "r_draw.h"

#include <cstring>

#include "m_alloc.h"
#include "r_main.h"
#include "v_palette.h"
#include "v_video.h"

ColumnDraw Dc;
SpanDraw Ds;

DrawFunc R_ColumnFunc, R_FuzzColumnFunc, R_TransColumnFunc, R_TranslatedColumnFunc, R_TlatedTransColumnFunc,
    R_SpanFunc, R_WallColumnFunc, R_PlaneSpanFunc, R_PieceFunc;
int ColumnMethod = 1;

byte **RowStart;
int *ColumnOffset;
int DrawPitch;

int FuzzOffsets[64];
int FuzzPos;

static const signed char fuzzsigns[64] = {
    1,  -1, 1, -1, 1,  1, -1, 1, 1,  -1, 1, 1,  1,  -1, 1, 1,  1,  -1, -1, -1, -1, 1,
    -1, -1, 1, 1,  1,  1, -1, 1, -1, 1,  1, -1, -1, 1,  1, -1, -1, -1, -1, 1,  1,  1,
    1,  -1, 1, 1,  -1, 1, 1,  1, -1, 1,  1, 1,  -1, 1,  1, -1, 1,  1,  -1, 1,
};

//
// Pixel write-outs shared by the column drawers and the buffer.
//

enum { PX_MAPPED, PX_COPY, PX_TRANSLATED, PX_TRANSLUCENT, PX_TLATEDTRANS };

static inline byte R_Blend(byte fg, byte bg, int level) {
    int f = level >> 10;  // level is 0..255 times 256; weight 0..63
    return V_BlendedIndex(BlendLevels[f][fg] + BlendLevels[64 - f][bg]);
}

template <int MODE>
static inline byte R_Pixel(byte texel, [[maybe_unused]] byte dest, [[maybe_unused]] const byte *cmap,
                           [[maybe_unused]] const byte *tlate, [[maybe_unused]] int level) {
    if constexpr (MODE == PX_MAPPED) return cmap[texel];
    else if constexpr (MODE == PX_COPY) return texel;
    else if constexpr (MODE == PX_TRANSLATED) return cmap[tlate[texel]];
    else if constexpr (MODE == PX_TRANSLUCENT) return R_Blend(cmap[texel], dest, level);
    else return R_Blend(cmap[tlate[texel]], dest, level);
}

//
// Column drawers.
//

// Rows yl..yh of the texel column stepped by iscale from the reference height.
template <int MODE>
static void R_ColumnLoop() {
    int count = Dc.yh - Dc.yl + 1;
    if (count <= 0) return;
    byte *dest = RowStart[Dc.yl] + ColumnOffset[Dc.x];
    const int pitch = DrawPitch;
    const Fixed step = Dc.iscale;
    // Unsigned, as the texel position wraps: far-off rows times a large step overflow an int.
    uint32_t frac = (uint32_t)Dc.texturemid + (uint32_t)(Dc.yl - CenterY) * (uint32_t)step;
    const byte *src = Dc.source, *cmap = Dc.colormap, *tlate = Dc.translation;
    const int level = Dc.translevel;
    const uint32_t mask = (uint32_t)Dc.mask;
    if (mask == 127 || mask == 255) {
        // The common heights: the index is a plain truncation.
        const uint32_t m = mask;
        while (count >= 4) {
            dest[0] = R_Pixel<MODE>(src[(frac >> 16) & m], dest[0], cmap, tlate, level);
            frac += step;
            dest[pitch] = R_Pixel<MODE>(src[(frac >> 16) & m], dest[pitch], cmap, tlate, level);
            frac += step;
            dest[2 * pitch] = R_Pixel<MODE>(src[(frac >> 16) & m], dest[2 * pitch], cmap, tlate, level);
            frac += step;
            dest[3 * pitch] = R_Pixel<MODE>(src[(frac >> 16) & m], dest[3 * pitch], cmap, tlate, level);
            frac += step;
            dest += 4 * pitch;
            count -= 4;
        }
    }
    for (; count > 0; count--) {
        *dest = R_Pixel<MODE>(src[(frac >> 16) & mask], *dest, cmap, tlate, level);
        dest += pitch;
        frac += step;
    }
}

void R_DrawColumn() { R_ColumnLoop<PX_MAPPED>(); }
void R_DrawUnlitColumn() { R_ColumnLoop<PX_COPY>(); }
void R_DrawTranslucentColumn() { R_ColumnLoop<PX_TRANSLUCENT>(); }
void R_DrawTranslatedColumn() { R_ColumnLoop<PX_TRANSLATED>(); }
void R_DrawTlatedTransColumn() { R_ColumnLoop<PX_TLATEDTRANS>(); }

void R_DrawSolidColumn() {
    int count = Dc.yh - Dc.yl + 1;
    if (count <= 0) return;
    byte *dest = RowStart[Dc.yl] + ColumnOffset[Dc.x];
    for (; count > 0; count--, dest += DrawPitch) *dest = (byte)Dc.color;
}

void R_DrawFuzzColumn() {
    int yl = Dc.yl < 1 ? 1 : Dc.yl;
    int yh = Dc.yh >= ViewHeight - 1 ? ViewHeight - 2 : Dc.yh;
    int count = yh - yl + 1;
    if (count <= 0) return;
    const byte *shade = DefaultColormap.maps + 6 * 256;
    byte *dest = RowStart[yl] + ColumnOffset[Dc.x];
    int pos = FuzzPos;
    for (int n = count; n > 0; n--, dest += DrawPitch) {
        *dest = shade[dest[FuzzOffsets[pos]]];
        pos = (pos + 1) & 63;
    }
    FuzzPos = (pos + 3) & 63;
}

//
// Span drawers.
//

template <bool SOLID>
static void R_SpanLoop() {
    byte *dest = RowStart[Ds.y] + ColumnOffset[Ds.x1];
    int count = Ds.x2 - Ds.x1 + 1;
    const int step = ColumnOffset[1] - ColumnOffset[0];  // the pixel step of the detail
    if constexpr (SOLID) {
        for (; count > 0; count--, dest += step) *dest = (byte)Ds.color;
        return;
    }
    const byte *src = Ds.source, *cmap = Ds.colormap;
    uint32_t xf = (uint32_t)Ds.xfrac, yf = (uint32_t)Ds.yfrac;
    const uint32_t xs = (uint32_t)Ds.xstep, ys = (uint32_t)Ds.ystep;
    if (step == 1) {
        for (; count >= 4; count -= 4, dest += 4) {
            dest[0] = cmap[src[((yf >> 10) & 0xfc0) | ((xf >> 16) & 63)]];
            xf += xs, yf += ys;
            dest[1] = cmap[src[((yf >> 10) & 0xfc0) | ((xf >> 16) & 63)]];
            xf += xs, yf += ys;
            dest[2] = cmap[src[((yf >> 10) & 0xfc0) | ((xf >> 16) & 63)]];
            xf += xs, yf += ys;
            dest[3] = cmap[src[((yf >> 10) & 0xfc0) | ((xf >> 16) & 63)]];
            xf += xs, yf += ys;
        }
    }
    for (; count > 0; count--, dest += step) {
        *dest = cmap[src[((yf >> 10) & 0xfc0) | ((xf >> 16) & 63)]];
        xf += xs, yf += ys;
    }
}

void R_DrawSpan() { R_SpanLoop<false>(); }
void R_DrawSolidSpan() { R_SpanLoop<true>(); }

void R_SelectDrawers() {
    R_ColumnFunc = R_DrawColumn;
    R_FuzzColumnFunc = R_DrawFuzzColumn;
    R_TransColumnFunc = R_DrawTranslucentColumn;
    R_TranslatedColumnFunc = R_DrawTranslatedColumn;
    R_TlatedTransColumnFunc = R_DrawTlatedTransColumn;
    R_SpanFunc = R_DrawSpan;
    R_WallColumnFunc = R_DrawColumn;
    R_PlaneSpanFunc = R_DrawSpan;
    for (int i = 0; i < 64; i++) FuzzOffsets[i] = fuzzsigns[i] * DrawPitch;
}

//
// The four-column buffer.
//

struct RowRange {
    int16_t yl, yh;
};

static byte *quadbuffer;         // 4 bytes per row
static RowRange *quadranges[4];  // per lane, in drawing order
static int quadcount[4];
static int quadrows;

void R_SizeQuadBuffer(int rows) {
    if (rows <= quadrows) return;
    // A lane holds at most one range per row (ranges of one lane do not overlap
    // in practice; adjacent pieces each take a slot).
    quadbuffer = (byte *)M_Realloc(quadbuffer, (size_t)rows * 4);
    for (int i = 0; i < 4; i++)
        quadranges[i] = (RowRange *)M_Realloc(quadranges[i], sizeof(RowRange) * (size_t)(rows + 1));
    quadrows = rows;
}

void R_BeginQuad() { quadcount[0] = quadcount[1] = quadcount[2] = quadcount[3] = 0; }

// Texels stepped into the buffer lane, four rows per round.
template <uint32_t MASK>
static inline void R_BufferTexels(byte *dest, const byte *src, uint32_t frac, uint32_t step, int count,
                                  uint32_t mask) {
    const uint32_t m = MASK ? MASK : mask;
    auto texel = [&](uint32_t f) { return src[(f >> 16) & m]; };
    for (; count >= 4; count -= 4, dest += 16) {
        dest[0] = texel(frac);
        frac += step;
        dest[4] = texel(frac);
        frac += step;
        dest[8] = texel(frac);
        frac += step;
        dest[12] = texel(frac);
        frac += step;
    }
    for (; count > 0; count--, dest += 4, frac += step) *dest = texel(frac);
}

const byte *QuadLight;
DrawFunc QuadSingle;

void R_DrawQuadPiece() {
    if (!QuadLight) QuadLight = Dc.colormap;
    Dc.colormap = QuadLight;
    QuadSingle();
}

void R_BufferColumn() {
    int yl = Dc.yl, yh = Dc.yh;
    if (yh < yl) return;
    int lane = Dc.x & 3;
    if (quadcount[lane] > quadrows) return;  // cannot happen with sound ranges
    quadranges[lane][quadcount[lane]++] = {(int16_t)yl, (int16_t)yh};
    byte *dest = quadbuffer + yl * 4 + lane;
    const uint32_t step = (uint32_t)Dc.iscale;
    uint32_t frac = (uint32_t)Dc.texturemid + (uint32_t)(yl - CenterY) * step;
    const int count = yh - yl + 1;
    const uint32_t mask = (uint32_t)Dc.mask;
    if (mask == 127) R_BufferTexels<127>(dest, Dc.source, frac, step, count, mask);
    else if (mask == 255) R_BufferTexels<255>(dest, Dc.source, frac, step, count, mask);
    else R_BufferTexels<0>(dest, Dc.source, frac, step, count, mask);
}

// Writes rows yl..yh of lanes first..first+count-1 to the screen, blended with what is there.
template <int MODE>
static void R_WriteLanes(int x, int first, int count, int yl, int yh) {
    const byte *src = quadbuffer + yl * 4 + first;
    byte *dest = RowStart[yl] + ColumnOffset[x + first];
    const byte *cmap = Dc.colormap, *tlate = Dc.translation;
    const int level = Dc.translevel, pitch = DrawPitch;
    for (int rows = yh - yl + 1; rows > 0; rows--, src += 4, dest += pitch)
        for (int i = 0; i < count; i++) dest[i] = R_Pixel<MODE>(src[i], dest[i], cmap, tlate, level);
}

// Merges the range lists of lanes first..first+count-1 from the top: rows every lane
// covers go out together, pairs of lanes 0-1 and 2-3 together, the rest alone.
static void R_FlushLanes(int x, int first, int count, int mode) {
    auto write = mode == QUAD_TLATEDTRANS ? R_WriteLanes<PX_TLATEDTRANS> : R_WriteLanes<PX_TRANSLUCENT>;
    int next[4] = {0, 0, 0, 0};
    int top[4];
    const int last = first + count;
    for (int l = first; l < last; l++)
        if (quadcount[l]) top[l] = quadranges[l][0].yl;
    for (;;) {
        int y = 0x7fff;
        for (int l = first; l < last; l++)
            if (next[l] < quadcount[l] && top[l] < y) y = top[l];
        if (y == 0x7fff) break;
        int covered = 0, end = 0x7fff;
        for (int l = first; l < last; l++) {
            if (next[l] >= quadcount[l]) continue;
            if (top[l] == y) {
                covered |= 1 << l;
                if (quadranges[l][next[l]].yh < end) end = quadranges[l][next[l]].yh;
            } else if (top[l] - 1 < end) {
                end = top[l] - 1;
            }
        }
        if (covered == 0xf) {
            write(x, 0, 4, y, end);
        } else {
            for (int pair = 0; pair < 4; pair += 2) {
                int bits = (covered >> pair) & 3;
                if (bits == 3) write(x, pair, 2, y, end);
                else if (bits == 1) write(x, pair, 1, y, end);
                else if (bits == 2) write(x, pair + 1, 1, y, end);
            }
        }
        for (int l = first; l < last; l++) {
            if (!(covered & (1 << l))) continue;
            // Later ranges may overlap earlier ones (scaled posts); the rows already
            // written are skipped.
            top[l] = end + 1;
            while (next[l] < quadcount[l] && top[l] > quadranges[l][next[l]].yh) {
                if (++next[l] < quadcount[l] && quadranges[l][next[l]].yl > end)
                    top[l] = quadranges[l][next[l]].yl;
            }
        }
    }
}

// x is the first column of the batch; the lanes are its columns AND 3.
void R_FlushQuad(int x, int mode) { R_FlushLanes(x & ~3, 0, 4, mode); }
void R_FlushPair(int lane, int x, int mode) { R_FlushLanes(x - lane, lane, 2, mode); }
void R_FlushColumn(int lane, int x, int mode) { R_FlushLanes(x - lane, lane, 1, mode); }

//
// Masked posts.
//

const int16_t *MaskedTopClip;
const int16_t *MaskedBottomClip;
Fixed MaskedScale;
int64_t MaskedTopScreen;

// Rows yl..yh of the post in hand from texel position mid at the centre row, step per row.
static void R_DrawPostRows(int64_t yl, int64_t yh, int64_t mid, Fixed step) {
    if (yl > yh) return;
    Dc.yl = (int)yl;
    Dc.yh = (int)yh;
    Dc.texturemid = (Fixed)(uint32_t)(uint64_t)mid;
    Dc.iscale = step;
    R_PieceFunc();
}

void R_DrawMaskedPosts(const byte *column) {
    const Fixed basemid = Dc.texturemid, step = Dc.iscale;
    const int x = Dc.x;
    for (; column[0] != 0xff; column += column[1] + 4) {
        int64_t top = MaskedTopScreen + (int64_t)MaskedScale * column[0];
        int64_t bottom = top + (int64_t)MaskedScale * column[1];
        int64_t yl = (top + 0xffff) >> 16, yh = (bottom - 1) >> 16;
        if (yh >= MaskedBottomClip[x]) yh = MaskedBottomClip[x] - 1;
        if (yl <= MaskedTopClip[x]) yl = MaskedTopClip[x] + 1;
        if (yl > yh) continue;
        Dc.source = column + 3;
        // The rows come from the post's screen placement, the texel positions from the centre row
        // and the step, each rounded its own way: an edge row can land a little before the first
        // texel or past the last one, and is drawn with that texel rather than reading outside.
        const int64_t mid = (int64_t)basemid - ((int64_t)column[0] << FRACBITS);
        const int64_t end = (int64_t)column[1] << FRACBITS;
        if (step <= 0) {
            int64_t at = mid + (yl - CenterY) * (int64_t)step;
            R_DrawPostRows(yl, yh, at < 0 ? 0 : at >= end ? end - 1 : at, 0);
            continue;
        }
        int64_t first = mid + (yl - CenterY) * (int64_t)step, last = mid + (yh - CenterY) * (int64_t)step;
        int64_t head = first >= 0 ? 0 : (step - 1 - first) / step;  // rows before the first texel
        int64_t tail = last < end ? 0 : (last - end) / step + 1;    // rows past the last
        if (head > yh - yl + 1) head = yh - yl + 1;
        if (tail > yh - yl + 1 - head) tail = yh - yl + 1 - head;
        R_DrawPostRows(yl, yl + head - 1, 0, 0);
        R_DrawPostRows(yl + head, yh - tail, mid, step);
        R_DrawPostRows(yh - tail + 1, yh, end - 1, 0);
    }
    Dc.texturemid = basemid;
    Dc.iscale = step;
}

//
// Reduced detail.
//

void R_ExpandReducedDetail() {
    int kind = DetailXShift * 2 + DetailYShift;
    if (!kind) return;
    const int width = ViewWidth << DetailXShift;
    for (int y = 0; y < ViewHeight; y++) {
        byte *row = RowStart[y] + ColumnOffset[0];
        if (DetailXShift) {
            int x = 0;
            for (; x + 4 <= width; x += 4) {
                uint32_t v;
                memcpy(&v, row + x, 4);
                v &= 0x00ff00ff;
                v |= v << 8;
                memcpy(row + x, &v, 4);
            }
            for (; x + 1 < width; x += 2) row[x + 1] = row[x];
        }
        if (DetailYShift) memcpy(row + ViewCanvas->pitch, row, (size_t)width);
    }
}

void R_ResetDrawers() {
    Dc = {};
    Ds = {};
    ColumnMethod = 1;
    FuzzPos = 0;
}
