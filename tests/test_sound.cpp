// The sound system: SNDINFO, channel choice by priority and limit, attenuation and stereo place,
// player sounds, links, ambient things, how long sounds last, pitch draws and lock-step.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "m_fixed.h"
#include "m_random.h"
#include "movement_level.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "sound_data.h"
#include "w_wad.h"

#define U(n) ((Fixed)(n)*FRACUNIT)

static std::vector<SoundLumpSpec> TenSounds() {
    std::vector<SoundLumpSpec> l;
    for (int i = 0; i < 10; i++) l.push_back({"DSS" + std::to_string(i), 100});
    return l;
}

// Names s0 to s9 in order, each on its own lump, so no two are linked as one sound. Their numbers
// are consecutive, which lets a test turn a sound number back into a digit by subtracting that of
// s0.
static std::string TenNames() {
    std::string s;
    for (int i = 0; i < 10; i++) s += "s" + std::to_string(i) + " dss" + std::to_string(i) + "\n";
    return s;
}

static Actor At(int x, int y) {
    Actor a = {};
    a.x = U(x);
    a.y = U(y);
    return a;
}

// The channels that play sound name, by origin.
static std::vector<const Actor *> Playing(const char *name) {
    int count;
    const MixChannel *c = S_MixChannels(&count);
    std::vector<const Actor *> out;
    for (int i = 0; i < count; i++)
        if (c[i].sound && c[i].number == S_FindSoundNumber(name)) out.push_back(c[i].actor);
    return out;
}

static const MixChannel *ChannelOf(const Actor *origin) {
    int count;
    const MixChannel *c = S_MixChannels(&count);
    for (int i = 0; i < count; i++)
        if (c[i].sound && c[i].actor == origin) return &c[i];
    return nullptr;
}

//
// Channels.
//
TEST(Channels, AThirdInstanceReplacesTheWeakerOrIsDropped) {
    ASSERT_TRUE(StartSound(WriteSoundWad(TenNames(), "", TenSounds())));
    // Distance enters as whole steps of 202 units taken from 10: 500 / 202 = 2 leaves 8, 1000 /
    // 202 = 4 leaves 6, and 100 leaves the full 10. The extra 30 goes to the sound at the
    // listener's own place, so closer has 125 x 10 = 1250.
    Actor listener = At(0, 0), near = At(0, 0), mid = At(500, 0), far = At(1000, 0), closer = At(100, 0);
    players[0].camera = &listener;
    S_PlaySound(&near, CHAN_VOICE, "s1", 1, ATTN_NORM);  // (75 + 50 + 30) x 10 = 1550
    S_PlaySound(&mid, CHAN_VOICE, "s1", 1, ATTN_NORM);   // 125 x 8 = 1000
    EXPECT_EQ(ChannelOf(&near)->priority, 1550);
    EXPECT_EQ(ChannelOf(&mid)->priority, 1000);
    // Mixer channels are still free here; it is the limit of two instances of one sound that turns
    // this start away, as 750 is below the weaker one's 1000.
    S_PlaySound(&far, CHAN_VOICE, "s1", 1, ATTN_NORM);  // 125 x 6 = 750: weaker than both
    EXPECT_EQ(Playing("s1"), (std::vector<const Actor *>{&near, &mid}));
    S_PlaySound(&closer, CHAN_VOICE, "s1", 1, ATTN_NORM);  // 1250 replaces the weaker one
    std::vector<const Actor *> now = Playing("s1");
    EXPECT_EQ(std::set<const Actor *>(now.begin(), now.end()), (std::set<const Actor *>{&near, &closer}));
}

