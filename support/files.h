// support/files.h — the DOS handle calls with one result convention.
#pragma once
#include <cstdint>

enum class ReadOutcome { data, at_end, failed };
enum class WriteOutcome { complete, short_write, failed };

struct FileResult {  // failed is set exactly when DOS reports an error
    bool failed = false;
    std::uint16_t handle = 0;
};
struct ReadResult {
    bool failed = false;
    std::uint16_t bytes_read = 0;
    ReadOutcome outcome = ReadOutcome::data;
};
struct WriteResult {
    bool failed = false;
    std::uint16_t bytes_written = 0;
    WriteOutcome outcome = WriteOutcome::complete;
};

FileResult file_create(const char* name);
FileResult file_open(const char* name, std::uint8_t mode);
bool file_seek(std::uint16_t handle, std::uint32_t position);  // true on failure
ReadResult file_read(std::uint16_t handle, std::uint16_t seg, std::uint16_t off,
                     std::uint16_t count);
WriteResult file_write(std::uint16_t handle, std::uint16_t seg, std::uint16_t off,
                       std::uint16_t count);
// The same with the program's own variables as the buffer.
ReadResult file_read_data(std::uint16_t handle, void* destination, std::uint16_t count);
WriteResult file_write_data(std::uint16_t handle, const void* source, std::uint16_t count);
bool file_close(std::uint16_t handle);  // true on failure
