// The keyword table of the input file: five groups and 74 keywords in
// table order, each with its end word (block keywords), its group and its
// handler. A handler that is not built yet is nullptr: its line is counted
// (so the compulsory and repeated-keyword checks hold) and ignored.
#include "driver/keyword_handlers.h"
#include "driver/keyword_reader.h"

namespace qx {

// Clears both lists first, so a second call rebuilds the table instead of appending a second copy
// of every row. Row numbers follow the order of the calls below.
void buildkeywordtable() {
  input_module.kwd.clear();
  input_module.kwdgroup.clear();
  // "4D", "refl" and "model" become compulsory after the first pass,
  // depending on the dimensions and the calculation mode.
  newkwdgroup("must", 1);
  // The group rows are must 0, opt 1, 4D 2, refl 3 and model 4. Only must has status 1 from the
  // start, so a missing outputfile, cell or symmetry is an error in the first pass.
  newkwdgroup("opt", 0);
  newkwdgroup("4D", 0);
  newkwdgroup("refl", 0);
  newkwdgroup("model", 0);

  // clang-format off
  //     name                        end word            group    handler
  newkwd("perform",             "",                "opt",     kwperform);
  // Every group name used below is one of the five above. A misspelt group would get -1 from
  // newkwd and silently drop its keyword from the compulsory check.
  newkwd("title",               "",                "opt",     kwtitle);
  newkwd("filebase",            "",                "opt",     kwfilebase);
  newkwd("expandedlog",         "",                "opt",     kwexpandedlog);
  newkwd("terminal",            "",                "opt",     kwterminal);
  newkwd("fullreflections",     "",                "opt",     kwfullreflections);
  newkwd("coverage",            "",                "opt",     kwcoverage);
  // One of three compulsory rows (with cell and symmetry); without it, errorcheck stops the
  // program after the first pass.
  newkwd("outputfile",          "",                "must",    kwoutputfile);
  newkwd("outputformat",        "",                "opt",     kwoutputformat);
  newkwd("referencefile",       "",                "opt",     kwreferencefile);
  newkwd("referenceformat",     "",                "opt",     kwreferenceformat);
  // In group model, so modelfile is compulsory only once that group's status is set to 1.
  newkwd("modelfile",           "",                "model",   kwmodelfile);
  newkwd("modelformat",         "",                "opt",     kwmodelformat);
  newkwd("envelopefile",        "",                "opt",     kwenvelopefile);
  newkwd("envelopeformat",      "",                "opt",     kwenvelopeformat);
  newkwd("commandfile",         "",                "opt",     kwcommandfile);
  newkwd("rewriteoutput",       "",                "opt",     kwrewriteoutput);
  // Handlers run in the order the lines appear in the file; row order only sets the order of
  // errorcheck's messages and which row findkwd meets first.
  newkwd("dimension",           "",                "opt",     kwdimension);
  newkwd("realdimension",       "",                "opt",     kwrealdimension);
  newkwd("cell",                "",                "must",    kwcell);
  // A block keyword whose handler reads its block up to endqvectors itself. It is compulsory only
  // when group 4D is flagged.
  newkwd("qvectors",            "endqvectors",     "4D",      kwqvectors);
  // The handlers of symmetry, testsymmetry and twin compare against their own literal end words,
  // endsymmetry, endtestsymmetry and endtwin. These match the end words in these rows and must be
  // kept in step with them.
  newkwd("symmetry",            "endsymmetry",     "must",    kwsymmetry);
  newkwd("testsymmetry",        "endtestsymmetry", "opt",     kwtestsymmetry);
  newkwd("twin",                "endtwin",         "opt",     kwtwin);
  // Besides the count checks, readpass reports centers at count 1 when sgcode is not
  // SgCode::operations.
  newkwd("centers",             "endcenters",      "opt",     kwcenters);
  newkwd("dataformat",          "",                "opt",     kwdataformat);
  newkwd("dataitemwidths",      "",                "opt",     kwdataitemwidths);
  newkwd("reflstartline",       "",                "opt",     kwreflstartline);
  newkwd("reflendline",         "",                "opt",     kwreflendline);
  newkwd("reflectionlist",      "",                "opt",     kwreflectionlist);
  // The reflection block, closed by endf and compulsory only when group refl is flagged.
  newkwd("fbegin",              "endf",            "refl",    kwfbegin);
  newkwd("reslimit",            "",                "opt",     kwreslimit);
  newkwd("resunits",            "",                "opt",     kwresunits);
  newkwd("missing",             "",                "opt",     kwmissing);
  newkwd("voxel",               "",                "opt",     kwvoxel);
  newkwd("finevoxel",           "",                "opt",     kwfinevoxel);
  newkwd("delta",               "",                "opt",     kwdelta);
  newkwd("neutrons",            "",                "opt",     kwneutrons);
  newkwd("randomseed",          "",                "opt",     kwrandomseed);
  newkwd("fastfft",             "",                "opt",     kwfastfft);
  newkwd("maxcycles",           "",                "opt",     kwmaxcycles);
  newkwd("addcycles",           "",                "opt",     kwaddcycles);
  newkwd("skipstartcycles",     "",                "opt",     kwskipstartcycles);
  newkwd("usephases",           "",                "opt",     kwusephases);
  newkwd("biso",                "",                "opt",     kwbiso);
  newkwd("normalize",           "",                "opt",     kwnormalize);
  newkwd("nresshells",          "",                "opt",     kwnresshells);
  newkwd("weakratio",           "",                "opt",     kwweakratio);
  // The name keeps its plus sign: it is matched exactly against the lowered first word, so it must
  // be typed as f+deltaf.
  newkwd("f+deltaf",            "",                "opt",     kwfdeltaf);
  newkwd("searchsymmetry",      "",                "opt",     kwsearchsymmetry);
  newkwd("derivesymmetry",      "",                "opt",     kwderivesymmetry);
  newkwd("phisymtype",          "",                "opt",     kwphisymtype);
  // The last block keyword of the table, closed by endhistogram.
  newkwd("histogram",           "endhistogram",    "opt",     kwhistogram);
  newkwd("hmparameters",        "",                "opt",     kwhmparameters);
  newkwd("hmwait",              "",                "opt",     kwhmwait);
  newkwd("modelrepartition",    "",                "opt",     kwmodelrepartition);
  newkwd("smparameters",        "",                "opt",     kwsmparameters);
  newkwd("envelopeparameters",  "",                "opt",     kwenvelopeparameters);
  newkwd("bestdensities",       "",                "opt",     kwbestdensities);
  newkwd("repeatmode",          "",                "opt",     kwrepeatmode);
  newkwd("convergencemode",     "",                "opt",     kwconvergencemode);
  newkwd("composition",         "",                "opt",     kwcomposition);
  newkwd("fips",                "",                "opt",     kwfips);
  newkwd("fwhmseparation",      "",                "opt",     kwfwhmseparation);
  newkwd("lambda",              "",                "opt",     kwlambda);
  newkwd("polish",              "",                "opt",     kwpolish);
  newkwd("fixf0",               "",                "opt",     kwfixf0);
  newkwd("detailedphases",      "",                "opt",     kwdetailedphases);
  newkwd("analyzepeaks",        "",                "opt",     kwanalyzepeaks);
  newkwd("clusteranalysis",     "",                "opt",     kwclusteranalysis);
  newkwd("viewprogress",        "",                "opt",     kwviewprogress);
  newkwd("presentationmode",    "",                "opt",     kwpresentationmode);
  newkwd("ampformatch",         "",                "opt",     kwampformatch);
  // Row 73, the 74th keyword. A row added below it needs its handler declared through
  // keyword_handlers.h, or nullptr until the handler exists, in which case its lines are counted
  // and ignored.
  newkwd("mem",                 "",                "opt",     kwmem);
  // clang-format on
}

}  // namespace qx
