// demoroute: records a demo by driving the real engine's player along a route file, tic by tic.
//
//   demoroute ROUTE [velka options]     e.g. demoroute demo1.route -headless -iwad sample.wad
//                                                  -seed 2026 -record demo1 -fastdemo +map MAP01
//
// The program is the engine itself (the same start-up and main loop as velka) with one console
// command more, "routestep", which runs once per tic and sets the held buttons and the turn of the
// next tic command from where the player stands: the route steers toward its points rather than
// replaying fixed times, so it still gets through when monsters push the player or a door opens a
// few tics later. Everything it reads is the game state, so the same engine makes the same demo.
//
// A route is a list of steps, one a line ('#' starts a comment):
//   go X Y            run to the point and stop there; on the way (via and walk too) a monster
//                     within 320 units in sight is fought first
//   via X Y           run through the point (within 48 units) without stopping
//   walk X Y          walk to the point (for lifts)
//   face X Y          turn toward the point
//   use               press use (after turning, so the line in front is used)
//   wait N            stand still for N tics
//   fight R N         for at most N tics: turn to the nearest live monster within R units that the
//                     player sees and fire when aimed; ends when no such monster is left
//   weapon N          select weapon slot N
//   ifnear X Y R L    go on at "label L" when the player is within R units of the point
//   label L           a place for ifnear
//   exit              wait (at most 10 seconds) for the level to end
//   end               stop recording and quit
// With DEMOROUTE_TRACE set in the environment, every tic's step (counted from 0), health, position
// and angle (in 256ths of a turn) go to standard error, for writing routes.
// A step that does not finish in time (go: 20 seconds), or a player who dies, ends the program
// with an error, so that the build does not ship a demo that fails its route.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c_dispatch.h"
#include "d_main.h"
#include "d_player.h"
#include "g_game.h"
#include "g_state.h"
#include "i_system.h"
#include "m_fixed.h"
#include "p_mobj.h"
#include "p_sight.h"

struct RouteStep {
    std::string op, label;
    int a = 0, b = 0, c = 0;
    int line = 0;
};

static std::vector<RouteStep> route;
static size_t current;  // the step being carried out
static int steptics;    // tics spent on it
static int usetics;     // tics since use was pressed
static const char *routename;
static bool trace;  // DEMOROUTE_TRACE set: every tic's step and position on standard error

[[noreturn]] static void Route_Fail(const char *why) {
    const RouteStep &s = route[current < route.size() ? current : route.size() - 1];
    const Actor *b = players[ConsolePlayer].body;
    fprintf(stderr, "demoroute: %s:%d: %s %s (tic %d, player at %d %d)\n", routename, s.line, s.op.c_str(),
            why, GameTic, b ? b->x >> FRACBITS : 0, b ? b->y >> FRACBITS : 0);
    _Exit(1);  // without the exit routines, which would write the demo
}

static bool Route_Load(const char *path) {
    FILE *f = fopen(path, "r");
    if (!f) return false;
    char buf[256];
    for (int line = 1; fgets(buf, sizeof buf, f); line++) {
        if (char *hash = strchr(buf, '#')) *hash = 0;
        char op[32] = "", word[32] = "";
        RouteStep s;
        s.line = line;
        int n = sscanf(buf, "%31s %d %d %d %31s", op, &s.a, &s.b, &s.c, word);
        if (n <= 0) continue;
        s.op = op;
        if (s.op == "label") {
            if (sscanf(buf, "%31s %31s", op, word) != 2) n = -1;
        }
        s.label = word;
        static const struct {
            const char *op;
            int args;
        } ops[] = {{"go", 3},    {"via", 3},    {"walk", 3},   {"face", 3},  {"use", 1},  {"wait", 2},
                   {"fight", 3}, {"weapon", 2}, {"ifnear", 5}, {"label", 1}, {"exit", 1}, {"end", 1}};
        bool known = false;
        for (const auto &o : ops)
            if (s.op == o.op) known = s.op == "label" ? n >= 1 && !s.label.empty() : n == o.args;
        if (!known) {
            fprintf(stderr, "demoroute: %s:%d: cannot read \"%s\"\n", path, line, buf);
            fclose(f);
            return false;
        }
        route.push_back(s);
    }
    fclose(f);
    return !route.empty();
}

// The engine builds tic commands a few tics ahead of the game; the route steers from where the
// player will be when the next command runs: its angle after the commands already built, its
// position carried on by its momentum.
static int Route_Lag() { return MakeTic - GameTic; }

