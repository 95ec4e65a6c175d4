// support/files.cpp — the file services: one DOS call each, with outcomes for reads and
// writes and the open mode masked to the access bits before DOS 3.
#include "support/files.h"

#include "app/app_state.h"
#include "platform/dos.h"

namespace {

// Each service makes at most one DOS call and turns its result into a failure flag, a value and,
// for transfers, an outcome. The read and write pairs differ only in whether the buffer is a
// segment and offset or a plain pointer, and share the same two outcome helpers. A transfer of
// zero bytes returns success without reaching DOS.
ReadResult read_outcome(DosResult r)
{
    if (r.failed) return ReadResult{true, 0, ReadOutcome::failed};
    return ReadResult{false, r.value, r.value == 0 ? ReadOutcome::at_end : ReadOutcome::data};
}

WriteResult write_outcome(DosResult r, std::uint16_t count)
{
    if (r.failed) return WriteResult{true, 0, WriteOutcome::failed};
    // A short write is not flagged as failed: 300 bytes written of 512 gives failed false and
    // short_write, so callers must check the outcome too.
    return WriteResult{false, r.value,
                       r.value == count ? WriteOutcome::complete : WriteOutcome::short_write};
}

}  // namespace

FileResult file_create(const char* name)
{
    const DosResult r = dos_create(name, 0);
    // On failure the value is not a handle, so 0 is stored; test failed, not the handle.
    return FileResult{r.failed, r.failed ? std::uint16_t{0} : r.value};
}

FileResult file_open(const char* name, std::uint8_t mode)
{
    // Mode 0x42, for instance, becomes 0x02, dropping the sharing bits that DOS 3 introduced.
    if (dos_major_version < 3) mode &= 0x03;
    const DosResult r = dos_open(name, mode);
    return FileResult{r.failed, r.failed ? std::uint16_t{0} : r.value};
}

bool file_seek(std::uint16_t handle, std::uint32_t position)
{
    return dos_seek(handle, position).failed;
}

ReadResult file_read(std::uint16_t handle, std::uint16_t seg, std::uint16_t off,
                     std::uint16_t count)
{
    // Without this, a zero-byte read would come back as at_end.
    if (count == 0) return ReadResult{false, 0, ReadOutcome::data};
    return read_outcome(dos_read(handle, seg, off, count));
}

WriteResult file_write(std::uint16_t handle, std::uint16_t seg, std::uint16_t off,
                       std::uint16_t count)
{
    // DOS takes a zero-byte write as an order to cut or extend the file to the current position.
    if (count == 0) return WriteResult{false, 0, WriteOutcome::complete};
    return write_outcome(dos_write(handle, seg, off, count), count);
}

ReadResult file_read_data(std::uint16_t handle, void* destination, std::uint16_t count)
{
    if (count == 0) return ReadResult{false, 0, ReadOutcome::data};
    return read_outcome(dos_read_data(handle, destination, count));
}

WriteResult file_write_data(std::uint16_t handle, const void* source, std::uint16_t count)
{
    if (count == 0) return WriteResult{false, 0, WriteOutcome::complete};
    return write_outcome(dos_write_data(handle, source, count), count);
}

bool file_close(std::uint16_t handle)
{
    return dos_close(handle).failed;
}
