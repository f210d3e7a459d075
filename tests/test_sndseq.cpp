// Sound sequences: SNDSEQ definitions and maps, bad lines, and what a running sequence plays tic by tic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "m_random.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "movement_level.h"
#include "p_doors.h"
#include "sound_data.h"

// Sounds: "s5" lasts 5 tics, "s3" 3, "stop" 2, "long" 40.
static const char *const sndinfo = "s5 dss5\ns3 dss3\nstop dsstop\nlong dslong\n";

// Loads a WAD with the four test sounds and the given SNDSEQ text, then starts the clock at 0. A
// test must assert the result before it touches a sequence.
static bool StartSequences(const std::string &sndseq) {
    if (!StartSound(
            WriteSoundWad(sndinfo, sndseq, {{"DSS5", 5}, {"DSS3", 3}, {"DSSTOP", 2}, {"DSLONG", 40}})))
        return false;
    // Static because the camera pointer in players[0] outlives this call; a local actor would
    // leave it pointing at a dead stack frame.
    static Actor listener = {};
    players[0].camera = &listener;
    LevelTime = 0;
    GameTicRunning = true;  // every start draws its pitch from stream 0, so starts can be counted
    return true;
}

// Runs the sequences for tics game tics; the number of sounds started on each (stream-0 draws).
static std::string RunTics(int tics) {
    std::string starts;
    for (int i = 0; i < tics; i++) {
        // The difference is taken modulo 256 in case the count falls back there: from 255 to 1
        // gives 1 - 255 + 256 = 2 starts. The digit is right for up to nine draws in a tic.
        int before = M_RandomCallsStreamZero();
        S_RunSequences();
        LevelTime++;
        starts += (char)('0' + (M_RandomCallsStreamZero() - before + 256) % 256);
    }
    return starts;
}

static int N(const char *name) { return S_FindSoundNumber(name); }

static const MixChannel *OnSpot(const SoundOrigin *spot) {
    int count;
    const MixChannel *c = S_MixChannels(&count);
    for (int i = 0; i < count; i++)
        if (c[i].sound && c[i].spot == spot) return &c[i];
    return nullptr;
}

TEST(Sequences, PlayUntilDoneThenHoldAndTheStopSoundWhenStopped) {
    ASSERT_TRUE(StartSequences(":A\n playuntildone s5\n stopsound stop\nend\n"));
    SoundOrigin spot = {64 << 16, 0, 0};
    S_StartNamedSequence(&spot, "A");
    EXPECT_EQ(S_ActiveSequenceCount(), 1);
    // tic 0 plays; tics 1..4 wait while it plays; tic 5 passes the wait, then the hold.
    EXPECT_EQ(RunTics(12), "100000000000");
    EXPECT_FALSE(S_IsPlaying(&spot, N("s5")));
    S_StopSoundSequence(&spot);
    EXPECT_EQ(S_ActiveSequenceCount(), 0);
    EXPECT_TRUE(S_IsPlaying(&spot, N("stop")));
    EXPECT_STREQ(S_LastSound()->name, "stop");
    EXPECT_EQ(S_LastSound()->spot, &spot);
}

TEST(Sequences, StoppingCutsTheSoundUnlessNoStopCutoff) {
    ASSERT_TRUE(StartSequences(":Keep\n play long\n nostopcutoff\nend\n:Cut\n playrepeat long\nend\n"));
    SoundOrigin keep = {0, 0, 0}, cut = {0, 64 << 16, 0};
    S_StartNamedSequence(&keep, "Keep");
    S_StartNamedSequence(&cut, "Cut");
    // Both origins start in the first tic, hence the 2. The sound lasts 40 tics and three have
    // passed, so whatever is silent after the two stops was cut and did not run out.
    EXPECT_EQ(RunTics(3), "200");
    S_StopSoundSequence(&keep);
    S_StopSoundSequence(&cut);
    EXPECT_TRUE(S_IsPlaying(&keep, N("long")));
    EXPECT_NE(OnSpot(&keep), nullptr);
    EXPECT_FALSE(S_IsPlaying(&cut, N("long")));
    EXPECT_EQ(OnSpot(&cut), nullptr);
}