static Angle Route_Heading() {
    Angle a = players[ConsolePlayer].body->angle;
    for (int t = GameTic; t < MakeTic; t++) a += (Angle)(uint16_t)LocalCmds[t % BACKUPTICS].yaw << 16;
    return a;
}

static Fixed Route_X() {
    const Actor *b = players[ConsolePlayer].body;
    return b->x + b->velx * Route_Lag();
}
static Fixed Route_Y() {
    const Actor *b = players[ConsolePlayer].body;
    return b->y + b->vely * Route_Lag();
}

// The turn toward an angle, as the tic command's yaw (upper 16 bits of an angle), at most max.
static int Route_TurnToward(Angle want, int max) {
    int turn = (int16_t)(uint16_t)((want - Route_Heading()) >> 16);
    if (turn > max) turn = max;
    if (turn < -max) turn = -max;
    return turn;
}

// The turn becomes the mouse's motion of the next command: yaw = -MouseX x 8 at "m_yaw" 1.
static void Route_Turn(int yaw) { MouseX = -yaw / 8; }

static Angle Route_AngleTo(int x, int y) {
    return M_AngleBetween(Route_X(), Route_Y(), x * FRACUNIT, y * FRACUNIT);
}

static int Route_DistanceTo(int x, int y) {
    return M_LengthOfDelta(x * FRACUNIT - Route_X(), y * FRACUNIT - Route_Y()) >> FRACBITS;
}

// How far from the point the player comes to rest if it stops pushing now: friction takes about
// ten tics' worth of its speed after the commands already built.
static int Route_RestDistanceTo(int x, int y) {
    const Actor *b = players[ConsolePlayer].body;
    int ahead = Route_Lag() + 10;
    return M_LengthOfDelta(x * FRACUNIT - (b->x + b->velx * ahead),
                           y * FRACUNIT - (b->y + b->vely * ahead)) >>
           FRACBITS;
}

// Moves toward the point, turning first when it lies well to the side and slowing down near it, so
// that the player does not circle it. A point passed through counts within 48 units; a point to
// stop at when the player is within 24 units and comes to rest within 20; it stops pushing once its
// momentum alone carries it there.
static bool Route_Go(int x, int y, bool run, bool pass) {
    int distance = Route_DistanceTo(x, y);
    bool resting = Route_RestDistanceTo(x, y) < 20;
    if (pass ? distance < 48 : distance < 24 && resting) return true;
    int off = (int16_t)(uint16_t)((Route_AngleTo(x, y) - Route_Heading()) >> 16);
    Route_Turn(Route_TurnToward(Route_AngleTo(x, y), 2400));
    if (off < 0) off = -off;
    bool near = !pass && distance < 96;
    if (!pass && resting) return false;
    if (off < (near ? 2048 : 5461)) ButtonBits |= BUTTON_FORWARD | (run && !near ? BUTTON_SPEED : 0);
    return false;
}

// The nearest live monster within range that the player sees.
static Actor *Route_Target(int range) {
    Actor *body = players[ConsolePlayer].body, *best = nullptr;
    int bestdist = range;
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        if (!P_ThinkerIsActor(t)) continue;
        Actor *a = (Actor *)t;
        if (P_ActorRemoved(a) || !(a->flags & MF_COUNTKILL) || !(a->flags & MF_SHOOTABLE) || a->health <= 0)
            continue;
        int d = M_LengthOfDelta(a->x - body->x, a->y - body->y) >> FRACBITS;
        if (d < bestdist && P_CanSee(body, a, true)) {
            best = a;
            bestdist = d;
        }
    }
    return best;
}

// Turns to the monster and fires once aimed.
static void Route_Shoot(const Actor *target) {
    int turn = Route_TurnToward(M_AngleBetween(Route_X(), Route_Y(), target->x, target->y), 2400);
    Route_Turn(turn);
    if (turn > -400 && turn < 400) ButtonBits |= BUTTON_ATTACK;
}

static size_t Route_FindLabel(const std::string &label) {
    for (size_t i = 0; i < route.size(); i++)
        if (route[i].op == "label" && route[i].label == label) return i;
    Route_Fail(("has no label " + label).c_str());
}

