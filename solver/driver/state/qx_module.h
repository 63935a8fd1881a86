// qx_module: the shared run state of a job (settings, dimensions, cell and
// metric, symmetry, reflections, grids, FFT plans, results). Every default is
// written once here as a member initialiser; resetrunstate() starts a job,
// or a test, from a clean state.
#pragma once
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/base/fft_arrays.h"
#include "driver/base/matrix.h"
#include "driver/base/symop.h"

namespace qx {

// One class boundary of a density histogram: the cumulative fraction of the
// voxels, the density of the current map there and the target density.
struct HistogramClass {
  float fraction = 0.0f;
  float current = 0.0f;
  float target = 0.0f;
};

// The code of a reflection: observed, weak (marked and cleared by the
// weak-reflection step), known phase (a phase was read) or missing (an
// entry the working set adds without a value).
enum class ReflectionCode : int32_t { observed = 0, weak = 1, knownphase = 2, missing = 3 };

// One reflection. In refl the position is signed (negative: the value stored
// is that of the Friedel mate); in memrefl it is never negative. B parts hold
// the negated imaginary part (the grid holds conj F). While the input is set
// up, curra and currb hold the peak width and 2 theta.
struct ReflectionEntry {
  int32_t position = 0;          // sf position of the real part
  std::vector<int32_t> indices;  // sdim indices, main first
  int32_t group = 0;             // overlap group, 0 = none
  ReflectionCode code = ReflectionCode::observed;
  float inputa = 0.0f;
  float inputb = 0.0f;
  float obsamp = 0.0f;
  float curra = 0.0f;
  float currb = 0.0f;
  float curramp = 0.0f;
};

// Summed squared current (calcsum) and observed (obssum) amplitudes of one
// group of overlapping reflections.
struct GroupIntensity {
  float calcsum = 0.0f;
  float obssum = 0.0f;
};

// Summary of one run's density: run number, R value, peakiness, symmetry
// agreement, agreement with the reference, derived space group and origin
// shift; for the current run and for the kept best runs.
struct RhoProps {
  int32_t run = 0;
  float rvalue = 0.0f;
  float peaks = 0.0f;
  float symm = 100.0f;
  float refmatch = 100.0f;
  std::string dersg;
  std::string oshift;
};

// The value of the last command read from the command file: the integer,
// the real and the text (at most 132 characters) of its line.
struct CommandValue {
  int32_t intvalue = 0;
  float realvalue = 0.0f;
  std::string text;
};

// Words of the calculation mode (keyword perform), which are also the
// method words of a run. inperform holds the word, and "general" followed by
// its six coefficients as typed.
namespace perform {
inline constexpr std::string_view cf = "cf", lde = "lde", dm = "dm", aar = "aar", general = "general",
                                  fourier = "fourier", symmetry = "symmetry", workcode = "workcode",
                                  clusters = "clusters";
}

// Words of the use of known phases (keyword usephases): none, in the
// first cycle, in every cycle, in a number of cycles, or from code words.
namespace usephases {
inline constexpr std::string_view no = "no", firstcycle = "firstcycle", always = "always", number = "number",
                                  code = "code";
}

// Words of the convergence test (keyword convergencemode): none, the curve
// analysis, or a limit of the R value, the charge, the peakiness or the
// symmetry agreement.
namespace convergencemode {
inline constexpr std::string_view never = "never", normal = "normal", rvalue = "rvalue", charge = "charge",
                                  peakiness = "peakiness", symmetry = "symmetry";
// Why mode charge cannot judge low-density elimination, which clears F(000)
// in every cycle: the charge stays 0 and would meet any limit at once.
inline constexpr std::string_view chargeunderlde =
    "convergencemode charge cannot judge low-density elimination (perform lde): it sets the charge F(000) to 0 "
    "in every cycle.";
}

// Words of the repetition of runs (keyword repeatmode): one run, until a
// run converges, without end, or a given number of runs.
namespace repeatmode {
inline constexpr std::string_view never = "never", nosuccess = "nosuccess", always = "always", number = "number";
}

// Words of the intensity repartition of overlapping reflections (keyword
// fips): none, a boost factor searched, scanned as a table, or given.
namespace fips {
inline constexpr std::string_view no = "no", automatic = "auto", table = "table", given = "given";
}

// Words of the derivation of the symmetry from the density (keyword
// derivesymmetry): none, derived and reported, or derived and adopted.
namespace derivesym {
inline constexpr std::string_view no = "no", yes = "yes", use = "use";
}

// Words of the densities written and read (keywords outputformat,
// referenceformat, modelformat, envelopeformat, or guessed from the file's
// extension): the formats, "unknown" for an extension that names none, the
// starts computed in place of a model file (keyword modelfile), and the
// reference made from the random structure of the job.
namespace rhotype {
inline constexpr std::string_view none = "none", zelk = "zelk", xplor = "xplor", ccp4 = "ccp4", m80 = "m80",
                                  shelxsym = "shelxsym", cif = "cif", unknown = "unknown";
inline constexpr std::string_view patterson = "patterson", supminfunction = "supminfunction", random = "random",
                                  internal = "internal";
}

// Kind of the flipping threshold (keyword delta): a fraction of the voxels
// (dynamic), a density (static), or a multiple of the deviation of rho.
enum class DeltaType { fraction = 1, absolute = 2, sigma = 3 };

// Normalisation of the amplitudes (keyword normalize): none, by the Wilson
// plot, locally in resolution shells, or by the atoms of the composition.
enum class Normalization { none = 0, wilson = 1, local = 2, atoms = 3 };

// Treatment of the missing reflections in each cycle (keyword missing):
// set to zero, left floating, bound by the Wilson plot, or bound in their
// sum; automatic until the set-up after the input decides.
enum class MissingMode { automatic = -1, zero = 0, floating = 1, bound = 2, boundsum = 3 };

// What a weak-reflection ratio gives (keyword weakratio): the share of the
// reflections treated as weak, or the amplitude below which they are.
enum class WeakMode { relative = 0, absolute = 1 };

// Why a weak-reflection ratio cannot be taken, in the words of the keyword
// weakratio; empty when it can (0 switches the weak reflections off). The
// command of a running job refuses the same values.
inline std::string_view weakratiofault(float ratio) {
  return ratio < 0.0f ? "Error - weakratio must be a positive number!" : "";
}

// Which densities of repeated runs are summed (keyword repeatmode): none,
// those of all runs, or those of the converged runs.
enum class SumMode { none = 0, all = 1, converged = 2 };

// The outside viewer that shows the progress of a run (keyword
// viewprogress): none, Chimera (started by the solver) or VESTA.
enum class ProgressViewer { none = 0, chimera = 1, vesta = 2 };

// How the group of the job is given (keyword symmetry): as operations, by
// a Hall or Hermann-Mauguin symbol, by its number, or by its fingerprint.
enum class SgCode { operations = 0, hall = 1, hm = 2, number = 3, fingerprint = 4 };

// Units of the resolution limits (keyword resunits): sin(theta)/lambda in
// 1/A, or d in A.
enum class ResUnits { sthl = 0, d = 1 };

struct QxModule {
  // dimensions of superspace and of real space (keywords dimension,
  // realdimension); the job-settings handlers size their grids by them
  int sdim = 3;
  int rdim = 3;

