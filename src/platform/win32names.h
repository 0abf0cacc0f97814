// File names on Windows: UTF-16 as the system holds them, shown in messages as UTF-8.
#pragma once

#include <filesystem>
#include <string>

// The name as UTF-8; a lone surrogate (a name no other program could type) shows as U+FFFD.
std::string utf8Name(const std::filesystem::path& path);
