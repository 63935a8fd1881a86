/*
 * Keeps the job's single log stream and sends messages to it and to standard output: logline and
 * its kin write only while the log is open, errormsg writes to both, and stopprogram and plainstop
 * end the job by closing the log and throwing StopProgram. The screen echo and the wait before
 * exit follow the terminal and keepwindow ints reached through the pointers given to
 * messagesettings. framedlabel, timestamp and versionstamp lay out the framed lines and banners of
 * the log.
 */
#include "driver/base/messages.h"

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iostream>

#include "driver/base/fortran_format.h"
#include "driver/base/value_parsers.h"

namespace qx {

namespace {

bool isblank(std::string_view s) { return trimright(s).empty(); }

// The log channel of the job: the name of its file and the stream, open from
// the end of the first input pass to the end of the job.
struct LogChannel {
  std::string file;
  std::ofstream unit;
};

LogChannel& logchannel() {
  // A function-local static, created on first use, so the stream exists whatever the order in
  // which statics are initialised.
  static LogChannel channel;
  return channel;
}

// The job's terminal and keepwindow settings, once the run state has handed
// them down; until then the screen echo is on and no stop waits for Enter.
const int* terminalsetting = nullptr;
const int* keepwindowsetting = nullptr;

// The pointers are read on every call, so a later change to the ints they point to takes effect
// without calling messagesettings again.
bool terminalon() { return terminalsetting == nullptr || *terminalsetting != 0; }
bool keepwindowon() { return keepwindowsetting != nullptr && *keepwindowsetting != 0; }

// The banner's reference and address lines: the project's own.
constexpr std::string_view bannerreference = "The Quenlorix toolkit (2026): see README.md of its source repository.";
constexpr std::string_view banneraddress = "Source: the quenlorix toolkit repository";

}  // namespace

std::string versionline() { return "Quenlorix version: " + std::string(qxversion); }

void messagesettings(const int* terminal, const int* keepwindow) {
  terminalsetting = terminal;
  keepwindowsetting = keepwindow;
}

bool openlog(const std::string& name, bool rewrite) {
  // Any earlier log is closed first, and the name is kept even when the open fails.
  closelog();
  LogChannel& log = logchannel();
  log.file = name;
  // rewrite starts the file empty; otherwise new lines go after what the file already holds.
  log.unit.open(name, rewrite ? std::ios::out | std::ios::trunc : std::ios::out | std::ios::app);
  return log.unit.is_open();
}

bool logisopen() { return logchannel().unit.is_open(); }

const std::string& logfile() { return logchannel().file; }

void logline(std::string_view text) {
  // Without an open log these write nothing.
  if (logisopen()) logchannel().unit << text << '\n';
}

void logcontinue(std::string_view text) {
  if (logisopen()) logchannel().unit << text;
}

void flushlog() {
  if (logisopen()) logchannel().unit.flush();
}

void closelog() {
  LogChannel& log = logchannel();
  if (log.unit.is_open()) log.unit.close();
  // Resets the error flags, so a failed stream does not stay flagged for the next openlog.
  log.unit.clear();
}

void resetlog() {
  closelog();
  // Unlike closelog, this also forgets the name, so logfile() returns an empty string afterwards.
  logchannel().file.clear();
}

void errormsg(std::string_view message) {
  logline(trimright(message));
  // Goes to the screen whatever the terminal setting, and endl flushes it.
  std::cout << trimright(message) << std::endl;
}

void cannotsave(std::string_view what, std::string_view name, std::string_view lost) {
  errormsg("Error, can't " + std::string(what) + " file \"" + std::string(name) + "\".");
  errormsg(lost);
}

void keepwindowwait() {
  // Waits only when keepwindow is on and standard input is a terminal, so a run with redirected
  // input never blocks here.
  if (!keepwindowon() || !isatty(STDIN_FILENO)) return;
  std::cout << "Press Enter to exit" << std::endl;
  std::string line;
  std::getline(std::cin, line);
}

void stopprogram(std::string_view message) {
  // The message is logged and the log closed before the screen echo and the wait, so the log is
  // written out before any wait for Enter.
  if (logisopen()) {
    if (!isblank(message)) logline(trimright(message));
    closelog();
  }
  if (!isblank(message)) std::cout << trimright(message) << std::endl;
  keepwindowwait();
  // A blank message still throws, carrying an empty text.
  throw StopProgram(std::string(trimright(message)));
}

void notavailable(std::string_view what) {
  stopprogram("Sorry, " + std::string(what) + " is not available in this version yet.");
}

void plainstop(std::string_view message) {
  // Unlike stopprogram, this writes nothing to the log and never waits.
  closelog();
  if (!isblank(message)) std::cout << trimright(message) << std::endl;
  throw StopProgram(std::string(trimright(message)));
}

void framedlabel(int style, std::string_view text) {
  std::string_view t = trimright(text);
  // A text over 256 characters stops the job instead of being framed.
  if (t.size() > 256) {
    errormsg("Internal error: a log line is longer than 256 characters.");
    errormsg(t);
    stopprogram("Internal inconsistency of the program. Please send this message to the author.");
  }
  // Style 1 draws a box of '#': "Run" gives "#######" above and below "# Run #". Style 2 puts
  // dashes as long as the text above and below it, and any other style writes nothing.
  if (style == 1) {
    std::string rule(t.size() + 4, '#');
    logline("");
    logline(rule);
    logline("# " + std::string(t) + " #");
    logline(rule);
    logline("");
  } else if (style == 2) {
    std::string rule(t.size(), '-');
    logline("");
    logline(rule);
    logline(t);
    logline(rule);
  }
}

void timestamp(std::string_view label) {
  static constexpr const char* months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // i2.2 keeps a leading zero, so 5 gives "05" and each field fills its a2 exactly.
  auto two = [](int v) { return fortranformat("(i2.2)", {v}); };
  // The line holds the label, the day, the month abbreviation indexed by tm_mon from 0 to 11, the
  // year in four digits and the time as hh:mm:ss.
  std::string line = fortranformat("(a,' ',a2,'.',a3,' ',a4,', ',a2,':',a2,':',a2)",
                                   {trimright(label), two(local.tm_mday), months[local.tm_mon],
                                    fortranformat("(i4.4)", {local.tm_year + 1900}), two(local.tm_hour),
                                    two(local.tm_min), two(local.tm_sec)});
  framedlabel(2, line);
  // The line always goes to the log in the style 2 frame, but to the screen only when the terminal
  // setting allows it.
  if (terminalon()) std::cout << line << std::endl;
}

void versionstamp(int flag) {
  // A nonzero flag writes the banner to the log only; zero writes the version line to the log and,
  // with the terminal on, to the screen followed by a blank line.
  if (flag != 0) {
    std::string rule(62, '*');
    logline(rule);
    logline(std::string(27, ' ') + "Quenlorix");
    logline(std::string(20, ' ') + "Version: " + std::string(qxversion));
    logline(bannerreference);
    logline(std::string(14, ' ') + std::string(banneraddress));
    logline(rule);
    logline("");
  } else {
    logline(versionline());
    if (terminalon()) std::cout << versionline() << '\n' << std::endl;
  }
}

}  // namespace qx