  // calculation mode (keyword perform) and its optional values
  std::string inperform{perform::cf};
  float randfourierfactor = 0.0f;
  int largegraph = 200;
  float connstdevfac = 1.4f;
  int clusan = 0;

  // title, file names and the log (keywords title, filebase, expandedlog,
  // terminal, fullreflections, coverage, commandfile, rewriteoutput)
  std::string title = "title not defined";
  std::string filebase;
  int expandedlog = 0;
  int terminal = 1;
  int keepwindow = 0;
  std::string expreffile;
  int calccoverage = 1;
  std::string comfile;
  int rewriteoutput = 1;

  // densities written and read, with their formats (keywords outputfile,
  // outputformat, referencefile/-format, modelfile/-format,
  // envelopefile/-format)
  static constexpr int maxoutrho = 10;
  std::array<std::string, maxoutrho> outrhofile{};
  int outrhonr = 0;
  std::array<std::string, maxoutrho> outrhotype{"none", "none", "none", "none", "none",
                                                "none", "none", "none", "none", "none"};
  std::string refrhofile;
  std::string refrhotype{rhotype::none};
  std::string modelrhofile;
  std::string modelrhotype{rhotype::none};
  float randmodelfactor = 0.0f;
  std::string envrhofile;
  std::string envrhotype{rhotype::none};

  // repetition of runs and the densities kept (keywords bestdensities,
  // repeatmode)
  int nbestrho = 1;
  int saverhofom = 0;  // 0 R value, 1 reference, 2 symmetry, 3 peakiness
  std::string repeatmode{repeatmode::never};
  int repeatattempts = 0;
  SumMode wantsumrho = SumMode::none;

