// map_source: reads the text form of a map (sectors as outlines, line and thing statements)
// into MapData. tools/maps/FORMAT.md describes the format.
#include "map_source.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <vector>

#include "acs_asm.h"

namespace {

// A word of the source with the line it stood on. The line travels with the word through parsing,
// so errors found long after tokenizing still name the right place.
struct Token {
    std::string text;
    int line;
};

// A sector as written. Its place in Parser::sectors is also its number in MapData::sectors,
// because MS_BuildLines copies them over in order, so a side's sector number can index either
// list.
struct SourceSector {
    std::string name;
    MCSector sector;
    // An empty face means the neighbours' upper and lower parts facing this sector use walls
    // instead, as addSide works out in MS_BuildLines.
    std::string walls = "-", face;
    int wallflags = 0;
    std::vector<std::vector<MCVertex>> loops;  // the outline, then holes
    int line;
};

// What a line statement says about one side. An empty name means the statement left that texture
// alone. Offsets need their own flags because 0 is a valid offset.
struct SideEdit {
    std::string upper, lower, middle;
    bool xset = false, yset = false;
    int xoffset = 0, yoffset = 0;
};

// A line statement kept for later. It can't be applied while reading, since the map's lines exist
// only once all the outlines are known.
struct LineEdit {
    MCVertex a, b;
    int line;
    // These tell "special 0", which clears a value set by an earlier statement, from a statement
    // that gives no special at all.
    bool specialSet = false, tagSet = false, argsSet = false;
    int special = 0, tag = 0, flags = 0;
    uint8_t args[5] = {0, 0, 0, 0, 0};
    // Index 0 is the front and 1 the back, seen along a to b: the front lies on the right.
    SideEdit side[2];
};

// State shared by all the passes. Tokenizing fills tokens, MS_ParseStatements turns them into
// sectors, edits, things and script words, and the later passes build the lines in map from those
// lists. The map belongs to the caller.
struct Parser {
    std::string file;
    std::vector<Token> tokens;
    size_t pos = 0;
    std::map<std::string, std::string> vars;
    std::string error;
    MapData *map;
    std::vector<SourceSector> sectors;
    std::vector<LineEdit> edits;
    // Runs parallel to map->things: entry i is the source line of thing i, for the check at the
    // end of MS_ParseMap.
    std::vector<int> thingLines;
    std::vector<AcsWord> scriptWords;  // every script statement's words, assembled at the end
};

// These words are reserved: besides starting a statement, they end the key list of a sector, line
// or thing and the body of a script.
const char *const MS_Statements[] = {"map",  "format", "set",   "sector", "loop",
                                     "hole", "line",   "thing", "script"};

bool MS_IsStatement(const std::string &s) {
    for (const char *k : MS_Statements)
        if (s == k) return true;
    return false;
}

// Keeps just the first error, so a failure reported later can't hide its cause. It returns false
// so that callers can fail and return in one step.
bool MS_Fail(Parser &p, int line, const std::string &msg) {
    if (p.error.empty()) p.error = p.file + ":" + std::to_string(line) + ": " + msg;
    return false;
}

// Splits the whole text at once. A # ends a word as well as starting a comment, so "64#wide" gives
// the word 64, but inside quotes it is ordinary text.
void MS_Tokenize(Parser &p, const std::string &text) {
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
            // The newline was handled above, so this takes the other blanks. The unsigned cast
            // keeps bytes above 127 as parts of words instead of negative values that would count
            // as blanks.
            i++;
        } else if (c == '"') {  // a script's text, one word up to the closing quote on the line
            // The quotes stay in the word, so a quoted "line" is not mistaken for the statement
            // line, and a quoted $ is not replaced.
            size_t start = i++;
            while (i < text.size() && text[i] != '\n' && text[i] != '"') i++;
            // An unclosed quote stops before the newline, which the main loop then still counts.
            if (i < text.size() && text[i] == '"') i++;
            p.tokens.push_back({text.substr(start, i - start), line});
        } else {
            size_t start = i;
            while (i < text.size() && (unsigned char)text[i] > ' ' && text[i] != '#') i++;
            p.tokens.push_back({text.substr(start, i - start), line});
        }
    }
}

bool MS_AtEnd(const Parser &p) { return p.pos >= p.tokens.size(); }
// At the end of the tokens this gives the last word's line, or 1 for an empty source, so a message
// about a missing word still has a place to point at.
int MS_Line(const Parser &p) {
    return MS_AtEnd(p) ? (p.tokens.empty() ? 1 : p.tokens.back().line) : p.tokens[p.pos].line;
}

