// The script lexer and the text tokeniser: tokens, comments, quotes, line counting, long tokens and errors.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "i_system.h"
#include "sc_man.h"
#include "test_support.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// Comparing whole vectors makes a missing, extra or reordered token fail a test, as well as a
// wrong text or line number.
typedef std::vector<std::pair<std::string, int>> TokenLines;

// Every token of a script with the line it ends on. The text is copied into a buffer of
// exactly its length, so a read past the end shows under AddressSanitizer.
static TokenLines ScriptTokens(const std::string &text) {
    std::vector<char> buffer(text.begin(), text.end());
    // The length goes in separately because the buffer has no terminating zero and a text may hold
    // a zero byte in its middle.
    SC_OpenText("TEST", buffer.data(), buffer.size());
    TokenLines out;
    while (SC_ReadToken()) out.push_back({ScToken, ScLine});
    // The loop stops on the first false from SC_ReadToken, and ScAtEnd confirms that the script
    // was used up.
    EXPECT_TRUE(ScAtEnd);
    SC_Release();
    return out;
}

TEST(ScriptLexer, TokensCommentsAndLines) {
    const std::string word70(70, 'w');
    // 40 + 1 + 29 = 70 characters with the space at index 40. The 63 that are kept are 40 q, the
    // space and 22 r, so a lexer that split quoted text at the space would fail here.
    const std::string spaced70 = std::string(40, 'q') + " " + std::string(29, 'r');
    // The text is a std::string so that one case can carry a zero byte, which separates tokens
    // just as bytes such as 0xe9 and 0x80 do. The literal holding those bytes is split in two
    // because the b after \x80 would otherwise be read as another hex digit.
    struct Case {
        std::string text;
        TokenLines expected;
    } const cases[] = {
        {"; comment\n// another\nfoo bar\n", {{"foo", 3}, {"bar", 3}}},
        {"x // to the end\ny ; again\nz", {{"x", 1}, {"y", 2}, {"z", 3}}},
        {"a;b\nc", {{"a", 1}, {"c", 2}}},
        {"\"hello world\" x", {{"hello world", 1}, {"x", 1}}},
        {"\"\" x", {{"", 1}, {"x", 1}}},
        {"\"unclosed to the end", {{"unclosed to the end", 1}}},
        {"\"two\nlines\" z", {{"two\nlines", 2}, {"z", 2}}},
        {"a\"b c", {{"a\"b", 1}, {"c", 1}}},
        {"/ x/y", {{"/", 1}, {"x/y", 1}}},  // only ';' and "//" start a comment
        {"a\xe9\x80"
         "b\tc\r\nd",
         {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 2}}},
        {std::string("a\0b", 3), {{"a", 1}, {"b", 1}}},
        {word70 + " next", {{std::string(63, 'w'), 1}, {"next", 1}}},
        {"\"" + spaced70 + "\" next", {{spaced70.substr(0, 63), 1}, {"next", 1}}},
        {"\"" + spaced70, {{spaced70.substr(0, 63), 1}}},
        {"", {}},
        {"  \n\n ; only a comment", {}},
        {"trailing //", {{"trailing", 1}}},
    };
    for (const Case &c : cases) EXPECT_EQ(ScriptTokens(c.text), c.expected) << c.text;
}

TEST(ScriptLexer, CrossedFlagAndPushBack) {
    // The length passed below is sizeof less one, 6 characters, which keeps the terminating zero
    // out of the script.
    const char text[] = "a b\n\nc";
    SC_OpenText("TEST", text, sizeof(text) - 1);
    ASSERT_TRUE(SC_ReadToken());
    EXPECT_FALSE(ScCrossed);
    ASSERT_TRUE(SC_ReadToken());
    EXPECT_STREQ(ScToken, "b");
    EXPECT_FALSE(ScCrossed);
    ASSERT_TRUE(SC_ReadToken());
    EXPECT_STREQ(ScToken, "c");
    // Two newlines lie between b and c, so the flag is set and the line goes from 1 to 3. The
    // first token of a script does not count as crossed.
    EXPECT_TRUE(ScCrossed);
    EXPECT_EQ(ScLine, 3);
    // A pushed-back token comes again, and the crossed flag stays as it was.
    SC_PushBack();
    ASSERT_TRUE(SC_ReadToken());
    EXPECT_STREQ(ScToken, "c");
    EXPECT_TRUE(ScCrossed);
    // The pushed-back token is handed out once more only; the read after it meets the end of the
    // script.
    EXPECT_FALSE(SC_ReadToken());
    EXPECT_TRUE(ScAtEnd);
    SC_Release();
}

