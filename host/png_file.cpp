// host/png_file.cpp — a PNG file from an image: encoded, written beside, renamed in.
#include "host/png_writer.h"

// The caller keeps the output beyond this call, so a failed encode or write abandons it here; a
// failed commit is only passed on.
bool write_png(OutputFile& out, const RgbImage& image, std::string* error)
{
    std::vector<unsigned char> bytes;
    if (!encode_png(image, bytes)) {
        if (error) *error = out.final_path().string() + ": cannot encode the picture";
        out.abandon();
        return false;
    }
    if (!out.write_all(bytes.data(), bytes.size(), error)) {
        out.abandon();
        return false;
    }
    return out.commit(error);
}

bool write_png(const std::string& path, const RgbImage& image, std::string* error, bool replace)
{
    // The output is created before encoding, so a path that cannot be opened costs no compression
    // work, and the name is taken over only at the final commit.
    OutputFile out;
    if (!out.create(path, error)) return false;
    std::vector<unsigned char> bytes;
    if (!encode_png(image, bytes)) {
        if (error) *error = path + ": cannot encode the picture";
        return false;
    }
    if (!out.write_all(bytes.data(), bytes.size(), error)) return false;
    return out.commit(error, replace);
}