// The next token with $NAME replaced by the value given by "set".
bool MS_Word(Parser &p, std::string &out) {
    if (MS_AtEnd(p)) return MS_Fail(p, MS_Line(p), "unexpected end of file");
    const Token &t = p.tokens[p.pos++];
    out = t.text;
    // Replacement happens once, and for a whole word that starts with $: after "set W 128", $W
    // gives 128, while -$W stays as it is. A lone $ is left alone too.
    if (out.size() > 1 && out[0] == '$') {
        auto it = p.vars.find(out.substr(1));
        if (it == p.vars.end()) return MS_Fail(p, t.line, "unknown name " + out);
        out = it->second;
    }
    return true;
}

// Accepts the word only when all of it is a number: "12a" and "-" fail because strtol stops before
// the end. v is left unchanged on failure.
bool MS_ParseInt(const std::string &s, int &v) {
    if (s.empty()) return false;
    char *end;
    // Decimal, or hexadecimal after 0x (a leading zero does not mean octal).
    bool hex = s.find("0x") == (s[0] == '-' ? 1u : 0u) || s.find("0X") == (s[0] == '-' ? 1u : 0u);
    // The base is chosen here rather than by strtol, so "010" is 10 and "-0x10" is -16.
    long n = strtol(s.c_str(), &end, hex ? 16 : 10);
    if (*end != 0 || n < -2147483647L || n > 2147483647L) return false;
    v = (int)n;
    return true;
}