TEST(Sequences, ReachingTheEndStopsAtOnce) {
    ASSERT_TRUE(StartSequences(":Once\n play long\nend\n:Rings\n play s3\n stopsound stop\n end\n"));
    SoundOrigin once = {0, 0, 0}, rings = {0, 64 << 16, 0};
    S_StartNamedSequence(&once, "Once");
    EXPECT_EQ(RunTics(1), "1");
    EXPECT_TRUE(S_IsPlaying(&once, N("long")));
    EXPECT_EQ(RunTics(1), "0");
    EXPECT_EQ(S_ActiveSequenceCount(), 0);
    EXPECT_FALSE(S_IsPlaying(&once, N("long"))) << "no stop sound: the sound is cut";
    // With a stop sound the end plays it; "stopsound" holds, so this one never reaches its end.
    S_StartNamedSequence(&rings, "Rings");
    EXPECT_EQ(RunTics(5), "10000");
    EXPECT_EQ(S_ActiveSequenceCount(), 1);
}

TEST(Sequences, VolumeAndAttenuationApplyToWhatFollows) {
    ASSERT_TRUE(StartSequences(
        ":V\n volume 50\n attenuation static\n play long\n volume 100\n playuntildone s3\nend\n"));
    SoundOrigin spot = {128 << 16, 0, 0};
    S_StartNamedSequence(&spot, "V");
    RunTics(3);
    // The sound on the spot carries the values set ahead of play long: 0.5 from volume 50 and the
    // factor 3.0 from static. The last-start record keeps the attenuation code instead.
    const MixChannel *c = OnSpot(&spot);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->volume, 0.5f);
    EXPECT_FLOAT_EQ(c->attenuation, 3.0f);
    EXPECT_EQ(S_LastSound()->attenuation, ATTN_STATIC);
}

TEST(Sequences, PlayLoopRestartsAfterItsTicsAndOneMore) {
    ASSERT_TRUE(StartSequences(":L\n playloop long 10\nend\n:R\n playrepeat s3\nend\n"));
    SoundOrigin loop = {0, 0, 0}, repeat = {0, 64 << 16, 0};
    S_StartNamedSequence(&loop, "L");
    // The starts fall at tics 0, 11 and 22: ten tics of waiting and one more to run the command
    // again. The sound lasts 40 tics, so it is the loop's own count that restarts it, not the end
    // of the sound.
    EXPECT_EQ(RunTics(24), "100000000001000000000010");
    S_StopSoundSequence(&loop);
    // A repeat loops its sound, and starts it again only when something cut it.
    S_StartNamedSequence(&repeat, "R");
    EXPECT_EQ(RunTics(7), "1000000");
    S_StopChannelSound(&repeat, CHAN_BODY);
    EXPECT_EQ(RunTics(2), "10");
}

TEST(Sequences, DelaysCountTicsAndARandomDelayStaysInItsBounds) {
    ASSERT_TRUE(StartSequences(
        ":D\n play s3\n delay 4\n play s3\n delayrand 2 2\n play s3\n delayrand 3 6\n play s3\nend\n"));
    SoundOrigin spot = {0, 0, 0};
    S_StartNamedSequence(&spot, "D");
    // play; delay 4 waits four tics; play; equal bounds wait 2 (and still draw); play; a random wait.
    std::string starts = RunTics(20);
    // The plays are at 0, 6 and 10. The ones at 7 and 11 are the draws of the two delayrand
    // commands, which count though no sound starts. A delay takes a tic of its own: set in tic 1,
    // waited in 2 to 5, over in 6.
    EXPECT_EQ(starts.substr(0, 12), "100000110011") << starts;
    size_t last = starts.find('1', 12);
    ASSERT_NE(last, std::string::npos) << starts;
    // The last delayrand runs in tic 11 and its waiting starts in tic 12, so a wait of 3 puts the
    // play at 12 + 3 = 15. The latest allowed is 17, a wait of 5: the upper bound 6 itself is not
    // drawn.
    EXPECT_GE(last, 15u) << starts;
    EXPECT_LE(last, 17u) << starts;
}