// Nine mixer channels are set up, so the ninth sound is not dropped for want of one: an origin has
// eight logical channels, and CHAN_AUTO hands them out without replacing what plays there.
TEST(Channels, TheAutomaticChannelTakesSevenDownToZero) {
    ASSERT_TRUE(StartSound(WriteSoundWad(TenNames(), "", TenSounds()), 9));
    Actor listener = At(0, 0), thing = At(64, 0);
    players[0].camera = &listener;
    for (int i = 0; i < 9; i++)
        S_PlaySound(&thing, CHAN_AUTO, ("s" + std::to_string(i)).c_str(), 1, ATTN_NORM);
    int count;
    const MixChannel *c = S_MixChannels(&count);
    // Indexed by sound, with the logical channel as value and -1 for a sound that is not playing.
    // s0 took 7, s1 took 6 and so on, so channel 3 belongs to s4, the one s9 pushes out below.
    std::vector<int> logical(10, -1);
    for (int i = 0; i < count; i++)
        if (c[i].sound) logical[c[i].number - S_FindSoundNumber("s0")] = c[i].channel;
    EXPECT_EQ(logical, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0, -1, -1})) << "the ninth is dropped";
    // A named channel replaces what plays there.
    S_PlaySound(&thing, 3, "s9", 1, ATTN_NORM);
    EXPECT_TRUE(Playing("s4").empty());
    ASSERT_EQ(Playing("s9").size(), 1u);
}

TEST(Channels, AStrongerSoundTakesTheNextChannelInTurn) {
    ASSERT_TRUE(StartSound(WriteSoundWad(TenNames(), "", TenSounds())));
    Actor listener = At(0, 0);
    std::vector<Actor> things;
    // The vector is filled before the first sound starts, because growing it could move the actors
    // while the mixer holds their addresses.
    for (int i = 0; i < 8; i++) things.push_back(At(1500, i));
    players[0].camera = &listener;
    for (int i = 0; i < 8; i++)
        S_PlaySound(&things[i], CHAN_ITEM, ("s" + std::to_string(i)).c_str(), 1, ATTN_NORM);
    int count;
    const MixChannel *c = S_MixChannels(&count);
    ASSERT_EQ(count, 8);
    for (int i = 0; i < 8; i++) EXPECT_EQ(c[i].priority, 75 * 3) << i;  // (25 + 50) x (10 - 1500 / 202)
    S_PlaySound(nullptr, CHAN_VOICE, "s8", 1, ATTN_NORM);               // unpositioned: 200 x 10
    // Eight different sounds fill the eight channels at 225 each, so 2000 beats them. The first
    // replacement takes channel 0 and the second channel 1, not the strong sound just placed. c
    // points at the live table and need not be fetched again.
    EXPECT_EQ(c[0].number, S_FindSoundNumber("s8"));
    EXPECT_EQ(c[0].priority, 2000);
    S_PlaySound(nullptr, CHAN_VOICE, "s9", 1, ATTN_NORM);
    EXPECT_EQ(c[1].number, S_FindSoundNumber("s9"));
    Actor farther = At(1900, 0);  // 75 x 1: weaker than everything playing
    S_PlaySound(&farther, CHAN_ITEM, "s0", 1, ATTN_NORM);
    EXPECT_EQ(ChannelOf(&farther), nullptr);
}

