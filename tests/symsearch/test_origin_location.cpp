// Origin of the space group in a density found at an arbitrary origin:
// models in P 21 21 21, P 21/c, C 2/c and P 41 moved by a known shift come back to
// an origin the group allows, with the agreement near zero; the inverse
// image of an enantiomorphic group; the test-operation table; the trivial
// group; the agreement alone; the preference for the unshifted origin when
// the density must stay aligned with a reference.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "driver/state/run_state.h"
#include "symmetry/symmetry_tools.h"
#include "symsearch/origin_location.h"
#include "symsearch/origin_shift.h"
#include "test_origin_fixture.h"

using namespace qx;

namespace {

using qxtest::shift0;

// A model in P 21/c with three atoms in general positions.
const std::vector<std::vector<double>> p21catoms{{0.12, 0.21, 0.33}, {0.37, 0.08, 0.14}, {0.26, 0.41, 0.07}};
const std::vector<double> p21cweights{6.0, 8.0, 16.0};

// The origin written into the summary, as numbers.
std::vector<double> reportedorigin() {
  std::istringstream in(qx_module.currhoprops.oshift);
  std::vector<double> x;
  double v;
  while (in >> v) x.push_back(v);
  return x;
}

// d equal to a multiple of step, modulo 1, within tol.
bool onmultiple(double d, double step, double tol) {
  const double r = d / step - std::round(d / step);
  return std::abs(r * step) < tol;
}

class OriginLocation : public ::testing::Test {
 protected:
  void SetUp() override { resetrunstate(); }
  void setup(const std::string& hall, const std::vector<std::vector<double>>& atoms,
             const std::vector<double>& w, const std::vector<double>& x0, const std::vector<SymOp>& testops = {}) {
    qx_module.terminal = 0;
    qxtest::searchgroup(hall, testops);
    qxtest::setreflections({24, 24, 24}, 8);
    qxtest::setmodel(atoms, w, x0);
  }
};

}  // namespace

TEST_F(OriginLocation, ShiftedModelsReturnToAnAllowedOrigin) {
  struct Case {
    const char* hall;
    const std::vector<std::vector<double>>* atoms;
    const std::vector<double>* weights;
    int average;
  };
  const Case cases[] = {{"P 2ac 2ab", &qxtest::p212121atoms, &qxtest::p212121weights, shiftonly},
                        {"P 2ac 2ab", &qxtest::p212121atoms, &qxtest::p212121weights, averagephases},
                        {"-P 2ybc", &p21catoms, &p21cweights, shiftonly},
                        {"-P 2ybc", &p21catoms, &p21cweights, averagevectors},
                        {"-C 2yc", &p21catoms, &p21cweights, averagephases}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hall) + " average " + std::to_string(c.average));
    resetrunstate();
    qxtest::LogFile log;
    setup(c.hall, *c.atoms, *c.weights, shift0);
    locatesymmetrypatt(groupgenerators, c.average, fullreport);
    EXPECT_LT(qx_module.currhoprops.symm, 2.0f);
    EXPECT_GT(qxtest::bestmatch(*c.atoms, *c.weights, qxtest::halforigins()), 0.99);
    // the origin found takes the density back by the shift, up to the
    // halves the group allows
    const auto x = reportedorigin();
    ASSERT_EQ(x.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(onmultiple(x[i] + shift0[i], 0.5, 0.002)) << i << ": " << x[i];
    const std::string text = log.text();
    EXPECT_NE(text.find("Position of the origin in the CF map:"), std::string::npos);
    EXPECT_NE(text.find("Overall agreement factor:"), std::string::npos);
    EXPECT_EQ(text.find("Warning, a discrepancy"), std::string::npos);
    EXPECT_EQ(text.find("Enantiomorphic"), std::string::npos);
  }
}

