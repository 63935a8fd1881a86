// Records of the shared formatter: a table of hand-worked cases (each line
// also what gfortran writes, real(4) where the case passes a float), and a
// comparison with gfortran itself over many values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/base/fortran_format.h"
#include "driver_test_util.h"

using qx::FortranValue;
using qx::fortranformat;

namespace {

struct Case {
  const char* format;
  std::vector<FortranValue> values;
  const char* expected;
};

}  // namespace

TEST(FortranFormat, HandWorkedRecords) {
  const Case cases[] = {
      // integers: right-aligned, at least M digits, asterisks when too wide
      {"(3i4,2f14.7)", {1, -22, 333, 1.5, -0.25}, "   1 -22 333     1.5000000    -0.2500000"},
      {"(i3)", {1000}, "***"},
      {"(i3.2)", {5}, " 05"},
      {"(i5.3)", {-5}, " -005"},
      {"(i3.0)", {0}, "   "},
      {"(i0)", {-42}, "-42"},
      {"(a,i2,a)", {"count", 7, "."}, "count 7."},
      {"(a,i3,a)", {"There were", 2, " errors in the input file."}, "There were  2 errors in the input file."},
      // fixed point: ties to even on the exact binary value, optional zero
      {"(f4.1)", {0.25f}, " 0.2"},
      {"(f4.1)", {0.35f}, " 0.3"},
      {"(f5.2)", {0.375f}, " 0.38"},
      {"(f3.0)", {2.5f}, " 2."},
      {"(f3.0)", {3.5f}, " 4."},
      {"(f4.1)", {-0.04f}, "-0.0"},
      {"(f6.3)", {-0.0001f}, "-0.000"},
      {"(f6.2)", {-0.0}, " -0.00"},
      {"(f4.3)", {0.5f}, ".500"},
      {"(f5.3)", {-0.5f}, "-.500"},
      {"(f4.3)", {-0.5f}, "****"},
      {"(f2.1)", {0.0f}, ".0"},
      {"(f8.2)", {1.0e10f}, "********"},
      {"(f10.5)", {3.14159265358979}, "   3.14159"},
      {"(f0.2)", {3.14159f}, "3.14"},
      {"(f8.3)", {2}, "   2.000"},
      // exponent form: 0.ddddd mantissa, two-digit exponent, E dropped above 99
      {"(6e12.5)", {1.2345f}, " 0.12345E+01"},
      {"(e12.5)", {0.0f}, " 0.00000E+00"},
      {"(e12.5)", {-1.2345e-10f}, "-0.12345E-09"},
      {"(e10.5)", {1.2345f}, ".12345E+01"},
      {"(e11.5)", {-1.2345f}, "-.12345E+01"},
      {"(e12.5)", {9.999996f}, " 0.10000E+02"},
      {"(e12.5)", {0.000012345678f}, " 0.12346E-04"},
      {"(e12.5)", {1.0e150}, " 0.10000+151"},
      {"(e9.2)", {0.0099999f}, " 0.10E-01"},
      {"(e9.3)", {-0.0f}, "-.000E+00"},
      // texts
      {"(a,a3,a)", {"[", "abcdef", "]"}, "[abc]"},
      {"(a,a6,a)", {"[", "abc", "]"}, "[   abc]"},
      {"(a,' ',a2,'.',a3,' ',a4,', ',a2,':',a2,':',a2)",
       {"Start:", "05", "DEC", "2026", "09", "07", "03"},
       "Start: 05.DEC 2026, 09:07:03"},
      {"('it''s',a)", {"!"}, "it's!"},
      // blanks, new records, repeat counts, reversion, early end
      {"(3x,a,2x)", {"ab"}, "   ab"},
      {"(1X,I8,6X,I8)", {1, 2}, "        1             2"},
      {"(3i4)", {1, 2, 3, 4, 5, 6, 7}, "   1   2   3\n   4   5   6\n   7"},
      {"(a,2(i2,1x))", {"x", 1, 2, 3, 4, 5}, "x 1  2\n 3  4\n 5"},
      {"(i2,/,i3)", {1}, " 1\n"},
      {"(///,A,A,/)", {"a", "b"}, "\n\n\nab\n"},
      {"('Expected',i2,', found ',i2)", {3}, "Expected 3, found "},
      {"(i4)", {}, ""},
      {"('hi',i4,'there')", {}, "hi"},
      {"(   I4,2F14.7)", {7, 1.0f, 2.0f}, "   7     1.0000000     2.0000000"},
      {"(i2,2(i2,(i3)),i2)", {1, 2, 3, 4, 5, 6, 7, 8}, " 1 2  3 4  5 6\n 7  8"},
      // non-finite values
      {"(f8.2)", {std::numeric_limits<double>::infinity()}, "Infinity"},
      {"(f8.2)", {-std::numeric_limits<double>::infinity()}, "    -Inf"},
      {"(f3.2)", {-std::numeric_limits<double>::infinity()}, "***"},
      {"(f8.2)", {std::nan("")}, "     NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fortranformat(c.format, c.values), c.expected) << "format " << c.format;
    // a message writes every number that fits its field alike
    if (std::string(c.expected).find('*') == std::string::npos)
      EXPECT_EQ(qx::messageformat(c.format, c.values), c.expected) << "format " << c.format;
  }
}

// In a message a number too wide for its field is written in full.
TEST(FortranFormat, MessagesWriteNumbersTooWideForTheirFieldsInFull) {
  const Case cases[] = {
      {"(a,i3)", {"Error, the maximum of the reflection index h is", 1000},
       "Error, the maximum of the reflection index h is1000"},
      {"(a,i3)", {"index", -16777215}, "index-16777215"},
      {"(a,i4,a,i4,a)", {"Label of the layer nr.", 1, " is", 123456, "."}, "Label of the layer nr.   1 is123456."},
      {"(i5.3)", {-123456}, "-123456"},
      {"(a,f14.6)", {"s =", 1.0e10}, "s =10000000000.000000"},
      {"(f4.3)", {-0.5f}, "-0.500"},
  };
  for (const Case& c : cases) EXPECT_EQ(qx::messageformat(c.format, c.values), c.expected) << "format " << c.format;
}

TEST(FortranFormat, RefusesMalformedListsAndWrongValues) {
  const Case cases[] = {
      {"3i4", {1}, ""},            // no parentheses
      {"(i4", {1}, ""},            // unclosed
      {"(f8)", {1.0}, ""},         // no decimals
      {"(e8.0)", {1.0}, ""},       // no mantissa digits
      {"(q4)", {1}, ""},           // unknown descriptor
      {"('abc)", {}, ""},          // unclosed literal
      {"(i4)", {1.5}, ""},         // real through i
      {"(f8.2)", {"x"}, ""},       // text through f
      {"(a)", {3}, ""},            // number through a
      {"('only text')", {1}, ""},  // values but nothing to take them
  };
  for (const Case& c : cases)
    EXPECT_THROW(fortranformat(c.format, c.values), std::invalid_argument) << "format " << c.format;
}

// Many values through the f, e and i descriptors, compared with what
// gfortran writes for them (skipped when gfortran is not installed).
TEST(FortranFormat, AgreesWithGfortran) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(::testing::TempDir()) / ("qx_fortran_oracle_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string oracle = (dir / "oracle").string();
  if (qxtest::spawn("gfortran", {"-o", oracle, std::string(QX_TEST_ORACLES) + "/fortran_format_oracle.f90"},
                    "/dev/null", (dir / "compile.txt").string()) != 0)
    GTEST_SKIP() << "gfortran not available";

  const char* realformats[] = {"(f8.3)", "(f10.5)", "(f6.1)", "(f12.7)", "(f4.2)", "(f3.0)",
                               "(e12.5)", "(e10.3)", "(e14.7)", "(e9.2)", "(2x,f7.2,'|')"};
  const char* intformats[] = {"(i5)", "(i3)", "(i6.4)", "(i2)", "(i8.8)"};
  std::mt19937 gen(12345);
  std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
  std::uniform_int_distribution<int> exponent(-7, 6), integer(-2000000, 2000000), small(-999, 999);
  std::vector<float> reals{0.0f, -0.0f, 0.5f, 0.125f, 0.375f, 2.5f, 3.5f, -2.5f, 9.9999995f, 0.05f, 1.0e-8f};
  for (int k = 1; k < 64; ++k) reals.push_back(static_cast<float>(k) / 16.0f);  // ties of the rounding
  for (int k = 0; k < 300; ++k) reals.push_back(mantissa(gen) * std::pow(10.0f, static_cast<float>(exponent(gen))));
  std::vector<int> ints{0, 1, -1, 99, -99, 100, 999, -999, 12345678};
  for (int k = 0; k < 100; ++k) ints.push_back(k % 2 == 0 ? integer(gen) : small(gen));

  std::string input, expected;
  char buf[64];
  for (const char* f : realformats)
    for (float x : reals) {
      std::snprintf(buf, sizeof buf, "r %.9g\n", static_cast<double>(x));
      input += std::string(f) + "\n" + buf;
      expected += fortranformat(f, {x}) + "\n";
    }
  for (const char* f : intformats)
    for (int i : ints) {
      input += std::string(f) + "\ni " + std::to_string(i) + "\n";
      expected += fortranformat(f, {i}) + "\n";
    }
  qxtest::writefile(dir / "cases.txt", input);
  ASSERT_EQ(qxtest::spawn(oracle, {}, (dir / "cases.txt").string(), (dir / "out.txt").string()), 0);
  std::istringstream want(qxtest::readfile(dir / "out.txt")), got(expected), cases(input);
  std::string w, g, f, v;
  int mismatches = 0;
  while (std::getline(want, w) && std::getline(got, g) && std::getline(cases, f) && std::getline(cases, v))
    if (w != g && ++mismatches <= 10) ADD_FAILURE() << f << " " << v << ": gfortran [" << w << "] ours [" << g << "]";
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'),
            static_cast<long>(std::count(input.begin(), input.end(), '\n') / 2));
}