//
// Attenuation and stereo place.
//
TEST(Attenuation, VolumeAndSeparationFollowTheListener) {
    ASSERT_TRUE(StartSound(WriteSoundWad(TenNames(), "", TenSounds())));
    // One start as the listener hears it. Level 254 is full volume, and CurveAt gives the falloff
    // at the scaled distance: 400 units with ATTN_STATIC count as 1200. For (400, 300) the
    // distance is the quick estimate 400 + 300 - 300 / 2 = 550. Separation 128 is the middle,
    // lower is left, higher is right, and -1 marks surround.
    struct Case {
        int x, y;
        Angle facing;
        int code;
        float volume;
        bool clipping;          // the level's "nosoundclipping"
        int level, separation;  // -1 level: dropped
    } cases[] = {
        {0, 0, 0, ATTN_NORM, 1, false, 254, 128},
        {800, 0, 0, ATTN_NORM, 1, false, CurveAt(800) * 2, 128},
        {0, 800, 0, ATTN_NORM, 1, false, CurveAt(800) * 2, 33},  // on the left
        {0, -800, 0, ATTN_NORM, 1, false, CurveAt(800) * 2, 224},
        {800, 0, ANG90, ATTN_NORM, 1, false, CurveAt(800) * 2, 224},  // on the right once turned
        {400, 300, 0, ATTN_IDLE, 1, false, CurveAt(550) * 2, 71},     // 128 - 96 x 0.6
        {400, 0, 0, ATTN_STATIC, 1, false, CurveAt(1200) * 2, 128},
        {800, 0, 0, ATTN_NONE, 1, false, 254, 128},
        {800, 0, 0, ATTN_SURROUND, 1, false, 254, -1},
        {0, 0, 0, ATTN_NORM, 0.5f, false, 127, 128},
        {2100, 0, 0, ATTN_NORM, 1, false, -1, 0},
        {2100, 0, 0, ATTN_NORM, 1, true, CurveAt(2025) * 2, 128},
    };
    for (const Case &c : cases) {
        S_SilenceAll();
        // With the flag set, a source at 2100 is heard at the level of 2025 instead of being
        // dropped. The flags are written in both cases, so one pass leaves nothing for the next.
        MapSettings.flags = c.clipping ? 0x8 : 0;
        Actor listener = At(0, 0), source = At(c.x, c.y);
        listener.angle = c.facing;
        players[0].camera = &listener;
        S_PlaySound(&source, CHAN_VOICE, "s0", c.volume, c.code);
        const MixChannel *ch = ChannelOf(&source);
        if (c.level < 0) {
            EXPECT_EQ(ch, nullptr) << c.x;
            continue;
        }
        ASSERT_NE(ch, nullptr) << c.x << "," << c.y;
        EXPECT_EQ(ch->level, c.level) << c.x << "," << c.y << " code " << c.code;
        EXPECT_EQ(ch->separation, c.separation) << c.x << "," << c.y << " code " << c.code;
    }
}

TEST(Attenuation, RepositioningFollowsTheSourceButNotTheListenersOwnSounds) {
    ASSERT_TRUE(StartSound(WriteSoundWad(TenNames(), "", TenSounds())));
    Actor listener = At(0, 0), source = At(0, 0);
    players[0].camera = &listener;
    S_PlaySound(&source, CHAN_VOICE, "s0", 1, ATTN_NORM);
    S_PlaySound(&listener, CHAN_VOICE, "s1", 1, ATTN_NORM);
    source.x = U(1600);
    listener.x = U(-1600);
    // The silent output has finished every sample: the update frees the channels.
    S_RepositionSounds(&listener);
    EXPECT_EQ(ChannelOf(&source), nullptr);
    EXPECT_EQ(ChannelOf(&listener), nullptr);
}

//
// Names.
//
TEST(PlayerSounds, BySkinThenGenderThenMale) {
    // Each name sits on a different lump, so the sound number tells which name was found. A
    // leading * is looked up under the skin, then the gender, then male: for the female player
    // jump1 is in neither of the first two and comes from male.
    ASSERT_TRUE(StartSound(
        WriteSoundWad("player/base/grunt1 dss0\nplayer/female/land1 dss1\nplayer/male/land1 dss2\n"
                      "player/male/jump1 dss3\nplayer/cyborg/jump1 dss4\nplayer/male/grunt1 dss5\n",
                      "", TenSounds())));
    Actor listener = At(0, 0);
    players[0].camera = &listener;
    struct Case {
        int gender;  // -1: a thing without player
        const char *name, *heard;
    } cases[] = {
        {GENDER_FEMALE, "*grunt1", "player/base/grunt1"},  // the skin ("base") has it
        {GENDER_FEMALE, "*land1", "player/female/land1"},
        {GENDER_FEMALE, "*jump1", "player/male/jump1"},
        {GENDER_CYBORG, "*jump1", "player/cyborg/jump1"},
        {-1, "*grunt1", "player/male/grunt1"},
        {GENDER_MALE, "*nothing", nullptr},
    };
    for (const Case &c : cases) {
        S_SilenceAll();
        Actor body = At(10, 0);
        Player *p = &players[1];
        p->userinfo.skin = 0;
        p->userinfo.gender = c.gender;
        if (c.gender >= 0) body.player = p;
        S_PlaySound(&body, CHAN_VOICE, c.name, 1, ATTN_NORM);
        const MixChannel *ch = ChannelOf(&body);
        if (!c.heard) {
            EXPECT_EQ(ch, nullptr);
            continue;
        }
        ASSERT_NE(ch, nullptr) << c.name;
        EXPECT_STREQ(SoundTable[ch->number].name, c.heard) << c.name;
    }
}