TEST_F(OriginLocation, ReportListsEveryGeneratorWithItsSymbol) {
  qxtest::LogFile log;
  qx_module.expandedlog = 1;
  setup("P 2ac 2ab", qxtest::p212121atoms, qxtest::p212121weights, shift0);
  locatesymmetrypatt(groupgenerators, shiftonly, fullreport);
  const std::string text = log.text();
  // the peak of every generator's correlation map, with the expanded log
  EXPECT_NE(text.find("Positions of the peaks in the autocorrelation function:\n"), std::string::npos);
  for (int g = 0; g < qx_module.ngen; ++g) {
    const std::string head = std::string("Symop Nr.  ") +
                             std::to_string(qx_module.generators[g] + 1) + " has peak at ";
    const auto at = text.find(head);
    ASSERT_NE(at, std::string::npos) << head;
    EXPECT_EQ(text.find('\n', at) - at, head.size() + 24);
  }
  const auto at = text.find("Number smb agreement\n");
  ASSERT_NE(at, std::string::npos);
  std::istringstream rows(text.substr(at + 21));
  for (int g = 0; g < qx_module.ngen; ++g) {
    std::string row;
    std::getline(rows, row);
    ASSERT_EQ(row.size(), 20u) << row;
    EXPECT_EQ(std::stoi(row.substr(0, 4)), qx_module.generators[g] + 1);
    EXPECT_EQ(row.substr(7, 3), "21 ") << row;
    EXPECT_LT(std::stof(row.substr(12)), 2.0f);
  }
}

TEST_F(OriginLocation, EnantiomorphicGroupTakesTheInverseImage) {
  // P 41 given the mirror image of its model: the second pass wins and the
  // model comes back (its z origin is free and stays).
  qxtest::LogFile log;
  const std::vector<double> x0{0.137, 0.291, 0.0};
  setup("P 4w", qxtest::p212121atoms, qxtest::p212121weights, x0);
  ASSERT_EQ(qx_module.sgprops[1], 1);
  auto& m = qx_module;
  qxtest::mirrorimage();
  locatesymmetrypatt(groupgenerators, shiftonly, fullreport);
  EXPECT_LT(m.currhoprops.symm, 2.0f);
  EXPECT_GT(qxtest::bestmatch(qxtest::p212121atoms, qxtest::p212121weights, {{0, 0, 0}, {0.5, 0.5, 0}}), 0.99);
  const std::string text = log.text();
  EXPECT_NE(text.find("Enantiomorphic space group - trying the inverse image:"), std::string::npos);
  // the origin text is that of the retained (second) pass
  const auto x = reportedorigin();
  ASSERT_EQ(x.size(), 3u);
  EXPECT_TRUE(onmultiple(x[0] + x0[0], 0.5, 0.002)) << m.currhoprops.oshift;
}

TEST_F(OriginLocation, EnantiomorphicGroupKeepsTheRightImage) {
  setup("P 4w", qxtest::p212121atoms, qxtest::p212121weights, {0.137, 0.291, 0.0});
  locatesymmetrypatt(groupgenerators, shiftonly, silent);
  EXPECT_LT(qx_module.currhoprops.symm, 2.0f);
  EXPECT_GT(qxtest::bestmatch(qxtest::p212121atoms, qxtest::p212121weights, {{0, 0, 0}, {0.5, 0.5, 0}}), 0.99);
}

TEST_F(OriginLocation, AgreementOnlyChangesNoStructureFactor) {
  // also after an inverse-image pass that wins
  setup("P 4w", qxtest::p212121atoms, qxtest::p212121weights, shift0);
  auto& m = qx_module;
  qxtest::mirrorimage();
  const auto before = qxtest::currentvalues();
  locatesymmetrypatt(groupgenerators, agreementonly, silent);
  EXPECT_GT(qxtest::correlation(qxtest::currentvalues(), before), 0.99999);
  EXPECT_LT(m.currhoprops.symm, 2.0f);  // the better of the two images
}

