// tests/support/file_bytes.h — a file's whole contents, as bytes or as text (empty when it
// cannot be read), and a file written from bytes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