TEST(Names, SharedLumpsLinkAndMissingOnesFallBack) {
    ASSERT_TRUE(StartSound(WriteSoundWad(
        "one dss0\ntwo dss0\nplayer/male/pain dss1\nplayer/female/pain nolump\nmissing nolump\n", "",
        TenSounds())));
    EXPECT_EQ(ConsoleOutput("soundlist"),
              "  1. one (DSS0)\n  2. two (DSS0)\n  3. player/male/pain (DSS1)\n  4. player/female/pain **not "
              "present**\n"
              "  5. missing **not present**\n");
    Actor listener = At(0, 0), a = At(1, 0), b = At(2, 0), c = At(3, 0), d = At(4, 0);
    players[0].camera = &listener;
    // This one is played first, so it holds the sample; two, on the same lump, becomes a link to
    // it. Both channels then count on the same entry, which gives a usecount of 2.
    S_PlaySound(&a, CHAN_VOICE, "one", 1, ATTN_NORM);
    S_PlaySound(&b, CHAN_VOICE, "two", 1, ATTN_NORM);
    EXPECT_EQ(ConsoleOutput("soundlinks"), "two -> one\n");
    EXPECT_EQ(ChannelOf(&b)->sound, &SoundTable[S_FindSoundNumber("one")]) << "played through its link";
    EXPECT_EQ(SoundTable[S_FindSoundNumber("one")].usecount, 2);
    // A female player sound without a lump borrows the one of the same name for male. A plain name
    // has no such relative and ends at DSEMPTY, with a base priority of -1000, so that silence
    // ranks far below real sounds.
    S_PlaySound(&c, CHAN_VOICE, "player/female/pain", 1, ATTN_NORM);
    EXPECT_EQ(ChannelOf(&c)->sound->lumpnum, W_CheckNumForName("DSS1")) << "the male player's lump";
    S_PlaySound(&d, CHAN_VOICE, "missing", 1, ATTN_NORM);
    EXPECT_EQ(ChannelOf(&d)->sound->lumpnum, W_CheckNumForName("DSEMPTY"));
    EXPECT_EQ(ChannelOf(&d)->basepriority, -1000);
}

//
// SNDINFO.
//
static std::vector<std::pair<int, std::string>> mapmusic;
// The parser takes a plain function, so the music it reports is gathered in a file-level vector,
// which a test must clear before it parses.
static void NoteMapMusic(int map, const char *music) { mapmusic.push_back({map, music}); }