  // extra output of a run, viewer, presentation and maximum entropy
  // (keywords detailedphases, analyzepeaks, viewprogress, presentationmode,
  // mem)
  int detailedphases = 0;
  int analpeaks = 0;
  ProgressViewer viewprogress = ProgressViewer::none;
  int viewprogressperiod = 5;
  int presmodenr = 0;
  std::vector<int> presmodelimits;
  std::vector<int> presmodetimes;  // milliseconds
  int mem = 0;
  int memcycles = 100;
  float memlimit = 10.0f;

  // iteration and fine grids (keywords voxel, finevoxel)
  int autovoxels = 1;
  float itergridresolution = 0.0f;
  float itershannonfactor = 2.0f;
  std::vector<int> nvoxiter;
  int autofinevoxels = 1;
  float finegridresolution = 0.2f;
  float fineshannonfactor = 2.0f;
  std::vector<int> nvoxfine;

  // flipping threshold, neutron data, random seed, FFT planning
  // (keywords delta, neutrons, randomseed, fastfft)
  int inautodelta = 1;
  float cfindelta = 0.0f;
  DeltaType deltatype = DeltaType::absolute;
  int neutrons = 0;
  int startneutrons = 0;
  int autors = 1;
  int randomseed = 0;
  int fastfft = 0;

  // convergence mode and polishing (keywords convergencemode, polish)
  std::string inconvergencemode{convergencemode::normal};
  int polish = 1;
  int polishcycles = 5;

  // known phases and code words (keyword usephases); the code-word file
  // stays open from the first pass to the end of the job
  std::string usephases{usephases::no};
  int setphasecycles = 0;
  std::string codewordfile;
  int ncodewords = 0;
  std::ifstream codewordunit;

  // amplitudes: displacement, normalisation, weak reflections, F+deltaF
  // (keywords biso, normalize, nresshells, weakratio, f+deltaf)
  float biso = 0.0f;
  int bisofix = 0;
  Normalization normalizerefl = Normalization::none;
  int nresshells = 0;
  float weakratio = 0.0f;
  int setweakcycle = 1;
  WeakMode weakreflmode = WeakMode::relative;
  int fdeltaf = 0;
  float fdeltafw = 100000.0f;

  // overlapping reflections, wavelength, F000, reference matching
  // (keywords fips, fwhmseparation, lambda, fixf0, ampformatch)
  std::string fips{fips::no};
  std::array<float, 4> fipsparams{};
  float fwhmlim = 0.2f;
  float lambda = 0.71f;
  int fixf0 = 0;
  float intformatchlow = 0.0f;
  float intformatchhigh = 1.0e30f;

  // histogram matching with its target histogram (keywords histogram,
  // hmparameters, hmwait); hmclasses: 0 none, n >= 1 classes 0..n read,
  // -10 from the composition, -20 from a structure file
  int hmclasses = 0;
  std::vector<HistogramClass> hmgramm;
  float bisohm = 0.0f;  // -100 takes the Wilson-plot value
  std::string modelstrfile;
  int inhmstartc = 0;
  int inhmstepc = 0;
  int hmrepart = 1;
  int hmwait = 0;
  // the exchange files of the outside histogram matching, in the working
  // directory
  std::string hmwaitoutfile = "qx_hmexport.dat";
  std::string hmwaitinfile = "qx_hmimport.dat";
  // region map of the connectivity step of "workcode": 0 outside the
  // regions of strong density, r in region r, -r grown from region r
  std::vector<int> skelet;

  // symmetry matching, model repartition and envelope (keywords
  // smparameters, modelrepartition, envelopeparameters)
  int modelrepart = 0;
  int symmatch = 0;
  int insmstartc = 0;
  int insmstepc = 0;
  int smrepart = 0;
  int envstartc = 200;
  int envstepc = 100;
  float envzerolevel = 0.0f;
  float envcutmin = 0.75f;

  // symmetry search and derivation after a run (keywords searchsymmetry,
  // derivesymmetry, phisymtype)
  int searchsym = 1;
  int averagesym = 1;
  std::string symroutine = "new";
  std::string derivesym{derivesym::no};
  float limitagrfac = 25.0f;
  // the phase agreement is typed as the number of its formula: the
  // amplitude-weighted mean square phase difference, or one minus the
  // correlation of the weights with their phase-weighted copies
  static constexpr int coincmeansquare = 1;
  static constexpr int coinccorrelation = 2;
  int coinccode = coincmeansquare;

  // box of 7 voxels along each axis around a map maximum for the sub-voxel
  // peak search, sized 7^sdim by the symmetry searches that use it
  std::vector<float> srho;