// One step's work for this tic; true when the step is done.
static bool Route_Step(const RouteStep &s) {
    if (s.op == "go" || s.op == "walk" || s.op == "via") {
        // A teleporter on the way ends the step: the player is somewhere else now, and the route
        // tells where with "ifnear".
        static Fixed lastx, lasty;
        int jump = steptics ? M_LengthOfDelta(Route_X() - lastx, Route_Y() - lasty) >> FRACBITS : 0;
        lastx = Route_X(), lasty = Route_Y();
        if (jump > 128) return true;
        // A monster close by is fought first: it would block the way or wear the player down.
        if (Actor *near = Route_Target(320)) {
            Route_Shoot(near);
            return false;
        }
        if (steptics > 35 * 20) Route_Fail("did not get there");
        return Route_Go(s.a, s.b, s.op != "walk", s.op == "via");
    }
    if (s.op == "face") {
        int turn = Route_TurnToward(Route_AngleTo(s.a, s.b), 2400);
        Route_Turn(turn);
        return (turn > -200 && turn < 200) || steptics > 70;
    }
    if (s.op == "use") {
        // Pressed once the player has all but stopped, so that the line in reach is the one meant.
        const Actor *b = players[ConsolePlayer].body;
        if (usetics == 0 && M_LengthOfDelta(b->velx, b->vely) > FRACUNIT && steptics < 35) return false;
        if (usetics++ < 4) ButtonBits |= BUTTON_USE;
        if (usetics < 6) return false;
        usetics = 0;
        return true;
    }
    if (s.op == "wait") return steptics >= s.a;
    if (s.op == "fight") {
        if (steptics >= s.b) return true;
        Actor *target = Route_Target(s.a);
        if (!target) return true;
        Route_Shoot(target);
        return false;
    }
    if (s.op == "weapon") {
        WeaponRequest = s.a;
        return true;
    }
    if (s.op == "ifnear") {
        if (Route_DistanceTo(s.a, s.b) < s.c) current = Route_FindLabel(s.label);
        return true;
    }
    if (s.op == "label") return true;
    if (s.op == "exit") {
        if (RunState == RS_INTERMISSION) return true;
        if (steptics > 35 * 10) Route_Fail("did not end the level");
        return false;
    }
    // end: the demo is written at the next recorded tic, then the program quits.
    if (steptics == 0) C_ExecuteText("stop");
    if (steptics == 3) C_ExecuteText("quit");
    return false;
}

// "routestep": the route's work for one tic, run from the command buffer before the tic.
static void Cmd_RouteStep(Player *, int, char **) {
    C_ExecuteText("wait 1; routestep");
    if (current >= route.size()) return;
    ButtonBits = 0;
    MouseX = 0;
    // The level loads at the first tic; after it ends only waiting and ending are left to do.
    bool inlevel = RunState == RS_LEVEL && players[ConsolePlayer].body;
    if (!inlevel) {
        const std::string &op = route[current].op;
        if (op != "exit" && op != "wait" && op != "end") return;
    } else if (players[ConsolePlayer].lifestate != PST_LIVE) {
        Route_Fail("failed: the player died");
    }
    // Steps that finish at once run on in the same tic, so that a label or weapon costs nothing.
    if (inlevel && trace) {
        const Actor *b = players[ConsolePlayer].body;
        fprintf(stderr, "tic %d step %zu health %d at %d %d angle %u\n", GameTic, current,
                players[ConsolePlayer].health, b->x >> FRACBITS, b->y >> FRACBITS, b->angle >> 24);
    }
    for (int guard = 0; guard < 64 && current < route.size(); guard++) {
        if (!Route_Step(route[current])) {
            steptics++;
            return;
        }
        current++;  // past the step, or past the label that ifnear jumped to
        steptics = 0;
        if (ButtonBits || MouseX) return;
    }
}

static const CommandDef RouteCommands[] = {{"routestep", Cmd_RouteStep}, {nullptr, nullptr}};

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: demoroute ROUTE [velka options]\n");
        return 2;
    }
    routename = argv[1];
    trace = getenv("DEMOROUTE_TRACE") != nullptr;
    if (!Route_Load(routename)) {
        fprintf(stderr, "demoroute: cannot read the route %s\n", routename);
        return 2;
    }
    // The engine sees its usual command line with the route's first step queued after the others.
    std::vector<char *> args = {argv[0]};
    for (int i = 2; i < argc; i++) args.push_back(argv[i]);
    static char plus[] = "+routestep";
    args.push_back(plus);
    args.push_back(nullptr);
    C_RegisterCommandTable(RouteCommands);
    return D_Main((int)args.size() - 1, args.data());
}
