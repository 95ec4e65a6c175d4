// tests/support/ppm.cpp — reading binary PPM pictures for tests that decode with other tools.
#include "support/ppm.h"

#include <cctype>
#include <cstdio>

#include "support/file_bytes.h"

bool parse_ppm(const std::vector<std::uint8_t>& bytes, PpmImage& out)
{
    // Four fields separated by white space (comments are not written by these tools), then
    // one white space byte before the pixels.
    std::size_t pos = 0;
    auto field = [&]() {
        while (pos < bytes.size() && std::isspace(bytes[pos])) ++pos;
        std::string t;
        while (pos < bytes.size() && !std::isspace(bytes[pos]))
            t += static_cast<char>(bytes[pos++]);
        return t;
    };
    auto number = [&](int& n) {
        const std::string t = field();
        if (t.empty() || t.size() > 6) return false;
        for (char c : t)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        n = std::stoi(t);
        return true;
    };
    int maxval = 0;
    if (field() != "P6" || !number(out.width) || !number(out.height) || !number(maxval) ||
        maxval != 255 || pos >= bytes.size())
        return false;
    ++pos;
    out.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
    return out.rgb.size() == static_cast<std::size_t>(out.width) * out.height * 3;
}

bool read_ppm_file(const std::filesystem::path& path, PpmImage& out)
{
    return parse_ppm(file_bytes(path), out);
}

bool read_ppm_from_command(const std::string& command, PpmImage& out)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        data.insert(data.end(), buffer, buffer + n);
    if (::pclose(pipe) != 0) return false;
    return parse_ppm(data, out);
}