TEST(Sequences, NumberMapsAndStartingByNumber) {
    ASSERT_TRUE(
        StartSequences(":Plat\n platform 0 2 junk\n play s3\nend\n:Door\n door 3 75\n play s5\nend\n"
                       ":Env\n environment -1\n play s3\nend\n:DoorCreak\n play s3\nend\n"));
    // The first argument of the map lookup picks the kind: 0 platform, 1 door, 2 environment.
    // Numbers in a definition keep their low six bits, so -1 becomes 63. The word junk does not
    // undo the entries before it, and a free entry reads -1.
    int door = S_FindSequence("Door");
    EXPECT_EQ(S_SequenceMapEntry(1, 3), door);
    EXPECT_EQ(S_SequenceMapEntry(1, 11), door) << "75 AND 63";
    EXPECT_EQ(S_SequenceMapEntry(0, 0), S_FindSequence("Plat"));
    EXPECT_EQ(S_SequenceMapEntry(0, 2), S_FindSequence("Plat"));
    EXPECT_EQ(S_SequenceMapEntry(2, 63), S_FindSequence("Env"));
    EXPECT_EQ(S_SequenceMapEntry(0, 1), -1);
    SoundOrigin spot = {0, 0, 0};
    S_StartSoundSequence(&spot, 64, 1);
    EXPECT_EQ(S_ActiveSequenceCount(), 0) << "door number 64 starts nothing";
    S_StartSoundSequence(&spot, 4, 1);
    EXPECT_EQ(S_ActiveSequenceCount(), 0) << "an empty map entry starts nothing";
    S_StartSoundSequence(&spot, 11, 1);
    EXPECT_EQ(S_ActiveSequenceCount(), 1);
    S_StartSoundSequence(&spot, 0, 0);
    EXPECT_EQ(S_ActiveSequenceCount(), 1) << "a new sequence replaces the origin's old one";
    S_StartNamedSequence(&spot, "nosuch");
    EXPECT_EQ(S_ActiveSequenceCount(), 1) << "an unknown name starts nothing and stops nothing";

    // The numbered MAPINFO style enters its named sequences over what the lumps set.
    S_HaltAllSequences();
    S_ParseSndSeq(true);
    // Three outcomes of the second pass: door 3 is overwritten by the style's own name, door 11
    // keeps its lump entry because the style does not set it, and platform 0 stays as it was
    // because the name is not found.
    EXPECT_EQ(S_SequenceMapEntry(1, 3), S_FindSequence("DoorCreak"));
    EXPECT_EQ(S_SequenceMapEntry(1, 11), door);
    EXPECT_EQ(S_SequenceMapEntry(0, 0), S_FindSequence("Plat")) << "\"Platform\" is not defined";
}