  // alignment with another density: the division of sumrho once the
  // symmetry step has moved it (empty: the fine division it was made on),
  // and the agreement and shift of the last pairwise comparison
  std::vector<int> nvoxsum;
  float twodenmatch = 100.0f;
  std::vector<float> twodenshift;

  // dimensions, cell and metric (matrices column by column)
  int ncellpar = 6;             // rdim (rdim + 1) / 2
  std::vector<float> rcell;     // reciprocal lengths, angles, then 1 / volume
  RMatrix gs, gsi;              // direct metric of superspace and its inverse
  int metricdone = 0;           // the metric has been computed in this job

  // symmetry input
  SymOpList smop;               // 0..nsym-1 typed operations; test operations
                                // from nsym * ncenter on
  int nsym = 0;
  int ntestsym = 0;
  int ntwin = 0;
  SymOpList twinop;             // twin operations, only their matrices are used
  RMatrix center;               // sdim x ncenter, column k is centering vector k
  int ncenter = 0;
  int zerocentertyped = 0;      // the centers block holds the zero vector
  SgCode sgcode = SgCode::operations;
  std::string insgsymbol;       // the symbol after the colon

  // reflection input (refl and its range below)
  ResUnits resunits = ResUnits::sthl;
  float reslimit1 = -100.0f;    // the values of reslimit, -100 when not given
  float reslimit2 = -100.0f;
  float reflsthlmin = 0.0f;
  float reflsthlmax = 10000.0f;
  float refldmin = 0.0f;
  float refldmax = 100000.0f;
  float fillmissingsthl = 0.4f;
  int fillmissinggiven = 0;     // missing gave its resolution limit
  MissingMode missingmode = MissingMode::automatic;
  float missingbndfactor = 2.5f;
  std::string reflectionlist = "general";
  float maxinputsthl = 0.0f;
  // reflections other than F(000) that the resolution limits kept out of
  // refl, counted by every route that fills it (data lines, the XPLOR
  // grid, the list from the voxel division)
  int64_t droppedbylimits = 0;
  // reflections other than F(000) within the limits whose value as read is
  // not 0 (an intensity above 0), counted by the same routes: amplitudes
  // that the processing takes to 0 are told from zeros of the input
  int64_t nonzeroread = 0;
  int haveab = 0;
  int havefwhm = 0;
  int ngroups = 0;
  int generaterandom = 0;
  int randstructureseed = 0;

  // Cell and metric read by the metric products (set by the cell input):
  // direct and reciprocal metric (rdim x rdim), q-vectors (rdim x
  // (sdim - rdim), reciprocal units).
  RMatrix g;
  RMatrix gi;
  RMatrix qvec;

  // cell: rdim lengths, the angles, then the cell volume in A^3
  std::vector<float> cell;

  // the completed group: nsymprim operations without centering stand first
  // (smop holds nsym = nsymprim * ncenter in blocks by centering vector),
  // its flags, the operations that commute with every twin operation, and
  // the generators of the operations and of the centering vectors (0-based
  // positions in smop and columns of center)
  int nsymprim = 0;
  int centro = 0;                  // an operation with R = -I
  std::array<int, 5> sgprops{};    // (1) centro, (2) one of a mirror-image pair
  std::vector<int> survivetwin;
  std::vector<int> generators;
  int ngen = 0;
  std::vector<int> gencenters;
  int ngcenter = 0;

  // the group as given in the input, kept for derivesymmetry "use"
  SymOpList smoporig;
  RMatrix centerorig;
  int nsymorig = 0;
  int nsymprimorig = 0;
  int ncenterorig = 0;

  // intensity sums of the overlap groups
  std::vector<GroupIntensity> groupint;

  // reflections as read (refl) and the working set (memrefl); ranges
  // startf..endf and mstartf..mendf are 0-based and inclusive
  std::vector<ReflectionEntry> refl;
  int totalf = 0;
  int startf = 0;
  int endf = -1;
  int totalallocatedf = 0;
  std::vector<ReflectionEntry> memrefl;
  int mstartf = 0;
  int mendf = -1;
  int mtotalf = 0;

  // working reflection set: the number of missing entries, and the owning
  // refl entry of each memrefl entry (0-based; -1 for a missing entry and
  // for F(000)), kept only when the intensity repartition or histogram
  // matching of overlap groups needs it
  int missingnr = 0;
  std::vector<int> memrefl2refl;

  // amplitude thresholds of weak reflections by satellite order 0 .. m: as
  // computed, and the working copy that marks the codes
  std::vector<float> saveweakrefl;
  std::vector<float> weakrefl;