TEST(ScriptLexer, Numbers) {
    // The prefix picks the base: 0X1f is 1 * 16 + 15 = 31 and 010 is octal 8. Values outside the
    // 32-bit range are clamped to its nearest limit instead of wrapping.
    struct Case {
        const char *text;
        int value;
    } const cases[] = {
        {"0x10", 16},
        {"0X1f", 31},
        {"010", 8},
        {"0", 0},
        {"-5", -5},
        {"+7", 7},
        {"123456", 123456},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const Case &c : cases) {
        SC_OpenText("TEST", c.text, strlen(c.text));
        ASSERT_TRUE(SC_GetNumber()) << c.text;
        EXPECT_EQ(ScValue, c.value) << c.text;
        // Running out of tokens gives a plain false here, whereas SC_RequireNumber treats the same
        // state as an error.
        EXPECT_FALSE(SC_GetNumber());
        SC_Release();
    }
}

TEST(ScriptLexer, ErrorsNameTheScriptAndLine) {
    // Armed ahead of the loop, since the cases expect a failing call to throw and leave its
    // message in ErrorText.
    ErrorJumpArmed = true;
    // Each call is a lambda without captures, so it converts to a plain function pointer and works
    // on the script that the loop has just opened.
    struct Case {
        const char *text;
        void (*call)();
        const char *message;
    } const cases[] = {
        {"\n12abc", [] { SC_GetNumber(); },
         "SC_GetNumber: Bad numeric constant \"12abc\".\nScript SNDSEQ, Line 2"},
        {"0x", [] { SC_GetNumber(); }, "SC_GetNumber: Bad numeric constant \"0x\".\nScript SNDSEQ, Line 1"},
        {"-", [] { SC_GetNumber(); }, "SC_GetNumber: Bad numeric constant \"-\".\nScript SNDSEQ, Line 1"},
        {"\"\"", [] { SC_GetNumber(); }, "SC_GetNumber: Bad numeric constant \"\".\nScript SNDSEQ, Line 1"},
        {"a\n\n",
         [] {
             SC_RequireToken();
             SC_RequireToken();
         },
         "Script error, \"SNDSEQ\" line 3: Missing string."},
        {"5\n",
         [] {
             SC_RequireNumber();
             SC_RequireNumber();
         },
         "Script error, \"SNDSEQ\" line 2: Missing integer."},
        {"\n\nplay",
         [] {
             // The null pointer ends the word list, so a list without it would have no end to stop
             // the search.
             static const char *const words[] = {"door", "Play", nullptr};
             SC_RequireToken();
             EXPECT_EQ(SC_RequireTokenIndex(words), 1);
             SC_RequireToken();
         },
         "Script error, \"SNDSEQ\" line 3: Missing string."},
        {"bogus",
         [] {
             static const char *const words[] = {"door", nullptr};
             SC_RequireToken();
             // A word outside the list is an error here, while SC_TokenIndex answers -1 for it.
             SC_RequireTokenIndex(words);
         },
         "Script error, \"SNDSEQ\" line 1: Bad syntax."},
        {"x", [] { SC_Fail("Nested"); }, "Script error, \"SNDSEQ\" line 1: Nested"},
    };
    for (const Case &c : cases) {
        SC_OpenText("SNDSEQ", c.text, strlen(c.text));
        EXPECT_ANY_THROW(c.call()) << c.text;
        EXPECT_STREQ(ErrorText, c.message) << c.text;
        // The failed script is closed: the next script opens cleanly.
        SC_OpenText("NEXT", "t", 1);
        EXPECT_TRUE(SC_ReadToken());
        SC_Release();
    }
}