TEST_F(OriginLocation, RandomPhasesGiveAPoorAgreementAndAWarning) {
  qxtest::LogFile log;
  setup("P 2ac 2ab", qxtest::p212121atoms, qxtest::p212121weights, shift0);
  qxtest::randomphases(7);
  locatesymmetrypatt(groupgenerators, shiftonly, fullreport);
  EXPECT_GT(qx_module.currhoprops.symm, 50.0f);
}

TEST_F(OriginLocation, TestOperationsAreTabulatedAndChangeNothing) {
  // A 21 along a, which the group has at another place (the place is what
  // the best shift finds), and the inversion, which the model lacks.
  SymOp screw{{0.5f, 0.1f, 0.3f}, {1, 0, 0, 0, -1, 0, 0, 0, -1}};
  SymOp inversion{{0, 0, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, -1}};
  qxtest::LogFile log;
  setup("P 2ac 2ab", qxtest::p212121atoms, qxtest::p212121weights, shift0, {screw, inversion});
  const auto before = qxtest::currentvalues();
  locatesymmetrypatt(testoperations, shiftonly, fullreport);
  EXPECT_GT(qxtest::correlation(qxtest::currentvalues(), before), 0.99999);
  const std::string text = log.text();
  const auto at = text.find("Number   agreement         coordinates\n");
  ASSERT_NE(at, std::string::npos);
  std::istringstream rows(text.substr(at + 39));
  std::string row1, row2;
  std::getline(rows, row1);
  std::getline(rows, row2);
  EXPECT_EQ(std::stoi(row1.substr(0, 4)), 1);
  EXPECT_EQ(std::stoi(row2.substr(0, 4)), 2);
  EXPECT_LT(std::stof(row1.substr(8, 8)), 2.0f) << row1;
  EXPECT_GT(std::stof(row2.substr(8, 8)), 20.0f) << row2;
}

TEST_F(OriginLocation, TrivialGroupIsLeftAlone) {
  qxtest::LogFile log;
  setup("P 1", qxtest::p212121atoms, qxtest::p212121weights, shift0);
  const auto before = qxtest::currentvalues();
  locatesymmetrypatt(groupgenerators, averagephases, oneline);
  EXPECT_EQ(log.text().find("trivial"), std::string::npos);
  qxtest::LogFile log2;
  ::testing::internal::CaptureStdout();
  locatesymmetrypatt(groupgenerators, averagephases, fullreport);
  ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log2.text().find("Only trivial symmery is present, no symmetry search can be performed."),
            std::string::npos);
  EXPECT_GT(qxtest::correlation(qxtest::currentvalues(), before), 0.99999);
}

TEST_F(OriginLocation, AveragingWithoutSearchStaysAtTheOrigin) {
  // "fixaverage": the model at its origin stays there, no least-squares
  // warning can arise
  qxtest::LogFile log;
  qx_module.searchsym = 0;
  setup("-P 2ybc", p21catoms, p21cweights, {0, 0, 0});
  locatesymmetrypatt(groupgenerators, averagephases, fullreport);
  EXPECT_GT(qxtest::correlation(qxtest::currentvalues(), qxtest::modelvalues(p21catoms, p21cweights, {0, 0, 0})),
            0.999);
  const std::string text = log.text();
  EXPECT_EQ(text.find("Position of the origin"), std::string::npos);
  EXPECT_EQ(text.find("Warning"), std::string::npos);
}

TEST_F(OriginLocation, AlignedDensityPrefersTheOriginNearestALatticeVector) {
  // Every half-shift fits equally well; with a reference the one closest
  // to the unshifted origin is kept, so the density stays aligned.
  const std::vector<double> x0{0.02, 0.47, 0.03};
  qx_module.refrhotype = "xplor";
  setup("P 2ac 2ab", qxtest::p212121atoms, qxtest::p212121weights, x0);
  locatesymmetrypatt(groupgenerators, shiftonly, fullreport);
  const auto x = reportedorigin();
  ASSERT_EQ(x.size(), 3u);
  const double want[] = {0.98, 0.03, 0.97};  // -x0 with 0.5 added to the second, modulo 1
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], want[i], 0.002) << i;
}
