/*
 * Writes a file by filling a temporary one beside it and renaming that over the target once the
 * stream has closed without error. The overload taking bytes hands a small writer to the one
 * taking a function, so both share the same steps and failure handling. If the stream reports an
 * error or the rename fails, the temporary is removed and an exception thrown.
 */
#include "util/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#if defined(_WIN32)
#  include <process.h>
#  define getpid _getpid
#else
#  include <unistd.h>
#endif

namespace host {

void WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    namespace fs = std::filesystem;
    const fs::path target = fs::u8path(path);
    std::error_code error;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    if (error)
        throw std::runtime_error(target.parent_path().u8string() + ": cannot create the folder: " + error.message());
    fs::path temporary = target;
    // In the target's own folder, so the rename need not cross file systems; the process id keeps
    // two processes writing the same path apart.
    temporary += ".tmp-" + std::to_string((long)getpid());
    {
        // A large buffer: a whole floor's result is written in a few hundred
        // writes, not in millions of small ones.
        std::vector<char> buffer(1 << 20);
        std::ofstream file;
        // Set before open, since a file stream may ignore a buffer given later. The buffer is
        // declared before the stream and so outlives it.
        file.rdbuf()->pubsetbuf(buffer.data(), (std::streamsize)buffer.size());
        file.open(temporary, std::ios::binary | std::ios::trunc);
        if (file)
            write(file);
        // Closing flushes what is still buffered, so a full disk may show only here; the stream is
        // tested afterwards for that reason.
        file.close();
        if (!file) {
            fs::remove(temporary, error);
            throw std::runtime_error(path + ": cannot be written");
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error(path + ": cannot be written: " + error.message());
    }
}

void WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    WriteFileAtomically(path, [&bytes](std::ostream& file) { file.write(bytes.data(), (std::streamsize)bytes.size()); });
}

}  // namespace host
