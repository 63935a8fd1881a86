/*
 * Checks the parsing helpers of the keyword reader: splitting off words, reading integers, reals,
 * arrays and yes/no, lowering case, checking characters against a class, and reading input lines.
 * Most tests are tables of cases. Each case runs on a copy of its buffer with the value and flag
 * preset to sentinels, so a helper that writes nothing or writes on failure shows up. In these
 * cases a flag of 0 means a value was read, 100 means nothing was there, and any other value means
 * the text was malformed.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/base/value_parsers.h"
#include "driver/state/run_state.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A remove of 1 takes the word and the blanks after it out of the buffer, and 0 leaves the buffer
// as it was. In the long case, 140 letters give a word of 132, while the whole 140 leave the
// buffer.
TEST(ValueParsers, FirstWord) {
  struct Case {
    std::string buffer;
    int remove;
    std::string word;
    std::string rest;
  } cases[] = {
      {" \"my file.xplor\" next", 1, "my file.xplor", "next"},
      {"\"my file", 1, "", "\"my file"},  // unclosed quote: blank word, buffer kept
      {"  cell 10 10", 1, "cell", "10 10"},
      {"\tcell\t10", 1, "cell", "10"},
      {"  yes please", 0, "yes", "yes please"},
      {"a\"b c", 1, "a\"b", "c"},  // a quote inside a word is an ordinary character
      {"\"\" x", 1, "", "x"},
      {"   ", 1, "", ""},
      {"", 1, "", ""},
      {"last", 1, "last", ""},
      {std::string(140, 'w') + " x", 1, std::string(132, 'w'), "x"},
      // a word ending exactly at the end of a full line is kept
      {std::string(250, ' ') + "abcdef", 1, "abcdef", ""},
  };
  // A copy keeps c.buffer unchanged for the failure messages.
  for (Case& c : cases) {
    std::string buffer = c.buffer;
    EXPECT_EQ(qx::firstword(buffer, c.remove), c.word) << "[" << c.buffer << "]";
    EXPECT_EQ(buffer, c.rest) << "[" << c.buffer << "]";
  }
}

TEST(ValueParsers, Numbers) {
  struct IntCase {
    const char* buffer;
    int flag;
    // 77 is also the preset written into value before each call.
    int value;  // 77 when the value must be left alone
  } ints[] = {
      {"42", 0, 42},          {"-7 rest", 0, -7},  {"+15", 0, 15},          {"  0012", 0, 12},
      {"", 100, 77},          {"   ", 100, 77},    {"1.0", 1, 77},          {"1e3", 1, 77},
      {"12abc", 1, 77},       {"ten", 1, 77},      {"2147483647", 0, 2147483647},
      {"2147483648", 1, 77},  {"-", 1, 77},        {"--1", 1, 77},
  };
  for (const IntCase& c : ints) {
    std::string buffer = c.buffer;
    // The flag starts at -1 so that a call which never sets it fails both ways.
    int value = 77, flag = -1;
    qx::oneint(buffer, value, flag);
    EXPECT_EQ(flag, c.flag) << "[" << c.buffer << "]";
    EXPECT_EQ(value, c.value) << "[" << c.buffer << "]";
  }
  struct RealCase {
    const char* buffer;
    int flag;
    float value;  // 77 when the value must be left alone
  } reals[] = {
      {"1.5", 0, 1.5f},     {"-2", 0, -2.0f},      {"+.25", 0, 0.25f},   {"3.", 0, 3.0f},
      {"1.5e2", 0, 150.0f}, {"1.5D2", 0, 150.0f},  {"2d-1", 0, 0.2f},    {"1E+03", 0, 1000.0f},
      {"1e-50", 0, 0.0f},   {"1e-400", 0, 0.0f},   {"", 100, 77.0f},     {"inf", 1, 77.0f},
      {"nan", 1, 77.0f},    {"infinity", 1, 77.0f}, {"1e39", 1, 77.0f},   {"1e400", 1, 77.0f},
      {"1.5x", 1, 77.0f},   {"1..5", 1, 77.0f},    {"e5", 1, 77.0f},     {".", 1, 77.0f},
      {"1e", 1, 77.0f},     {"0x1p3", 1, 77.0f},   {"1,5", 1, 77.0f},
  };
  for (const RealCase& c : reals) {
    std::string buffer = c.buffer;
    float value = 77.0f;
    int flag = -1;
    qx::onereal(buffer, value, flag);
    EXPECT_EQ(flag, c.flag) << "[" << c.buffer << "]";
    // EXPECT_FLOAT_EQ allows a few units in the last place, which 0.2f and 1e-50 need.
    EXPECT_FLOAT_EQ(value, c.value) << "[" << c.buffer << "]";
  }
}

TEST(ValueParsers, ArraysOfNumbers) {
  std::vector<int> v(3, 9);
  int flag = -1;
  std::string buffer = "1 2";
  CaptureStdout();
  qx::arrayint(buffer, v, flag);
  // Too few numbers print two lines and give flag 100, while the numbers found are still stored in
  // order.
  EXPECT_EQ(GetCapturedStdout(), "Error - not enough numbers in the list of integers.\nExpected 3, found  2\n");
  EXPECT_EQ(flag, 100);
  EXPECT_EQ(v, (std::vector<int>{1, 2, 9}));

  v.assign(3, 9);
  buffer = "1 x 3 4";
  qx::arrayint(buffer, v, flag);
  EXPECT_NE(flag, 0);
  EXPECT_NE(flag, 100);
  // The bad "x" leaves its slot at 9, but parsing goes on: 3 fills the third slot, and the
  // leftover 4 stays in the buffer because only v.size() tokens are taken.
  EXPECT_EQ(v, (std::vector<int>{1, 9, 3}));
  EXPECT_EQ(buffer, "4");

  std::vector<float> r(2);
  buffer = "0.5 1d1";
  qx::arrayreal(buffer, r, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(r, (std::vector<float>{0.5f, 10.0f}));
  buffer = "0.5";
  CaptureStdout();
  qx::arrayreal(buffer, r, flag);
  EXPECT_EQ(GetCapturedStdout(), "Error - not enough numbers in the list of reals.\nExpected 2, found  1\n");
  // An empty span asks for nothing, so the flag is 0 whatever the buffer holds.
  qx::arrayreal(buffer, std::span<float>(), flag);
  EXPECT_EQ(flag, 0);
}

TEST(ValueParsers, YesNoLowerCaseCharacterClasses) {
  struct YesNo {
    const char* buffer;
    int flag;
    int value;
  } yn[] = {{"yes", 0, 1}, {"no keep", 0, 0}, {"maybe", 100, 5}, {"", 100, 5}, {"Yes", 100, 5}};
  for (const YesNo& c : yn) {
    std::string buffer = c.buffer;
    int value = 5, flag = -1;
    qx::yesno(buffer, value, flag);
    EXPECT_EQ(flag, c.flag) << c.buffer;
    EXPECT_EQ(value, c.value) << c.buffer;
    EXPECT_EQ(buffer, c.buffer);  // the word stays
  }
  // Only ASCII letters are lowered, including those inside quotes; "Ä" is kept while the "Z" after
  // it becomes "z".
  EXPECT_EQ(qx::tolow("PERFORM Cf-1 \"My File\" ÄZ"), "perform cf-1 \"my file\" Äz");

  struct Chars {
    const char* text;
    int charclass;
    int flag;
  } cc[] = {
      {"x+1/2 -0.5", 1, 0},  {"1/2 0 -0.5", 2, 0},  {"1e-3", 2, 100}, {"y", 1, 100},
      {"1.5 -2", 3, 0},      {"1/2", 3, 100},       {"1 2 ? 3.5", 4, 0}, {"1\t2", 4, 100},
      {"12", 5, 0},          {"1 2", 5, 100},       {"0110", 6, 0},   {"0120", 6, 100},
      {"", 6, 42},
  };
  for (const Chars& c : cc) {
    int flag = 42;
    qx::checkallowedchars(c.text, c.charclass, flag);
    EXPECT_EQ(flag, c.flag) << c.text << " class " << c.charclass;
  }
}

TEST(ValueParsers, Lines) {
  std::string longline(300, 'a');
  std::istringstream in("\n   \n# comment only\n  cell 10 10 # a comment\r\n\tx\ty ! note\n" + longline +
                        "\nwin \"a#b\"\r\n");
  std::string line;
  int status = -5;
  qx::nextline(in, line, status);
  EXPECT_EQ(status, 0);
  // The comment is cut from # onward, so the blank before it and the leading blanks stay. Blank
  // and comment-only lines before it are skipped.
  EXPECT_EQ(line, "  cell 10 10 ");
  qx::nextline(in, line, status);
  // Tabs become blanks, and ! starts a comment too.
  EXPECT_EQ(line, " x y ");
  qx::nextline(in, line, status);
  // A 300-character line is cut to its first 256.
  EXPECT_EQ(line, std::string(256, 'a'));
  qx::nextline(in, line, status);
  EXPECT_EQ(line, "win \"a");  // quotes don't protect a comment
  qx::nextline(in, line, status);
  // Past the last line the status is negative.
  EXPECT_LT(status, 0);

  std::istringstream ext("\n  \n1 2 3 # kept\t\r\n");
  qx::nextlineextern(line, status, ext);
  EXPECT_EQ(status, 0);
  // The outside reader only skips blank lines and drops the \r, keeping # and tabs.
  EXPECT_EQ(line, "1 2 3 # kept\t");
  qx::nextlineextern(line, status, ext);
  EXPECT_LT(status, 0);
}
