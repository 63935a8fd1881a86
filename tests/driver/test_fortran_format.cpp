// Records of the shared formatter against hand-worked cases; each expected
// line was checked to be what gfortran writes for the same format and values
// (real(4) values where the case passes a float).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "driver/fortran_format.h"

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
  for (const Case& c : cases)
    EXPECT_EQ(fortranformat(c.format, c.values), c.expected) << "format " << c.format;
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
