// Files written whole: to a temporary name beside the file, then renamed, so
// that a reader never sees half of one.
#ifndef ZARIK_HOST_ATOMIC_FILE_H
#define ZARIK_HOST_ATOMIC_FILE_H

#include <functional>
#include <ostream>
#include <string>

namespace host {

// Writes bytes to path through a temporary file and a rename; creates the
// folders on the way. Throws std::runtime_error naming the path on failure.
void WriteFileAtomically(const std::string& path, const std::string& bytes);
// The same with what write() puts into the file's stream, as it goes.
void WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);

}  // namespace host

#endif
