// The terminal display's decisions: which display a run gets, what the
// terminal can do from its answers and environment, the undo of every
// terminal change, and the text written in text mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_choice.h"
#include "display/terminal/terminal_changes.h"
#include "display/terminal/terminal_choice.h"
#include "display/terminal/terminal_probe.h"
#include "display/terminal/terminal_text.h"

namespace starfield {

namespace {

// --- the display choice -------------------------------------------------

TEST(TerminalChoice, EachChoiceWithAndWithoutATerminal) {
    // The rows carry no name, so the three inputs together identify a row when it fails.
    struct Case {
        DisplayChoice choice;
        bool terminalFound;
        bool inputIsTerminal;
        TerminalUse expected;
    };
    // In these rows inputIsTerminal decides something for DisplayChoice::none alone, where true
    // gives keysOnly and false gives none. A terminal that was asked for by name and is not found
    // gives missing, so that it can be told apart from the automatic choice, which gives none in
    // that case.
    const Case cases[] = {
        {DisplayChoice::automatic, true, true, TerminalUse::pictures},
        {DisplayChoice::automatic, true, false, TerminalUse::pictures},
        {DisplayChoice::automatic, false, false, TerminalUse::none},
        {DisplayChoice::terminal, true, false, TerminalUse::pictures},
        {DisplayChoice::terminal, false, false, TerminalUse::missing},
        {DisplayChoice::terminal, false, true, TerminalUse::missing},
        {DisplayChoice::none, true, true, TerminalUse::keysOnly},
        {DisplayChoice::none, true, false, TerminalUse::none},
        {DisplayChoice::none, false, false, TerminalUse::none},
        {DisplayChoice::window, true, true, TerminalUse::none},
    };
    for (const Case& c : cases) {
        // The cast prints the choice as its enumerator's number, next to the two flags.
        EXPECT_EQ(chooseTerminalUse(c.choice, c.terminalFound, c.inputIsTerminal), c.expected)
            << static_cast<int>(c.choice) << " " << c.terminalFound << " " << c.inputIsTerminal;
    }
}

// --- the undo of terminal changes ---------------------------------------

class RecordingPort final : public TerminalPort {
public:
    // The bytes are copied into a string of the log's own, so the entry stays valid after the
    // caller's buffer is gone.
    void send(std::string_view bytes) override { log.emplace_back(bytes); }
    // Of the settings only the descriptor and the local flags are written down. Descriptor 5 with
    // flags 22 becomes "settings 5 22", so two settings that differ elsewhere would look the same
    // here.
    void setLineSettings(int fd, const termios& t) override {
        log.push_back("settings " + std::to_string(fd) + " " + std::to_string(t.c_lflag));
    }
    // Byte strings and line settings share one list, which lets a test compare the order between
    // the two kinds.
    std::vector<std::string> log;
};

// The flags serve as labels for telling two settings apart. The other fields are zero through the
// value initialisation.
termios withLocalFlags(tcflag_t flags) {
    termios t{};
    t.c_lflag = flags;
    return t;
}

// gtest builds a new fixture for each test, so the log and the list of changes start out empty
// every time.
class TerminalChangesTest : public ::testing::Test {
protected:
    // Leaves three changes in force, the screen being the latest, and an empty log, so that a test
    // sees just what its own calls send.
    void makeThree() {
        // The first settings are those to go back to, the second those to put in force: making
        // sends flags 22, undoing sends flags 11.
        changes.makeLineSettings(port, 5, withLocalFlags(11), withLocalFlags(22));
        changes.make(port, "cursor off", "cursor on");
        // The id is kept so that a test can undo this one change by itself, out of the general
        // undo.
        screen = changes.make(port, "alternate", "main");
        port.log.clear();
    }
    RecordingPort port;
    TerminalChanges changes;
    // Has a meaning only after makeThree has set it.
    TerminalChanges::Id screen = 0;
};

TEST_F(TerminalChangesTest, ChangesAreMadeAtOnceAndUndoneLatestFirst) {
    changes.makeLineSettings(port, 5, withLocalFlags(11), withLocalFlags(22));
    changes.make(port, "cursor off", "cursor on");
    // Both entries are there before any undo is asked for, so a change reaches the port during the
    // call that makes it. The settings show 22, the new flags.
    EXPECT_EQ(port.log, (std::vector<std::string>{"settings 5 22", "cursor off"}));
    port.log.clear();
    changes.undoAll(port);
    // The order is reversed against the making: the cursor, changed last, comes back first, and
    // the line settings come last with their old flags 11.
    EXPECT_EQ(port.log, (std::vector<std::string>{"cursor on", "settings 5 11"}));
    EXPECT_TRUE(changes.empty());
    port.log.clear();
    changes.undoAll(port);  // a second way out finds nothing left to undo
    EXPECT_TRUE(port.log.empty());
}

TEST_F(TerminalChangesTest, OneChangeUndoneEarlyIsNotUndoneAgain) {
    makeThree();
    // Sends "main" at once and takes the change off the list. The undoAll below goes on with the
    // two that are left.
    changes.undo(port, screen);
    EXPECT_FALSE(changes.holds(screen));
    changes.undoAll(port);
    // "main" appears once. A second one would mean that the early undo had left its change on the
    // list.
    EXPECT_EQ(port.log, (std::vector<std::string>{"main", "cursor on", "settings 5 11"}));
}

TEST_F(TerminalChangesTest, SuspendUndoesAllAndResumeMakesThemAgainInOrder) {
    makeThree();
    // With keep the undo is sent but the changes stay on the list. Without it redoAll would have
    // nothing to make again, as undoAll otherwise empties the list.
    changes.undoAll(port, /*keep=*/true);
    changes.redoAll(port);
    // The undo runs latest first and the redo in the order of making, so the six entries mirror
    // each other around the middle, with flags 11 before it and 22 after it.
    EXPECT_EQ(port.log, (std::vector<std::string>{"main", "cursor on", "settings 5 11",
                                                  "settings 5 22", "cursor off", "alternate"}));
    // The id handed out before the suspend still names the same change after the resume.
    EXPECT_TRUE(changes.holds(screen));
}

TEST_F(TerminalChangesTest, TheEmergencyRestoreHoldsEveryUndoLatestFirst) {
    makeThree();
    // No port is passed: the undo comes back as data, with the descriptor given here as the one to
    // write the bytes to.
    const EmergencyRestore r = changes.emergencyRestore(9);
    EXPECT_EQ(r.outputFd, 9);
    // The undo strings are joined without a separator, latest first: "main" and then "cursor on".
    // The line settings are not bytes and are held apart.
    EXPECT_EQ(r.bytes, "maincursor on");
    // An assertion that stops the test, because the next lines index element 0.
    ASSERT_EQ(r.lineSettings.size(), 1u);
    EXPECT_EQ(r.lineSettings[0].first, 5);
    // These are the flags from before the change, not the 22 in force.
    EXPECT_EQ(r.lineSettings[0].second.c_lflag, 11u);
    changes.undo(port, screen);
    // A restore asked for after the early undo no longer holds "main", so its content follows the
    // changes still in force at the time of the call.
    EXPECT_EQ(changes.emergencyRestore(9).bytes, "cursor on");
}

// --- what the terminal can do -------------------------------------------

TerminalReplies answered(std::string attributes) {
    TerminalReplies r;
    // Marks the query as answered. This is what makes a missing kitty answer count as a no instead
    // of leaving the decision to the terminal's name.
    r.primaryAttributesSeen = true;
    r.primaryAttributes = std::move(attributes);
    return r;
}

TerminalEnvironment environment(std::string term, std::string colorTerm = "") {
    TerminalEnvironment e;
    e.term = std::move(term);
    e.colorTerm = std::move(colorTerm);
    // A UTF-8 locale, unless a test about the encoding sets another one.
    e.locale = "en_US.UTF-8";
    return e;
}

TEST(TerminalProbe, PixelProtocolFromTheAnswers) {
    TerminalReplies kittyOk = answered("62;22");
    // Two separate facts: that an answer came, and that it said OK. The refused case below sets
    // the first and leaves the second at its default.
    kittyOk.kittyGraphicsAnswered = kittyOk.kittyGraphicsOk = true;
    // The attributes hold a 4 here, so that sixel is there to fall back on once kitty graphics are
    // refused.
    TerminalReplies kittyRefused = answered("62;4;22");
    kittyRefused.kittyGraphicsAnswered = true;
    struct Case {
        const char* what;
        TerminalReplies replies;
        TerminalEnvironment env;
        PixelProtocol expected;
    };
    // The 4 that stands for sixel counts as a whole field between semicolons. "63;1;2;4;6;9;15;22"
    // has such a field, while "64;14;24;42" has the digit in each of its fields and still no field
    // that equals 4.
    const std::vector<Case> cases = {
        {"sixel in the attributes", answered("63;1;2;4;6;9;15;22"), environment("xterm"),
         PixelProtocol::sixel},
        {"4 only as part of a number", answered("64;14;24;42"), environment("xterm"),
         PixelProtocol::none},
        {"4 as the last field", answered("62;4"), environment("xterm"), PixelProtocol::sixel},
        {"kitty answered OK", kittyOk, environment("xterm"), PixelProtocol::kitty},
        {"kitty refused, sixel there", kittyRefused, environment("xterm"), PixelProtocol::sixel},
        // The answers outrank the environment, which may be inherited.
        {"attributes but no kitty answer", answered("62;22"), environment("xterm-kitty"),
         PixelProtocol::none},
        {"tmux answers for itself", answered("1;2"), environment("tmux-256color"),
         PixelProtocol::none},
        {"no answer: kitty by name", TerminalReplies(), environment("xterm-kitty"),
         PixelProtocol::kitty},
        {"no answer: foot by name", TerminalReplies(), environment("foot"), PixelProtocol::sixel},
        {"no answer: plain xterm", TerminalReplies(), environment("xterm-256color"),
         PixelProtocol::none},
    };
    for (const Case& c : cases) {
        // The size is left empty, as these decisions rest on the answers and the environment.
        EXPECT_EQ(decideCapabilities(c.replies, c.env, {}).pixels, c.expected) << c.what;
    }
    // The kitty variable can be inherited by programs inside tmux, which sits between them and
    // kitty. Without an answer, tmux therefore outranks the variable and the result is no pixels.
    TerminalEnvironment kittyInTmux = environment("screen-256color");
    kittyInTmux.kittyWindow = true;
    kittyInTmux.tmux = true;
    EXPECT_EQ(decideCapabilities({}, kittyInTmux, {}).pixels, PixelProtocol::none);
}

TEST(TerminalProbe, SynchronizedOutputOnlyWhenTheModeIsKnown) {
    // The numbers are those of a mode report: 0 is a mode the terminal does not know, 1 is set, 2
    // is reset, 3 and 4 are permanently set and reset. Only 1 and 2 describe a mode that a program
    // can switch, so only they give true.
    for (const auto& [mode, expected] : std::vector<std::pair<int, bool>>{
             {0, false}, {1, true}, {2, true}, {3, false}, {4, false}}) {
        TerminalReplies r = answered("62");
        r.synchronizedOutputMode = mode;
        EXPECT_EQ(decideCapabilities(r, environment("xterm"), {}).synchronizedOutput, expected)
            << mode;
    }
    // Attributes came but no mode report did, which counts like an unknown mode.
    EXPECT_FALSE(decideCapabilities(answered("62"), environment("xterm"), {}).synchronizedOutput);
}

TEST(TerminalProbe, ColoursAndUnicodeFromTheEnvironment) {
    struct Case {
        TerminalEnvironment env;
        ColourDepth expected;
    };
    // "truecolor" and "24bit" both give direct colour, whatever the name says. Without them the
    // name decides: xterm gets 256 colours, kitty direct colour, and an unlisted or empty name the
    // 16 that are expected of the least.
    const Case cases[] = {
        {environment("xterm-256color", "truecolor"), ColourDepth::direct},
        {environment("xterm", "24bit"), ColourDepth::direct},
        {environment("xterm-256color"), ColourDepth::indexed256},
        {environment("xterm"), ColourDepth::indexed256},
        {environment("linux"), ColourDepth::indexed16},
        {environment("vt220"), ColourDepth::indexed16},
        {environment(""), ColourDepth::indexed16},
        {environment("xterm-kitty"), ColourDepth::direct},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decideCapabilities({}, c.env, {}).colours, c.expected) << c.env.term;
    }
    // NO_COLOR: no colour at all, whatever the terminal could show.
    TerminalEnvironment plain = environment("xterm-kitty", "truecolor");
    // This terminal has two grounds for direct colour, its name and its colorTerm, and noColour
    // outranks both.
    plain.noColour = true;
    EXPECT_EQ(decideCapabilities({}, plain, {}).colours, ColourDepth::none);
    TerminalEnvironment latin = environment("xterm");
    latin.locale = "de_DE.ISO-8859-1";
    EXPECT_FALSE(decideCapabilities({}, latin, {}).unicode);
    // The encoding is recognised in this spelling too, in lower case and without the hyphen.
    latin.locale = "C.utf8";
    EXPECT_TRUE(decideCapabilities({}, latin, {}).unicode);
}

TEST(TerminalProbe, SizeAndCellPixels) {
    const TerminalEnvironment env = environment("xterm");
    // The size is columns, rows, then width and height in pixels. The cell is their quotient: 1280
    // / 160 = 8 wide and 800 / 50 = 16 high.
    TerminalCapabilities t = decideCapabilities({}, env, {160, 50, 1280, 800});
    EXPECT_EQ(t.columns, 160);
    EXPECT_EQ(t.rows, 50);
    EXPECT_EQ(t.cellWidthPx, 8);
    EXPECT_EQ(t.cellHeightPx, 16);
    TerminalReplies r = answered("62;4");
    r.textAreaPixels = std::pair{600, 800};  // height ; width
    // The driver gives no pixels, so the answered text area is divided instead: 800 / 80 = 10 wide
    // and 600 / 25 = 24 high.
    t = decideCapabilities(r, env, {80, 25, 0, 0});
    EXPECT_EQ(t.cellWidthPx, 10);
    EXPECT_EQ(t.cellHeightPx, 24);
    r.cellSizePixels = std::pair{17, 9};  // the cell's own answer wins
    // Three sources disagree here: the driver's pixels would give 8 x 16 and the text area 10 x
    // 24, but the cell answer of 9 x 17 is taken.
    t = decideCapabilities(r, env, {80, 25, 640, 400});
    EXPECT_EQ(t.cellWidthPx, 9);
    EXPECT_EQ(t.cellHeightPx, 17);
    t = decideCapabilities({}, env, {0, 0, 0, 0});  // the driver said nothing
    EXPECT_EQ(t.columns, 80);
    // A width of 0 means unknown. The columns fall back to a usual number, but the cell's pixels
    // are not made up in this field.
    EXPECT_EQ(t.cellWidthPx, 0);
}

TEST(TerminalProbe, CellsThatEachTerminalDrawsEvenly) {
    struct Case {
        const char* what;
        TerminalEnvironment env;
        // Quadrants split a cell 2 by 2, sextants 2 by 3 and braille into 2 by 4 dots. Each flag
        // says whether pictures may be built from such cells without visible unevenness.
        bool quadrants, sextants, braille;
    };
    // Builds the environment from a name and, where the name alone does not tell the terminal, one
    // flag picked by a pointer to member.
    const auto with = [](std::string term, bool TerminalEnvironment::*variable) {
        TerminalEnvironment e = environment(std::move(term));
        // The rows known by name pass nullptr, and using a null member pointer would be undefined.
        if (variable) e.*variable = true;
        return e;
    };
    const Case cases[] = {
        // Their own block elements and sextants; braille from the font.
        {"VTE", with("xterm-256color", &TerminalEnvironment::vte), true, true, false},
        {"Konsole", with("xterm-256color", &TerminalEnvironment::konsole), true, true, false},
        {"kitty", with("xterm-kitty", nullptr), true, true, false},
        {"foot", with("foot", nullptr), true, true, false},
        {"tmux in VTE", with("tmux-256color", &TerminalEnvironment::vte), true, true, false},
        // Bitmap fonts with braille and no sextants.
        {"xterm", with("xterm-256color", &TerminalEnvironment::xterm), true, false, true},
        {"urxvt", with("rxvt-unicode-256color", nullptr), true, false, true},
        // Block elements of their own only.
        {"Alacritty", with("alacritty", nullptr), true, false, false},
        {"Alacritty as xterm", with("xterm-256color", &TerminalEnvironment::alacritty), true, false,
         false},
        // Unknown (qterminal says nothing of itself): quadrants.
        {"unknown", with("xterm-256color", nullptr), true, false, false},
        {"Linux console", with("linux", nullptr), false, false, false},
    };
    for (const Case& c : cases) {
        // No answers are given, so no cell size is known. The xterm row shows that xterm is then
        // taken to have its own font.
        const EvenCells even = decideCapabilities({}, c.env, {}).evenCells;
        // Half blocks are expected in every row, the Linux console included, so the table has no
        // column for them.
        EXPECT_TRUE(even.halfBlocks) << c.what;
        EXPECT_EQ(even.quadrants, c.quadrants) << c.what;
        EXPECT_EQ(even.sextants, c.sextants) << c.what;
        EXPECT_EQ(even.braille, c.braille) << c.what;
    }
    // xterm's own font has 6 x 13 cells; in another (-fn 5x7 loads a font
    // of Latin-1 only) the cells are coloured blanks.
    TerminalEnvironment xterm = environment("xterm-256color");
    xterm.xterm = true;
    TerminalReplies r = answered("64;1;2;6;9;15;16;17;18;21;22;28");
    // Height before width: 13 high and 6 wide, the size of xterm's own font.
    r.cellSizePixels = std::pair{13, 6};
    EXPECT_TRUE(decideCapabilities(r, xterm, {}).evenCells.braille);
    r.cellSizePixels = std::pair{7, 5};
    const EvenCells small = decideCapabilities(r, xterm, {}).evenCells;
    // In the foreign font even the half blocks go, which every terminal of the table above keeps.
    EXPECT_FALSE(small.halfBlocks || small.quadrants || small.sextants || small.braille);
}

TEST(TerminalProbe, OnlyDumbTerminalsMoveNoCursor) {
    for (const char* term : {"dumb", "emacs"}) EXPECT_FALSE(movesCursor(environment(term))) << term;
    // The names are matched whole: "dumber" begins with "dumb" and still moves the cursor, and so
    // does an empty name.
    for (const char* term : {"xterm-256color", "linux", "vt100", "screen", "", "dumber"}) {
        EXPECT_TRUE(movesCursor(environment(term))) << term;
    }
}

TEST(TerminalProbe, TextAreaOfTheSizeItWasAnsweredFor) {
    // Answered at 80 x 24 for 720 x 408 pixels (9 x 17 cells); maximised
    // since to 142 x 55, before the answer asked again has come.
    TerminalReplies r = answered("62;22");
    // The last argument is the terminal's size when the answer came, which is stored with it. The
    // two numbers are height and width: 408 / 24 = 17 and 720 / 80 = 9.
    collectReply(r, {TerminalReply::Kind::textAreaPixels, {}, 408, 720}, {80, 24, 0, 0});
    // Dividing the old pixels by the new size would give cells of about 5 x 7, so the size kept
    // with the answer must be the divisor.
    const TerminalCapabilities t = decideCapabilities(r, environment("xterm"), {142, 55, 0, 0});
    EXPECT_EQ(t.cellWidthPx, 9);
    EXPECT_EQ(t.cellHeightPx, 17);
    // The answers asked again after a resize: those the terminal gave.
    EXPECT_EQ(sizeQueries(r), "\x1b[14t");
    // A stored pair is the sign that the terminal answers this question, so from now on it is
    // asked as well, ahead of the text area.
    r.cellSizePixels = std::pair{17, 9};
    EXPECT_EQ(sizeQueries(r), "\x1b[16t\x1b[14t");
    EXPECT_EQ(sizeQueries({}), "");
}

TEST(TerminalProbe, CellShapeGuessedWhereThePixelsAreNotBelievable) {
    const TerminalEnvironment env = environment("xterm-256color");
    struct Case {
        TerminalSize size;
        int width, height;  // 0: guessed
    };
    // The first row gives 640 / 80 = 8 by 408 / 24 = 17, a believable shape. 1280 x 384 would give
    // 16 x 16 and 640 x 1920 would give 8 x 80, so these are set aside and both fields stay 0.
    const Case cases[] = {
        {{80, 24, 640, 408}, 8, 17}, {{80, 24, 0, 0}, 0, 0},  // nothing said (qterminal)
        {{80, 24, 80, 24}, 0, 0},                             // one pixel a cell
        {{80, 24, 1280, 384}, 0, 0},                          // square cells: plainly a wrong size
        {{80, 24, 640, 1920}, 0, 0},                          // ten times as tall as wide
        {{80, 24, 40, 20}, 0, 0},                             // less than a pixel a cell
    };
    for (const Case& c : cases) {
        const TerminalCapabilities t = decideCapabilities({}, env, c.size);
        EXPECT_EQ(t.cellWidthPx, c.width) << c.size.widthPx << " x " << c.size.heightPx;
        EXPECT_EQ(t.cellHeightPx, c.height) << c.size.widthPx << " x " << c.size.heightPx;
    }
    // The guess: qterminal's 10 x 24 cells, within 15 % of cells 2 to 2.4
    // times as tall as wide; the Linux console's fonts are 8 x 16.
    const TerminalCapabilities guessed = decideCapabilities({}, env, {});
    // The cast comes before the division, since dividing the integers would cut the shape down to
    // 2.
    const double shape = double(guessed.guessedCellHeightPx) / guessed.guessedCellWidthPx;
    EXPECT_NEAR(shape / 2.4, 1.0, 0.02);
    // The two checks together bound the guess: the first allows 2.352 to 2.448, and this one
    // nothing above 2.4, because 2.4 / 2.0 is 1.2.
    EXPECT_NEAR(shape / 2.0, 1.0, 0.2);
    const TerminalCapabilities console = decideCapabilities({}, environment("linux"), {});
    EXPECT_EQ(console.guessedCellWidthPx, 8);
    EXPECT_EQ(console.guessedCellHeightPx, 16);
}

TEST(TerminalProbe, QueriesEndWithThePrimaryAttributes) {
    // A graphics query (a=q) for a picture of one 24-bit pixel, which tests the support without
    // showing anything. AAAA is base64 for the pixel's three zero bytes, and the answer repeats
    // the number 31.
    const std::string kitty = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    // Position 0 is demanded, not mere presence: the graphics query goes out ahead of everything
    // else.
    EXPECT_EQ(capabilityQueries(environment("xterm-kitty")).find(kitty), 0u);
    EXPECT_EQ(capabilityQueries(environment("xterm-ghostty")).find(kitty), 0u);
    // An APC string elsewhere shows as text (rxvt) or becomes a title (tmux,
    // GNU screen), even inside kitty.
    TerminalEnvironment tmuxInKitty = environment("tmux-256color");
    // Both flags are set, as inside a tmux that was started from kitty. The tmux flag has to win.
    tmuxInKitty.kittyWindow = tmuxInKitty.tmux = true;
    for (const TerminalEnvironment& e :
         {environment("rxvt-unicode-256color"), environment("xterm-256color"),
          environment("screen.xterm-256color"), tmuxInKitty}) {
        // ESC and underscore open an APC string, so this rules out any such string and not just
        // the graphics query.
        EXPECT_EQ(capabilityQueries(e).find("\x1b_"), std::string::npos) << e.term;
    }
    const std::string q = capabilityQueries(environment("xterm-256color"));
    // Asks for the state of mode 2026, synchronized output. The next two ask for the size of a
    // cell and of the text area in pixels.
    EXPECT_NE(q.find("\x1b[?2026$p"), std::string::npos);
    EXPECT_NE(q.find("\x1b[16t"), std::string::npos);
    EXPECT_NE(q.find("\x1b[14t"), std::string::npos);
    // The primary attributes are the last query; after them the cursor goes
    // back to where the queries began and what a terminal showed of them
    // is erased.
    const std::string back =
        "\x1b"
        "8\x1b[K";
    // The 3 is the length of the attributes query itself, so it must end exactly where the closing
    // part begins. The literals are split before the 8 because a hex escape would otherwise take
    // it in as a further digit.
    EXPECT_EQ(q.rfind("\x1b[c"), q.size() - 3 - back.size());
    EXPECT_EQ(q.substr(q.size() - back.size()), back);
    // ESC 7 saves the cursor position that the closing ESC 8 returns to, so it has to come before
    // anything a terminal might print.
    EXPECT_EQ(q.find("\x1b"
                     "7"),
              0u);
    // In kitty the save comes right after the graphics query, hence the position equal to that
    // query's length.
    const std::string inKitty = capabilityQueries(environment("xterm-kitty"));
    EXPECT_EQ(inKitty.find("\x1b"
                           "7"),
              kitty.size());
    // The Linux console would print what it does not know.
    EXPECT_EQ(capabilityQueries(environment("linux")), "\x1b[c");
    // A dumb terminal is asked nothing at all, so no answer may be waited for.
    EXPECT_EQ(capabilityQueries(environment("dumb")), "");
}

// --- text mode ----------------------------------------------------------

TEST(TerminalText, AttributesAsTerminalColours) {
    EXPECT_EQ(attributeSgr(0x07), "\x1b[0m");  // the terminal's own colours, light or dark
    // The low four bits are the text colour and bits 4 to 6 the background: 0x70 is text 0 on
    // background 7, hence 30 and 47. Each sequence begins with 0, which clears what the one before
    // had set.
    EXPECT_EQ(attributeSgr(0x70), "\x1b[0;30;47m");
    // The top bit is blinking, written as 5. The text colour 7 is then named as 37, unlike in
    // plain 0x07.
    EXPECT_EQ(attributeSgr(0x87), "\x1b[0;37;5m");
    // Text colours from 8 up use the bright range that starts at 90: 15 is 90 + 7.
    EXPECT_EQ(attributeSgr(0x0F), "\x1b[0;97m");
    EXPECT_EQ(attributeSgr(0x01), "\x1b[0;34m");  // the adapter's blue is the terminal's 4
    // Blue and red trade places between the two numberings. Text 14 is bright with the low bits 6,
    // which become 3, so 93; background 1 becomes 4, so 44.
    EXPECT_EQ(attributeSgr(0x1E), "\x1b[0;93;44m");
    // Blinking and text 12: the low bits 4 become 1, so 91. Background 0 is left out.
    EXPECT_EQ(attributeSgr(0x8C), "\x1b[0;91;5m");
}

TEST(TerminalText, LineEndsAndTheAttributeOnlyWhenItChanges) {
    std::string out;
    // No attribute has this value, so the first write is sure to send its colours.
    int last = -1;
    // The fields are a line end before the text, the text, a line end after it and the attribute.
    // The last argument asks for UTF-8.
    appendTextWrite(out, {false, "abc", true, 0x07}, last, true);
    appendTextWrite(out, {true, "de", false, 0x07}, last, true);
    EXPECT_EQ(out, "\x1b[0mabc\r\n\r\nde");
    EXPECT_EQ(last, 0x07);
    out.clear();
    appendTextWrite(out, {false, "", true, 0x0F}, last, true);  // a bare line end
    EXPECT_EQ(out, "\r\n");
    // Without text there is nothing to colour, so the new attribute is neither sent nor
    // remembered. Remembering it would make the write of "f" below skip its colour.
    EXPECT_EQ(last, 0x07);
    appendTextWrite(out, {false, "f", false, 0x0F}, last, true);
    EXPECT_EQ(out, "\r\n\x1b[0;97mf");
}

TEST(TerminalText, WithoutColoursNoEscapeAtAll) {
    std::string out;
    int last = -1;
    // The attribute changes with each write, so with colours on every one of them would send a
    // sequence. The last argument switches that off.
    for (std::uint8_t attribute : {0x07, 0x0F, 0x1E, 0x8C}) {
        appendTextWrite(out, {false, "ab", true, attribute}, last, true, false);
    }
    EXPECT_EQ(out, "ab\r\nab\r\nab\r\nab\r\n");
}

TEST(TerminalText, CodePage437InUtf8OrAsBlanksForControls) {
    std::string out;
    // Starts as the attribute already in force, which keeps colour sequences out of the compared
    // text.
    int last = 0x07;
    // Code page 437 has a picture for byte 1 as well, so in UTF-8 a control code becomes a visible
    // character.
    appendTextWrite(out, {false, "\xB0\x01", false, 0x07}, last, true);
    EXPECT_EQ(out, "\u2591\u263A");
    out.clear();
    appendTextWrite(out, {false, "a\x01\x9B\xE9", false, 0x07}, last, false);
    // Without UTF-8 the bytes go out as they are, and a raw 0x01 or 0x9B could act as a control on
    // the terminal. Each becomes one blank, which keeps the columns in line, while 0xE9 passes
    // unchanged.
    EXPECT_EQ(out, "a  \xE9");
}

}  // namespace

}  // namespace starfield