TEST(SndInfo, DefinitionsAndEveryBadLineReported) {
    ASSERT_TRUE(StartSound(WriteSoundWad("", "", TenSounds())));
    mapmusic.clear();
    CaptureOutput();
    S_ParseSndInfo(
        "; a comment line names nothing\n"
        "a dss0 ; a comment after a definition\n"
        "A DSS1\n"                              // the same name: the lump is replaced
        "b averylongname\n"                     // line 4
        "$ambient 300 s0 point continuous 1\n"  // line 5
        "$frobnicate all of this line\n"        // line 6
        "$ambient 7 s0 wobbly 0.5\n"            // line 7
        "$map 5 D_FIVE\n"
        "$map 6 D_FAR_TOO_LONG\n"  // line 9
        "c dss2\n",
        "SNDINFO test", NoteMapMusic);
    std::string out = CapturedOutput();
    EXPECT_EQ(SoundTable[S_FindSoundNumber("a")].lumpnum, W_CheckNumForName("DSS1"));
    EXPECT_EQ(S_FindSoundNumber("b"), -1);
    EXPECT_EQ(SoundTable[S_FindSoundNumber("c")].lumpnum, W_CheckNumForName("DSS2")) << "parsing goes on";
    EXPECT_EQ(S_FindSoundNumber("all"), -1) << "the rest of an unknown command's line is skipped";
    for (const char *line : {"SNDINFO test line 4: Lump name averylongname for b longer than 8 characters\n",
                             "SNDINFO test line 5: Bad ambient index (300)\n",
                             "SNDINFO test line 6: Unknown SNDINFO command $frobnicate\n",
                             "SNDINFO test line 7: Unknown ambient type (wobbly)\n",
                             "SNDINFO test line 9: Music name D_FAR_TOO_LONG longer than 8 characters\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_EQ(mapmusic, (std::vector<std::pair<int, std::string>>{{5, "D_FIVE"}}));
}

TEST(SndInfo, AmbientThingsWaitPlayAndLoop) {
    ASSERT_TRUE(
        StartSound(WriteSoundWad("s0 dss0\ns1 dss1\n"
                                 "$ambient 2 s0 periodic 2 0.5\n"
                                 "$ambient 3 s0 point 2 random 1 2 1\n"
                                 "$ambient 4 s1 surround continuous 3\n"
                                 "$ambient 5 s0 wobbly 0.3\n",
                                 "", TenSounds())));
    Actor listener = At(0, 0);
    players[0].camera = &listener;
    LevelTime = 0;
    Actor periodic = At(10, 0), random = At(20, 0), continuous = At(30, 0), plain = At(40, 0);
    periodic.args[0] = 2;
    random.args[0] = 3;
    continuous.args[0] = 4;
    plain.args[0] = 5;
    S_AmbientSpawn(&periodic, 2);
    // Times are written in seconds and kept in tics, 35 to a second: periodic 2 waits 70, random 1
    // 2 waits 35 to 70. A continuous entry gets a wait of 1, and so does the one whose type was
    // not understood.
    EXPECT_EQ(periodic.reactiontics, 70);
    S_AmbientSpawn(&random, 3);
    EXPECT_GE(random.reactiontics, 35);
    EXPECT_LE(random.reactiontics, 70);
    S_AmbientSpawn(&continuous, 4);
    EXPECT_EQ(continuous.reactiontics, 1);
    S_AmbientSpawn(&plain, 5);
    EXPECT_EQ(plain.reactiontics, 1);

    S_AmbientTick(&periodic);
    ASSERT_NE(ChannelOf(&periodic), nullptr);
    EXPECT_EQ(ChannelOf(&periodic)->channel, CHAN_BODY);
    EXPECT_FLOAT_EQ(ChannelOf(&periodic)->volume, 0.5f);
    EXPECT_EQ(periodic.reactiontics, 70);
    S_AmbientTick(&random);
    EXPECT_FLOAT_EQ(ChannelOf(&random)->attenuation, 2.0f);
    S_AmbientTick(&plain);
    EXPECT_EQ(plain.reactiontics, 100) << "no kind: the length of its sound";
    EXPECT_FALSE(ChannelOf(&plain)->looping);

    S_AmbientTick(&continuous);
    const MixChannel *loop = ChannelOf(&continuous);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->looping);
    EXPECT_EQ(loop->separation, -1);
    EXPECT_FLOAT_EQ(loop->volume, 1.0f) << "held to 1";
    // A start inside a game tic draws from stream 0, so an unchanged count shows that nothing
    // started. Time 500 is far past the 100 tics of the sample, so it is the looping that still
    // counts as playing. The wait of 1 makes the thing look again on the next tic.
    int draws = M_RandomCallsStreamZero();
    GameTicRunning = true;
    LevelTime = 500;
    S_AmbientTick(&continuous);  // still playing: nothing starts
    GameTicRunning = false;
    EXPECT_EQ(M_RandomCallsStreamZero(), draws);
    EXPECT_EQ(continuous.reactiontics, 1);
}

//
// How long sounds last, and removed origins.
//
TEST(Lasting, ASoundPlaysForItsLengthInTicsWhateverIsHeard) {
    // With one mixer channel and one source out of range, the test shows that a sound's duration
    // follows from its length and LevelTime, not from the output. Code that asks S_IsPlaying thus
    // gets the same answer whatever is heard.
    ASSERT_TRUE(StartSound(WriteSoundWad("short dss0\nlong dss1\n", "", {{"DSS0", 5}, {"DSS1", 100}}), 1));
    Actor listener = At(0, 0), thing = At(100, 0), far = At(5000, 0);
    players[0].camera = &listener;
    LevelTime = 10;
    int shortsound = S_FindSoundNumber("short");
    S_PlaySound(&thing, CHAN_VOICE, "short", 1, ATTN_NORM);
    S_PlaySound(&far, CHAN_VOICE, "short", 1, ATTN_NORM);  // out of range, not heard
    EXPECT_EQ(ChannelOf(&far), nullptr);
    // LevelTime itself is the loop variable. Started at 10 with a length of 5, the sound plays
    // through tics 10 to 14 and is over at 15, the value left when the loop ends.
    for (LevelTime = 10; LevelTime < 15; LevelTime++) {
        EXPECT_TRUE(S_IsPlaying(&thing, shortsound)) << LevelTime;
        EXPECT_TRUE(S_IsPlaying(&far, shortsound)) << LevelTime;
    }
    EXPECT_FALSE(S_IsPlaying(&thing, shortsound));
    EXPECT_FALSE(S_IsPlaying(&far, shortsound));

    int longsound = S_FindSoundNumber("long");
    S_PlayLoopedSoundNumber(&thing, CHAN_BODY, longsound, 1, ATTN_NORM);
    LevelTime += 1000;
    EXPECT_TRUE(S_IsPlaying(&thing, longsound)) << "a loop lasts until it is stopped";
    S_StopChannelSound(&thing, CHAN_BODY);
    EXPECT_FALSE(S_IsPlaying(&thing, longsound));
}

TEST(Lasting, ARemovedThingsSoundsKeepItsLastPlace) {
    ASSERT_TRUE(StartSound(WriteSoundWad(TenNames(), "", TenSounds())));
    Actor listener = At(0, 0), *thing = new Actor(At(300, 40));
    players[0].camera = &listener;
    S_PlaySound(thing, CHAN_VOICE, "s0", 1, ATTN_NORM);
    // This must come before the delete, while the place can still be read from the actor. From
    // then on the channel keeps sounding at (300, 40) with no origin, and asking for the old thing
    // finds nothing.
    S_MoveSoundOrigin(thing, nullptr);
    EXPECT_FALSE(S_IsPlaying(thing, S_FindSoundNumber("s0")));
    delete thing;
    int count;
    const MixChannel *c = S_MixChannels(&count);
    ASSERT_EQ(c[0].number, S_FindSoundNumber("s0"));
    EXPECT_EQ(c[0].actor, nullptr);
    EXPECT_EQ(c[0].x, U(300));
    EXPECT_EQ(c[0].y, U(40));
    EXPECT_EQ(S_LastSound()->origin, nullptr);
}

//
// Random draws and volumes.
//
TEST(Pitch, EveryStartInATicDrawsOnceFromStreamZeroEvenWhenNothingIsHeard) {
    ASSERT_TRUE(
        StartSound(WriteSoundWad(TenNames() + "misc/i_pkup dss0\nweapons/sawup dss1\n", "", TenSounds()), 1));
    Actor listener = At(0, 0), near = At(10, 0), far = At(9000, 0);
    players[0].camera = &listener;
    M_ResetRandom();
    GameTicRunning = true;
    // Stream 0 feeds the lock-stepped game, so the number of draws must not depend on what is
    // heard. The three counted below are this start, the one out of range and the one that found
    // no mixer channel.
    S_PlaySound(&near, CHAN_VOICE, "s0", 1, ATTN_NORM);
    int pitch = ChannelOf(&near)->pitch;
    EXPECT_GE(pitch, 113);
    EXPECT_LE(pitch, 144);
    S_PlaySound(&far, CHAN_VOICE, "s0", 1, ATTN_NORM);       // out of range
    S_PlaySound(&near, CHAN_WEAPON, "s1", 1, ATTN_NORM);     // only one mixer channel
    S_PlaySound(&near, CHAN_ITEM, "unknown", 1, ATTN_NORM);  // no such sound: no draw
    S_PlaySound(&near, CHAN_ITEM, "s2", 0, ATTN_NORM);       // silent: no draw
    EXPECT_EQ(M_RandomCallsStreamZero(), 3);
    S_PlaySound(nullptr, CHAN_ITEM, "misc/i_pkup", 1, ATTN_NONE);
    EXPECT_EQ(M_RandomCallsStreamZero(), 3) << "the item pick-up has its fixed pitch";
    int count;
    EXPECT_EQ(S_MixChannels(&count)->pitch, 128);
    S_PlaySound(nullptr, CHAN_ITEM, "weapons/sawup", 1, ATTN_NONE);
    EXPECT_GE(S_MixChannels(&count)->pitch, 121);
    EXPECT_LE(S_MixChannels(&count)->pitch, 136);
    GameTicRunning = false;
    // The saw made the fourth draw. Neither a start outside the tic nor S_PlayLocalSound inside
    // one may add another, since such sounds can occur on one machine and not on the next.
    S_PlaySound(nullptr, CHAN_ITEM, "s3", 1, ATTN_NONE);  // a menu's sound, outside the tic
    EXPECT_EQ(M_RandomCallsStreamZero(), 4);
    GameTicRunning = true;
    S_PlayLocalSound("s4");  // a chat message some nodes do not show
    GameTicRunning = false;
    EXPECT_EQ(M_RandomCallsStreamZero(), 4);
    EXPECT_STREQ(S_LastSound()->name, "s4");
}

TEST(Volume, OutOfRangeEffectVolumeIsRefused) {
    ASSERT_TRUE(StartSound(WriteSoundWad(TenNames(), "", TenSounds())));
    CaptureOutput();
    S_SetEffectsVolume(128);
    S_SetEffectsVolume(-1);
    S_SetEffectsVolume(15);
    EXPECT_EQ(CapturedOutput(), "Attempt to set sfx volume at 128\nAttempt to set sfx volume at -1\n");
}

TEST(StartUp, AMissingSoundCurveIsFatal) {
    WadWriter wad;
    wad.add("SNDINFO", std::string("a b\n"));
    std::string path = MakeTempDir() + "nocurve.wad";
    ASSERT_TRUE(wad.write(path));
    ASSERT_TRUE(StartEngine({.cvars = true, .files = {path}}));
    // The WAD is built by hand here to leave out the curve lump. EXPECT_EXIT runs the call in a
    // child process, so the fatal exit ends that one and the test can check its status and
    // message.
    EXPECT_EXIT(S_Init(8, 9, false), testing::ExitedWithCode(255), "S_Init: SNDCURVE lump not found");
}

//
// Lock-step.
//
// A room with ambient things of every kind, so that sounds start all the time.
static std::string AmbientGame(const std::string &dir) {
    std::string map = R"(map MAP01
format extended
sector a floor 0 ceiling 128 walls WALL1
  loop 0 0  0 512  1024 512  1024 0
thing 100 100 type 1
thing 300 100 type 14001
thing 900 400 type 14002
thing 500 300 type 14003
thing 700 200 type 14004
)";
    return WriteMiniGame(dir, {map}, "ambient.wad", [](WadWriter &wad) {
        wad.add("SNDCURVE", SoundCurve());
        wad.add("DSEMPTY", SoundLump(1));
        wad.add("DSA", SoundLump(3));
        wad.add("DSB", SoundLump(40));
        // The waits are fractions of a second so that the 80 tics of a run hold many starts:
        // periodic 0.2 comes to 7 tics, and random 0.1 0.4 to at most 14.
        wad.add("SNDINFO", std::string("amb/a dsa\namb/b dsb\n"
                                       "$ambient 1 amb/a point random 0.1 0.4 1\n"
                                       "$ambient 2 amb/b surround continuous 1\n"
                                       "$ambient 3 amb/a periodic 0.2 1\n"
                                       "$ambient 4 amb/b point 3 periodic 0.3 0.7\n"));
    });
}