TEST(ScriptLexer, TokenIndexAndTokenIsIgnoreCase) {
    static const char *const words[] = {"door", "platform", "environment", nullptr};
    SC_OpenText("TEST", "PLATFORM Other", 14);
    SC_ReadToken();
    EXPECT_EQ(SC_TokenIndex(words), 1);
    EXPECT_TRUE(SC_TokenIs("Platform"));
    SC_ReadToken();
    EXPECT_EQ(SC_TokenIndex(words), -1);
    // A prefix is not a match: the whole token has to be equal, apart from case.
    EXPECT_FALSE(SC_TokenIs("Othe"));
    SC_Release();
}

TEST(ScriptLexer, ReadingWithNoScriptOpenIsFatal) {
    ErrorText[0] = 0;
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The
    // pattern is matched against the child's error output, and its brackets and dot are escaped to
    // be taken literally.
    EXPECT_EXIT(SC_ReadToken(), testing::ExitedWithCode(255), "SC_ call before SC_Open\\(\\)\\.");
    EXPECT_EXIT(SC_GetNumber(), testing::ExitedWithCode(255), "SC_ call before SC_Open\\(\\)\\.");
    SC_OpenText("TEST", "a", 1);
    SC_Release();
    // After SC_Release the state is again that of no open script, so a read is just as fatal as
    // before the first open.
    EXPECT_EXIT(SC_RequireToken(), testing::ExitedWithCode(255), "SC_ call before SC_Open\\(\\)\\.");
}

// A 10 KB token in a buffer with no terminating zero, quoted and plain.
TEST(ScriptLexer, HugeTokensStayInTheBuffer) {
    std::string big(10240, 'k');
    EXPECT_EQ(ScriptTokens(big), (TokenLines{{std::string(63, 'k'), 1}}));
    EXPECT_EQ(ScriptTokens("\"" + big), (TokenLines{{std::string(63, 'k'), 1}}));
    EXPECT_EQ(ScriptTokens("\"" + big + "\"\nafter"), (TokenLines{{std::string(63, 'k'), 1}, {"after", 2}}));
}

// SC_Open caches the lump and SC_Release frees it; opening again closes the script before.
TEST(ScriptLexer, OpensLumpsFromTheWadFiles) {
    std::string dir = MakeTempDir();
    WadWriter w;
    w.add("SNDSEQ", ":Door\n  play dsdoor\nend\n");
    w.add("OTHER", "one");
    ASSERT_TRUE(w.write(dir + "s.wad"));
    StartEngine({.zone = 4 << 20, .files = {dir + "s.wad"}});
    // These numbers index lumpcache below, so they are looked up once the engine has started with
    // the file.
    int seq = W_CheckNumForName("SNDSEQ"), other = W_CheckNumForName("OTHER");
    SC_Open(seq, "SNDSEQ");
    ASSERT_NE(lumpcache[seq], nullptr);
    EXPECT_EQ(Z_GetTag(lumpcache[seq]), PU_STATIC);
    TokenLines got;
    while (SC_ReadToken()) got.push_back({ScToken, ScLine});
    // The colon stays part of :Door in a script, while the text tokeniser returns it as a token of
    // its own.
    EXPECT_EQ(got, (TokenLines{{":Door", 1}, {"play", 2}, {"dsdoor", 2}, {"end", 3}}));
    // No SC_Release comes before this open, so the empty cache entry checked next must be the work
    // of SC_Open itself.
    SC_Open(other, "OTHER");
    EXPECT_EQ(lumpcache[seq], nullptr);
    ASSERT_TRUE(SC_ReadToken());
    EXPECT_STREQ(ScToken, "one");
    SC_Release();
    EXPECT_EQ(lumpcache[other], nullptr);
    Z_CheckHeap();
}

// Every token of a text, and whether the end-of-text flag was set at the end.
static std::vector<std::string> TextTokens(const std::string &text, bool *atend = nullptr) {
    std::vector<std::string> out;
    const char *p = text.c_str();
    while ((p = SC_NextToken(p)) != nullptr) {
        EXPECT_FALSE(TokenAtEnd);
        // TokenText is overwritten by the next call, so the token is copied into a string here.
        out.push_back(TokenText);
    }
    if (atend) *atend = TokenAtEnd;
    return out;
}

