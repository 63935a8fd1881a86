// Messages of the solver: non-fatal reports, the fatal and the plain stop,
// log headings, time stamps and the version banner, and the log channel,
// which is theirs alone. They follow the job's terminal and keepwindow
// settings, which the run state hands down (messagesettings); the screen is
// standard output.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace qx {

// Thrown by stopprogram and plainstop once the message has been written;
// only main catches it and turns it into the exit status 1.
struct StopProgram : std::runtime_error {
  explicit StopProgram(const std::string& msg) : std::runtime_error(msg) {}
};

inline constexpr std::string_view qxversion = "1.0 (2026-12-12)";
// "Quenlorix version: 1.0 (2026-12-12)", the line of -V and of the job's end.
std::string versionline();

// A non-fatal message: to the log when it is open, always to the screen.
void errormsg(std::string_view message);

// A file that the job goes on without: "Error, can't <what> file "<name>"."
// and what was lost, both by errormsg.
void cannotsave(std::string_view what, std::string_view name, std::string_view lost);

// The fatal stop: a non-blank message goes to the log (when open) and the
// screen, the log is closed, the Enter prompt follows when the job keeps its
// window, then StopProgram is thrown.
[[noreturn]] void stopprogram(std::string_view message);

// The plain stop of a few routines: a non-blank message to the screen only,
// no log line, no Enter prompt; the log is closed as it stands.
[[noreturn]] void plainstop(std::string_view message);

// A log heading. Style 1: the text boxed in '#' between empty lines;
// style 2: an empty line and the text between two rules of '-'; any other
// style writes nothing. A text over 256 characters is an internal error.
void framedlabel(int style, std::string_view text);

// "<label> DD.MON YYYY, hh:mm:ss" (local time) as a style-2 heading in the
// log, and on the screen when terminal is set.
void timestamp(std::string_view label);

// flag != 0: the banner into the log; flag 0: the version line into the log
// and, when terminal is set, with an empty line on the screen.
void versionstamp(int flag);

// Where the job keeps its settings terminal (progress echoed on the screen)
// and keepwindow (the stop waits for Enter); the messages read them at each
// use.
void messagesettings(const int* terminal, const int* keepwindow);

// Log channel. openlog opens the file name from its start (rewrite) or at
// its end, and keeps the name (logfile); false when it can't be opened.
// logline writes one record; logcontinue writes text that the next
// logcontinue or logline continues on the same line. Both do nothing while
// the log is closed. resetlog closes it and forgets its name, for a new job.
bool openlog(const std::string& name, bool rewrite);
bool logisopen();
const std::string& logfile();
void logline(std::string_view text);
void logcontinue(std::string_view text);
void flushlog();
void closelog();
void resetlog();

// The stop of a step of the job that this version does not have yet:
// "Sorry, <what> is not available in this version yet."
[[noreturn]] void notavailable(std::string_view what);

// "Press Enter to exit" and one line of the keyboard, when keepwindow is set
// and standard input is a terminal.
void keepwindowwait();

}  // namespace qx
