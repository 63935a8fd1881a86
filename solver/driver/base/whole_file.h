// Files that are written whole or not at all: a map or a reflection list
// takes the place of the earlier file only once it is complete. The
// contents go to a part file beside the target (the target's name followed
// by ".qxpart", in the same folder, so that the rename is one step of the
// file system) and take the target's name once they are flushed and closed
// without error; until then the earlier file stays as it was. A part that
// does not take the target's name is removed, whether its writer fails or
// SIGINT, SIGTERM, SIGHUP or SIGXFSZ end the job while it is written (the
// job then ends by that signal as before). A target that exists and is no
// regular file (a device, a pipe) is written in place; a symbolic link is
// followed, so that the file it names is replaced.
#pragma once
#include <fstream>
#include <string>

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

 private:
  void discard();

  std::string target_;  // the file replaced (a link's file), as an absolute name
  std::string part_;    // blank when the target is written in place
  int slot_ = -1;       // the part's place among the removals of a stop
};

// With rewriting off, an output name is claimed by creating the file when
// none of that name exists: 0, or the error (EEXIST when one does). The
// empty claim is the job's own until a WholeFile gives its contents that
// name; dropclaim removes it when the writing fails, and a stop by signal
// removes it as well.
int claimfile(const std::string& name);
void dropclaim(const std::string& name);

}  // namespace qx
