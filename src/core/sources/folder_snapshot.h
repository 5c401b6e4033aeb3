#pragma once
// The entries of a folder and of every folder below it, read once on all
// cores. Several walks over one tree (the file list, then the contents built
// from the folders) then cost the disk one read of each folder, and a tree
// of many small folders is read in parallel rather than one folder at a time.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/sources/directory_reader.h"
#include "core/sources/folder_rules.h"

namespace bookloom {

class FolderSnapshot {
 public:
  // One folder as read: whether it could be opened, and its entries ("."
  // and ".." included) in listing order with every attribute; entries that
  // could not be examined are passed over, as DirectoryReader does.
  struct Listing {
    bool readable = false;
    std::vector<SearchRec> entries;
  };

  // Reads root and, following symbolic links, every folder below it whose
  // name does not begin with "."; a folder reached again under another path
  // is read only under the first. stopped, asked between steps, ends the
  // reading early and leaves the folders not yet read out; on_folder is told,
  // on the calling thread, of a folder read at each depth. The listings
  // leave out what rules keep out of a book: entries whose names begin with
  // "." (but "." and ".."), entries an exclusion pattern matches (a folder
  // with everything below it), and symbolic links whose targets lie outside
  // the rules' base folder (root when it has none), which LinksOut names.
  void Take(const std::string& root, const std::function<bool()>& stopped = {},
            const std::function<void(const std::string& folder)>& on_folder = {}, const FolderRules& rules = {});

  // The symbolic links left out because they lead outside the folder, as
  // full paths, in listing order folder by folder.
  const std::vector<std::string>& LinksOut() const { return links_out_; }

  // The listing of dir (trailing separators ignored); nullptr when the
  // snapshot holds no such folder, which is then read from disk.
  const Listing* Find(const std::string& dir) const;

  // Records that the file or folder at path (a full path) cannot be read, as
  // a walk without the permission would have found it: a file is marked so,
  // a folder's listing is emptied and the folders below it dropped. Lets the
  // walks over a snapshot be checked for such entries where the process may
  // read everything (as root does).
  void MarkUnreadable(const std::string& path);

  // Every folder read, by path (without trailing separator).
  const std::map<std::string, Listing>& Folders() const { return folders_; }

 private:
  std::map<std::string, Listing> folders_;
  std::vector<std::string> links_out_;
};

}  // namespace bookloom
