// The keyword table of the input file: five groups and 74 keywords in
// table order, each with its end word (block keywords), its group and its
// handler. A handler that is not built yet is nullptr: its line is counted
// (so the compulsory and repeated-keyword checks hold) and ignored.
#include "driver/keyword_handlers.h"
#include "driver/keyword_reader.h"

namespace qx {

void buildkeywordtable() {
  input_module.kwd.clear();
  input_module.kwdgroup.clear();
  // "4D", "refl" and "model" become compulsory after the first pass,
  // depending on the dimensions and the calculation mode.
  newkwdgroup("must", 1);
  newkwdgroup("opt", 0);
  newkwdgroup("4D", 0);
  newkwdgroup("refl", 0);
  newkwdgroup("model", 0);

  // clang-format off
  //     name                        end word            group    handler
  newkwd("perform",             "",                "opt",     nullptr);
  newkwd("title",               "",                "opt",     nullptr);
  newkwd("filebase",            "",                "opt",     nullptr);
  newkwd("expandedlog",         "",                "opt",     nullptr);
  newkwd("terminal",            "",                "opt",     nullptr);
  newkwd("fullreflections",     "",                "opt",     nullptr);
  newkwd("coverage",            "",                "opt",     nullptr);
  newkwd("outputfile",          "",                "must",    nullptr);
  newkwd("outputformat",        "",                "opt",     nullptr);
  newkwd("referencefile",       "",                "opt",     nullptr);
  newkwd("referenceformat",     "",                "opt",     nullptr);
  newkwd("modelfile",           "",                "model",   nullptr);
  newkwd("modelformat",         "",                "opt",     nullptr);
  newkwd("envelopefile",        "",                "opt",     nullptr);
  newkwd("envelopeformat",      "",                "opt",     nullptr);
  newkwd("commandfile",         "",                "opt",     nullptr);
  newkwd("rewriteoutput",       "",                "opt",     nullptr);
  newkwd("dimension",           "",                "opt",     kwdimension);
  newkwd("realdimension",       "",                "opt",     kwrealdimension);
  newkwd("cell",                "",                "must",    kwcell);
  newkwd("qvectors",            "endqvectors",     "4D",      kwqvectors);
  newkwd("symmetry",            "endsymmetry",     "must",    kwsymmetry);
  newkwd("testsymmetry",        "endtestsymmetry", "opt",     kwtestsymmetry);
  newkwd("twin",                "endtwin",         "opt",     kwtwin);
  newkwd("centers",             "endcenters",      "opt",     kwcenters);
  newkwd("dataformat",          "",                "opt",     kwdataformat);
  newkwd("dataitemwidths",      "",                "opt",     kwdataitemwidths);
  newkwd("reflstartline",       "",                "opt",     kwreflstartline);
  newkwd("reflendline",         "",                "opt",     kwreflendline);
  newkwd("reflectionlist",      "",                "opt",     kwreflectionlist);
  newkwd("fbegin",              "endf",            "refl",    kwfbegin);
  newkwd("reslimit",            "",                "opt",     kwreslimit);
  newkwd("resunits",            "",                "opt",     kwresunits);
  newkwd("missing",             "",                "opt",     kwmissing);
  newkwd("voxel",               "",                "opt",     nullptr);
  newkwd("finevoxel",           "",                "opt",     nullptr);
  newkwd("delta",               "",                "opt",     nullptr);
  newkwd("neutrons",            "",                "opt",     nullptr);
  newkwd("randomseed",          "",                "opt",     nullptr);
  newkwd("fastfft",             "",                "opt",     nullptr);
  newkwd("maxcycles",           "",                "opt",     nullptr);
  newkwd("addcycles",           "",                "opt",     nullptr);
  newkwd("skipstartcycles",     "",                "opt",     nullptr);
  newkwd("usephases",           "",                "opt",     nullptr);
  newkwd("biso",                "",                "opt",     nullptr);
  newkwd("normalize",           "",                "opt",     nullptr);
  newkwd("nresshells",          "",                "opt",     nullptr);
  newkwd("weakratio",           "",                "opt",     nullptr);
  newkwd("f+deltaf",            "",                "opt",     nullptr);
  newkwd("searchsymmetry",      "",                "opt",     nullptr);
  newkwd("derivesymmetry",      "",                "opt",     nullptr);
  newkwd("phisymtype",          "",                "opt",     nullptr);
  newkwd("histogram",           "endhistogram",    "opt",     nullptr);
  newkwd("hmparameters",        "",                "opt",     nullptr);
  newkwd("hmwait",              "",                "opt",     nullptr);
  newkwd("modelrepartition",    "",                "opt",     nullptr);
  newkwd("smparameters",        "",                "opt",     nullptr);
  newkwd("envelopeparameters",  "",                "opt",     nullptr);
  newkwd("bestdensities",       "",                "opt",     nullptr);
  newkwd("repeatmode",          "",                "opt",     nullptr);
  newkwd("convergencemode",     "",                "opt",     nullptr);
  newkwd("composition",         "",                "opt",     nullptr);
  newkwd("fips",                "",                "opt",     nullptr);
  newkwd("fwhmseparation",      "",                "opt",     nullptr);
  newkwd("lambda",              "",                "opt",     nullptr);
  newkwd("polish",              "",                "opt",     nullptr);
  newkwd("fixf0",               "",                "opt",     nullptr);
  newkwd("detailedphases",      "",                "opt",     nullptr);
  newkwd("analyzepeaks",        "",                "opt",     nullptr);
  newkwd("clusteranalysis",     "",                "opt",     nullptr);
  newkwd("viewprogress",        "",                "opt",     nullptr);
  newkwd("presentationmode",    "",                "opt",     nullptr);
  newkwd("ampformatch",         "",                "opt",     nullptr);
  newkwd("mem",                 "",                "opt",     nullptr);
  // clang-format on
}

}  // namespace qx