// The default range is that of a signed 16-bit value, which suits coordinates, heights and
// offsets. Other callers pass their own limits.
bool MS_Number(Parser &p, int &v, int lo = -32768, int hi = 32767) {
    // Taken before MS_Word moves on, so that the message names the line of the number and not that
    // of the word after it.
    int line = MS_Line(p);
    std::string s;
    if (!MS_Word(p, s)) return false;
    if (!MS_ParseInt(s, v)) return MS_Fail(p, line, "expected a number, found \"" + s + "\"");
    if (v < lo || v > hi)
        return MS_Fail(p, line, s + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return true;
}

// Texture, flat and map names are stored in upper case. The limit applies after $ replacement, so
// a long variable name with a short value is accepted.
bool MS_Name(Parser &p, std::string &name) {
    int line = MS_Line(p);
    if (!MS_Word(p, name)) return false;
    if (name.size() > 8) return MS_Fail(p, line, "name \"" + name + "\" is longer than 8 characters");
    for (char &c : name) c = (char)toupper((unsigned char)c);
    return true;
}

// True while the statement has more keys.
bool MS_MoreKeys(const Parser &p) { return !MS_AtEnd(p) && !MS_IsStatement(p.tokens[p.pos].text); }

// Loops take points until a word that cannot be a number.
bool MS_LooksNumeric(const std::string &s) {
    char c = s[0];
    return c == '$' || c == '-' || c == '+' || (c >= '0' && c <= '9');
}

bool MS_Args(Parser &p, uint8_t args[5]) {
    for (int i = 0; i < 5; i++) {
        int v;
        if (!MS_Number(p, v, 0, 255)) return false;
        args[i] = (uint8_t)v;
    }
    return true;
}

std::string MS_Point(const MCVertex &v) {
    return "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
}

// Tells which side of a to b the point c is on: 1 left, -1 right, 0 on the infinite line. For
// (0,0) to (64,0) and c at (0,64) the product is 64 * 64, so 1. The products need 64 bits, since
// differences of 16-bit coordinates can reach 65535.
int MS_Orient(const MCVertex &a, const MCVertex &b, const MCVertex &c) {
    int64_t v = (int64_t)(b.x - a.x) * (c.y - a.y) - (int64_t)(b.y - a.y) * (c.x - a.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Tests just the box around a and b, ends included. It means "on the segment" when MS_Orient has
// also given 0.
bool MS_Within(const MCVertex &a, const MCVertex &b, const MCVertex &c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

// Reads the name and keys up to the next statement word. The outline comes in a separate loop
// statement, which attaches to the sector read last.
bool MS_ParseSector(Parser &p, int line) {
    SourceSector s;
    s.line = line;
    if (!MS_Word(p, s.name)) return false;
    // Compared exactly, case included, as sector names are not passed through MS_Name.
    for (const SourceSector &o : p.sectors)
        if (o.name == s.name) return MS_Fail(p, line, "sector " + s.name + " is defined twice");
    s.sector.floorflat = "FLOOR1";
    s.sector.ceilingflat = "CEIL1";
    while (MS_MoreKeys(p)) {
        int kline = MS_Line(p);
        std::string key;
        if (!MS_Word(p, key)) return false;
        bool ok;
        if (key == "floor") ok = MS_Number(p, s.sector.floorheight);
        else if (key == "ceiling") ok = MS_Number(p, s.sector.ceilingheight);
        else if (key == "floorflat") ok = MS_Name(p, s.sector.floorflat);
        else if (key == "ceilingflat") ok = MS_Name(p, s.sector.ceilingflat);
        else if (key == "light") ok = MS_Number(p, s.sector.light, 0, 255);
        else if (key == "special") ok = MS_Number(p, s.sector.special, 0, 65535);
        else if (key == "tag") ok = MS_Number(p, s.sector.tag, 0, 65535);
        else if (key == "walls") ok = MS_Name(p, s.walls);
        else if (key == "face") ok = MS_Name(p, s.face);
        else if (key == "wallflags") ok = MS_Number(p, s.wallflags, 0, 65535);
        else return MS_Fail(p, kline, "unknown sector key \"" + key + "\"");
        if (!ok) return false;
    }
    p.sectors.push_back(s);
    return true;
}

// Adds an outline or a hole to the latest sector, after bringing it to the winding that the edge
// matching in MS_BuildLines depends on.
bool MS_ParseLoop(Parser &p, int line, bool hole) {
    if (p.sectors.empty()) return MS_Fail(p, line, "a loop needs a sector before it");
    SourceSector &s = p.sectors.back();
    if (hole && s.loops.empty())
        return MS_Fail(p, line, "sector " + s.name + " needs its outline before a hole");
    if (!hole && !s.loops.empty())
        return MS_Fail(p, line, "sector " + s.name + " has two outlines; use hole");
    std::vector<MCVertex> loop;
    while (!MS_AtEnd(p) && MS_LooksNumeric(p.tokens[p.pos].text)) {
        MCVertex v;
        if (!MS_Number(p, v.x) || !MS_Number(p, v.y)) return false;
        loop.push_back(v);
    }
    if (loop.size() < 3) return MS_Fail(p, line, "a loop needs at least three points");
    // Sums twice the signed area, positive for anticlockwise loops. The square (0,0) (64,0)
    // (64,64) (0,64) gives 8192, twice 4096.
    int64_t area = 0;
    for (size_t i = 0; i < loop.size(); i++) {
        const MCVertex &a = loop[i], &b = loop[(i + 1) % loop.size()];
        // Compares neighbours, the last point with the first among them, so a loop must not end by
        // repeating its starting point. This also rules out edges of zero length.
        if (a.x == b.x && a.y == b.y) return MS_Fail(p, line, "a loop repeats a point");
        area += (int64_t)a.x * b.y - (int64_t)b.x * a.y;
    }
    if (area == 0) return MS_Fail(p, line, "a loop encloses no area");
    if (hole) {
        // A hole lies within the outline (its corners may touch it).
        const std::vector<MCVertex> &outline = s.loops[0];
        for (const MCVertex &v : loop) {
            // An even-odd count of outline edges crossed to the right of the corner. Points on the
            // outline are found separately, because the count is not dependable there.
            bool on = false, inside = false;
            for (size_t i = 0; i < outline.size(); i++) {
                const MCVertex &a = outline[i], &b = outline[(i + 1) % outline.size()];
                if (MS_Orient(a, b, v) == 0 && MS_Within(a, b, v)) on = true;
                // One end counts as below when level with the corner and the other as above, so a
                // ray through a vertex is not counted twice and horizontal edges are skipped,
                // which also avoids a division by zero.
                if ((a.y <= v.y) != (b.y <= v.y) &&
                    a.x + (double)(v.y - a.y) * (b.x - a.x) / (double)(b.y - a.y) > v.x)
                    inside = !inside;
            }
            if (!on && !inside)
                return MS_Fail(
                    p, line,
                    "the hole's corner " + MS_Point(v) + " lies outside the outline of sector " + s.name);
        }
    }
    // Walls are walked with the sector on the right: outlines clockwise, holes anticlockwise.
    if ((area > 0) != hole) std::reverse(loop.begin(), loop.end());
    s.loops.push_back(loop);
    return true;
}

struct FlagWord {
    const char *name;
    int flag;
};
const FlagWord MS_LineFlags[] = {{"blocking", ML_BLOCKING},   {"blockmonsters", ML_BLOCKMONSTERS},
                                 {"unpegtop", ML_DONTPEGTOP}, {"unpegbottom", ML_DONTPEGBOTTOM},
                                 {"secret", ML_SECRET},       {"blocksound", ML_SOUNDBLOCK},
                                 {"hidden", ML_DONTDRAW},     {"mapped", ML_MAPPED}};
// The position in this list is the number written into the line flags, so the order matters: cross
// is 0, use is 1, usethrough is 6.
const char *const MS_Kinds[] = {"cross", "use", "monstercross", "impact", "push", "pcross", "usethrough"};

// Collects the statement into a LineEdit without looking for the line it names; MS_ApplyEdits does
// that. Keys may come in any order.
bool MS_ParseLine(Parser &p, int line) {
    LineEdit e;
    e.line = line;
    if (!MS_Number(p, e.a.x) || !MS_Number(p, e.a.y) || !MS_Number(p, e.b.x) || !MS_Number(p, e.b.y))
        return false;
    if (e.a.x == e.b.x && e.a.y == e.b.y)
        return MS_Fail(p, line, "a line statement needs two different points");
    while (MS_MoreKeys(p)) {
        int kline = MS_Line(p);
        std::string key;
        if (!MS_Word(p, key)) return false;
        bool ok = true;
        const FlagWord *fw = nullptr;
        for (const FlagWord &f : MS_LineFlags)
            if (key == f.name) fw = &f;
        if (fw) {
            // Flag words and "flags" values add up within a statement, and MS_EditLine adds the
            // sum to the flags the line already has, so a statement can set a bit but not clear
            // one.
            e.flags |= fw->flag;
        } else if (key == "special") {
            e.specialSet = true;
            ok = MS_Number(p, e.special, 0, p.map->extended ? 255 : 65535);
        } else if (key == "tag") {
            if (p.map->extended) return MS_Fail(p, kline, "extended maps give a line arguments, not a tag");
            e.tagSet = true;
            ok = MS_Number(p, e.tag, 0, 65535);
        } else if (key == "args") {
            if (!p.map->extended) return MS_Fail(p, kline, "classic maps give a line a tag, not arguments");
            e.argsSet = true;
            ok = MS_Args(p, e.args);
        } else if (key == "flags") {
            int f;
            ok = MS_Number(p, f, 0, 65535);
            e.flags |= f;
        } else if (key == "trigger" || key == "repeat" || key == "monsters") {
            if (!p.map->extended) return MS_Fail(p, kline, "\"" + key + "\" belongs to extended maps");
            if (key == "repeat") {
                e.flags |= ML_REPEAT_SPECIAL;
            } else if (key == "monsters") {
                e.flags |= ML_MONSTERSCANACTIVATE;
            } else {
                std::string kind;
                if (!MS_Word(p, kind)) return false;
                int k = -1;
                for (int i = 0; i < 7; i++)
                    if (kind == MS_Kinds[i]) k = i;
                if (k < 0) return MS_Fail(p, kline, "unknown trigger \"" + kind + "\"");
                // Shifts the kind's position into its field: "use" puts 1 there, and "cross" adds
                // no bits because its number is 0.
                e.flags |= k << ML_SPAC_SHIFT;
            }
        } else if (key.rfind("front.", 0) == 0 || key.rfind("back.", 0) == 0) {
            SideEdit &s = e.side[key[0] == 'b' ? 1 : 0];
            // The part after the dot is looked up the same way for both sides; the first letter of
            // the key has already chosen which side is edited.
            std::string part = key.substr(key.find('.') + 1);
            if (part == "upper") ok = MS_Name(p, s.upper);
            else if (part == "lower") ok = MS_Name(p, s.lower);
            else if (part == "mid") ok = MS_Name(p, s.middle);
            else if (part == "xoff") ok = (s.xset = true, MS_Number(p, s.xoffset));
            else if (part == "yoff") ok = (s.yset = true, MS_Number(p, s.yoffset));
            else return MS_Fail(p, kline, "unknown side key \"" + key + "\"");
        } else {
            return MS_Fail(p, kline, "unknown line key \"" + key + "\"");
        }
        if (!ok) return false;
    }
    p.edits.push_back(e);
    return true;
}

// A thing goes straight into the map, as it depends on no lines. Whether it stands in a sector is
// checked at the end of MS_ParseMap.
bool MS_ParseThing(Parser &p, int line) {
    MCThing t;
    // The default depends on the format. A "flags" key replaces it, while "ambush" adds to what is
    // there, so "ambush" belongs after "flags" when both are given.
    if (p.map->extended) t.flags = 0x7E7;
    if (!MS_Number(p, t.x) || !MS_Number(p, t.y)) return false;
    std::string key;
    if (!MS_Word(p, key)) return false;
    if (key != "type") return MS_Fail(p, line, "a thing needs \"type\" after its position");
    if (!MS_Number(p, t.type, 0, 32767)) return false;
    while (MS_MoreKeys(p)) {
        int kline = MS_Line(p);
        if (!MS_Word(p, key)) return false;
        bool ok = true;
        bool extendedOnly = key == "tid" || key == "z" || key == "special" || key == "args";
        if (extendedOnly && !p.map->extended)
            return MS_Fail(p, kline, "\"" + key + "\" belongs to extended maps");
        if (key == "angle") ok = MS_Number(p, t.angle);
        else if (key == "flags") ok = MS_Number(p, t.flags, 0, 65535);
        else if (key == "ambush") t.flags |= 8;
        else if (key == "tid") ok = MS_Number(p, t.tid);
        else if (key == "z") ok = MS_Number(p, t.z);
        else if (key == "special") ok = MS_Number(p, t.special, 0, 255);
        else if (key == "args") ok = MS_Args(p, t.args);
        else return MS_Fail(p, kline, "unknown thing key \"" + key + "\"");
        if (!ok) return false;
    }
    p.map->things.push_back(t);
    p.thingLines.push_back(line);
    return true;
}

// Reads the statements in order. Variables and the format act from where they stand, so they have
// to come before the statements that use them.
bool MS_ParseStatements(Parser &p) {
    bool formatSeen = false;
    while (!MS_AtEnd(p)) {
        int line = MS_Line(p);
        std::string word = p.tokens[p.pos++].text;
        bool ok;
        if (word == "map") {
            ok = MS_Name(p, p.map->name);
        } else if (word == "format") {
            std::string f;
            ok = MS_Word(p, f);
            if (ok && f != "classic" && f != "extended")
                return MS_Fail(p, line, "format is classic or extended");
            // Lines, things and scripts read map->extended as they are parsed, so a later change
            // of format would leave earlier contents read under the other rules. A "set" may come
            // before it.
            if (ok && (formatSeen || !p.sectors.empty() || !p.edits.empty() || !p.map->things.empty()))
                return MS_Fail(p, line, "format must come once, before the map's contents");
            formatSeen = true;
            p.map->extended = f == "extended";
        } else if (word == "set") {
            std::string name, value;
            ok = MS_Word(p, name) && MS_Word(p, value);
            // The value was already replaced by MS_Word, so "set B $A" stores what A holds now,
            // and setting A again later does not change B.
            if (ok) p.vars[name] = value;
        } else if (word == "sector") {
            ok = MS_ParseSector(p, line);
        } else if (word == "loop" || word == "hole") {
            ok = MS_ParseLoop(p, line, word == "hole");
        } else if (word == "line") {
            ok = MS_ParseLine(p, line);
        } else if (word == "thing") {
            ok = MS_ParseThing(p, line);
        } else if (word == "script") {
            if (!p.map->extended) return MS_Fail(p, line, "scripts belong to extended maps");
            // The word "script" is stored too, so the joined list still shows where each script
            // begins.
            p.scriptWords.push_back({word, line});
            while (!MS_AtEnd(p) && !MS_IsStatement(p.tokens[p.pos].text)) {
                std::string w;
                int wline = MS_Line(p);
                if (!MS_Word(p, w)) return false;
                p.scriptWords.push_back({w, wline});
            }
            ok = true;
        } else {
            return MS_Fail(p, line, "unknown statement \"" + word + "\"");
        }
        if (!ok) return false;
    }
    if (p.map->name.empty()) return MS_Fail(p, 1, "the map has no \"map\" statement");
    std::string scripterror;
    // All the scripts go to the assembler in one call, after the last statement. The line number
    // is read from five characters into its message and the text from behind the first ": ", so
    // that MS_Fail can put them in the usual form.
    if (!p.scriptWords.empty() && !ACS_AssembleWords(p.scriptWords, p.map->behavior, scripterror))
        return MS_Fail(p, std::atoi(scripterror.c_str() + 5), scripterror.substr(scripterror.find(": ") + 2));
    // Later passes use loops[0] without testing it, so a sector without an outline has to be
    // refused here.
    for (const SourceSector &s : p.sectors)
        if (s.loops.empty()) return MS_Fail(p, s.line, "sector " + s.name + " has no outline");
    return true;
}

// A directed piece of an outline between two vertex numbers, with its sector on the right.
struct Edge {
    int a, b, sector;
};

// Sector outlines become vertices, sides and lines: an edge that two sectors share becomes one
// two-sided line, and edges are split where other outlines meet them.
bool MS_BuildLines(Parser &p) {
    MapData &m = *p.map;
    std::map<std::pair<int, int>, int> vertexAt;
    // Gives a point its vertex number, adding it the first time. Equal points share a number,
    // which lets edges of different sectors be matched by number.
    auto vertex = [&](const MCVertex &v) {
        auto it = vertexAt.find({v.x, v.y});
        if (it != vertexAt.end()) return it->second;
        m.vertices.push_back(v);
        return vertexAt[{v.x, v.y}] = (int)m.vertices.size() - 1;
    };
    for (const SourceSector &s : p.sectors)
        for (const auto &loop : s.loops)
            for (const MCVertex &v : loop) vertex(v);
    // The ends of line statements that fall on an outline split it there.
    for (const LineEdit &e : p.edits)
        for (const MCVertex &v : {e.a, e.b}) {
            // Points that lie on no outline are left out here. They may be the ends of a free
            // trigger line, and MS_AddFreeLine adds those itself.
            bool onEdge = false;
            for (const SourceSector &s : p.sectors)
                for (const auto &loop : s.loops)
                    for (size_t i = 0; i < loop.size() && !onEdge; i++)
                        onEdge = MS_Orient(loop[i], loop[(i + 1) % loop.size()], v) == 0 &&
                                 MS_Within(loop[i], loop[(i + 1) % loop.size()], v);
            if (onEdge) vertex(v);
        }
    // Vertices by 256-unit cell, to find those lying on an edge.
    std::map<std::pair<int, int>, std::vector<int>> cells;
    // Filled after the outline corners and the statement ends are known, since edges are split
    // just at vertices found in these cells. The shift rounds down, so x = -1 falls in cell -1,
    // 255 in cell 0 and 256 in cell 1.
    for (size_t i = 0; i < m.vertices.size(); i++)
        cells[{m.vertices[i].x >> 8, m.vertices[i].y >> 8}].push_back((int)i);
    std::vector<Edge> edges;
    for (size_t si = 0; si < p.sectors.size(); si++) {
        m.sectors.push_back(p.sectors[si].sector);
        for (const auto &loop : p.sectors[si].loops)
            for (size_t i = 0; i < loop.size(); i++) {
                const MCVertex &a = loop[i], &b = loop[(i + 1) % loop.size()];
                // Vertices strictly between the ends, each with its distance along the edge times
                // the edge's length. On (0,0) to (128,0), a vertex at (64,0) gets 64 * 128 = 8192.
                std::vector<std::pair<int64_t, int>> inner;
                for (int cx = std::min(a.x, b.x) >> 8; cx <= std::max(a.x, b.x) >> 8; cx++)
                    for (int cy = std::min(a.y, b.y) >> 8; cy <= std::max(a.y, b.y) >> 8; cy++) {
                        auto it = cells.find({cx, cy});
                        if (it == cells.end()) continue;
                        for (int vi : it->second) {
                            const MCVertex &c = m.vertices[vi];
                            if ((c.x == a.x && c.y == a.y) || (c.x == b.x && c.y == b.y)) continue;
                            if (MS_Orient(a, b, c) != 0 || !MS_Within(a, b, c)) continue;
                            inner.push_back(
                                {(int64_t)(c.x - a.x) * (b.x - a.x) + (int64_t)(c.y - a.y) * (b.y - a.y),
                                 vi});
                        }
                    }
                // Puts the vertices in order from a to b, so the pieces below join end to end and
                // keep the edge's direction.
                std::sort(inner.begin(), inner.end());
                int prev = vertex(a);
                for (const auto &in : inner) {
                    edges.push_back({prev, in.second, (int)si});
                    prev = in.second;
                }
                edges.push_back({prev, vertex(b), (int)si});
            }
    }
    // The smaller vertex number comes first in the key, so the two directions of one wall land in
    // the same group.
    std::map<std::pair<int, int>, std::vector<int>> byEnds;
    for (size_t i = 0; i < edges.size(); i++)
        byEnds[{std::min(edges[i].a, edges[i].b), std::max(edges[i].a, edges[i].b)}].push_back((int)i);
    // Makes a side for a sector. The wall of a one-sided line has the sector's own walls texture,
    // while the upper and lower parts of a two-sided line take theirs from the sector across,
    // whose step they show.
    auto addSide = [&](int sector, int other) {
        MCSide side;
        side.sector = sector;
        const SourceSector &own = p.sectors[sector];
        if (other < 0) {
            side.middle = own.walls;
        } else {
            const SourceSector &o = p.sectors[other];
            side.upper = side.lower = o.face.empty() ? o.walls : o.face;
        }
        m.sides.push_back(side);
        return (int)m.sides.size() - 1;
    };
    for (size_t i = 0; i < edges.size(); i++) {
        const Edge &e = edges[i];
        const std::vector<int> &group = byEnds[{std::min(e.a, e.b), std::max(e.a, e.b)}];
        // The first edge of a group makes the line for all of them. The others are skipped, so a
        // shared wall is written once.
        if (group[0] != (int)i) continue;
        MCLine l;
        l.v1 = e.a;
        l.v2 = e.b;
        const std::string where = MS_Point(m.vertices[e.a]) + "-" + MS_Point(m.vertices[e.b]);
        // With the sector on the right of each edge, true neighbours run along a shared wall in
        // opposite directions. Two edges starting at the same vertex have their sectors on the
        // same side, which means an overlap, as do more than two edges.
        if (group.size() > 2 || (group.size() == 2 && edges[group[1]].a == e.a)) {
            const SourceSector &s1 = p.sectors[e.sector], &s2 = p.sectors[edges[group[1]].sector];
            return MS_Fail(p, s2.line, "sectors " + s1.name + " and " + s2.name + " overlap along " + where);
        }
        if (group.size() == 1) {
            l.front = addSide(e.sector, -1);
            // The sector's wallflags go on one-sided lines; a line shared by two sectors starts
            // with just the two-sided flag.
            l.flags = ML_BLOCKING | p.sectors[e.sector].wallflags;
        } else {
            int other = edges[group[1]].sector;
            l.front = addSide(e.sector, other);
            l.back = addSide(other, e.sector);
            l.flags = ML_TWOSIDED;
        }
        m.lines.push_back(l);
    }
    return true;
}

// Sets what the statement gives on one matching line.
bool MS_EditLine(Parser &p, const LineEdit &e, MCLine &l) {
    MapData &m = *p.map;
    const MCVertex &a = m.vertices[l.v1], &b = m.vertices[l.v2];
    // The statement's direction chooses the front of a two-sided line.
    int64_t dot = (int64_t)(b.x - a.x) * (e.b.x - e.a.x) + (int64_t)(b.y - a.y) * (e.b.y - e.a.y);
    // Ends and sides are swapped together, so each side keeps facing its sector. A one-sided line
    // is never turned, because its front must stay towards its one sector.
    if (l.back >= 0 && dot < 0) {
        std::swap(l.v1, l.v2);
        std::swap(l.front, l.back);
    }
    if (e.specialSet) l.special = e.special;
    if (e.tagSet) l.tag = e.tag;
    if (e.argsSet) std::copy(e.args, e.args + 5, l.args);
    l.flags |= e.flags;
    for (int k = 0; k < 2; k++) {
        const SideEdit &se = e.side[k];
        bool any = !se.upper.empty() || !se.lower.empty() || !se.middle.empty() || se.xset || se.yset;
        if (!any) continue;
        // Looked up after the swap, so "front." means the right side in the statement's direction
        // on a two-sided line.
        int sn = k ? l.back : l.front;
        if (sn < 0)
            return MS_Fail(p, e.line,
                           "the line at " + MS_Point(m.vertices[l.v1]) + "-" + MS_Point(m.vertices[l.v2]) +
                               " has no back side");
        MCSide &side = m.sides[sn];
        if (!se.upper.empty()) side.upper = se.upper;
        if (!se.lower.empty()) side.lower = se.lower;
        if (!se.middle.empty()) side.middle = se.middle;
        if (se.xset) side.xoffset = se.xoffset;
        if (se.yset) side.yoffset = se.yoffset;
    }
    return true;
}

// A statement that matches no wall but lies wholly inside one sector, touching nothing, makes a
// line of its own with that sector on both sides (a trigger line); -1 when it cannot.
int MS_AddFreeLine(MapData &m, const LineEdit &e) {
    for (const MCLine &l : m.lines) {
        const MCVertex &a = m.vertices[l.v1], &b = m.vertices[l.v2];
        int o1 = MS_Orient(a, b, e.a), o2 = MS_Orient(a, b, e.b), o3 = MS_Orient(e.a, e.b, a),
            o4 = MS_Orient(e.a, e.b, b);
        // Each pair of products tests whether one segment's ends lie on different sides of the
        // other's line, or on it. Both together mean that the segments meet, apart from the
        // collinear case, where all the values are 0.
        if (o1 * o2 <= 0 && o3 * o4 <= 0) {
            // Touching or crossing, unless they are collinear and apart.
            bool collinearApart = o1 == 0 && o2 == 0 && !MS_Within(a, b, e.a) && !MS_Within(a, b, e.b) &&
                                  !MS_Within(e.a, e.b, a) && !MS_Within(e.a, e.b, b);
            if (!collinearApart) return -1;
        }
    }
    // The small shift moves the probe off whole and half coordinates, so it doesn't land on a
    // vertex or on a horizontal or vertical wall, where MS_SectorAt could give either side.
    double mx = (e.a.x + e.b.x) / 2.0 + 0.125, my = (e.a.y + e.b.y) / 2.0 + 0.125;
    int sector = MS_SectorAt(m, mx, my);
    if (sector < 0 || MS_SectorAt(m, e.a.x + 0.125, e.a.y + 0.125) != sector ||
        MS_SectorAt(m, e.b.x + 0.125, e.b.y + 0.125) != sector)
        return -1;
    // No search for equal vertices is needed: a point shared with a line's end would have counted
    // as touching above.
    m.vertices.push_back(e.a);
    m.vertices.push_back(e.b);
    MCSide side;
    side.sector = sector;
    m.sides.push_back(side);
    m.sides.push_back(side);
    MCLine l;
    l.v1 = (int)m.vertices.size() - 2;
    l.v2 = (int)m.vertices.size() - 1;
    l.front = (int)m.sides.size() - 2;
    l.back = (int)m.sides.size() - 1;
    l.flags = ML_TWOSIDED;
    m.lines.push_back(l);
    // Returns a number rather than a pointer, since adding to m.lines can move its elements.
    return (int)m.lines.size() - 1;
}

// Applies the statements in source order to each line lying wholly within their segment. For a
// wall (0,0) to (256,0) and a statement (64,0) to (128,0), MS_BuildLines has already cut the wall
// at 64 and 128, so just the middle piece matches. A statement may also cover several walls in a
// row.
bool MS_ApplyEdits(Parser &p) {
    MapData &m = *p.map;
    for (const LineEdit &e : p.edits) {
        int matched = 0;
        for (MCLine &l : m.lines) {
            const MCVertex &a = m.vertices[l.v1], &b = m.vertices[l.v2];
            if (MS_Orient(e.a, e.b, a) != 0 || MS_Orient(e.a, e.b, b) != 0 || !MS_Within(e.a, e.b, a) ||
                !MS_Within(e.a, e.b, b))
                continue;
            matched++;
            if (!MS_EditLine(p, e, l)) return false;
        }
        if (matched) continue;
        // Runs after the loop over m.lines has ended, because it adds to that list. Later
        // statements see the new line: one along it edits it, and one that crosses it without
        // covering it fails.
        int free = MS_AddFreeLine(m, e);
        if (free < 0)
            return MS_Fail(p, e.line,
                           "no line lies along " + MS_Point(e.a) + "-" + MS_Point(e.b) +
                               ", and it does not lie wholly inside one sector");
        if (!MS_EditLine(p, e, m.lines[free])) return false;
    }
    return true;
}

// Even-odd test over the sector's loops; points on a loop are not inside.
bool MS_StrictlyInside(const SourceSector &s, const MCVertex &v) {
    bool inside = false;
    for (const auto &loop : s.loops)
        for (size_t i = 0; i < loop.size(); i++) {
            const MCVertex &a = loop[i], &b = loop[(i + 1) % loop.size()];
            if (MS_Orient(a, b, v) == 0 && MS_Within(a, b, v)) return false;
            if ((a.y <= v.y) != (b.y <= v.y)) {
                double cx = a.x + (double)(v.y - a.y) * (b.x - a.x) / (double)(b.y - a.y);
                if (cx > v.x) inside = !inside;
            }
        }
    return inside;
}

// A sector drawn over another (an inner room without a hole in the outer one) leaves corners
// of one strictly inside the other.
bool MS_CheckOverlap(Parser &p) {
    for (const SourceSector &s : p.sectors) {
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        for (const MCVertex &v : s.loops[0]) {
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
        for (const MCVertex &v : p.map->vertices) {
            // A cheap test before the full one. A vertex on the border of the outline's box can't
            // be strictly inside, so equality is skipped as well.
            if (v.x <= x0 || v.x >= x1 || v.y <= y0 || v.y >= y1) continue;
            if (MS_StrictlyInside(s, v))
                return MS_Fail(p, s.line,
                               "sector " + s.name + " overlaps the corner " + MS_Point(v) +
                                   " of another sector (a hole is missing)");
        }
    }
    return true;
}

}  // namespace

// Looks from the point towards larger x and takes the sector on the near side of the closest line
// crossed. It returns -1 when no line lies that way or when that side is missing, as outside a
// one-sided wall.
int MS_SectorAt(const MapData &map, double x, double y) {
    double best = 1e300;
    int sector = -1;
    for (const MCLine &l : map.lines) {
        const MCVertex &a = map.vertices[l.v1], &b = map.vertices[l.v2];
        // A line counts from its lower end up to, but not including, its upper end. Two lines
        // joined at the height of y are then not both missed, and horizontal lines never reach the
        // division.
        if (!((a.y <= y && y < b.y) || (b.y <= y && y < a.y))) continue;
        double cx = a.x + (y - a.y) * (double)(b.x - a.x) / (double)(b.y - a.y);
        if (cx < x || cx >= best) continue;
        best = cx;
        // Right of the line (v1 -> v2) is the front.
        double cross = (double)(b.x - a.x) * (y - a.y) - (double)(b.y - a.y) * (x - a.x);
        int side = cross < 0 ? l.front : l.back;
        sector = side >= 0 && side < (int)map.sides.size() ? map.sides[side].sector : -1;
    }
    return sector;
}

// Runs the passes in order and stops at the first that fails. The map is cleared first, and after
// a failure it may be partly filled, so its contents count only when this returns true. On success
// error is empty.
bool MS_ParseMap(const std::string &text, const std::string &file, MapData &map, std::string &error) {
    Parser p;
    p.file = file;
    p.map = &map;
    map = MapData();
    MS_Tokenize(p, text);
    bool ok = MS_ParseStatements(p) && MS_BuildLines(p) && MS_CheckOverlap(p) && MS_ApplyEdits(p);
    if (ok) {
        for (size_t i = 0; i < map.things.size(); i++) {
            const MCThing &t = map.things[i];
            // Checked once all lines exist. The quarter unit keeps a thing placed exactly on a
            // horizontal or vertical wall from being tested on the wall itself; it is judged by
            // the spot just above and to the right.
            if (MS_SectorAt(map, t.x + 0.25, t.y + 0.25) < 0) {
                ok =
                    MS_Fail(p, p.thingLines[i], "thing at " + MS_Point({t.x, t.y}) + " lies outside the map");
                break;
            }
        }
    }
    error = p.error;
    return ok;
}
