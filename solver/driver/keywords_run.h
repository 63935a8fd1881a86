// Keyword handlers of the run control, the job's files and the output:
// the calculation mode, title and file names, densities written and read,
// the log and the screen, repetition of runs, the outside viewer, the
// presentation mode and the maximum-entropy step. Each handler takes the
// rest of the keyword line from input_module (inbuffer, inbufferorig),
// writes qx_module and leaves its error flag nonzero on a bad value.
#pragma once
#include <string>

namespace qx {

void kwperform(int pass, int& flag);
void kwtitle(int pass, int& flag);
void kwfilebase(int pass, int& flag);
void kwexpandedlog(int pass, int& flag);
void kwterminal(int pass, int& flag);
void kwfullreflections(int pass, int& flag);
void kwcoverage(int pass, int& flag);
void kwoutputfile(int pass, int& flag);
void kwoutputformat(int pass, int& flag);
void kwreferencefile(int pass, int& flag);
void kwreferenceformat(int pass, int& flag);
void kwmodelfile(int pass, int& flag);
void kwmodelformat(int pass, int& flag);
void kwenvelopefile(int pass, int& flag);
void kwenvelopeformat(int pass, int& flag);
void kwcommandfile(int pass, int& flag);
void kwrewriteoutput(int pass, int& flag);
void kwbestdensities(int pass, int& flag);
void kwrepeatmode(int pass, int& flag);
void kwdetailedphases(int pass, int& flag);
void kwanalyzepeaks(int pass, int& flag);
void kwclusteranalysis(int pass, int& flag);
void kwviewprogress(int pass, int& flag);
void kwpresentationmode(int pass, int& flag);
void kwmem(int pass, int& flag);

// Names of the output densities from inbufferorig (keyword outputfile).
void readrhofiles();

// Density format word from the extension of a file name ("map.ccp4" gives
// "ccp4"); a name without a '.' leaves the format as it was.
void guesstype(const std::string& name, std::string& format);

}  // namespace qx