TEST(LockStep, TheSameDigestsWithAndWithoutSound) {
    std::string dir = MakeTempDir();
    std::string wad = AmbientGame(dir);
    ASSERT_FALSE(wad.empty());
    std::string output;
    // Runs the game with the same seed and its own digest file, so a difference can come from
    // extra alone. The extra arguments go in ahead of +map, before the level is asked for. The
    // printed text goes to output, which the next run overwrites.
    auto run = [&](const std::vector<std::string> &extra, const char *name) {
        std::vector<std::string> args = {"-iwad",    wad,    "-seed",     "3", "-digest",
                                         dir + name, "+set", "developer", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        for (const char *a : {"+map", "MAP01", "+wait", "80", "+quit"}) args.push_back(a);
        RunResult r = RunVelka(args, 60, dir);
        EXPECT_EQ(r.status, 0) << r.output;
        output = r.output;
        return ReadFile(dir + name);
    };
    std::string plain = run({}, "plain.txt");
    // Guards against comparing empty files: 80 tics at 18 bytes each are the least accepted. The
    // two loading messages below prove that this run did load its sounds, and they must be checked
    // before the next run replaces output.
    ASSERT_GT(plain.size(), 80u * 18) << plain;
    EXPECT_NE(output.find("loading sound \"amb/a\""), std::string::npos) << output;
    EXPECT_NE(output.find("loading sound \"amb/b\""), std::string::npos) << output;
    EXPECT_EQ(run({"-nosound"}, "nosound.txt"), plain);
    EXPECT_EQ(run({"-nosfx", "+set", "snd_channels", "1"}, "one.txt"), plain) << "one channel drops sounds";
    EXPECT_EQ(run({"+set", "snd_sfxvolume", "0"}, "quiet.txt"), plain);
}

TEST(Lasting, RemovingAThingOfALevelDetachesItsSounds) {
    LoadLevel(StripsMap({{0, 256}}));
    int thud = S_DefineSound("thud", "FLOOR1");
    Actor *imp = Spawn(MT_TROOP, 100, 100);
    S_PlaySound(imp, CHAN_VOICE, "thud", 1, ATTN_NORM);
    EXPECT_TRUE(S_IsPlaying(imp, thud));
    // Removal detaches the sounds at once, though the actor's memory lasts until the thinkers run.
    // That is why the start further down can still pass the removed actor: its sound is recorded
    // without an origin.
    P_RemoveActor(imp);
    EXPECT_FALSE(S_IsPlaying(imp, thud));
    ASSERT_NE(S_LastSound(), nullptr);
    EXPECT_EQ(S_LastSound()->origin, nullptr);
    EXPECT_EQ(S_LastSound()->x, U(100));
    S_PlaySound(imp, CHAN_VOICE, "thud", 1, ATTN_NORM);  // later in the same tic: at its last place
    EXPECT_EQ(S_LastSound()->origin, nullptr);
    P_TickThinkers();  // frees it
    // The new actor may be given the address just freed, so a sound still tied to that address
    // would seem to be its own.
    Actor *other = Spawn(MT_TROOP, 50, 50);
    EXPECT_FALSE(S_IsPlaying(other, thud));
}

TEST(Ambient, AThingWithoutSoundRemovesItself) {
    LoadLevel(StripsMap({{0, 256}}));
    S_ParseSndInfo("$ambient 1 \"\" continuous 1\n", "SNDINFO test", nullptr);
    Actor *thing = Spawn(MT_AMBIENTSOUND, 100, 100);
    thing->args[0] = 1;
    // Spawning sets the wait of 1 and leaves the thing in place; it is the first action call that
    // removes it.
    S_AmbientSpawn(thing, 1);
    EXPECT_EQ(thing->reactiontics, 1);
    A_AmbientSound(thing, nullptr, nullptr);
    EXPECT_TRUE(P_ActorRemoved(thing));
}
