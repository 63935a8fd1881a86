#include "driver/keywords_cell_symmetry.h"

#include <algorithm>
#include <span>
#include <string>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keyword_reader.h"
#include "driver/metric.h"
#include "driver/operation_triplets.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_module.h"
#include "symmetry/symmetry_tools.h"

namespace qx {

namespace {

// Coordinates are numbered x1 .. x99 in typed operations; a larger
// dimension would only size arrays beyond any use.
constexpr int maxdimension = 99;

// A rejected dimension is not stored: the keywords after it in the same
// pass size their matrices by the dimensions.
void positivedimension(int& dimension, const char* keyword, int& flag) {
  int value = dimension;
  oneint(input_module.inbuffer, value, flag);
  if (flag != 0) return;
  if (value < 1) {
    errormsg("Error, " + std::string(keyword) + " must be a positive number!");
    flag = 100;
  } else if (value > maxdimension) {
    errormsg(fortranformat("(3a,i2,a)", {"Error, ", keyword, " must not exceed ", maxdimension, "."}));
    flag = 100;
  } else {
    dimension = value;
  }
}

// The lines of a block up to its end word (compared as typed, so written in
// lower case), counted; the end-word line stays with the main reading loop.
// checkline sees every line of the block. Returns the status of nextline
// as the error flag.
template <class CheckLine>
int countblock(std::string_view endword, const char* readerror, int& count, CheckLine checkline) {
  count = 0;
  std::string line;
  while (true) {
    int status = 0;
    nextline(line, status);
    if (status < 0) {
      errormsg("Preliminary end of file. No keyword " + std::string(endword) + " found.");
      return status;
    }
    if (status > 0) {
      errormsg(messageformat("(a,i6)", {readerror, count + 1}));
      return status;
    }
    if (isendword(line, endword)) return 0;
    checkline(line);
    ++count;
  }
}

// The second pass over a block: as many lines as the first pass counted,
// each handed to parse with its 0-based number. Returns the status of
// nextline when a line can't be read.
template <class Parse>
int fillblock(int count, Parse parse) {
  for (int k = 0; k < count; ++k) {
    std::string line;
    int status = 0;
    nextline(line, status);
    if (status != 0) return status;
    parse(line, k);
  }
  return 0;
}

// A symbol on the keyword line: "symmetry hm: P 21/c". Returns false when
// the line holds no colon. In the first pass the kind before the colon sets
// sgcode and the text after it insgsymbol.
bool symbolonline(int pass, int& flag) {
  const std::string& low = input_module.inbuffer;
  size_t colon = low.find(':');
  if (colon == std::string::npos) return false;
  if (pass != 1) return true;
  std::string kind(trimright(std::string_view(low).substr(0, colon)));
  static const struct {
    const char* word;
    SgCode code;
  } kinds[] = {{"hall", SgCode::hall},
               {"hm", SgCode::hm},
               {"number", SgCode::number},
               {"ccp4", SgCode::number},
               {"fp", SgCode::fingerprint}};
  SgCode code = SgCode::operations;
  for (const auto& k : kinds)
    if (kind == k.word) code = k.code;
  const std::string& orig = input_module.inbufferorig;
  std::string symbol = orig.substr(orig.find(':') + 1);
  // the look-up compares whole symbols: a blank after the colon is no part
  size_t start = symbol.find_first_not_of(" \t");
  qx_module.insgsymbol = start == std::string::npos ? std::string() : symbol.substr(start, maxwordlength);
  if (code == SgCode::operations) {
    errormsg("Error, \"" + kind + "\" is no kind of space-group symbol. Write hall:, hm:, number:, ccp4: " +
             "or fp: before the symbol, or give the operations in a block.");
    flag = 100;
    return true;
  }
  qx_module.sgcode = code;
  return true;
}

enum BlockKind { symmetryblock = 1, testsymmetryblock = 2, twinblock = 3 };

void readsymmetry(BlockKind kind, int pass, int& flag) {
  // Only the job's group may be named by a symbol: on a test-symmetry or
  // twin line it would silently replace the group of the job.
  if (kind != symmetryblock && input_module.inbuffer.find(':') != std::string::npos) {
    if (pass == 1)
      errormsg(std::string("Error, a space-group symbol is allowed on the keyword symmetry only; give the ") +
               (kind == twinblock ? "twin matrices" : "test operations") + " in the block.");
    flag = 100;
    return;
  }
  if (symbolonline(pass, flag)) return;
  QxModule& q = qx_module;
  static const char* const endwords[] = {"", "endsymmetry", "endtestsymmetry", "endtwin"};
  const char* readerror = kind == twinblock ? "Error reading twin matrix number"
                                            : "Error reading symmetry operation number";
  int& count = kind == symmetryblock ? q.nsym : kind == testsymmetryblock ? q.ntestsym : q.ntwin;
  if (pass == 1) {
    flag = countblock(endwords[kind], readerror, count, [](const std::string&) {});
    return;
  }
  if (kind == symmetryblock && q.sgcode != SgCode::operations) return;

  // Test operations stand behind the room for the centered copies of the
  // group; twins keep only their matrices.
  const size_t first = kind == testsymmetryblock ? static_cast<size_t>(q.nsym) * q.ncenter : 0;
  SymOpList& list = kind == twinblock ? q.twinop : q.smop;
  if (list.size() < first + count) list.resize(first + count);
  int failed = 0;
  flag = fillblock(count, [&](const std::string& line, int k) {
    SymOp op;
    onesym(tolow(line), op, k + 1, failed);
    // twins keep only their matrices (the translation stays zero)
    if (kind == twinblock) std::fill(op.t.begin(), op.t.end(), 0.0f);
    list[first + k] = std::move(op);
  });
  if (flag != 0) return;
  if (failed != 0) flag = 100;
}

}  // namespace

void kwdimension(int, int& flag) {
  positivedimension(qx_module.sdim, "dimension", flag);
}

void kwrealdimension(int, int& flag) {
  positivedimension(qx_module.rdim, "realdimension", flag);
}

void kwcell(int pass, int& flag) {
  if (pass != 2) return;
  QxModule& q = qx_module;
  const int rdim = q.rdim;
  q.ncellpar = rdim * (rdim + 1) / 2;
  q.cell.resize(static_cast<size_t>(q.ncellpar + 1), 0.0f);
  arrayreal(input_module.inbuffer, std::span<float>(q.cell.data(), static_cast<size_t>(q.ncellpar)), flag);
  if (flag != 0) return;
  for (int k = 0; k < rdim; ++k) {
    if (q.cell[k] < 1e-5f) {
      errormsg(fortranformat("(a,i2,a)", {"Error, the cell parameter number", k + 1, " is not positive."}));
      flag = 100;
    }
  }
  for (int m = 0; m < q.ncellpar - rdim; ++m) {
    const float angle = q.cell[rdim + m];
    if (angle > 180.0f || angle < 0.0f) {
      errormsg(fortranformat("(a,i2,a)", {"Error, the angle number", m + 1, " is not in interval <0,180>."}));
      flag = 100;
    }
  }
}

void kwqvectors(int pass, int& flag) {
  if (pass != 2) return;
  QxModule& q = qx_module;
  const int nq = q.sdim - q.rdim;
  if (q.qvec.rows != q.rdim || q.qvec.cols != nq) q.qvec = RMatrix(q.rdim, std::max(nq, 0));
  std::string line;
  int status = 0;
  for (int k = 0; k < nq; ++k) {
    nextline(line, status);
    if (status != 0) {
      if (status < 0) errormsg("Preliminary end of file. No keyword endqvectors found.");
      flag = status;
      return;
    }
    if (isendword(line, "endqvectors")) {
      errormsg("Error - endqvectors detected prematurely.");
      errormsg(fortranformat("(i1,a)", {nq, " qvectors expected."}));
      flag = 100;
      return;
    }
    arrayreal(line, std::span<float>(&q.qvec(0, k), static_cast<size_t>(q.rdim)), flag);
    if (flag != 0) return;
  }
  nextline(line, status);
  if (status != 0 || !isendword(line, "endqvectors")) {
    errormsg("Too many lines before endqvectors");
    flag = 100;
  }
}

void kwsymmetry(int pass, int& flag) { readsymmetry(symmetryblock, pass, flag); }
void kwtestsymmetry(int pass, int& flag) { readsymmetry(testsymmetryblock, pass, flag); }
void kwtwin(int pass, int& flag) { readsymmetry(twinblock, pass, flag); }

void kwcenters(int pass, int& flag) {
  QxModule& q = qx_module;
  if (pass == 1) {
    q.zerocentertyped = 0;
    int count = 0;
    flag = countblock("endcenters", "Error reading centering vector number", count,
                      [&](const std::string& line) {
                        if (iszerocenter(line)) q.zerocentertyped = 1;
                      });
    q.ncenter = count + (q.zerocentertyped ? 0 : 1);
    return;
  }
  // Without a typed zero vector, column 0 is the zero vector.
  const int first = q.zerocentertyped ? 0 : 1;
  if (q.center.rows != q.sdim || q.center.cols != q.ncenter) q.center = RMatrix(q.sdim, q.ncenter);
  int failed = 0;
  flag = fillblock(q.ncenter - first, [&](const std::string& line, int k) { onecen(line, q.center, first + k, failed); });
  if (flag != 0) return;
  if (failed != 0) flag = 100;
}

void setupcellsymmetry(int pass, int& flag) {
  QxModule& q = qx_module;
  if (pass == 2) {
    if (!q.metricdone) allfromcell(flag);
    return;
  }
  q.ncellpar = q.rdim * (q.rdim + 1) / 2;
  q.cell.assign(static_cast<size_t>(q.ncellpar + 1), 0.0f);
  if (q.rdim < q.sdim) q.qvec = RMatrix(q.rdim, q.sdim - q.rdim);

  if (q.sgcode != SgCode::operations) {
    // symbols and numbers name three-dimensional groups
    if (q.sdim != 3) {
      errormsg(fortranformat("(a,i1,a)", {"Error, a space-group symbol or number gives a three-dimensional group; "
                                          "in a job of dimension ", q.sdim,
                                          " type the operations in a symmetry block."}));
      flag = 100;
    }
  } else {
    if (q.ncenter == 0) q.ncenter = 1;
    allocatesg(q.smop, q.sdim, q.nsym * q.ncenter + q.ntestsym + 1);
    q.center = RMatrix(q.sdim, q.ncenter);
  }
  if (q.ntwin >= 1) allocatesg(q.twinop, q.sdim, q.ntwin);
}

}  // namespace qx
