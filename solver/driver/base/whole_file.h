// Files that are written whole or not at all: a map or a reflection list
// takes the place of the earlier file only once it is complete. The
// contents go to a part file beside the target, in the same folder so that
// the rename is one step of the file system, and take the target's name
// once they are flushed and closed without error; until then the earlier
// file stays as it was. Each write has a part of its own, created
// exclusively under the target's name, the process id and a count of the
// writes, ending in ".qxpart": two jobs that write one name never share a
// part, and the later rename leaves the later file whole. The new file
// keeps the earlier file's permission bits; a target that is write-protected
// for the user is not replaced (its write fails at the open, as a write into
// it would). A part that does not take the target's name is removed,
// whether its writer fails or SIGINT, SIGQUIT, SIGTERM, SIGHUP or SIGXFSZ end
// the job while it is written (the job then ends by that signal as before);
// a SIGKILL, which no program can catch, leaves it. A target that exists and
// is no regular file (a device, a pipe) is written in place; a symbolic
// link is followed, so that the file it names is replaced.
#pragma once
#include <fstream>
#include <string>
#include <string_view>

namespace qx {

enum class FileEnd { complete, writefailed, closefailed, renamefailed };

class WholeFile : public std::ofstream {
 public:
  explicit WholeFile(const std::string& target, std::ios::openmode mode = std::ios::out);
  ~WholeFile() override;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Flushes and closes the file and gives the part the target's name. On
  // any failure the part is removed and the earlier file stays.
  FileEnd finish();
  // After a failed rename: whether an earlier file of the target's name is
  // there, as it was.
  bool earlierkept() const { return earlierkept_; }

 private:
  bool createpart();
  void discard();

  std::string target_;  // the file replaced (a link's file), as an absolute name
  std::string part_;    // blank when the target is written in place
  int slot_ = -1;       // the part's place among the removals of a stop
  bool earlierkept_ = false;
};

// Why a WholeFile could not write the file name, in plain words: "no such
// folder", "it is a folder", "the folder is not writable", "the file is
// write-protected", "the file belongs to another user in a sticky folder"
// (which no rename may replace); empty when nothing stands in the way. A
// name that exists and is no regular file (a device, a pipe) is written in
// place and needs only to be writable itself.
std::string_view writeproblem(const std::string& name);
// The same for a file to be made in the folder (its name, blank for the
// working folder): "no such folder" or "the folder is not writable".
std::string_view folderproblem(const std::string& folder);

// With rewriting off, an output name is claimed by creating the file when
// none of that name exists: 0, or the error (EEXIST when one does). The
// empty claim is the job's own until a WholeFile gives its contents that
// name; dropclaim removes it when the writing fails, and a stop by signal
// removes it as well.
int claimfile(const std::string& name);
void dropclaim(const std::string& name);

}  // namespace qx