TEST(TextTokeniser, Tokens) {
    typedef std::vector<std::string> Tokens;
    // Braces, round brackets, the single quote, the colon and the equals sign end a word and are
    // tokens themselves, except inside double quotes. A semicolon is an ordinary character here,
    // unlike in the script lexer.
    struct Case {
        std::string text;
        Tokens expected;
    } const cases[] = {
        {"sky1=SKY2", {"sky1", "=", "SKY2"}},
        {"a{b", {"a", "{", "b"}},
        {"{}()':=", {"{", "}", "(", ")", "'", ":", "="}},
        {"map MAP01 \"Entryway\" // first\n{ next = MAP02 }",
         {"map", "MAP01", "Entryway", "{", "next", "=", "MAP02", "}"}},
        {"\"\" x", {"", "x"}},
        {"\"a b\"c", {"a b", "c"}},
        {"\"a//b {}\"", {"a//b {}"}},
        {"\"unclosed {to} the end", {"unclosed {to} the end"}},
        {"a//b", {"a//b"}},  // a comment starts only at the beginning of a token
        {"x;y", {"x;y"}},
        {"a\xe9\x80"
         "b\r\nc",
         {"a", "b", "c"}},
        {"a\"b", {"a\"b"}},
        {"// only\n// comments", {}},
        {"", {}},
        {" \t\r\n ", {}},
    };
    for (const Case &c : cases) {
        bool atend = false;
        EXPECT_EQ(TextTokens(c.text, &atend), c.expected) << c.text;
        EXPECT_TRUE(atend) << c.text;
    }
}

TEST(TextTokeniser, NullTextHasNoTokenAndNoEnd) {
    // A leftover character is planted so that the empty text checked below proves that the call
    // cleared it.
    TokenText[0] = 'x';
    EXPECT_EQ(SC_NextToken(nullptr), nullptr);
    EXPECT_STREQ(TokenText, "");
    // The clear flag tells a null text apart from one that was read to its end, as both return
    // null.
    EXPECT_FALSE(TokenAtEnd);
}

TEST(TextTokeniser, TheReturnedPositionFollowsTheToken) {
    const char *text = "ab \"cd\" =e";
    const char *p = SC_NextToken(text);
    // The position is just past the token, with the following space not yet skipped: ab fills 0
    // and 1, the quoted cd fills 3 to 6, and the equals sign is at 8.
    EXPECT_EQ(p, text + 2);
    p = SC_NextToken(p);
    EXPECT_EQ(p, text + 7);  // after the closing quote
    p = SC_NextToken(p);
    EXPECT_EQ(p, text + 9);
}

// A 10 KB token is cut to the buffer and the rest of it skipped, quoted or not.
TEST(TextTokeniser, HugeTokensAreCut) {
    // One character of the buffer is left for the terminating zero, hence TOKENSIZE - 1.
    const std::string big(10240, 'z'), kept(TOKENSIZE - 1, 'z');
    // The spaces and braces would come out as separate tokens if skipping the rest forgot that it
    // is still inside quotes.
    const std::string spaced = std::string(9000, 'y') + " {x} " + std::string(1000, 'y');
    typedef std::vector<std::string> Tokens;
    EXPECT_EQ(TextTokens(big + " b"), (Tokens{kept, "b"}));
    // The equals sign ends the overlong word even while its rest is being skipped, and is still
    // returned.
    EXPECT_EQ(TextTokens(big + "=b"), (Tokens{kept, "=", "b"}));
    EXPECT_EQ(TextTokens("\"" + spaced + "\" b"), (Tokens{spaced.substr(0, TOKENSIZE - 1), "b"}));
    // With no closing quote, the skipping has to stop at the end of the text.
    EXPECT_EQ(TextTokens("\"" + spaced), (Tokens{spaced.substr(0, TOKENSIZE - 1)}));
}
