// file_conditions.h: files in states that tests need and the C++ library cannot make: a name whose
// writes fail as on a full disk, and a check of whether read-only files stop this process.
#pragma once

#include <string>

// Makes path a symbolic link to /dev/full, which opens and takes no byte (ENOSPC), for the life of
// the object. Under Wine a Windows program cannot make a POSIX link itself, so `ln` is started as
// a Unix program, which Wine allows. The link is removed by the object, never left to a folder's
// clean-up: that would follow it to the device.
class FullDiskLink {
  public:
    explicit FullDiskLink(const std::string& path);
    ~FullDiskLink();
    FullDiskLink(const FullDiskLink&) = delete;
    FullDiskLink& operator=(const FullDiskLink&) = delete;
    // Empty when the link is in place, else what went wrong.
    const std::string& problem() const { return problem_; }

  private:
    std::string path_;
    std::string problem_;
};

// Empty where a file with the read-only attribute refuses to be opened for writing by this process,
// as the platform refuses everyone; otherwise why not (Wine run by root lets root write any file).
// Natively always empty: the layer must refuse whoever runs it, and the tests hold it to that.
std::string ReadOnlyIsNotEnforcedBecause(const std::string& folder);