  // XPLOR amplitude grid of the reflection input, kept from the counting
  // pass to the pass that fills refl
  std::vector<float> hklrho;

  // iteration-scheme coefficients g1..g6; words 7 and 8 (0 or 1) ask for
  // the work densities rhoold and rho1
  std::array<float, 8> gdmpar{};

  // density and structure-factor grids: voxel division, half-complex
  // dimensions, strides, totals, volume per voxel, the grids, the work
  // densities and the two standing FFT plans
  std::vector<int> nvox;
  std::vector<int> nvoxsf;
  std::vector<int> dimstep;
  std::vector<int> dimstepsf;
  int64_t nvoxtot = 0;
  int64_t nvoxtotsf = 0;
  float capvx = 1.0f;
  FftArray rho;
  FftArray sf;
  FftArray rhoold;
  FftArray rho1;
  FftArray sumrho;
  FftPlanRec rho2sf;
  FftPlanRec sf2rho;

  // job files: the input file and the cycle limit of the command line, the
  // derived file names and the detailed-phases file (the log channel is the
  // messages' own)
  std::string infile;
  int inmaxcycles = -10000;  // negative: not given
  std::string tmpfile;
  std::string detphfile;
  std::ofstream detphunit;

  // run counters of the main program: runs started so far, and how many
  // densities the engine has added to sumrho
  int repeats = 0;
  int nsummed = 0;
  std::array<std::string, maxoutrho> currhofile{};  // names the engine chose for this run's density

  // results of the runs kept by the engine (nbestrho slots) and of the
  // current run; the input's iteration-scheme coefficients; the space group
  // derived from the density ("---" until one is derived)
  RhoProps currhoprops;
  std::vector<RhoProps> bestrhoprops;
  std::array<float, 8> ingdmpar{};
  std::string sgsymbol = "---";

  // kept densities and the repetition of runs: the filled slots of
  // bestrhoprops, the slot the current run's density fills (0 none), the
  // file each filled slot's density went to in the first output format
  // (a fallback name when rewriting is off), the prefix of the names of
  // saved densities, and whether repeatcf prints the summary of all runs
  int nsavedrho = 0;
  int keptslot = 0;
  std::vector<std::string> keptrhofile;
  std::string rhoprefix = "best";
  bool writestats = false;

  // model density of mode "symmetry" on its own voxel division
  FftArray modelrho;
  std::vector<int> nvoxmodel;

  // reference and envelope densities, each on the voxel division of its file
  FftArray refrho;
  std::vector<int> nvoxref;
  FftArray envrho;
  std::vector<int> nvoxenv;

  // operating system, command file and outside viewer: the kind of line end
  // (1 LF, 2 CR LF, 0 unknown), the last command read, the job's viewer
  // link (0 not yet made, 1 the job holds the lock file, 2 and made the
  // monitor script, -1 another job holds it and this job runs without the
  // link), the open lock file that holds it (-1 none), and the viewer
  // process started (0 none)
  int systemflag = 0;
  CommandValue com;
  int viewerlinked = 0;
  int viewerlockfd = -1;
  int viewerpid = 0;

  // charge-flipping run: the flipping threshold (density units), the
  // figures of the last cycle (third moment and deviation of rho, R value as
  // a fraction, reference peakiness of cycle 10, 0 when cycle 10 gave none),
  // the cycle limit of the current run, the results of the runs, the user's
  // stop, the code word of the run, the ring slot of the current cycle, and
  // whether the outside viewer has been started in this program run
  float flipdelta = 0.0f;
  float skewrho = 0.0f;
  float sigmarho = 0.0f;
  float rf = 0.0f;
  float refskewrho = 1.0f;
  int maxcycles = 0;
  int converged = 0;
  // the delta of the run's main iteration lay above or below the whole
  // density that its last cycle started from, and its density is no
  // solution whatever its R value: 0 no; 1 yes, with the job's own delta,
  // which every run starts from; 2 yes, with a delta of this run alone
  // (searched, or sent by the command file)
  int deltaoutside = 0;
  int nconverged = 0;
  int totalcycles = 0;
  int userbreak = 0;
  std::string codeword;
  int cnt1 = 0;
  int viewerrunning = 0;
  float fom = 0.0f;  // score of the last convergence analysis, kept across runs
  float clearedcharge = 0.0f;  // charge the last amplitude step took out with F(000); 0: F(000) kept
};

extern QxModule qx_module;

}  // namespace qx
