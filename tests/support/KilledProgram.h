#pragma once
// The real program (build/bin/lapmira) in a user's home of its own under the test's X server:
// started, driven by keys from the X server's keyboard as a user types them, ended by its own
// close or a stop request, or killed at a moment the kernel tells (a file made in a folder, or
// the first bytes of a file the program writes), and its workspace then read with the test's own
// connections.
//
// Every wait of a case draws on one deadline (CDeadline), so a case that goes wrong ends as a
// failure that names what it waited for, well inside the test's own limit, however many starts
// and waits it holds.

#include "support/CannotRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace testenv
{
// The time a whole test case may still take, shared by all its waits.
class CDeadline
{
public:
    // Only to end a case that hangs: five minutes, over five times what the longest case takes
    // on a quiet machine, so a case on a busy one only takes longer. A path test's ctest limit
    // is seven minutes (tests/CMakeLists.txt): its start and end (the test program's own start, a
    // stop, the temporary folders' removal) take the rest.
    explicit CDeadline(std::chrono::milliseconds budget = std::chrono::seconds(300));

    std::chrono::milliseconds left() const;
    // Success as soon as `done()` holds; a failure naming `what` once the deadline (or the
    // tighter `bound`) has passed.
    testing::AssertionResult until(const std::function<bool()>& done, const std::string& what) const;
    testing::AssertionResult until(const std::function<bool()>& done, const std::string& what,
                                   std::chrono::milliseconds bound) const;

private:
    std::chrono::steady_clock::time_point m_end;
};

// A session as the workspace holds it, read with the test's own connections.
struct Stored_S
{
    int id = 0;
    int startTime = 0;
    int mapId = 0;
    std::string sName;
    int laps = 0;
    int points = 0;
    bool analysed = false;
};
void PrintTo(const Stored_S& s, std::ostream* out);
// Points, a track, laps and an analysis: what an import that ran to its end leaves.
bool isWhole(const Stored_S& s);

// A user's home: the desktop's documents folder and tools (a silent xdg-open, NetworkManager
// with one wireless device and no logger in reach). No workspace: the first start makes it and
// asks its question.
class CUserHome
{
public:
    CUserHome();

    const std::string& path() const { return m_home; }
    std::string dataFolder() const { return m_home + "/Documents/Lapmira"; }
    std::string workspace() const { return m_home + "/Documents/Lapmira_Workspace"; }
    std::string sessionsDir() const { return workspace() + "/sessions"; }
    // The gate files' folder of the program's tracks.
    std::string gateFolder() const { return dataFolder() + "/maps/bcns"; }
    // The workspace's names file the first start's question writes.
    std::string categoryNamesFile() const { return sessionsDir() + "/category_name.txt"; }
    // The program's environment in this home: HOME, the XDG folders and PATH with its tools, and
    // what set() added.
    std::vector<std::string> environment() const;
    // One more variable ("NAME=value") for the programs started in this home.
    void set(const std::string& assignment) { m_extra.push_back(assignment); }

    // The debug log as text (UTF-16LE on disk).
    std::wstring log() const;
    std::string logUtf8() const;

    // The sessions listed, in id order, each with what its files hold.
    std::vector<Stored_S> sessions() const;
    // Rows an import left marked unfinished.
    int unfinished() const;
    // The copy of a drive's logs an import reads from.
    bool readLogCopyLeft() const;
    // The text of every message box the programs of this home have shown, in order (through the
    // window-readout module), and how many of them a test has checked.
    std::vector<std::string> shownBoxes() const;
    size_t& boxesChecked() const { return m_boxesChecked; }

    // Rows of a table, 0 when the file or the table is missing.
    static int countRows(const std::string& file, const std::string& table);

private:
    std::string m_home;
    std::vector<std::string> m_extra;
    mutable size_t m_boxesChecked = 0;
};

// A name made in a folder (created, or renamed into it), told by the kernel (inotify) the
// moment it happens. The folder must be there when the watch starts.
class CCreationWatch
{
public:
    explicit CCreationWatch(const std::string& folder);
    ~CCreationWatch();
    CCreationWatch(const CCreationWatch&) = delete;
    CCreationWatch& operator=(const CCreationWatch&) = delete;

    testing::AssertionResult waitFor(const std::string& name, const CDeadline& deadline);

private:
    std::string m_folder;
    int m_fd = -1;
};

// The program's first write into a file of `folder`, cut after `bytes` bytes: when the program
// opens a file there (held by the kernel until the test answers, fanotify), its file-size limit
// is set to `bytes` before the open goes on, so its next write past them ends it (SIGXFSZ, which
// the program does not catch: it ends as a SIGKILL ends it, at that byte). Catches a write into
// the target itself as surely as one into a temporary file beside it. Needs root; every other
// open in the folder is let through at once.
class CWriteCut
{
public:
    CWriteCut(const std::string& folder, int bytes);
    ~CWriteCut();
    CWriteCut(const CWriteCut&) = delete;
    CWriteCut& operator=(const CWriteCut&) = delete;

    // False (with the reason) when the kernel refused the watch.
    bool ready(std::string* why) const;
    // Cuts the first file the process `pid` opens in the folder from now on; with `name`, the
    // first open of the file of that name.
    void arm(int pid, const std::string& name = {});
    // Cuts the first write the process `pid` makes of the file `name` or of a file that is to
    // replace it whole (an unnamed file in the folder, or a temporary one named after it): a
    // file replaced as it should be keeps its old bytes, one written in place is cut.
    void armReplacementOf(int pid, const std::string& name);
    // Success once the armed program has opened its file (its limit is then set).
    testing::AssertionResult waitOpened(const CDeadline& deadline) const;
    // The path the cut file had when it was opened ("#<inode> (deleted)" for an unnamed one),
    // and its size now: after the program's end, the bytes it got.
    std::string cutPath() const;
    long long cutSize() const;

private:
    void answer();

    std::string m_why;
    int m_fd = -1;
    int m_stopFd = -1;
    int m_bytes = 0;
    std::string m_name; // set before the pid, read by the answering thread after it
    bool m_bReplacement = false; // likewise
    std::atomic<int> m_armedPid{0};
    std::atomic<int> m_cutFd{-1};
    std::string m_cutPath;
    std::thread m_thread;
};

// The drive a program is started with: `root` mounted at /mnt/<name> in a mount namespace of the
// program's own, where it finds removable drives.
struct ProgramDrive_S
{
    std::string root;
    std::string name = "LAPTIMER";
};

// The program started in a home. Ended by SIGKILL when the test leaves it running.
class CProgram
{
public:
    // The main window's title.
    static constexpr const char* kMainTitle = "^Kelvra - Lapmira Version .*$";
    // The title of the program's message boxes.
    static constexpr const char* kMessageTitle = "^Lapmira$";

    CProgram(const CUserHome& home, const CDeadline& deadline, const ProgramDrive_S& drive = {});
    ~CProgram();
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    int pid() const { return m_pid; }
    const std::string& mainWindow() const { return m_window; }

    // Success once the main window is up and start-up has ended. A workspace's first start asks
    // for the category names: answered by keys, the names offered kept.
    testing::AssertionResult waitReady();
    // The same, the first start's question answered with `firstName` typed over the first name
    // offered; `beforeSave` runs just before Save is pressed.
    testing::AssertionResult waitReady(const std::string& firstName, const std::function<void()>& beforeSave);

    // The program's visible window whose title matches `title` (an xdotool regex), or empty.
    std::string window(const std::string& title) const;
    testing::AssertionResult waitWindow(const std::string& title, std::string* id = nullptr) const;
    testing::AssertionResult waitNoWindow(const std::string& title) const;
    // The ids of the program's visible windows (a file dialog has no title to find it by).
    std::vector<std::string> windows() const;
    // The titles of the program's visible windows, a message box's with its text, for a failure's
    // message.
    std::string windowTitles() const;

    // What the message box `box` says, in *text: its message, then its detail after an empty
    // line, as the window-readout module (tests/tools/window_readout.cpp) reads it off the box.
    testing::AssertionResult messageText(const std::string& box, std::string* text) const;
    // The message boxes the program showed since the last check, each one said to hold one of
    // `expected`: fails, with its text, at the first that holds none (`where` says when it came).
    // A box that came and went between two looks, or took a key meant for the one below it, is
    // checked too.
    testing::AssertionResult shownBoxesWere(const std::vector<std::string>& expected, const std::string& where) const;
    // A message box the path expects: waited for, its text checked to hold `expected`, answered
    // with Return (its default button), and waited for to close. A box that says anything else
    // fails, unanswered, with what it says. The text in *said.
    testing::AssertionResult answerMessage(const std::string& expected, std::string* said = nullptr) const;
    // Every message box shown until `done()` holds with none open: one whose text holds one of
    // `expected` is answered with Return; the first that says anything else fails, unanswered,
    // with what it says. No box need come.
    testing::AssertionResult answerMessagesUntil(const std::vector<std::string>& expected,
                                                 const std::function<bool()>& done, const std::string& what) const;
    // The control of `window` labelled `label` (a check box, a button) given the keyboard, as a
    // user reaches it: Tab, one step at a time, each step's control read back until it is the
    // one. Fails, naming the controls passed, when the focus comes round without meeting it.
    testing::AssertionResult tabTo(const std::string& window, const std::string& label) const;

    // The keyboard is in `window`: a control of it holds the keyboard, as the window-readout
    // module tells. Fails, naming what holds it, when nothing does; *kind gets the control's kind.
    testing::AssertionResult keyboardIn(const std::string& window, std::string* kind = nullptr) const;
    // Tab moves the keyboard from the control that holds it in `window` to another one.
    testing::AssertionResult tabMovesOn(const std::string& window) const;

    // The keyboard focus on `window`, raised as a click on it raises it.
    bool focus(const std::string& window) const;
    // A click into the main window, as a user does before reaching for the menu keys: with a
    // session shown the keyboard reaches the menu bar only once the window was clicked.
    void clickIntoMain() const;
    // Keys as a user presses them (xdotool key names), one at a time, into whatever holds the
    // keyboard (the main window, its open menu).
    void press(std::initializer_list<std::string> keys) const;
    void press(const std::vector<std::string>& keys) const;
    // Keys pressed into `window`, one the program has just opened: each goes only while the
    // window is mapped and holds the keyboard focus (given back to it where it lost it), so
    // none is lost to a window that has not taken the keyboard yet, or to another one.
    testing::AssertionResult pressInto(const std::string& window, const std::vector<std::string>& keys) const;
    // Text typed into the focused field of `window`, a character at a time on the same terms.
    testing::AssertionResult typeInto(const std::string& window, const std::string& text) const;
    // What the focused field of `window` holds, in *text: a mark typed at its end and the field
    // selected whole (ctrl+a), then read back from the display's primary selection (which a
    // field takes when its text is selected) once it ends in the mark. The field is left
    // selected whole, so what is typed next replaces it. Tells one dialog from another of the
    // same title.
    testing::AssertionResult fieldText(const std::string& window, std::string* text) const;

    // Whether it has ended (and is not yet reaped).
    bool ended() const;
    // The program's open menu (a popup window of its own), or empty.
    std::string menu() const;
    // A menu item chosen from the main window by `keys`: the first opens the menu (clicked
    // into first, and tried again while no menu opens), the rest go to the open menu, which
    // closes on its item. Nothing is ever sent twice once the menu is up, so a window the item
    // opens, however slowly, gets none of the keys. A message box up meanwhile fails with what
    // it says: the path did not expect it there.
    testing::AssertionResult chooseFromMenu(const std::vector<std::string>& keys) const;
    // A window opened from the main window by `keys` (a menu and its item, as chooseFromMenu
    // takes them). Its id in *id.
    testing::AssertionResult openByKeys(const std::vector<std::string>& keys, const std::string& title,
                                        std::string* id = nullptr) const;
    // File > "Read data from device..." (enabled once the program has found a drive), every
    // run of the logger `model` ticked in its chooser ("Lapmira - <model>") by its "All" and OK; `beforeOk`
    // runs just before the OK. Success once the chooser has closed, or shows a message (a log
    // it could not copy).
    testing::AssertionResult readDeviceByKeys(const std::string& model,
                                              const std::function<void()>& beforeOk = {}) const;
    // A file chosen the way a user types it: the open dialog that `keys` open from the main
    // window (the program's one other window) takes `path` typed into its location field;
    // `beforeChoose` runs just before Return chooses it.
    testing::AssertionResult chooseFileByKeys(const std::vector<std::string>& keys, const std::string& path,
                                              const std::function<void()>& beforeChoose = {}) const;

    // Killed, and reaped; its end status as waitpid gives it.
    int kill9();
    // Ended by the kernel some other way (a write past a file-size limit): waits for it; the
    // signal that ended it, 0 when it exited.
    testing::AssertionResult waitKilled(int* signal);
    // A stop request (SIGTERM, as a logout sends it); its exit status once it ended by itself,
    // -1 when it did not within the deadline.
    int stop();
    // Its exit status once it ended by itself, -1 when it did not within the deadline.
    int waitEnd();

private:
    const CUserHome& m_home;
    const CDeadline& m_deadline;
    std::string m_window;
    int m_pid = -1;
    bool m_bFirstStart = false;
};

// Why the kernel-held kills and mounts of the path tests cannot run in this process, or empty
// when they can. Each is tried once, never guessed from the user id: a mount namespace of a
// program's own with a tmpfs in it (the drive), a tmpfs and a read-only bind mount here (the
// full and the write-protected disks), a fanotify permission watch (the kill at a file's open)
// and a file-size limit set on another process (the cut write). All need root with
// CAP_SYS_ADMIN.
const std::string& kernelHeldKillsMissing();
} // namespace testenv

// Skips the running test (or fails it under CI, see CannotRun.h) when the kernel-held kills
// cannot run here, with the reason.
#define LAPMIRA_NEEDS_KERNEL_HELD_KILLS()                                                              \
    do                                                                                                \
    {                                                                                                 \
        if (const std::string& lapmiraMissing_ = testenv::kernelHeldKillsMissing(); !lapmiraMissing_.empty()) \
            LAPMIRA_CANNOT_RUN("needs root with CAP_SYS_ADMIN: " + lapmiraMissing_);                    \
    } while (false)