TEST(SndSeq, DefinitionsAcrossLumpsAndBadLinesReported) {
    ASSERT_TRUE(StartSequences(""));
    S_ResetSequences();
    CaptureOutput();
    const std::string first =
        ":Twice\n play s3\nend\n:Other\n play s3\nend\n:Twice\n bogus words here\n delay x\n"
        " play s5\nend\n:Open\n play s3\n";
    const std::string second = ":After\n play s5\n attenuation loud\n end\n";
    S_ParseSndSeqText(first.data(), (int)first.size(), false);
    S_ParseSndSeqText(second.data(), (int)second.size(), true);
    std::string out = CapturedOutput();
    for (const char *line : {"Script error, \"SNDSEQ\" line 8: Bad syntax.\n",
                             "Script error, \"SNDSEQ\" line 9: Bad numeric constant \"x\".\n",
                             "Script error, \"SNDSEQ\" line 1: S_ParseSndSeq: Nested Script Error\n",
                             "Script error, \"SNDSEQ\" line 3: Bad syntax.\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_EQ(S_FindSequence("Twice"), 0) << "the first index, the second definition";
    const SoundSequence *twice = SequenceTable[0];
    // The later definition replaced the earlier one, and its two bad lines added no command. A
    // word holds the command in its top eight bits and the operand in the 24 below.
    ASSERT_EQ(twice->count, 2);
    EXPECT_EQ(twice->commands[0], SS_PLAY << 24 | N("s5"));
    EXPECT_EQ(twice->commands[1], SS_END << 24);
    EXPECT_EQ(S_FindSequence("Open"), -1) << "never ended";
    int after = S_FindSequence("After");
    ASSERT_GE(after, 0);
    EXPECT_EQ(SequenceTable[after]->count, 2) << "the bad attenuation line is skipped";
}

TEST(SndSeq, UnknownSoundsAndOperandsKeepTheirLow24Bits) {
    ASSERT_TRUE(StartSequences(":U\n play nosuch\n delay -5\n playloop s3 -1\nend\n"));
    const SoundSequence *u = SequenceTable[S_FindSequence("U")];
    // Four commands make five words because playloop takes a second one for its tics. The unknown
    // sound's -1 is cut to 0xFFFFFF and -5 to 2^24 - 5 = 0xFFFFFB, so the operand does not spill
    // into the command bits.
    ASSERT_EQ(u->count, 5);
    EXPECT_EQ((uint32_t)u->commands[0], (uint32_t)SS_PLAY << 24 | 0xFFFFFF);
    EXPECT_EQ((uint32_t)u->commands[1], (uint32_t)SS_DELAY << 24 | 0xFFFFFB);
    EXPECT_EQ(u->commands[3], -1) << "the loop's tics are a whole word";
    SoundOrigin spot = {0, 0, 0};
    S_StartNamedSequence(&spot, "U");
    EXPECT_EQ(RunTics(2), "00") << "an unknown sound plays nothing";
}

TEST(Sequences, HaltingCutsEverythingWithoutStopSounds) {
    ASSERT_TRUE(StartSequences(":A\n playrepeat long\n stopsound stop\nend\n"));
    SoundOrigin a = {0, 0, 0}, b = {0, 64 << 16, 0};
    S_StartNamedSequence(&a, "A");
    S_StartNamedSequence(&b, "A");
    RunTics(1);
    S_HaltAllSequences();
    EXPECT_EQ(S_ActiveSequenceCount(), 0);
    EXPECT_FALSE(S_IsPlaying(&a, N("stop")));
    EXPECT_FALSE(S_IsPlaying(&a, N("long")));
    EXPECT_FALSE(S_IsPlaying(&b, N("long")));
}

TEST(Sequences, SavedStateIsReadAndAppliedInsideTheCommands) {
    ASSERT_TRUE(StartSequences(":A\n play s3\n delay 9\n play s5\nend\n"));
    SoundOrigin a = {0, 0, 0};
    S_StartNamedSequence(&a, "A");
    RunTics(2);
    SequenceState st;
    ASSERT_TRUE(S_GetSequenceState(0, &st));
    EXPECT_STREQ(st.name, "A");
    // The position counts commands: play is 0, delay 1, the second play 2, end 3. Two tics ran the
    // first two, and the full delay of 9 is still to be waited.
    EXPECT_EQ(st.position, 2);
    EXPECT_EQ(st.delay, 9);
    EXPECT_EQ(st.origin, &a);
    EXPECT_FALSE(S_GetSequenceState(1, &st));
    // The restore call names no origin, so a sequence is started first and its state then
    // overwritten. Position 1000 lies past the four commands and is held to 3, the end, which the
    // next tic runs.
    S_StartNamedSequence(&a, "A");
    S_RestoreSequenceState(1000, 0, 0.25f, -1);  // a position from a damaged file
    ASSERT_TRUE(S_GetSequenceState(0, &st));
    EXPECT_EQ(st.position, 3) << "held to the end command";
    EXPECT_EQ(RunTics(1), "0");
    EXPECT_EQ(S_ActiveSequenceCount(), 0);
}

TEST(Sequences, LoadingALevelHaltsTheSequencesOfTheOldOne) {
    LoadLevel(StripsMap({{0, 256}}));
    const std::string text = ":A\n playrepeat nosuch\nend\n";
    S_ParseSndSeqText(text.data(), (int)text.size(), true);
    // The origin lies inside the level's sector array, so a sequence that survived the next load
    // would point at a place that is gone.
    S_StartNamedSequence(&sectors[0].soundorg, "A");
    EXPECT_EQ(S_ActiveSequenceCount(), 1);
    P_OpenMap("MAP01", 0);
    EXPECT_EQ(S_ActiveSequenceCount(), 0);
}

// A door between two rooms plays its opening sequence and, on the way down, the closing one.
TEST(Sequences, ADoorPlaysItsSequencesAsItMoves) {
    LoadLevel(
        "map MAP01\nformat extended\n"
        "sector a floor 0 ceiling 128 walls WALL1 face WALL1\n  loop 0 0 0 256 256 256 256 0\n"
        "sector d floor 0 ceiling 0 tag 7 walls WALL1 face WALL1\n  loop 256 0 256 256 288 256 288 0\n"
        "sector b floor 0 ceiling 128 walls WALL1 face WALL1\n  loop 288 0 288 256 512 256 512 0\n");
    S_ParseSndInfo("doors/dr1_open dsempty\ndoors/dr1_clos dsempty\n", "SNDINFO test", nullptr);
    const std::string seq =
        ":DoorOpenNormal\n play doors/dr1_open\n nostopcutoff\nend\n"
        ":DoorCloseNormal\n play doors/dr1_clos\n nostopcutoff\nend\n";
    S_ParseSndSeqText(seq.data(), (int)seq.size(), true);
    ASSERT_TRUE(P_StartDoor(DOOR_RAISE, nullptr, nullptr, 7, 2 * FRACUNIT, 10, 0));
    EXPECT_EQ(S_ActiveSequenceCount(), 1);
    std::vector<std::string> heard;
    // The bound of 200 stops a door that does not settle. At 2 units a tic, 128 units take 64 tics
    // each way, and with the wait of 10 that makes 138.
    for (int tic = 0; tic < 200 && (sectors[1].ceilingdata || S_ActiveSequenceCount()); tic++) {
        P_TickThinkers();
        S_RunSequences();
        if (S_LastSound() && (heard.empty() || heard.back() != S_LastSound()->name))
            heard.push_back(S_LastSound()->name);
        LevelTime++;
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"doors/dr1_open", "doors/dr1_clos"}));
}
